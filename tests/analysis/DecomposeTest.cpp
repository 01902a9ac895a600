// Unknown words read as affixes around a word or a verb, or as compounds.

#include "Decompose.h"

#include "AnalysisFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <iterator>

namespace {

const TTagSet Noun{TType::N1};
const TTagSet Plural{TType::N2};
const TTagSet Adjective{TType::S1};

// Affixes shared by the cases: their readings as the lexicon files hold them.
void AddAffixes(LexiconFixture& f) {
    const auto suffix = [&](const char* utf8, TPasPishREC r) {
        f.Add(TLexiconKind::Pas1, A(utf8), r);
    };
    suffix("ها", AffixRec(A("ها"), "hA", {TType::N1, TType::S1}, Plural));
    suffix("گان", AffixRec(A("گان"), "gAn", Noun, Plural));
    suffix("ان", AffixRec(A("ان"), "An", Noun, Plural));
    suffix("ست", AffixRec(A("ست"), "ast", {TType::N1, TType::N2}, {TType::F3}));
    suffix("ست", AffixRec(A("ست"), "st", {TType::N1, TType::N2}, {TType::F3}));
    suffix("ي", AffixRec(A("ي"), "i", Adjective, Noun, FeatureBit(TFeature::Nesbat)));
    f.Add(TLexiconKind::Pish1, A("بي"), AffixRec(A("بي"), "bi", Noun, Adjective));
}

struct AffixCase {
    const char* Word;
    const char* Phonemes; // empty: no analysis
    TTagSet Tags;
    std::size_t Segments;
};

TEST(AffixAnalysis, ReadsStemsThroughTheirAffixes) {
    LexiconFixture f;
    AddAffixes(f);
    AddWord(f, "كتاب", "ketAb");
    AddWord(f, "نويسنده", "nevisande");
    AddWord(f, "ماهي", "mAhi");
    AddWord(f, "كار", "kAr");
    AddWord(f, "دانا", "dAnA", Adjective);
    ASSERT_TRUE(f.Load());
    const AffixCase cases[] = {
        // the singular's silent "ه" is not written before "گان"
        {"نويسندگان", "nevisandegAn", Plural, 2},
        {"ماهيان", "mAhiyAn", Plural, 2},          // "ان" after "i" is "yAn"
        {"كتابست", "ketAbast", {TType::F3}, 2},    // "ست" after a consonant
        {"كتابهاست", "ketAbhAst", {TType::F3}, 3}, // and after a vowel
        {"بيكارها", "bikArhA", Plural, 3},         // prefix, stem, suffix
        {"بيكاري", "bikAri", Noun, 3},             // the adjective's "ي"
        {"دانايي", "", {}, 0},                     // "ي" after "A" needs its ezafe reading
        {"كتابكتاب", "", {}, 0},                   // no affixes at all
    };
    for (const AffixCase& c : cases) {
        const AnsiString word = A(c.Word);
        const TWordInfo info = ChooseAffixAnalysis(
            f.Lexicons, word, EnumerateSegmentations(f.Lexicons, word, TDecomposeMode::Affixes));
        EXPECT_EQ(info.Phonemes, c.Phonemes) << c.Word;
        if (*c.Phonemes == '\0') {
            EXPECT_TRUE(info.Word.empty()) << c.Word;
            continue;
        }
        EXPECT_EQ(info.Word, word);
        EXPECT_EQ(info.Tags, c.Tags) << c.Word;
        EXPECT_EQ(info.Segments.size(), c.Segments) << c.Word;
        EXPECT_EQ(info.Segments[0].CandPhonemes, c.Phonemes);
    }
}

TEST(AffixAnalysis, FewestSegmentsWinAndTiesGoToTheSuffixReading) {
    for (bool adjectiveListed : {true, false}) {
        LexiconFixture f;
        AddAffixes(f);
        AddWord(f, "كار", "kAr");
        AddWord(f, "كاري", "kAre"); // a made-up reading that shows which analysis won
        if (adjectiveListed)
            AddWord(f, "بيكار", "bikAr", Adjective);
        ASSERT_TRUE(f.Load());
        const AnsiString word = A("بيكاري");
        const TSegmentations found =
            EnumerateSegmentations(f.Lexicons, word, TDecomposeMode::Affixes);
        // Listed adjective: بيكار+ي and بي+كاري (two segments each); otherwise
        // بي+كار+ي (three) and بي+كاري (two).
        ASSERT_EQ(found.Candidates.size(), 2U);
        const TWordInfo info = ChooseAffixAnalysis(f.Lexicons, word, found);
        EXPECT_EQ(info.Phonemes, adjectiveListed ? "bikAri" : "bikAre");
    }
}

TEST(VerbAnalysis, FealSuffixKeepsTheVerbClass) {
    LexiconFixture f;
    f.Add(TLexiconKind::Afal, A("رفت"), VerbRec(A("رفت"), "raft", {TType::F3}, A("رفتن")));
    f.Add(TLexiconKind::Pas1, A("يم"),
          AffixRec(A("يم"), "im", {TType::F3, TType::F5}, {TType::N1}, FeatureBit(TFeature::Feal)));
    f.Add(TLexiconKind::Pish1, A("ن"), AffixRec(A("ن"), "na", {TType::F3}, {TType::F5}));
    ASSERT_TRUE(f.Load());
    const AnsiString word = A("نرفتيم");
    const TWordInfo info = ChooseVerbAnalysis(
        f.Lexicons, word, EnumerateSegmentations(f.Lexicons, word, TDecomposeMode::VerbAffixes));
    EXPECT_EQ(info.Phonemes, "naraftim");
    // "ن" leaves F5; the personal ending keeps that class instead of its own tags.
    EXPECT_EQ(info.Tags, TTagSet{TType::F5});
}

// A segment that is no affix stores no readings but reads as empty ones; a
// copied affix segment keeps its readings when the original changes.
TEST(SegmentReadings, CopiesAreIndependentAndNonAffixesReadEmpty) {
    TAffixReadings readings{};
    readings[0].Affix = A("ها");
    readings[1].Affix = A("ان");
    TSegment affix;
    affix.AffixReadings = readings;
    TSegment copy = affix;
    affix.AffixReadings = TAffixReadings{};
    EXPECT_EQ(copy.AffixReadings[1].Affix, A("ان"));
    EXPECT_TRUE(affix.AffixReadings[1].Affix.empty());
    const TSegment word;
    EXPECT_EQ(std::distance(word.AffixReadings.begin(), word.AffixReadings.end()),
              MaxAffixReadings);
    copy = word;
    EXPECT_TRUE(copy.AffixReadings[0].Affix.empty());
}

TEST(CompoundAnalysis, SplitsIntoWordsAllowingOnlyZeAndVavAlone) {
    LexiconFixture f;
    AddWord(f, "رفت", "raft");
    AddWord(f, "آمد", "Amad");
    AddWord(f, "و", "o");
    AddWord(f, "ب", "be");
    ASSERT_TRUE(f.Load());
    struct Case {
        const char* Word;
        const char* Phonemes;
    };
    const Case cases[] = {{"رفتوآمد", "raftoAmad"}, {"رفتبآمد", ""}, {"رفتآمد", "raftAmad"}};
    for (const Case& c : cases) {
        const AnsiString word = A(c.Word);
        const TWordInfo info = ChooseCompound(
            f.Lexicons, word, EnumerateSegmentations(f.Lexicons, word, TDecomposeMode::Compounds));
        EXPECT_EQ(info.Phonemes, c.Phonemes) << c.Word;
        EXPECT_TRUE(info.Tags.Empty());
    }
}

TEST(CompoundAnalysis, KnownPairsAndJoinedExpressionsGiveTheirOwnReading) {
    LexiconFixture f;
    AddWord(f, "كتاب", "ketAb");
    AddWord(f, "خانه", "xAne");
    AddWord(f, "آن", "wAn");
    f.Add(TLexiconKind::Pas1, A("ها"), AffixRec(A("ها"), "hA", Noun, Plural));
    AddPair(f, PairRec(A("كتاب"), A("خانه"), "ketAbxAne", {TType::N1}));
    AddPair(f, PairRec(A("آن"), A("چه"), "wAnCe", {TType::N1}));
    ASSERT_TRUE(f.Load());
    struct Case {
        const char* Word;
        const char* Phonemes;
        TTagSet Tags;
    };
    const Case cases[] = {
        {"كتابخانه", "ketAbxAne", {TType::N1}}, // a listed pair of two pieces
        {"آنچه", "wAnCe", {TType::N1}},         // the joined form is the whole word
        {"آنچهها", "wAnCehA", {}},              // expression and a suffix chain
        {"آنچهقق", "", {}},                     // what follows is no suffix
    };
    for (const Case& c : cases) {
        const AnsiString word = A(c.Word);
        const TWordInfo info = ChooseCompound(
            f.Lexicons, word, EnumerateSegmentations(f.Lexicons, word, TDecomposeMode::Compounds));
        EXPECT_EQ(info.Phonemes, c.Phonemes) << c.Word;
        EXPECT_EQ(info.Tags, c.Tags) << c.Word;
    }
}

// Sixty letters that split in very many ways must still be read at once: the
// enumerations are bounded by their memory of dead ends and their caps, not by time.
TEST(Decomposition, LongAmbiguousWordsStayBounded) {
    LexiconFixture f;
    f.Add(TLexiconKind::Pas1, A("ي"), AffixRec(A("ي"), "i", Noun, Noun));
    f.Add(TLexiconKind::Pas1, A("يي"), AffixRec(A("يي"), "yi", Noun, Noun));
    f.Add(TLexiconKind::Pish1, A("ي"), AffixRec(A("ي"), "i", Noun, Noun));
    AddWord(f, "يا", "yA");
    AddWord(f, "ا", "A");
    AddWord(f, "و", "o");
    AddWord(f, "وو", "vu");
    ASSERT_TRUE(f.Load());
    AnsiString affixes, compounds;
    for (int i = 0; i < 30; ++i) {
        affixes += A("يي");
        compounds += A("وو");
    }
    const auto start = std::chrono::steady_clock::now();
    const TSegmentations a = EnumerateSegmentations(f.Lexicons, affixes, TDecomposeMode::Affixes);
    const TSegmentations c =
        EnumerateSegmentations(f.Lexicons, compounds, TDecomposeMode::Compounds);
    const TWordInfo compound = ChooseCompound(f.Lexicons, compounds, c);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(a.Candidates.empty()); // "ي" never leaves a word behind
    EXPECT_GT(c.Found, c.Candidates.size());
    std::string thirtyPieces;
    for (int i = 0; i < 30; ++i)
        thirtyPieces += "vu";
    EXPECT_EQ(compound.Phonemes, thirtyPieces); // the split with the fewest pieces
    EXPECT_LT(seconds, 5.0);                    // an unbounded walk takes hours
}

TEST(AffixJoins, TwoVowelsNeverMeet) {
    struct Case {
        const char* Left;
        const char* Right;
        TAffixSide Side;
        bool Joins;
    };
    const Case cases[] = {
        {"ketAb", "hA", TAffixSide::Suffix, true}, {"dAnA", "i", TAffixSide::Suffix, false},
        {"dAnA", "yi", TAffixSide::Suffix, true},  {"", "An", TAffixSide::Suffix, true},
        {"", "na", TAffixSide::Prefix, true},      {"ab", "na", TAffixSide::Prefix, false},
        {"mi", "na", TAffixSide::Prefix, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AffixJoins(c.Left, c.Right, c.Side), c.Joins) << c.Left << "+" << c.Right;
}

TEST(ChooseSuffixReading, PicksByTheSoundBeforeIt) {
    TAffixReadings ast{};
    ast[0] = AffixRec(A("ست"), "ast", Noun, Noun);
    ast[1] = AffixRec(A("ست"), "st", Noun, Noun);
    TAffixReadings yeh{};
    yeh[0] = AffixRec(A("ي"), "ye", Noun, Noun, FeatureBit(TFeature::Kasreh));
    yeh[1] = AffixRec(A("ي"), "i", Noun, Adjective, FeatureBit(TFeature::Nesbat));
    TAffixReadings at{};
    at[0] = AffixRec(A("ات"), "At", Noun, Plural, FeatureBit(TFeature::plus));
    at[1] = AffixRec(A("ات"), "at", Noun, Noun, FeatureBit(TFeature::sh2));
    struct Case {
        const char* Before;
        const TAffixReadings* Readings;
        const char* Chosen; // empty: fails
    };
    const Case cases[] = {
        {"ketAb", &ast, "ast"}, {"xAne", &ast, "st"},      {"dAnA", &yeh, "ye"},
        {"ketAb", &yeh, "i"},   {"xAne", &yeh, ""},        {"ketAb", &at, "At"},
        {"mAhi", &at, "yAt"},   {"nazariye", &at, "iyAt"},
    };
    const ArrayTType noun{TType::N1};
    for (const Case& c : cases) {
        TPasPishREC chosen;
        const bool ok = ChooseSuffixReading(
            c.Before, noun, AffixSegment((*c.Readings)[0].Affix, *c.Readings, 1), chosen);
        EXPECT_EQ(ok, *c.Chosen != '\0') << c.Before;
        if (ok) {
            EXPECT_EQ(chosen.Phonemes, c.Chosen) << c.Before;
        }
    }
    TPasPishREC chosen;
    EXPECT_FALSE(ChooseSuffixReading("ketAb", {TType::S1}, AffixSegment(A("ست"), ast, 1), chosen))
        << "no reading attaches to the stem's tags";
}

} // namespace
