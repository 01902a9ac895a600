// sevra-diphonebuild: records the Farsi diphone inventory from eSpeak NG's
// Farsi voice. Every pair of the voice's phonemes (silence included) is
// spoken inside a nonsense word, cut from the middle of its first phoneme to
// the middle of its second at the phoneme starts eSpeak reports, and given
// pitch marks. Loudness is evened out per phoneme so that the joins of the
// synthesiser do not jump.

#include "BuildFiles.h"
#include "DiphoneInventory.h"
#include "EciPhonemes.h"
#include "EspeakRender.h"
#include "PitchMarks.h"
#include "VoicePhonemes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <espeak-ng/speak_lib.h>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using diphone::Diphone;
using diphone::DiphoneInventory;

constexpr int kSpeakingRate = 140;           // eSpeak words a minute: slower gives steadier halves
constexpr double kSilenceHalfSeconds = 0.03; // the silent half of a diphone with silence
constexpr double kMarginSeconds = 0.025;     // recording kept beyond each end: a long period
constexpr double kTargetVowelRms = 2000;     // of 32767: leaves room for the player's volume 3
constexpr double kMaxGain = 4;
constexpr double kMaxSample = 32767;
constexpr const char* kSeparators[] = {"", "-", ","};

struct Unit {
    std::string Name;   // the voice's name
    std::string Espeak; // eSpeak's mnemonic; empty for silence
    bool Vowel = false;
    bool Silence() const { return Espeak.empty(); }
};

std::vector<Unit> Units() {
    std::vector<Unit> units{{diphone::kSilence, "", false}};
    for (const auto& p : diphone::VoicePhonemes())
        units.push_back({p.Name, std::string(eci::FarsiMnemonic(p.Letter)), p.Vowel});
    return units;
}

// The sounds around the pair: after a vowel and before a consonant "a",
// else "t", so that each phoneme of the pair stands between two others.
std::string Context(const Unit& unit) {
    return unit.Vowel ? "t" : "a";
}

struct Cut {
    long From = 0, Boundary = 0, To = 0; // samples of the rendering
};

// Where the pair lies in a rendering of its carrier; false when eSpeak did
// not say the phonemes asked for.
bool FindCut(const Unit& first, const Unit& second, const std::vector<std::string>& expected,
             const std::vector<EspeakRender::PhonemeEvent>& events, long length, int rate,
             Cut& cut) {
    std::vector<EspeakRender::PhonemeEvent> spoken;
    long end = length;
    for (const auto& event : events) {
        if (event.Name.starts_with("_"))
            end = std::min(end, spoken.empty() ? end : event.Sample);
        else
            spoken.push_back(event);
    }
    // A mnemonic may be said as several events ("q1" as "q" and "1"): each
    // phoneme asked for starts at the first of the events that spell it.
    std::vector<long> starts;
    std::size_t next = 0;
    for (const std::string& phoneme : expected) {
        if (next >= spoken.size())
            return false;
        starts.push_back(spoken[next].Sample);
        std::string said;
        while (next < spoken.size() && said.size() < phoneme.size())
            said += spoken[next++].Name;
        if (said != phoneme)
            return false;
    }
    if (next != spoken.size())
        return false;
    const auto startOf = [&](std::size_t k) { return k < starts.size() ? starts[k] : end; };
    const auto silenceHalf = std::lround(kSilenceHalfSeconds * rate);
    const std::size_t firstIndex = first.Silence() ? 0 : 1;
    const std::size_t secondIndex = first.Silence() ? 0 : 2;
    cut.Boundary = first.Silence() ? startOf(0) : startOf(secondIndex);
    cut.From = first.Silence() ? cut.Boundary - silenceHalf
                               : (startOf(firstIndex) + startOf(firstIndex + 1)) / 2;
    cut.To = second.Silence() ? cut.Boundary + silenceHalf
                              : (startOf(secondIndex) + startOf(secondIndex + 1)) / 2;
    return cut.From < cut.Boundary && cut.Boundary < cut.To;
}

double Rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
        sum += static_cast<double>(samples[k]) * samples[k];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

struct Recorded {
    std::vector<float> Samples;
    std::size_t Begin = 0, Boundary = 0, End = 0;
    std::vector<diphone::PitchMark> Marks;
};

class Builder {
public:
    explicit Builder(int rate) : rate_(rate) {}

    void Record(const Unit& first, const Unit& second) {
        std::vector<std::string> expected;
        if (!first.Silence()) {
            expected.push_back(Context(first));
            expected.push_back(first.Espeak);
        }
        if (!second.Silence()) {
            expected.push_back(second.Espeak);
            expected.push_back(Context(second));
        }
        Recorded diphone;
        if (expected.empty())
            RecordSilence(diphone);
        else if (!RecordSpoken(expected, first, second, diphone)) {
            std::cerr << "sevra-diphonebuild: eSpeak did not say the phonemes of " << first.Name
                      << "-" << second.Name << " as asked; the pair is left out\n";
            return;
        }
        recorded_[{first.Name, second.Name}] = std::move(diphone);
    }

    DiphoneInventory Finish() {
        const std::map<std::string, double> levels = PhonemeLevels();
        DiphoneInventory inventory;
        inventory.Rate = rate_;
        inventory.NaturalPitch =
            static_cast<int>(std::lround(pitchCount_ ? pitchSum_ / pitchCount_ : 120));
        const double scale = kTargetVowelRms / VowelLevel(levels);
        for (auto& [key, recorded] : recorded_) {
            const double left =
                Gain(levels, key.first, recorded, recorded.Begin, recorded.Boundary);
            const double right =
                Gain(levels, key.second, recorded, recorded.Boundary, recorded.End);
            Diphone diphone;
            diphone.Begin = static_cast<std::uint32_t>(recorded.Begin);
            diphone.Boundary = static_cast<std::uint32_t>(recorded.Boundary);
            diphone.End = static_cast<std::uint32_t>(recorded.End);
            diphone.Marks = std::move(recorded.Marks);
            const double from = static_cast<double>(recorded.Begin);
            const double length = static_cast<double>(recorded.End - recorded.Begin);
            for (std::size_t k = 0; k < recorded.Samples.size(); ++k) {
                const double share = std::clamp((static_cast<double>(k) - from) / length, 0.0, 1.0);
                const double gain = scale * (left + share * (right - left));
                diphone.Samples.push_back(static_cast<std::int16_t>(
                    std::lround(std::clamp(recorded.Samples[k] * gain, -kMaxSample, kMaxSample))));
            }
            inventory.Diphones.emplace(key, std::move(diphone));
        }
        return inventory;
    }

private:
    // Phonemes written one after another may read as another phoneme ("t"
    // and "S" as "tS"); a separator keeps them apart, but after some
    // phonemes one separator makes a variant of its own ("r-"): the first
    // writing eSpeak says as asked is taken.
    bool RecordSpoken(const std::vector<std::string>& expected, const Unit& first,
                      const Unit& second, Recorded& diphone) {
        for (const char* separator : kSeparators) {
            std::string mnemonics;
            for (const std::string& phoneme : expected)
                mnemonics += (mnemonics.empty() ? "" : separator) + phoneme;
            std::vector<EspeakRender::PhonemeEvent> events;
            const std::vector<short> rendered = EspeakRender::SpeakPhonemes(mnemonics, events);
            Cut cut;
            if (FindCut(first, second, expected, events, static_cast<long>(rendered.size()), rate_,
                        cut)) {
                Take(rendered, cut, diphone);
                return true;
            }
        }
        return false;
    }

    void RecordSilence(Recorded& diphone) {
        const auto half = static_cast<std::size_t>(kSilenceHalfSeconds * rate_);
        diphone.Samples.assign(2 * half, 0.0f);
        diphone.Boundary = half;
        diphone.End = 2 * half;
        const std::vector<std::int16_t> silent(2 * half, 0);
        diphone.Marks = diphonebuild::FindPitchMarks(silent, 0, silent.size(), rate_).Marks;
    }

