// How well Sevra reads Farsi aloud, beside eSpeak NG's Farsi voice, on the
// hand-written gold readings of data/reading: phoneme error rate, ezafe
// precision, recall and F1, and homograph accuracy, both readers in one run.
//
//   reading_bench [--errors sevra|espeak] [GOLD.tsv]
//
// --errors lists every sentence the reader misread, with both readings.

#include "Readers.h"
#include "ReadingScore.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using TReader = std::function<std::string(const std::string& utf8)>;

double Percent(double ratio) {
    return 100.0 * ratio;
}

// Each figure is printed as a percentage with one decimal in a field 11 characters wide, which
// lines up with the %11s reader columns of the header printed in main.
void PrintRow(const char* name, double sevra, double espeak) {
    std::printf("%-24s %9.1f %% %9.1f %%\n", name, Percent(sevra), Percent(espeak));
}

void PrintGoal(const char* goal, bool met) {
    std::printf("  %-46s %s\n", goal, met ? "met" : "NOT met");
}

// Reads every gold sentence with the one reader. It prints only a sentence with a phoneme error,
// an ezafe error or a wrong homograph, giving its gold file line, text, gold reading and what was
// said.
void ListErrors(const std::vector<TGoldSentence>& set, const TReader& reader) {
    for (const TGoldSentence& gold : set) {
        const std::string said = reader(gold.Text);
        const TSentenceScore score = ScoreSentence(gold, said);
        if (score.PhonemeErrors == 0 && score.EzafeErrors == 0 && !score.HomographWrong)
            continue;
        std::printf("line %d: %d phoneme errors, %d ezafe errors%s\n  %s\n  gold: %s\n  said: %s\n",
                    gold.Line, score.PhonemeErrors, score.EzafeErrors,
                    score.HomographWrong ? ", homograph wrong" : "", gold.Text.c_str(),
                    gold.Reading.c_str(), said.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Any argument other than --errors and its value replaces the gold path, so the last such
    // argument wins.
    std::string goldPath = SEVRA_READING_GOLD, errorsOf;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--errors" && i + 1 < argc)
            errorsOf = argv[++i];
        else
            goldPath = arg;
    }
    std::vector<TGoldSentence> set;
    std::string error;
    if (!ReadGoldSet(goldPath, set, error)) {
        std::fprintf(stderr, "reading_bench: %s\n", error.c_str());
        return 1;
    }
    TLexicons lexicons;
    if (!LoadSevraLexicons(lexicons, SEVRA_DATA_DIR, error)) {
        std::fprintf(stderr, "reading_bench: %s\n", error.c_str());
        return 1;
    }
    if (!StartEspeak()) {
        std::fprintf(stderr, "reading_bench: eSpeak NG's Farsi voice is not available\n");
        return 1;
    }
    std::string unmapped;
    // Both readers capture by reference, so espeak gathers unmapped names over the whole run, and
    // the list printed at the end covers every sentence it read.
    const TReader sevra = [&](const std::string& t) { return SevraReading(lexicons, t); };
    const TReader espeak = [&](const std::string& t) { return EspeakReading(t, unmapped); };
    if (!errorsOf.empty()) {
        // Any value other than espeak lists Sevra's errors.
        ListErrors(set, errorsOf == "espeak" ? espeak : sevra);
        return 0;
    }

    TReadingScore sevraScore, espeakScore;
    int homographs = 0, twoEzafe = 0, ezafe = 0;
    // Each gold sentence is read once by each reader. The homograph and ezafe tallies describe the
    // gold set itself, not either reader.
    for (const TGoldSentence& gold : set) {
        sevraScore.Add(gold, sevra(gold.Text));
        espeakScore.Add(gold, espeak(gold.Text));
        homographs += gold.Homograph.empty() ? 0 : 1;
        ezafe += EzafeLinks(gold.Reading);
        // A gold reading such as "ketAb-e bozorg-e man" has two ezafe marks, so it counts here.
        twoEzafe += EzafeLinks(gold.Reading) >= 2 ? 1 : 0;
    }
    // GoldPhonemes is taken from Sevra's score, but it is the same in both scores because Add
    // counts only gold phonemes.
    std::printf("Gold set %s: %zu sentences, %ld phonemes, %d ezafe links, %d sentences with two "
                "or more, %d homographs\n\n",
                goldPath.c_str(), set.size(), sevraScore.GoldPhonemes, ezafe, twoEzafe, homographs);
    std::printf("%-24s %11s %11s\n", "", "Sevra", "eSpeak NG");
    PrintRow("phoneme error rate", sevraScore.PhonemeErrorRate(), espeakScore.PhonemeErrorRate());
    std::printf("%-24s %11ld %11ld\n", "  phoneme errors", sevraScore.PhonemeErrors,
                espeakScore.PhonemeErrors);
    PrintRow("ezafe precision", sevraScore.EzafePrecision(), espeakScore.EzafePrecision());
    PrintRow("ezafe recall", sevraScore.EzafeRecall(), espeakScore.EzafeRecall());
    PrintRow("ezafe F1", sevraScore.EzafeF1(), espeakScore.EzafeF1());
    // The three numbers are the per-word ezafe true positives, false positives and false
    // negatives, in that order.
    std::printf("%-24s %5d/%2d/%-3d %5d/%2d/%-3d\n", "  said/wrongly/missed",
                sevraScore.EzafeTruePositive, sevraScore.EzafeFalsePositive,
                sevraScore.EzafeFalseNegative, espeakScore.EzafeTruePositive,
                espeakScore.EzafeFalsePositive, espeakScore.EzafeFalseNegative);
    PrintRow("homograph accuracy", sevraScore.HomographAccuracy(), espeakScore.HomographAccuracy());
    std::printf("\nGoals:\n");
    // Doubling Sevra's rate avoids a division. At 3 % against eSpeak's 7 % the goal is met, since
    // 6 <= 7. At 4 % it is not, since 8 > 7.
    PrintGoal("phoneme error rate at most half of eSpeak NG's",
              2 * sevraScore.PhonemeErrorRate() <= espeakScore.PhonemeErrorRate());
    PrintGoal("ezafe F1 at least 90 %", sevraScore.EzafeF1() >= 0.9);
    PrintGoal("homograph accuracy at least 80 %", sevraScore.HomographAccuracy() >= 0.8);
    // These are names eSpeak produced that the mapping table lacks. Their phonemes were left out
    // of eSpeak's readings.
    if (!unmapped.empty())
        std::printf("\neSpeak NG phoneme names without a mapping (dropped): %s\n",
                    unmapped.c_str());
    return 0;
}
