// Words resolved in their sentence: the lexicon order, the fall-backs, tokens,
// numbers, typed vowel marks and the field sizes of the records.

#include "WordAnalysis.h"

#include "AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {

// Converts UTF-8 literals one by one, in order, into the AnsiString words the analyser takes.
std::vector<AnsiString> Words(std::initializer_list<const char*> utf8) {
    std::vector<AnsiString> words;
    for (const char* w : utf8)
        words.push_back(A(w));
    return words;
}

// Loads a small lexicon of words, numbers, a verb, affixes and one two-word expression. Each test
// may write a user dictionary before calling f.Load, and must call it before analysing.
class WordAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddWord(f, "كتاب", "ketAb");
        AddWord(f, "مرد", "mard");
        AddWord(f, "صد", "sad", {TType::A1});
        AddWord(f, "بيست", "bist", {TType::A1});
        AddWord(f, "سي", "si", {TType::A1});
        AddWord(f, "سه", "se", {TType::A1});
        AddWord(f, "پنج", "panj", {TType::A1});
        AddWord(f, "و", "va", {TType::D1});
        AddWord(f, "حتم", "hatm", {TType::N1}); // حتماً is read through it
        // A homograph whose readings differ in their vowel marks.
        TWordsREC sokr = WordRec(A("شكر"), "Sokr", {TType::N1}, 1, 0);
        sokr.Vocalized = A("شُكْر");
        TWordsREC sekar = WordRec(A("شكر"), "Sekar", {TType::N1}, 0, 1);
        sekar.Vocalized = A("شِكَر");
        f.Add(TLexiconKind::Words, A("شكر"), sokr);
        f.Add(TLexiconKind::Words, A("شكر"), sekar);
        f.Add(TLexiconKind::Afal, A("روم"), VerbRec(A("روم"), "ravam", {TType::F2}, A("رفتن")));
        f.Add(TLexiconKind::Pas1, A("ها"), AffixRec(A("ها"), "hA", {TType::N1}, {TType::N2}));
        // را is both a Pas1 suffix and a Pish1 prefix. That is why, written alone, it comes back
        // with empty phonemes for the sentence passes to settle.
        f.Add(TLexiconKind::Pas1, A("را"), AffixRec(A("را"), "rA", {TType::N1}, {TType::N1}));
        f.Add(TLexiconKind::Pish1, A("را"), AffixRec(A("را"), "rA", {TType::N1}, {TType::N1}));
        // Through this expression, مرد followed by گرا yields a single record, mardgerA, in place
        // of two.
        AddPair(f, PairRec(A("مرد"), A("گرا"), "mardgerA", {TType::N3}));
    }

    // Builds a fresh analyser over the fixture's lexicons on every call, so it only sees what the
    // last f.Load loaded.
    std::vector<TWordInfo> Analyse(std::initializer_list<const char*> utf8) {
        TWordAnalyser analyser(f.Lexicons);
        return analyser.AnalyseWords(Words(utf8));
    }

    LexiconFixture f;
};

// Phonemes may hold fewer entries than Words, because an expression merges words into one record.
struct SentenceCase {
    std::initializer_list<const char*> Words;
    std::vector<const char*> Phonemes; // one per record
    const char* Why;
};

TEST_F(WordAnalysisTest, EveryWordGetsAReadingInTheResolutionOrder) {
    // Written before Load so the user's entry is loaded with the rest. In the test it wins over
    // the Words lexicon reading, though both give ketAb here.
    f.WriteUserDictionary("كتاب;كتاب;كِتاب;N\n");
    ASSERT_TRUE(f.Load());
    const SentenceCase cases[] = {
        {{"كتاب"}, {"ketAb"}, "the user's entry comes first"},
        {{"مي", "روم"}, {"mi", "ravam"}, "a present stem after mi"},
        {{"ها"}, {"hA"}, "a suffix written alone, one reading"},
        {{"را"}, {""}, "both a suffix and a prefix: left to the sentence passes"},
        {{"مرد", "گرا"}, {"mardgerA"}, "a two-word expression replaces the word before"},
        {{"وكتاب"}, {"vaketAb"}, "leading va"},
        {{"كتابو"}, {"ketAbo"}, "trailing o"},
        {{"كتابها"}, {"ketAbhA"}, "decomposed"},
        {{"بابا"}, {"bAbA"}, "letter rules"},
        {{"مردء"}, {"mardye"}, "hamza dropped, ye added"},
        {{"بابء"}, {"bAbye"}, "even when the shorter form is unknown too"},
        {{"كتابِ"}, {"ketAbe"}, "a typed kasra"},
        {{"125"}, {"sadobistopanj"}, "a number in words, va read o"},
        {{"33"}, {"siyose"}, "yo after si"},
    };
    for (const SentenceCase& c : cases) {
        const std::vector<TWordInfo> list = Analyse(c.Words);
        // Checking the size first keeps the index loop in bounds and reports a wrong merge as
        // such.
        ASSERT_EQ(list.size(), c.Phonemes.size()) << c.Why;
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].Phonemes, c.Phonemes[i]) << c.Why;
    }
}

