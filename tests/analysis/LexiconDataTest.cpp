// The lexicons the build makes from data/lexicon: they load, and common words
// read as a Farsi speaker says them.

#include "LexiconFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string DataFolder() {
    const char* folder = std::getenv("SEVRA_DATA_DIR");
    return folder != nullptr ? std::string(folder) + "/" : std::string();
}

class BuiltLexicons : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Lexicons.LoadLexicons(DataFolder(), error)) << error;
    }
    TLexicons Lexicons;
};

TEST_F(BuiltLexicons, CommonWordsAndHomographs) {
    const std::pair<const char*, const char*> words[] = {
        {"کتاب", "ketAb"}, {"دانشگاه", "dAneSgAh"}, {"خواهر", "xAhar"}, {"برادر", "barAdar"},
        {"کرد", "kard"},   {"مرد", "mard"},         {"گل", "gol"},
    };
    for (const auto& [word, phonemes] : words) {
        TWordsREC record;
        ASSERT_TRUE(Lexicons.FindWord(A(word), record)) << word;
        EXPECT_EQ(record.Phonemes, phonemes) << word;
    }
    EXPECT_GE(Lexicons.WordReadings(A("ملک")).size(), 3U);
}

TEST_F(BuiltLexicons, VerbFormsAffixesAndSyllables) {
    TAfalREC verb;
    ASSERT_TRUE(Lexicons.FindVerbAfter(A("روم"), A("می"), verb));
    EXPECT_EQ(verb.Phonemes, "ravam");
    ASSERT_TRUE(Lexicons.FindVerb(A("نوشتند"), verb));
    EXPECT_EQ(verb.Phonemes, "neveStand");
    ASSERT_TRUE(Lexicons.FindVerb(A("بیاورم"), verb));
    EXPECT_EQ(verb.Phonemes, "biyAvaram");
    ASSERT_TRUE(Lexicons.FindVerb(A("نیفتاد"), verb)) << "the alef of افتاد gives way to y";
    EXPECT_EQ(verb.Phonemes, "niyoftAd");
    ASSERT_TRUE(Lexicons.FindVerb(A("برنگشتم"), verb)) << "negative after the preverb";
    EXPECT_EQ(verb.Phonemes, "barnagaStam");
    ASSERT_TRUE(Lexicons.FindVerb(A("برآمد"), verb));
    EXPECT_EQ(verb.Phonemes, "barAmad");
    EXPECT_EQ(verb.Infinitive, A("برآمدن"));
    TPasPishREC prefix;
    ASSERT_TRUE(Lexicons.FindPrefix(A("می"), prefix));
    EXPECT_EQ(prefix.Phonemes, "mi");
    TAffixReadings plural;
    EXPECT_TRUE(Lexicons.FindSuffixReadings(A("ها"), plural));
    THejaREC syllable;
    EXPECT_TRUE(Lexicons.SyllableExists("tAb", syllable));
    EXPECT_EQ(Lexicons.SyllableEciForm("CAy"), "CAy");
    EXPECT_TRUE(Lexicons.SyllableSound("bA").starts_with("fLaC"));
    EXPECT_EQ(Lexicons.SyllableSound("bAd"), "") << "spoken as bA and d";
    TAfal2REC compound;
    EXPECT_TRUE(Lexicons.IsCompoundVerb(A("کمک"), A("کردن"), compound));
}

} // namespace
