// Whole sentences through the word analysis and every sentence pass: what the
// engine will say (ezafe joined, words merged) and the marks it carries.

#include "SentencePasses.h"

#include "AnalysisFixture.h"
#include "PassHelpers.h"
#include "TextAnalysis.h"
#include "WordAnalysis.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

const TAnalysisSettings AllOn{true, false, true};

class SentencePassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddWord(f, "كتاب", "ketAb");
        AddWord(f, "خانه", "xAne");
        AddWord(f, "پدر", "pedar");
        AddWord(f, "مادر", "mAdar");
        AddWord(f, "صحرا", "sahrA");
        AddWord(f, "كار", "kAr");
        AddWord(f, "علي", "wali");
        AddWord(f, "حسين", "hoseyn");
        AddWord(f, "رشيد", "raSid");
        AddWord(f, "ابن", "ebn");
        AddWord(f, "خوب", "xub", {TType::S1});
        AddWord(f, "بزرگ", "bozorg", {TType::S1});
        AddWord(f, "به", "be", {TType::H1});
        AddWord(f, "و", "va", {TType::H2});
        AddWord(f, "چه", "Ce", {TType::H6});
        for (auto [w, ph] :
             {std::pair{"بيست", "bist"}, {"پنج", "panj"}, {"سي", "si"}, {"سه", "se"}})
            AddWord(f, w, ph, {TType::A1});
        f.Add(TLexiconKind::Afal, A("رفت"), VerbRec(A("رفت"), "raft", {TType::F3}, A("رفتن")));
        f.Add(TLexiconKind::Afal, A("كرد"), VerbRec(A("كرد"), "kard", {TType::F3}, A("كردن")));
        f.Add(TLexiconKind::Afal, A("روم"), VerbRec(A("روم"), "ravam", {TType::F2}, A("رفتن")));
        TAfal2REC compound;
        compound.Noun = A("كار");
        compound.NounPhonemes = "kAr";
        compound.Infinitive = A("كردن");
        f.Add(TLexiconKind::Afal2, compound.Noun, compound);
        f.Add(TLexiconKind::Pas1, A("ها"), AffixRec(A("ها"), "hA", {TType::N1}, {TType::N2}));
        TWordWordREC pair;
        pair.Word1 = A("پدر");
        pair.Word2 = A("مادر");
        pair.Phonemes1 = "pedar";
        pair.Phonemes2 = "mAdar";
        pair.Tags1 = pair.Tags2 = {TType::N1};
        f.Add(TLexiconKind::WordWord, pair.Word1, pair);
        AddPair(f, PairRec(A("صاحب"), A("خانه"), "sAhebxAne"));
        AddWord(f, "صاحب", "sAheb");
    }

    std::vector<TWordList> Sentences(const char* utf8, TAnalysisSettings settings = AllOn) {
        return AnalyseText(f.Lexicons, settings, A(utf8));
    }
    std::string Said(const char* utf8, TAnalysisSettings settings = AllOn) {
        std::string said;
        for (const TWordList& sentence : Sentences(utf8, settings))
            said += (said.empty() ? "" : " | ") + SpokenSentence(sentence);
        return said;
    }

    // The plural with its ezafe "هاي" and the ezafe "ي" after a vowel.
    void AddWrittenEzafeSuffixes() {
        const TFeatures kasreh = FeatureBit(TFeature::Kasreh);
        f.Add(TLexiconKind::Pas1, A("هاي"),
              AffixRec(A("هاي"), "hAye", {TType::N1}, {TType::N1},
                       kasreh | FeatureBit(TFeature::plus)));
        f.Add(TLexiconKind::Pas1, A("ي"), AffixRec(A("ي"), "ye", {TType::N1}, {TType::N1}, kasreh));
    }

    LexiconFixture f;
};

