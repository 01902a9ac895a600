#pragma once
// Scoring a reader against the hand-written gold readings of data/reading:
// phoneme error rate, the ezafe per word, and the homographs.
//
// Readings are strings of the engine's phoneme letters, words separated by
// spaces. In a gold reading an ezafe is joined to its word with "-"
// ("ketAb-e"); a reader's reading is scored by what it says, so its ezafe is
// whatever it says after a word's stem within the same word.

#include <string>
#include <string_view>
#include <vector>

struct TGoldSentence {
    int Line = 0;
    std::string Text;             // UTF-8
    std::string Reading;          // gold phonemes, "-" before an ezafe
    std::string Homograph;        // written form of the homograph, or empty
    std::string HomographReading; // its right reading (a word of Reading, without ezafe)
};

// Reads the gold file; a malformed line is reported in error (file:line: why).
bool ReadGoldSet(const std::string& path, std::vector<TGoldSentence>& set, std::string& error);

// How many ezafe links a gold reading has.
int EzafeLinks(std::string_view goldReading);

// Sums over a set; rates are computed from them.
struct TReadingScore {
    long PhonemeErrors = 0; // edit operations
    long GoldPhonemes = 0;  // phonemes of the gold readings
    int EzafeTruePositive = 0;
    int EzafeFalsePositive = 0;
    int EzafeFalseNegative = 0;
    int Homographs = 0;
    int HomographsRight = 0;

    void Add(const TGoldSentence& gold, std::string_view said);
    double PhonemeErrorRate() const;
    double EzafePrecision() const;
    double EzafeRecall() const;
    double EzafeF1() const;
    double HomographAccuracy() const;
};

// One sentence scored alone (used for the list of misread sentences).
struct TSentenceScore {
    int PhonemeErrors = 0;
    int EzafeErrors = 0;
    bool HomographWrong = false;
};
TSentenceScore ScoreSentence(const TGoldSentence& gold, std::string_view said);

// The edit distance of two phoneme strings (insertions, deletions, substitutions).
int EditDistance(std::string_view a, std::string_view b);

// Phonemes as scored: no spaces, no "-", no glottal stop at the start of a word.
std::string ScoredPhonemes(std::string_view reading);

// eSpeak NG's ASCII phoneme names (espeak_TextToPhonemes, phoneme mode 0) of
// its Farsi voice, mapped onto the engine's letters. Stress and length marks
// and pauses are dropped; a name the table lacks is dropped and collected in
// unmapped.
std::string EspeakToPhonemes(std::string_view espeak, std::string& unmapped);
