// The verb table's records in the analysis: a rare verb is read as a verb only
// where no common word or verb has the spelling of its form.

#include "AnalysisFixture.h"
#include "Conjugation.h"
#include "WordAnalysis.h"

#include <gtest/gtest.h>

namespace {

TVerbRow Verb(const char* infinitive, const char* phonemes, const char* past,
              const char* pastPhonemes, const char* present, const char* presentPhonemes,
              bool rare) {
    return {infinitive,      phonemes, past, pastPhonemes, present,
            presentPhonemes, phonemes, "",   "",           rare};
}

class RareVerbTest : public ::testing::Test {
protected:
    void SetUp() override {
        TVerbRivals rivals;
        for (const auto& [word, phonemes] :
             {std::pair{"رنج", "ranj"}, {"برنج", "berenj"}, {"نیاز", "niyAz"}, {"این", "win"}}) {
            AddWord(f, word, phonemes);
            rivals.Words[FoldedAnsi(word)].insert(phonemes);
        }
        rivals.Prefixes[FoldedAnsi("ب")].insert("be");
        rivals.Suffixes[FoldedAnsi("ی")].insert("i");
        f.Add(TLexiconKind::Pas1, A("ی"), AffixRec(A("ی"), "i", {TType::N1}, {TType::N1}));
        // The rare مانستن comes first, so the table's order alone would let
        // its "ماند" (mAnad) win over the past of ماندن.
        const std::vector<TVerbRow> verbs = {
            Verb("مانستن", "mAnestan", "مانست", "mAnest", "مان", "mAn", true),
            Verb("ماندن", "mAndan", "ماند", "mAnd", "مان", "mAn", false),
            Verb("رنجیدن", "ranjidan", "رنجید", "ranjid", "رنج", "ranj", true),
            Verb("یازیدن", "yAzidan", "یازید", "yAzid", "یاز", "yAz", true),
        };
        for (const TAfalREC& record : VerbRecords(verbs, rivals))
            f.Add(TLexiconKind::Afal, record.Verb, record);
        ASSERT_TRUE(f.Load());
    }

    LexiconFixture f;
};

TEST_F(RareVerbTest, CommonSpellingsWinAndTheOtherFormsReadAsTheVerb) {
    struct Case {
        std::initializer_list<const char*> Words;
        const char* Phonemes; // of the last word
        bool Verb;
        const char* Why;
    };
    const Case cases[] = {
        {{"این", "برنج"}, "berenj", false, "a checked word, not the imperative beranj"},
        {{"این", "نیازی"}, "niyAzi", false, "a checked word with an ending, not nayAzi"},
        {{"این", "رنجید"}, "ranjid", true, "a past no common word spells"},
        {{"این", "نرنجید"}, "naranjid", true, "its negative"},
        {{"ماند"}, "mAnd", true, "the common verb's form, not the rare mAnad"},
        {{"این", "مانست"}, "mAnest", true, "the rare verb's own past"},
        {{"این", "یاز"}, "yAz", false, "a bare stem, read as a verb only inside verb forms"},
    };
    TWordAnalyser analyser(f.Lexicons);
    for (const Case& c : cases) {
        std::vector<AnsiString> words;
        for (const char* word : c.Words)
            words.push_back(A(word));
        const std::vector<TWordInfo> list = analyser.AnalyseWords(words);
        ASSERT_EQ(list.size(), words.size()) << c.Why;
        EXPECT_EQ(list.back().Phonemes, c.Phonemes) << c.Why;
        EXPECT_EQ(TagsToText(list.back().Tags).find('F') != AnsiString::npos, c.Verb) << c.Why;
    }
}

} // namespace