TEST_F(SentencePassesTest, SaysTheSentenceWithEzafeAndMergedWords) {
    ASSERT_TRUE(f.Load());
    struct Case {
        const char* Text;
        const char* Said;
    };
    const Case cases[] = {
        {"كتاب خوب.", "ketAbe xub"},           // noun and adjective
        {"كتاب خوب", "ketAbe xub"},            // the last word takes none
        {"خانه بزرگ.", "xAneye bozorg"},       // silent "ه": "ye"
        {"صحرا بزرگ.", "sahrA bozorg"},        // after "A" only with AddKasreVowel
        {"كتاب به خانه.", "ketAb be xAne"},    // a preposition blocks it
        {"كتاب.", "ketAb"},                    // so does a symbol
        {"كار كرد.", "kAr kard"},              // a compound verb's noun
        {"مي روم.", "miravam"},                // "mi" written apart before a verb
        {"مي كتاب.", "mi ketAb"},              // and before a noun
        {"كتاب ها.", "ketAbhA"},               // a detached plural suffix
        {"علي ابن حسين.", "waliebnehoseyn"},   // Arabic names joined
        {"خوب ابن حسين.", "xub ebne hoseyn"},  // only after a noun
        {"علي ابن الرشيد.", "waliebnerraSid"}, // the article before a sun letter
        {"بيست و پنج", "bisto panj"},          // "و" between numbers
        {"سي و سه", "siyo se"},
        {"پدر و مادر.", "pedaro mAdar"}, // a coordinated pair
        {"صاحب خانه.", "sAhebxAne"},     // a two-word expression
        {"كتاب. خانه بزرگ", "ketAb | xAneye bozorg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Said(c.Text), c.Said) << c.Text;
}

// The class rules of the ezafe, each case one rule that takes it away or gives it.
TEST_F(SentencePassesTest, EzafeFollowsTheClassRules) {
    f.Add(TLexiconKind::Pas1, A("ي"),
          AffixRec(A("ي"), "i", {TType::N1}, {TType::N1}, FeatureBit(TFeature::Nakareh)));
    f.Add(TLexiconKind::Afal, A("بخرم"), VerbRec(A("بخرم"), "bexaram", {TType::F4}, A("خريدن")));
    AddWord(f, "است", "wast", {TType::F});
    AddWord(f, "اولين", "avvalin", {TType::A4});
    // An N6 noun that is also a verb stem: the noun before it takes no ezafe.
    AddWord(f, "خر", "xar", {TType::N6});
    f.Add(TLexiconKind::Afal, A("خر"), VerbRec(A("خر"), "xar", {TType::F10}, A("خريدن")));
    ASSERT_TRUE(f.Load());
    struct Case {
        const char* Text;
        const char* Said;
    };
    const Case cases[] = {
        {"كتابي خوب.", "ketAbi xub"},            // an indefinite noun
        {"كتاب خوب بخرم.", "ketAb xub bexaram"}, // before a subjunctive verb
        {"كتاب خوب است.", "ketAb xub wast"},     // a predicate adjective
        {"كتاب كار كرد.", "ketAb kAr kard"},     // the next noun is a compound verb's
        {"كتاب پدر.", "ketAbe pedar"},           // an ordinary possessor
        {"اولين كتاب.", "avvaline ketAb"},       // an ordinal before a noun
        {"سه كتاب.", "se ketAb"},
        {"كتاب خر.", "ketAb xar"}, // a cardinal takes none
    };
    for (const Case& c : cases)
        EXPECT_EQ(Said(c.Text), c.Said) << c.Text;
}

// Suffixes that are themselves the written ezafe are said once, not twice.
TEST_F(SentencePassesTest, AWrittenEzafeIsNotDoubled) {
    AddWrittenEzafeSuffixes();
    f.Add(TLexiconKind::Pas1, A("ي"),
          AffixRec(A("ي"), "i", {TType::N1}, {TType::S1}, FeatureBit(TFeature::Nesbat)));
    ASSERT_TRUE(f.Load());
    for (const TAnalysisSettings& settings : {AllOn, TAnalysisSettings{true, true, true}}) {
        EXPECT_EQ(Said("كتابهاي خوب.", settings), "ketAbhAye xub");
        EXPECT_EQ(Said("صحراي بزرگ.", settings), "sahrAye bozorg");
        EXPECT_EQ(Said("كتابي خوب.", settings), "ketAbiye xub") << "an adjective ending takes one";
    }
}

// A suffix written after a non-joiner is joined to its word even where a word
// of the same spelling exists; "ي" after a silent "ه" is the written ezafe; a
// lexicon word listed with its written ezafe takes no second one.
TEST_F(SentencePassesTest, SuffixesAfterANonJoinerJoinTheirWord) {
    AddWrittenEzafeSuffixes();
    f.Add(TLexiconKind::Pas1, A("ي"),
          AffixRec(A("ي"), "i", {TType::N1}, {TType::N1}, FeatureBit(TFeature::Nakareh)));
    AddWord(f, "هاي", "hAye");
    AddWord(f, "ها", "hA");
    TWordsREC sir = WordRec(A("آقاي"), "wAqAye", {TType::N1});
    sir.Vocalized = A("آقايِ");
    f.Add(TLexiconKind::Words, sir.Word, sir);
    ASSERT_TRUE(f.Load());
    struct Case {
        const char* Text;
        const char* Said;
    };
    const Case cases[] = {
        {"خانه\u200cي بزرگ.", "xAneye bozorg"},
        {"كتاب\u200cهاي خوب.", "ketAbhAye xub"},
        {"خانه\u200cها.", "xAnehA"},
        {"آقاي علي.", "wAqAye wali"},
    };
    for (const TAnalysisSettings& settings : {AllOn, TAnalysisSettings{true, true, true}})
        for (const Case& c : cases)
            EXPECT_EQ(Said(c.Text, settings), c.Said) << c.Text;
}

TEST_F(SentencePassesTest, SettingsSwitchTheEzafeAndVaPasses) {
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(Said("صحرا بزرگ.", {true, true, true}), "sahrAye bozorg");
    EXPECT_EQ(Said("كتاب خوب.", {false, false, true}), "ketAb xub");
    // A kasra the user typed is said even with the ezafe pass off.
    EXPECT_EQ(Said("كتابِ خوب.", {false, false, true}), "ketAbe xub");
    EXPECT_EQ(Said("پدر و مادر.", {true, false, false}), "pedar va mAdar");
}

TEST_F(SentencePassesTest, MarksBreaksAndIntonation) {
    ASSERT_TRUE(f.Load());
    const auto marks = [&](const char* text) {
        std::vector<std::pair<int, int>> out;
        const std::vector<TWordList> sentences = Sentences(text);
        for (const TWordInfo& word : sentences.at(0))
            out.emplace_back(word.Break, word.Intonation);
        return out;
    };
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(marks("كتاب"), (M{{3, 0}})) << "one word: end of sentence, no contour";
    EXPECT_EQ(marks("كتاب خوب."), (M{{1, 0}, {1, 2}, {3, 0}}));
    EXPECT_EQ(marks("چه كتاب خوب؟"), (M{{1, 3}, {1, 0}, {1, 0}, {3, 0}})) << "the question word";
    EXPECT_EQ(marks("كتاب خوب؟"), (M{{1, 0}, {1, 3}, {3, 0}}));
    EXPECT_EQ(marks("كتاب خوب!"), (M{{1, 0}, {1, 4}, {3, 0}}));
    EXPECT_EQ(marks("مي روم كتاب"), (M{{2, 0}, {3, 0}})) << "a present verb ends a phrase";
}

// "مرد" is a noun (mard) and a past verb (mord): after a Z2 pronoun, before
// "را" or before another verb the noun reading is taken.
TEST_F(SentencePassesTest, VerbHomographsReadAsNounsFromTheirNeighbours) {
    AddWord(f, "مرد", "mard");
    AddWord(f, "او", "wu", {TType::Z2});
    AddWord(f, "ديد", "did", {TType::N1});
    f.Add(TLexiconKind::Afal, A("مرد"), VerbRec(A("مرد"), "mord", {TType::F3}, A("مردن")));
    f.Add(TLexiconKind::Afal, A("ديد"), VerbRec(A("ديد"), "did", {TType::F3}, A("ديدن")));
    ASSERT_TRUE(f.Load());
    const TAnalysisSettings noEzafe{false, false, false};
    struct Case {
        const char* Text;
        const char* Said;
    };
    const Case cases[] = {
        {"كتاب مرد", "ketAb mord"},          // the verb reading after a noun
        {"او مرد", "wu mard"},               // after a Z2 word
        {"كتاب مرد را", "ketAb mard rA"},    // before "را"
        {"كتاب مرد رفت", "ketAb mard raft"}, // before another verb
    };
    for (const Case& c : cases)
        EXPECT_EQ(Said(c.Text, noEzafe), c.Said) << c.Text;
    const std::vector<TWordList> sentences = Sentences("كتاب مرد را", noEzafe);
    const TWordInfo& man = sentences.at(0).at(1);
    EXPECT_EQ(man.Segments[0].Seg.Kind, TSegKind::Word);
    EXPECT_TRUE(man.Segments[0].Seg.VerbRec.Tags.Empty());
    EXPECT_TRUE(man.StemInfinitive.empty());
}

// "گل" is gol (flower) unless a context word of its reading gel (mud) stands
// anywhere in the sentence, before or after it.
TEST_F(SentencePassesTest, ContextWordsChooseTheHomographReading) {
    f.Add(TLexiconKind::Words, A("گل"), WordRec(A("گل"), "gol", {TType::N1}, 1, 0));
    f.Add(TLexiconKind::Words, A("گل"), WordRec(A("گل"), "gel", {TType::N1, TType::K1}, 0, 1));
    AddWord(f, "آب", "wAb");
    TWord2REC mud;
    mud.Id = 4;
    mud.Stem = A("گل");
    mud.Phonemes = "gel";
    f.Add(TLexiconKind::Word2, mud.Stem, mud);
    TWord2_1REC cue;
    cue.ReadingId = 4;
    cue.ContextWord = A("آب");
    f.Add(TLexiconKind::Word2_1, cue.ContextWord, cue);
    ASSERT_TRUE(f.Load());
    const TAnalysisSettings noEzafe{false, false, false};
    EXPECT_EQ(Said("گل كتاب", noEzafe), "gol ketAb");
    EXPECT_EQ(Said("آب گل", noEzafe), "wAb gel");
    EXPECT_EQ(Said("گل آب", noEzafe), "gel wAb") << "a cue after the word, seen by the second run";
    EXPECT_EQ(Said("گلها آب", noEzafe), "gelhA wAb") << "the stem inside an inflected word";
    EXPECT_EQ(Said("گل آب"), "gel wAb") << "the chosen reading's tags decide its ezafe";
    EXPECT_EQ(Said("گل كتاب"), "gole ketAb");
}

// The passes test a word's tags by masks; every rule is written against the
// tag text, so each test must agree with searching that text, for every set
// of one or two tags (and a stray bit that names no tag).
TEST(TagTests, AgreeWithTheTagText) {
    struct Part {
        passes::TTagPart Mask;
        std::string_view Text;
    };
    const Part parts[] = {{"N", "N"},   {"S", "S"},   {"F", "F"},   {"H", "H"},   {"A", "A"},
                          {"Z", "Z"},   {"G", "G"},   {"F1", "F1"}, {"S1", "S1"}, {"F3", "F3"},
                          {"N8", "N8"}, {"SY", "SY"}, {"TF", "TF"}, {"AL", "AL"}, {"F11", "F11"}};
    std::vector<TTagSet> sets = {{}, TTagSet::FromBits(std::uint64_t{1} << TagCount)};
    for (int a = 0; a < TagCount; ++a)
        for (int b = a; b < TagCount; ++b)
            sets.push_back({static_cast<TType>(a), static_cast<TType>(b)});
    for (const TTagSet tags : sets) {
        const AnsiString text = TagsToText(tags);
        for (const Part& part : parts)
            EXPECT_EQ(passes::Has(tags, part.Mask), text.find(part.Text) != AnsiString::npos)
                << text << " " << part.Text;
        EXPECT_EQ(passes::NoTags(tags), text.empty()) << text;
        EXPECT_TRUE(text.ends_with(AnsiString(LastTagName(tags)) + (text.empty() ? "" : ",")))
            << text;
        EXPECT_EQ(passes::OnlyTag(tags, TType::S7), text == "S7,") << text;
    }
}

TEST(EzafeForm, FollowsTheSoundTheWordEndsIn) {
    struct Case {
        const char* Word;
        const char* Phonemes;
        bool AddKasreVowel;
        const char* Form;
    };
    const Case cases[] = {
        {"خانه", "xAne", false, "ye"},     {"خانه", "xAneye", false, ""},
        {"نامه", "nAme", true, "ye"},      {"صحرا", "sahrA", false, ""},
        {"صحرا", "sahrA", true, "ye"},     {"دارو", "dAru", false, ""},
        {"راديو", "rAdiyo", false, ""},    {"راديو", "rAdiyo", true, "ye"},
        {"پالتو", "pAlto", true, "ye"},    {"ماهي", "mAhi", false, "ye"},
        {"راه", "rAh", false, "e"},        {"صبح", "sobh", false, "e"},
        {"توجه", "tavajjoh", false, "ye"}, {"كتاب", "ketAb", false, "e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EzafeForm(A(c.Word), c.Phonemes, c.AddKasreVowel), c.Form) << c.Phonemes;
}

TEST_F(SentencePassesTest, ArticleReadingDoublesSunLetters) {
    AddWord(f, "قمر", "qamar");
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(ArticleReading(f.Lexicons, A("الرشيد"), "x"), "rraSid");
    EXPECT_EQ(ArticleReading(f.Lexicons, A("القمر"), "x"), "lqamar");
    EXPECT_EQ(ArticleReading(f.Lexicons, A("الفلان"), "fallback"), "fallback");
}

} // namespace