TEST_F(WordAnalysisTest, RecordFieldsOfSpecialWords) {
    ASSERT_TRUE(f.Load());
    // Six special words, each checked for its own field: a tanwin ending, a trailing non-joiner, a
    // Latin word, a control token, a typed kasra and digits.
    const std::vector<TWordInfo> list =
        Analyse({"حتماً", "كتاب\u200c", "word", "\u200c\x15", "كتابِ", "125"});
    ASSERT_EQ(list.size(), 6U);
    EXPECT_EQ(list[0].Word, A("حتماً"));
    EXPECT_EQ(list[0].Phonemes, "hatman");
    EXPECT_EQ(list[0].Tags, TTagSet{TType::G2});
    EXPECT_EQ(list[0].Ezafe, 1);
    EXPECT_EQ(list[1].Ezafe, 0) << "a trailing non-joiner forbids the ezafe";
    EXPECT_EQ(list[1].Phonemes, "ketAb");
    EXPECT_EQ(list[2].Token, 1) << "Latin words are not analysed";
    EXPECT_TRUE(list[2].Phonemes.empty());
    EXPECT_EQ(list[3].Token, 1) << "a control token";
    EXPECT_EQ(list[4].Ezafe, 0) << "the typed kasra is the ezafe already";
    // The digits' record takes their number in words as its Word, with the token flag cleared.
    EXPECT_EQ(list[5].Word, A("صد و بيست و پنج"));
    EXPECT_EQ(list[5].Token, 0);
    EXPECT_EQ(list[0].Segments[0].Seg.Position, "0000000");
}

// Text typed on a Farsi keyboard spells kaf and yeh with the Farsi letters;
// such a word is read like its Arabic spelling, never passed over as a token.
TEST_F(WordAnalysisTest, FarsiKeyboardLettersAreReadLikeTheirArabicForms) {
    ASSERT_TRUE(f.Load());
    // Neither word is spelled here as the lexicon spells it. کتاب must fold to the Arabic spelling
    // to find ketAb, and کپی has no entry at all, yet still gets a reading rather than being
    // passed over as a token.
    const std::vector<TWordInfo> list = Analyse({"کتاب", "کپی"});
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].Phonemes, "ketAb");
    EXPECT_EQ(list[1].Token, 0);
    EXPECT_FALSE(list[1].Phonemes.empty());
}

TEST_F(WordAnalysisTest, LongWordsAreCutToTheRecordFields) {
    ASSERT_TRUE(f.Load());
    AnsiString longWord;
    // Forty repetitions of a two-letter piece give an 80-letter word. The test expects the Word
    // cut to exactly WordInfoCapacity::Word, and the phonemes kept within their own capacity yet
    // not empty.
    for (int i = 0; i < 40; ++i)
        longWord += A("بت");
    TWordAnalyser analyser(f.Lexicons);
    const std::vector<TWordInfo> list = analyser.AnalyseWords({longWord});
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].Word.size(), WordInfoCapacity::Word);
    EXPECT_LE(list[0].Phonemes.size(), WordInfoCapacity::Phonemes);
    EXPECT_FALSE(list[0].Phonemes.empty());
}

TEST_F(WordAnalysisTest, TypedVowelMarksPickTheReading) {
    ASSERT_TRUE(f.Load());
    TWordAnalyser analyser(f.Lexicons);
    struct Case {
        const char* Typed;
        const char* Phonemes;
    };
    const Case cases[] = {
        {"شِكَر", "Sekar"}, // exactly one reading's marks
        {"شُكر", "Sokr"},  // closest marks
        {"شِكر", "Sekar"},
        {"بَبَ", "baba"}, // no reading: the letter rules read the marks
    };
    for (const Case& c : cases) {
        const std::vector<TWordInfo> list = analyser.AnalyseWords({A(c.Typed)});
        ASSERT_EQ(list.size(), 1U);
        EXPECT_EQ(list[0].Phonemes, c.Phonemes) << c.Typed;
    }
}

// A mark typed and present in the candidate adds 1, a typed mark that differs from or is absent in
// the candidate subtracts 1, and a candidate mark not typed counts 0. So شِكر against شُكْر gives
// −1: the kasra against the damma, while the untyped sukun adds nothing.
TEST(VowelMarkScore, CountsAgreeingAndDisagreeingMarks) {
    struct Case {
        const char* Typed;
        const char* Candidate;
        int Score;
    };
    const Case cases[] = {
        {"شُكْر", "شُكْر", 2}, {"شُكر", "شُكْر", 1}, {"شِكر", "شُكْر", -1}, {"شكرْ", "شُكْر", 1}, {"شَ", "ش", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VowelMarkScore(A(c.Typed), A(c.Candidate)), c.Score) << c.Typed;
}

TEST(SplitSentences, PunctuationStandsAloneAndEndsSentences) {
    // The point in 3.5 and the colon in 12:30 stay inside their tokens. The Persian comma, the
    // full stop and the question mark become tokens of their own, and only the last two end a
    // sentence. The trailing ok forms a third sentence with no closing mark.
    const auto sentences = SplitSentences(A("كتاب، مرد. 3.5 و 12:30؟ ok"));
    ASSERT_EQ(sentences.size(), 3U);
    EXPECT_EQ(sentences[0], (std::vector<AnsiString>{A("كتاب"), A("،"), A("مرد"), "."}));
    EXPECT_EQ(sentences[1], (std::vector<AnsiString>{"3.5", A("و"), "12:30", A("؟")}));
    EXPECT_EQ(sentences[2], (std::vector<AnsiString>{"ok"}));
}

} // namespace