    // The cut stretch with its margins; parts beyond the rendering (silence
    // before a word that starts at once) are silent.
    void Take(const std::vector<short>& rendered, const Cut& cut, Recorded& diphone) {
        const long margin = std::lround(kMarginSeconds * rate_);
        std::vector<std::int16_t> stretch;
        for (long k = cut.From - margin; k < cut.To + margin; ++k)
            stretch.push_back(k >= 0 && k < static_cast<long>(rendered.size()) ? rendered[k] : 0);
        const diphonebuild::PitchAnalysis analysis =
            diphonebuild::FindPitchMarks(stretch, 0, stretch.size(), rate_);
        if (analysis.MeanPitchHz > 0) {
            pitchSum_ += analysis.MeanPitchHz;
            ++pitchCount_;
        }
        diphone.Samples.assign(stretch.begin(), stretch.end());
        diphone.Begin = static_cast<std::size_t>(margin);
        diphone.Boundary = static_cast<std::size_t>(cut.Boundary - cut.From + margin);
        diphone.End = static_cast<std::size_t>(cut.To - cut.From + margin);
        diphone.Marks = analysis.Marks;
    }

    // Each phoneme's mean loudness over the halves it has in the diphones.
    std::map<std::string, double> PhonemeLevels() const {
        std::map<std::string, std::pair<double, int>> sums;
        for (const auto& [key, recorded] : recorded_) {
            auto& first = sums[key.first];
            first.first += Rms(recorded.Samples, recorded.Begin, recorded.Boundary);
            ++first.second;
            auto& second = sums[key.second];
            second.first += Rms(recorded.Samples, recorded.Boundary, recorded.End);
            ++second.second;
        }
        std::map<std::string, double> levels;
        for (const auto& [name, sum] : sums)
            levels[name] = sum.first / sum.second;
        return levels;
    }

    static double VowelLevel(const std::map<std::string, double>& levels) {
        double sum = 0;
        int count = 0;
        for (const auto& p : diphone::VoicePhonemes())
            if (p.Vowel && levels.contains(p.Name)) {
                sum += levels.at(p.Name);
                ++count;
            }
        return count > 0 && sum > 0 ? sum / count : kTargetVowelRms;
    }

    // The gain that brings one half to its phoneme's mean loudness (silence stays).
    static double Gain(const std::map<std::string, double>& levels, const std::string& name,
                       const Recorded& recorded, std::size_t from, std::size_t to) {
        const double level = Rms(recorded.Samples, from, to);
        if (name == diphone::kSilence || level <= 0)
            return 1;
        return std::clamp(levels.at(name) / level, 1 / kMaxGain, kMaxGain);
    }

    int rate_;
    std::map<diphone::DiphoneKey, Recorded> recorded_;
    double pitchSum_ = 0;
    int pitchCount_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--output") {
        std::cerr << "usage: sevra-diphonebuild --output FILE\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    const int rate = EspeakRender::InitialiseWithPhonemeEvents("fa");
    if (rate == 0) {
        std::cerr << "sevra-diphonebuild: eSpeak NG or its Farsi voice is not available\n";
        return 1;
    }
    espeak_SetParameter(espeakRATE, kSpeakingRate, 0);
    Builder builder(rate);
    const std::vector<Unit> units = Units();
    for (const Unit& first : units)
        for (const Unit& second : units)
            builder.Record(first, second);
    EspeakRender::Terminate();
    const DiphoneInventory inventory = builder.Finish();
    if (!WriteAtomically(argv[2], diphone::WriteInventory(inventory))) {
        std::cerr << "sevra-diphonebuild: cannot write " << argv[2] << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "diphone inventory: " << inventory.Diphones.size() << " diphones of "
              << units.size() * units.size() << ", natural pitch " << inventory.NaturalPitch
              << " Hz, written to " << argv[2] << " in " << seconds << " s\n";
    return 0;
}
