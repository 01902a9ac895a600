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
constexpr int kGlottalMs = 55;

// Letters whose sound another letter's entry gives.
constexpr char kSameAs[][2] = {{'E', 'e'}};

} // namespace

const std::vector<VoicePhoneme>& VoicePhonemes() {
    static const std::vector<VoicePhoneme> table = {
        {'A', "a:", "A", kLongVowelMs, true},  {'a', "a", "a", kVowelMs, true},
        {'e', "e", "e", kVowelMs, true},       {'i', "i", "i", kLongVowelMs, true},
        {'o', "o", "o", kVowelMs, true},       {'u', "u", "u", kLongVowelMs, true},
        {'w', "?", "?", kGlottalMs, false},    {'b', "b", "b", kStopMs, false},
        {'p', "p", "p", kStopMs, false},       {'t', "t", "t", kStopMs, false},
        {'d', "d", "d", kStopMs, false},       {'k', "k", "k", kStopMs, false},
        {'g', "g", "g", kStopMs, false},       {'q', "q", "q", kStopMs, false},
        {'j', "j", "dZ", kFricativeMs, false}, {'C', "ch", "tS", kFricativeMs, false},
        {'s', "s", "s", kFricativeMs, false},  {'z', "z", "z", kFricativeMs, false},
        {'S', "sh", "S", kFricativeMs, false}, {'Z', "zh", "Z", kFricativeMs, false},
        {'f', "f", "f", kFricativeMs, false},  {'v', "v", "v", kSonorantMs, false},
        {'x', "x", "x", kFricativeMs, false},  {'h', "h", "h", kSonorantMs, false},
        {'r', "r", "r", kSonorantMs, false},   {'l', "l", "l", kSonorantMs, false},
        {'m', "m", "m", kSonorantMs, false},   {'n', "n", "n", kSonorantMs, false},
        {'y', "y", "j", kSonorantMs, false},
    };
    return table;
}

std::optional<VoicePhoneme> VoicePhonemeOf(char letter) {
    for (const auto& [from, to] : kSameAs)
        if (letter == from)
            letter = to;
    const auto& table = VoicePhonemes();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [letter](const VoicePhoneme& p) { return p.Letter == letter; });
    if (found == table.end())
        return std::nullopt;
    return *found;
}

} // namespace diphone
