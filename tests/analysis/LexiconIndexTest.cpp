// The lookups that answer from indexes built at load time give exactly what a
// walk over every record of the built lexicon files gives.

#include "LexiconFixture.h"

#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Checks that FindJoinedExpressions and ContextWordsOf, which answer from indexes, agree with a
// brute-force scan over every record of the files built from the folder named by SEVRA_DATA_DIR.
// Each test defines a walk lambda that reads records through TLexiconFile and compares its result
// with the indexed answer for many queries. Each test then requires more than half of its queries
// to find something, so the agreement is not only between empty lists.
class BuiltLexiconIndexes : public testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("SEVRA_DATA_DIR");
        ASSERT_NE(folder, nullptr);
        std::string error;
        ASSERT_TRUE(Lexicons.LoadLexicons(std::string(folder) + "/", error)) << error;
    }
    const TLexiconFile& File(TLexiconKind kind) const { return Lexicons.File(kind); }
    TLexicons Lexicons;
};

// Turns a wide joined key back into cp1256 by way of QString, so that forms taken from the index
// can be glued into test words.
AnsiString Ansi(const WideString& wide) {
    return ToAnsi(QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size())));
}

using TExpression = std::tuple<AnsiString, AnsiString, AnsiString, AnsiString>;

// Keeps only the four compared fields, so that equality ignores every other field of the record.
std::vector<TExpression> Expressions(const std::vector<TWordTwoREC>& records) {
    std::vector<TExpression> expressions;
    for (const TWordTwoREC& r : records)
        expressions.emplace_back(r.Word1, r.Word2, r.Joined, r.Phonemes);
    return expressions;
}

TEST_F(BuiltLexiconIndexes, JoinedExpressionsAsAWalkOverEveryJoinedForm) {
    const TLexiconFile& file = File(TLexiconKind::WordTwo);
    const TWStringList& joined = file.JoinedKeys();
    ASSERT_GT(joined.Count(), 0);
    // The reference finds a record when its nonempty joined key occurs anywhere in the normalised,
    // widened word, and collects matches in file order.
    const auto walk = [&](const AnsiString& word) {
        const WideString wide = AnsiToWide(NormaliseKey(word));
        std::vector<TWordTwoREC> found;
        for (int n = 0; n < joined.Count(); ++n) {
            TWordTwoREC record;
            if (!joined[n].empty() && wide.find(joined[n]) != WideString::npos &&
                file.Read(n, record))
                found.push_back(record);
        }
        return found;
    };
    // Joined forms alone, with affixes, twice over and beside each other, and
    // words that hold none.
    std::vector<AnsiString> words = {A("کتاب"), A("میخواهم"), "", A("ی")};
    // Taking every seventh joined form keeps the word list short. The bound n + 1 lets each sample
    // be paired with the form after it.
    constexpr int Stride = 7;
    for (int n = 0; n + 1 < joined.Count(); n += Stride) {
        const AnsiString form = Ansi(joined[n]);
        words.insert(words.end(),
                     {form, A("می") + form + A("ها"), form + form, form + Ansi(joined[n + 1])});
    }
    std::size_t withExpressions = 0;
    for (const AnsiString& word : words) {
        const auto expected = Expressions(walk(word));
        withExpressions += expected.empty() ? 0 : 1;
        EXPECT_EQ(Expressions(Lexicons.FindJoinedExpressions(word)), expected) << word;
    }
    // More than half the words must find an expression, so most comparisons cover real matches.
    EXPECT_GT(withExpressions, words.size() / 2);
}

TEST_F(BuiltLexiconIndexes, ContextWordsAsAWalkOverEveryContextRecord) {
    const TLexiconFile& readings = File(TLexiconKind::Word2);
    const TLexiconFile& context = File(TLexiconKind::Word2_1);
    ASSERT_GT(readings.Count(), 0);
    // Every record selecting the reading, read again by its Index.
    const auto walk = [&](std::int64_t id) {
        std::vector<std::int64_t> indexes;
        TWord2_1REC record;
        for (int n = 0; n < context.Count(); ++n)
            if (context.Read(n, record) && record.ReadingId == id)
                indexes.push_back(record.Index);
        std::vector<AnsiString> words;
        for (std::int64_t index : indexes)
            if (context.Read(index, record))
                words.push_back(record.ContextWord);
        return words;
    };
    // Ids -1 and 0 are queried besides every stored reading id.
    std::vector<std::int64_t> ids = {-1, 0};
    TWord2REC reading;
    for (int n = 0; n < readings.Count(); ++n)
        if (readings.Read(n, reading))
            ids.push_back(reading.Id);
    std::size_t withWords = 0;
    for (std::int64_t id : ids) {
        const std::vector<AnsiString> expected = walk(id);
        withWords += expected.empty() ? 0 : 1;
        EXPECT_EQ(Lexicons.ContextWordsOf(id), expected) << id;
    }
    // As above, over half the ids must have context words for the check to mean anything.
    EXPECT_GT(withWords, ids.size() / 2);
}

} // namespace
