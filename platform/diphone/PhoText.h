#pragma once
// MBROLA phoneme text (.pho): one phoneme a line with its duration in
// milliseconds and any number of pitch points (position in percent of the
// duration, pitch in Hz), all separated by blanks or tabs. Lines starting with
// ";" are comments, except ";; T=ratio" and ";; F=ratio" (time and pitch
// ratios from there on) and ";TAG text" (a mark reported when the speech
// reaches it). A line that fits none of these is skipped on its own, so one
// damaged line never costs the rest of the utterance.

#include <string>
#include <string_view>
#include <vector>

namespace diphone {

struct PitchPoint {
    double Percent = 0; // 0..100 of the phoneme's duration
    double Hz = 0;
};

// One item of an utterance, in the order of the text.
struct PhoItem {
    enum class Kind { Phoneme, Tag, TimeRatio, PitchRatio };
    Kind What = Kind::Phoneme;
    std::string Name; // the phoneme, or the tag's text
    double Value = 0; // duration in ms, or the ratio
    std::vector<PitchPoint> Pitch;
};

struct PhoText {
    std::vector<PhoItem> Items;
    int SkippedLines = 0; // lines that were neither phonemes, marks nor comments
};

// Limits that keep a hostile text from asking for hours of sound or absurd
// pitches: values beyond them are clamped.
inline constexpr double kMaxPhonemeMs = 60000;
inline constexpr double kMinPitchHz = 40;
inline constexpr double kMaxPitchHz = 1000;
inline constexpr double kMinRatio = 0.05;
inline constexpr double kMaxRatio = 20;
inline constexpr std::size_t kMaxNameLength = 8;

PhoText ParsePho(std::string_view text);

} // namespace diphone
