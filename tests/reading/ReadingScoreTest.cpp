// The reading benchmark's figures on small hand-made cases, its gold file, and
// a run of both readers over the first sentences of that file.

#include "ReadingScore.h"

#include "Readers.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TGoldSentence Gold(const char* reading, const char* homograph = "", const char* right = "") {
    // The first field is 1 and the text is fixed; only the reading, homograph and its right
    // reading vary.
    return {1, "متن", reading, homograph, right};
}

TEST(ReadingScore, PhonemeErrorsIgnoreSpacesAndTheInitialGlottalStop) {
    // Blanks and hyphens go, and so does the w at a word's start, while a w inside a word stays.
    EXPECT_EQ(ScoredPhonemes("wemruz ketAb-e man"), "emruzketAbeman");
    EXPECT_EQ(ScoredPhonemes("saw-at"), "sawat") << "a glottal stop inside a word counts";
    // One substitution gives 1; the empty string against "ab" needs two insertions.
    EXPECT_EQ(EditDistance("ketAb", "kitAb"), 1);
    EXPECT_EQ(EditDistance("", "ab"), 2);
    struct Case {
        const char* Gold;
        const char* Said;
        int Errors;
    };
    // Word-initial w, hyphens and blanks cost nothing: "wast" matches "ast"; the e missing from
    // "ketAb man" costs one, as does the changed vowel of "mord".
    const Case cases[] = {
        {"wemruz havA xub wast", "emruz havA xub ast", 0},
        {"ketAb-e man", "ketAbeman", 0},
        {"ketAb-e man", "ketAb man", 1},
        {"mard raft", "mord raft", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScoreSentence(Gold(c.Gold), c.Said).PhonemeErrors, c.Errors) << c.Said;
}

TEST(ReadingScore, EzafeIsJudgedByWhatIsSaidAfterTheStem) {
    struct Case {
        const char* Gold;
        const char* Said;
        int TruePositive, FalsePositive, FalseNegative;
    };
    // An e said after the stem where the gold has "-e" or "-ye" is a true positive, a missing one
    // a false negative and an extra one a false positive; merged or split words and "o" against
    // "va" give no ezafe count at all.
    const Case cases[] = {
        {"ketAb-e xub", "ketAbe xub", 1, 0, 0},
        {"xAne-ye bozorg", "xAneye bozorg", 1, 0, 0},
        {"xAne-ye bozorg", "xAne bozorg", 0, 0, 1},
        {"xAne bozorg wast", "xAne bozorge wast", 0, 1, 0},
        {"ketAb-e man", "ketAb man", 0, 0, 1},
        {"ketAb-e man", "kitAbe man", 1, 0, 0}, // a wrong vowel in the stem is no ezafe error
        {"mard raft", "marde raft", 0, 1, 0},
        {"sAhebxAne", "sAheb xAne", 0, 0, 0}, // words merged or split
        {"pedar o mAdar", "pedar va mAdar", 0, 0, 0},
    };
    for (const Case& c : cases) {
        TReadingScore score;
        score.Add(Gold(c.Gold), c.Said);
        EXPECT_EQ(score.EzafeTruePositive, c.TruePositive) << c.Gold << " / " << c.Said;
        EXPECT_EQ(score.EzafeFalsePositive, c.FalsePositive) << c.Gold << " / " << c.Said;
        EXPECT_EQ(score.EzafeFalseNegative, c.FalseNegative) << c.Gold << " / " << c.Said;
    }
    TReadingScore none;
    // With no counts F1 is 0 rather than a division by zero.
    EXPECT_EQ(none.EzafeF1(), 0.0) << "no division by zero";
}

TEST(ReadingScore, AHomographIsRightWhenItsStemIsSaidAsMarked) {
    struct Case {
        const char* Said;
        bool Right;
    };
    // The homograph is right only if its stem is said as "mord"; a trailing e still counts, and a
    // missing word is wrong.
    const Case cases[] = {
        {"dar bimArestAn mord", true},
        {"dar bimArestAn mard", false},
        {"dar bimArestAn morde", true}, // an ezafe after it does not matter
        {"dar bimArestAn", false},
    };
    for (const Case& c : cases) {
        TReadingScore score;
        score.Add(Gold("dar bimArestAn mord", "مرد", "mord"), c.Said);
        EXPECT_EQ(score.Homographs, 1);
        EXPECT_EQ(score.HomographsRight, c.Right ? 1 : 0) << c.Said;
    }
}

TEST(ReadingScore, EspeakNamesMapOntoOurLetters) {
    std::string unmapped;
    // Stress and length marks go, tS becomes C, j becomes y, R becomes r, dZ becomes j, o: becomes
    // ow, ? becomes w, and the digit, the trailing _ and the doubled blank are dropped.
    EXPECT_EQ(EspeakToPhonemes("tS'Aj", unmapped), "CAy");
    EXPECT_EQ(EspeakToPhonemes("k'etAb boz'oRg", unmapped), "ketAb bozorg");
    EXPECT_EQ(EspeakToPhonemes("q1az'A dZav'An n'o:Ruz", unmapped), "qazA javAn nowruz");
    EXPECT_EQ(EspeakToPhonemes("z'a?if  x'u:b_", unmapped), "zawif xub");
    EXPECT_TRUE(unmapped.empty());
    // An unknown symbol is dropped from the reading and collected in unmapped.
    EXPECT_EQ(EspeakToPhonemes("a#b", unmapped), "ab");
    EXPECT_EQ(unmapped, "#");
}

TEST(ReadingGoldSet, ALineThatCannotBeScoredIsReportedWithItsLine) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("gold.tsv").toStdString();
    struct Case {
        const char* Line;
        const char* Fault;
    };
    const Case cases[] = {
        {"کتاب\tketAb1", "not a phoneme letter"},
        {"کتاب", "a sentence and its reading"},
        {"کتاب\tketAb\tکتاب", "needs its reading"},
        {"کتاب\tketAb\tمرد\tmard", "not in the sentence"},
        {"مرد\tmard\tمرد\tmord", "not a word of the reading"},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << "# comment\n\n" << c.Line << "\n";
        std::vector<TGoldSentence> set;
        std::string error;
        EXPECT_FALSE(ReadGoldSet(path, set, error)) << c.Line;
        EXPECT_NE(error.find(":3: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.Fault), std::string::npos) << error;
    }
    std::vector<TGoldSentence> set;
    std::string error;
    // A missing file fails too.
    EXPECT_FALSE(ReadGoldSet(folder.filePath("missing.tsv").toStdString(), set, error));
}

// The gold set keeps what it promises, and both readers score its first sentences.
TEST(ReadingGoldSet, ReadsAndBothReadersScoreIt) {
    std::vector<TGoldSentence> set;
    std::string error;
    ASSERT_TRUE(ReadGoldSet(SEVRA_READING_GOLD, set, error)) << error;
    int homographs = 0, twoEzafe = 0;
    for (const TGoldSentence& gold : set) {
        homographs += gold.Homograph.empty() ? 0 : 1;
        // A sentence counts when its reading has two or more ezafe links.
        twoEzafe += EzafeLinks(gold.Reading) >= 2 ? 1 : 0;
    }
    // The file must hold at least 300 sentences, 100 homographs and 100 sentences with two or more
    // links.
    EXPECT_GE(set.size(), 300U);
    EXPECT_GE(homographs, 100);
    EXPECT_GE(twoEzafe, 100);

    const char* data = std::getenv("SEVRA_DATA_DIR");
    ASSERT_NE(data, nullptr);
    TLexicons lexicons;
    // The data folder gets a trailing slash before the lexicons are loaded.
    ASSERT_TRUE(LoadSevraLexicons(lexicons, std::string(data) + "/", error)) << error;
    ASSERT_TRUE(StartEspeak());
    constexpr std::size_t FirstSentences = 8;
    TReadingScore sevra, espeak;
    std::string unmapped;
    // Only the first eight sentences are read, fewer if the set is shorter.
    for (std::size_t i = 0; i < FirstSentences && i < set.size(); ++i) {
        sevra.Add(set[i], SevraReading(lexicons, set[i].Text));
        espeak.Add(set[i], EspeakReading(set[i].Text, unmapped));
    }
    EXPECT_GT(sevra.GoldPhonemes, 0);
    // Both readers must stay under a 25% phoneme error rate, and every eSpeak NG symbol must have
    // mapped.
    EXPECT_LT(sevra.PhonemeErrorRate(), 0.25) << "Sevra reads the sentences, not noise";
    EXPECT_LT(espeak.PhonemeErrorRate(), 0.25) << "eSpeak NG's names are mapped";
    EXPECT_GT(sevra.EzafeTruePositive, 0);
    EXPECT_TRUE(unmapped.empty()) << unmapped;
}

} // namespace
