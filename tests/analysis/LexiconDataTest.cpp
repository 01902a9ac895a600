// The lexicons the build makes from data/lexicon: they load, and common words
// read as a Farsi speaker says them.

#include "LexiconFixture.h"
#include "TextAnalysis.h"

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
    // The text as the engine says it, every analysis switch on.
    std::string Spoken(const char* text) {
        Lexicons.Settings = {true, true, true};
        const TAnalysisSettings settings{true, true, true};
        std::string spoken;
        for (const TWordList& sentence : AnalyseText(Lexicons, settings, A(text)))
            spoken += SpokenSentence(sentence);
        return spoken;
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

// The simple past is a finite verb that blocks the noun's ezafe before it; the
// present of داشتن and of the light verbs stands without a prefix.
TEST_F(BuiltLexicons, VerbFormsCarryTheirClass) {
    TAfalREC verb;
    ASSERT_TRUE(Lexicons.FindVerb(A("رفت"), verb));
    EXPECT_EQ(verb.Tags, TTagSet{TType::F1});
    ASSERT_TRUE(Lexicons.FindVerbAfter(A("دارد"), A("باران"), verb));
    EXPECT_EQ(verb.Phonemes, "dArad");
    EXPECT_FALSE(Lexicons.FindVerbAfter(A("رود"), A("باران"), verb)) << "needs می";
    EXPECT_FALSE(Lexicons.FindVerb(A("مردم"), verb)) << "usually the noun mardom";
}

// Everyday sentences with the closed-class words, affixes and verb forms the
// ezafe depends on, as a careful speaker says them.
TEST_F(BuiltLexicons, EverydaySentencesReadAsSpoken) {
    const std::pair<const char*, const char*> sentences[] = {
        {"آن مرد رفت.", "wAn mard raft"},       // no ezafe before a simple past
        {"کتاب را خواندم.", "ketAb rA xAndam"}, // nor on را
        {"خانه‌ی ما بزرگ است.",
         "xAneye mA bozorg wast"}, // a pronoun takes the noun's ezafe
        {"این کتاب‌های خوب", "win ketAbhAye xub"}, // a demonstrative none
        {"کتاب و خانه", "ketAb va xAne"},            // a conjunction none, nor the word before it
        {"نان و شیر", "nAno Sir"},                   // an everyday pair says "o"
        {"آقای احمدی آمد.", "wAqAye wahmadi wAmad"}, // the written ezafe said once
        {"یک خانه‌ای", "yek xAnei"},
        {"بیست سال", "bist sAl"},
        {"امروز هوا سرد است.", "wemruz havA sard wast"}, // an adverb none
        {"باران ادامه دارد.", "bArAn wedAme dArad"},     // a compound verb's noun none
        {"مردم شهر", "mardome Sahr"},                    // the noun, not the verb mordam
        {"پلاک 25", "pelAke bistopanj"},                 // a number in digits takes the ezafe
        {"روز هفدهم", "ruze hefdahom"},                  // an ordinal made from a cardinal
        {"حال بیماران", "hAle bimArAn"},                 // an adjective made plural
    };
    for (const auto& [text, said] : sentences)
        EXPECT_EQ(Spoken(text), said) << text;
}

// The literary and rare verbs of the table give way to the common words
// spelled like their forms; their other forms read as the verbs.
TEST_F(BuiltLexicons, RareVerbsGiveWayToCommonWords) {
    const std::pair<const char*, const char*> sentences[] = {
        {"نیازی نیست.", "niyAzi nist"}, // the drafted word, not nayAzi of یازیدن
        {"پلکم می‌پرد.", "pelkam miparad"}, // پلک with م, not a present of پلکیدن
        {"رمانم را خواندی؟", "romAnam rA xAndi"}, // رمان with م, not a present of رماندن
        {"این برنج است.", "win berenj wast"},     // the noun, not the imperative of رنجیدن
        {"سفت بگیر.", "seft begir"},              // a drafted word, not the past of سفتن
        {"چه بسا", "Ce basA"},                    // no imperative of ساییدن spelled بسا
        {"او از من رنجید.", "wu waz man ranjid"}, // the verb where no word is spelled so
        {"او می‌تند.", "wu mitanad"},    // after می the verb, though تند is a word
        {"شما بایستی زودتر می‌آمدید.", // the modal, not ایستادن
         "SomA bAyesti zudtar miwAmadid"},
        {"روزها را بسر بردیم.", "ruzhA rA besar bordim"}, // به سر joined, not سریدن
    };
    for (const auto& [text, said] : sentences)
        EXPECT_EQ(Spoken(text), said) << text;
}

} // namespace
