/*
 * Builds the voice's phoneme table once, on first use, as a function-local static. Letters are
 * looked up by a linear scan after letters that share another letter's sound are mapped to it.
 */
#include "VoicePhonemes.h"

#include <algorithm>

namespace diphone {

namespace {

// Lengths: long vowels, short vowels, stops, affricates and fricatives,
// nasals and liquids, as a slow careful speaker says them.
constexpr int kLongVowelMs = 140;
constexpr int kVowelMs = 105;
constexpr int kStopMs = 75;
constexpr int kFricativeMs = 90;
constexpr int kSonorantMs = 65;
// Used only by the 'w' entry.
constexpr int kGlottalMs = 55;

// Letters whose sound another letter's entry gives.
constexpr char kSameAs[][2] = {{'E', 'e'}};

} // namespace

const std::vector<VoicePhoneme>& VoicePhonemes() {
    // Letters are case-sensitive: 'A' and 'a' differ in both name and length. 'E' has no entry of
    // its own.
    static const std::vector<VoicePhoneme> table = {
        {'A', "a:", kLongVowelMs, true},  {'a', "a", kVowelMs, true},
        {'e', "e", kVowelMs, true},       {'i', "i", kLongVowelMs, true},
        {'o', "o", kVowelMs, true},       {'u', "u", kLongVowelMs, true},
        {'w', "?", kGlottalMs, false},    {'b', "b", kStopMs, false},
        {'p', "p", kStopMs, false},       {'t', "t", kStopMs, false},
        {'d', "d", kStopMs, false},       {'k', "k", kStopMs, false},
        {'g', "g", kStopMs, false},       {'q', "q", kStopMs, false},
        {'j', "j", kFricativeMs, false},  {'C', "ch", kFricativeMs, false},
        {'s', "s", kFricativeMs, false},  {'z', "z", kFricativeMs, false},
        {'S', "sh", kFricativeMs, false}, {'Z', "zh", kFricativeMs, false},
        {'f', "f", kFricativeMs, false},  {'v', "v", kSonorantMs, false},
        {'x', "x", kFricativeMs, false},  {'h', "h", kSonorantMs, false},
        {'r', "r", kSonorantMs, false},   {'l', "l", kSonorantMs, false},
        {'m', "m", kSonorantMs, false},   {'n', "n", kSonorantMs, false},
        {'y', "y", kSonorantMs, false},
    };
    return table;
}

std::optional<VoicePhoneme> VoicePhonemeOf(char letter) {
    // The mapping happens before the search, so 'E' returns the whole 'e' entry, whose Letter
    // field is 'e'.
    for (const auto& [from, to] : kSameAs)
        if (letter == from)
            letter = to;
    const auto& table = VoicePhonemes();
    // The first entry with the letter wins.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [letter](const VoicePhoneme& p) { return p.Letter == letter; });
    // Any byte not in the table, including '_' for silence, gives no entry.
    if (found == table.end())
        return std::nullopt;
    return *found;
}

} // namespace diphone
