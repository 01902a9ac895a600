// The letter rules on words with known results.

#include "LetterRules.h"

#include "LexiconFixture.h"

#include <gtest/gtest.h>

namespace {

// Table-driven tests run the letter rules, the vocalized spelling rules, text normalisation and
// syllable preparation on fixed inputs, and compare the exact output strings. A converts each
// UTF-8 literal to the cp1256 text these functions take, while PrepareForSyllables works on
// phoneme strings directly. Each loop streams the input after the check, so a failing case names
// itself.
struct Case {
    const char* Input;
    const char* Expected;
};

// A kasre or zamme written on a letter shows up as e or o, while an unmarked run of consonants
// gets no vowel: "کتاب" reads ktAb but "کِتاب" reads ketAb. The empty input gives empty output.
TEST(LettersToPhonemes, BareWrittenForms) {
    const Case cases[] = {
        {"آب", "wAb"},
        {"ایران", "wirAn"},
        {"او", "Au"},
        {"وقت", "vaqt"},
        {"یک", "yak"},
        {"دوست", "dust"},
        {"بیمار", "bimAr"},
        {"روی", "ruy"},
        {"پای", "pAy"},
        {"خواهر", "xavAhr"},
        {"کتاب", "ktAb"},
        {"عالی", "wAli"},
        {"چشم ژاله", "CSm ZAlh"},
        {"کِتاب", "ketAb"},
        {"اُمید", "womid"},
        {"نوآوری", "nuwAvri"}, // "و" after a consonant and before "آ" "و"
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LettersToPhonemes(A(c.Input)), c.Expected) << c.Input;
}

// With no second argument no vowel is put between consonants, so درس reads drs; passing the fatha
// gives dars. InitWordInfoByLetters gives the same phonemes as the bare rules, and one segment for
// this one-word input.
TEST(LettersToPhonemes, ClusterVowelIsInsertedOnlyWhenConfigured) {
    EXPECT_EQ(LettersToPhonemes(A("درس")), "drs");
    EXPECT_EQ(LettersToPhonemes(A("درس"), A("َ")), "dars");
    EXPECT_EQ(InitWordInfoByLetters(A("آب")).Phonemes, "wAb");
    EXPECT_EQ(InitWordInfoByLetters(A("آب")).Segments.size(), 1U);
}

// A sukun adds no vowel (سیْد reads sid), and the space in "دو تا" is dropped from the result.
TEST(VocalizedToPhonemes, UserDictionaryPronunciations) {
    const Case cases[] = {
        {"کِتاب", "ketAb"}, {"آب", "wAb"},     {"اَسب", "wasb"},   {"سیْد", "sid"},
        {"سید", "sid"},    {"دو تا", "dutA"}, {"ماهِیْ", "mAhey"}, {"وَرزِش", "varzeS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VocalizedToPhonemes(A(c.Input)), c.Expected) << c.Input;
}

// Keh and Farsi yeh fold to the Arabic letters, and spaces are trimmed and collapsed. A tatweel
// inside a word goes, but one at the start stays. An RLM becomes ZWNJ plus a space, curly quotes
// and Arabic punctuation become ASCII, and a space is put before a newline.
TEST(NormaliseText, FoldsMarksAndSpaces) {
    const Case cases[] = {
        {"  کتاب  ی  ", "كتاب ي"},
        {"کـتاب", "كتاب"},
        {"ـا", "ـا"},
        {"a\u200Fb", "a\u200C b"},
        {"\u201Cx\u061Bو\u060C", "\"x;و,"},
        {"a\nb", "a \nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseText(A(c.Input)), A(c.Expected)) << c.Input;
}

// The middle field is the vowel used to break clusters. With it empty, only glides are added: an
// initial vowel gains w (Ab gives wAb), and vowels that meet get y, w or v between them (bAi gives
// bAyi). With "E", drAm gives dErAm and a lone "s" gives "sE".
TEST(PrepareForSyllables, GlidesAndClusters) {
    struct SyllableCase {
        const char* Phonemes;
        const char* E;
        const char* Expected;
    };
    const SyllableCase cases[] = {
        {"bAi", "", "bAyi"},
        {"xAneAm", "", "xAnewem"},
        {"Ab", "", "wAb"},
        {"ketAb", "", "ketAb"},
        {"dAneAmuz", "", "dAnewemuz"},
        {"ui", "", "wuvi"},
        {"ketAbst", "E", "ketAbsEt"},
        {"ArdStA", "E", "wArdEStA"},
        {"drAm", "E", "dErAm"},
        {"", "E", ""},
        {"s", "E", "sE"},
    };
    for (const SyllableCase& c : cases)
        EXPECT_EQ(PrepareForSyllables(c.Phonemes, c.E), c.Expected) << c.Phonemes;
}

} // namespace
