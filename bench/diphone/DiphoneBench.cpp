// The diphone voice built from eSpeak NG (SEVRA_DATA_DIR's "ir1") speaking a
// twelve-word sentence made of the syllable lexicon's diphone lines, as the
// engine makes its .pho text:
// - FirstAudibleSample: from the .pho text to the first audible sample the
//   synthesiser hands to the audio layer (reading, planning, and the
//   phonemes up to the first audible one); wall time in counter
//   first_audible_ms (goal: at most 30 ms; a card adds its 10 ms period);
// - WholeSentence: synthesis of the whole sentence; counter rtf, wall time
//   over the time the sentence sounds (goal: at most 0.2);
// - DurationsKept: the output of words with pauses between them: counter
//   grain_error_ms, the largest difference between a phoneme's duration in the
//   text and the stretch its grains fill in the output, and onset_error_ms, the
//   largest difference between a word's start in the text and where its sound
//   starts in the output, measured on the samples (goal: at most 5 ms).

#include "DiphoneInventory.h"
#include "Lexicon.h"
#include "PhoText.h"
#include "Psola.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kAudible = 0.01f;
// Where a word's sound is taken to start: far below speech, above the silence
// of the recordings (which is exact zero).
constexpr float kOnsetLevel = 0.002f;
constexpr double kMsPerSecond = 1000;

// "man fardA sobh zud be dAneSgAh miravam va bA dustAnam ketAb mixAnam",
// syllable by syllable.
const std::vector<std::vector<const char*>> kSentence = {{"man"},
                                                         {"far", "dA"},
                                                         {"sobh"},
                                                         {"zud"},
                                                         {"be"},
                                                         {"dA", "neS", "gAh"},
                                                         {"mi", "ra", "vam"},
                                                         {"va"},
                                                         {"bA"},
                                                         {"dus", "tA", "nam"},
                                                         {"ke", "tAb"},
                                                         {"mi", "xA", "nam"}};
// Words that start with a sound heard at once (no stop closure before it).
const std::vector<std::vector<const char*>> kOnsetWords = {{"man"}, {"sA", "lAm"}, {"far", "dA"},
                                                           {"nAm"}, {"ab", "rA"},  {"lA", "le"},
                                                           {"zud"}, {"vA", "ze"}};
constexpr const char* kPause = "_ 120\r\n";

std::string DataFolder() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return dir ? std::string(dir) + "/" : std::string(SEVRA_DATA_DIR);
}

const TLexicons& Lexicons() {
    static TLexicons* lexicons = [] {
        auto* loaded = new TLexicons;
        std::string error;
        if (!loaded->LoadLexicons(DataFolder(), error))
            std::fprintf(stderr, "diphone_bench: %s\n", error.c_str());
        return loaded;
    }();
    return *lexicons;
}

const diphone::DiphoneInventory& Voice() {
    static diphone::DiphoneInventory* voice = [] {
        auto* loaded = new diphone::DiphoneInventory;
        std::string error;
        if (!diphone::LoadInventoryFile(DataFolder() + "ir1", *loaded, error))
            std::fprintf(stderr, "diphone_bench: %s\n", error.c_str());
        return loaded;
    }();
    return *voice;
}

// The .pho text of words, each word's syllables one after another, with
// `between` after each word and the engine's closing lines.
std::string PhoOf(const std::vector<std::vector<const char*>>& words, const std::string& between) {
    std::string text = kPause;
    for (const auto& word : words) {
        for (const char* syllable : word)
            text += Lexicons().SyllablePhoLines(syllable);
        text += between;
    }
    return text + "\r\n? 0\r\n;TAG 170\r\n? 0\r\n";
}

struct Spoken {
    std::vector<float> Samples;
    std::vector<diphone::PhonemeSpan> Spans;
};

Spoken Synthesise(const diphone::PhoText& pho) {
    diphone::PsolaSynthesiser synth(Voice(), pho, diphone::SynthSettings{});
    Spoken spoken;
    while (synth.Next(spoken.Samples)) {
    }
    spoken.Spans = synth.Spans();
    return spoken;
}

void FirstAudibleSample(benchmark::State& state) {
    const std::string text = PhoOf(kSentence, "");
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        diphone::PsolaSynthesiser synth(Voice(), diphone::ParsePho(text), diphone::SynthSettings{});
        std::vector<float> chunk;
        bool heard = false;
        while (!heard && synth.Next(chunk))
            heard = std::any_of(chunk.begin(), chunk.end(),
                                [](float s) { return std::abs(s) > kAudible; });
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        benchmark::DoNotOptimize(chunk.data());
    }
    state.counters["first_audible_ms"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(FirstAudibleSample)->Unit(benchmark::kMillisecond);

void WholeSentence(benchmark::State& state) {
    const diphone::PhoText pho = diphone::ParsePho(PhoOf(kSentence, ""));
    double seconds = 0, busy = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const Spoken spoken = Synthesise(pho);
        busy += std::chrono::duration<double>(Clock::now() - start).count();
        seconds = static_cast<double>(spoken.Samples.size()) / Voice().Rate;
        benchmark::DoNotOptimize(spoken.Samples.data());
    }
    state.counters["sentence_s"] = seconds;
    state.counters["rtf"] = busy / static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(WholeSentence)->Unit(benchmark::kMillisecond);

// Where sound starts after each pause at least minQuietMs long, in ms.
std::vector<double> Onsets(const std::vector<float>& samples, int rate, double minQuietMs) {
    std::vector<double> onsets;
    double lastLoudMs = -1e9;
    for (std::size_t k = 0; k < samples.size(); ++k)
        if (std::abs(samples[k]) > kOnsetLevel) {
            const double ms = kMsPerSecond * static_cast<double>(k) / rate;
            if (ms - lastLoudMs > minQuietMs)
                onsets.push_back(ms);
            lastLoudMs = ms;
        }
    return onsets;
}

void DurationsKept(benchmark::State& state) {
    const diphone::PhoText pho = diphone::ParsePho(PhoOf(kOnsetWords, kPause));
    // Each word's start in the text: after the leading pause and the words and pauses before it.
    std::vector<double> wordStarts;
    double ms = 0;
    for (std::size_t k = 0; k < pho.Items.size(); ++k) {
        const auto& item = pho.Items[k];
        if (item.What != diphone::PhoItem::Kind::Phoneme || item.Value <= 0)
            continue;
        if (item.Name != diphone::kSilence && k > 0 && pho.Items[k - 1].Name == diphone::kSilence)
            wordStarts.push_back(ms);
        ms += item.Value;
    }
    double grainError = 0, onsetError = 0;
    for (auto _ : state) {
        const Spoken spoken = Synthesise(pho);
        std::size_t span = 0;
        for (const auto& item : pho.Items)
            if (item.What == diphone::PhoItem::Kind::Phoneme) {
                const auto& s = spoken.Spans[span++];
                const double outMs =
                    kMsPerSecond * static_cast<double>(s.End - s.Start) / Voice().Rate;
                grainError = std::max(grainError, std::abs(outMs - item.Value));
            }
        const std::vector<double> onsets = Onsets(spoken.Samples, Voice().Rate, 60);
        if (onsets.size() != wordStarts.size()) {
            state.SkipWithError("the words' onsets could not be told apart");
            return;
        }
        for (std::size_t k = 0; k < onsets.size(); ++k)
            onsetError = std::max(onsetError, std::abs(onsets[k] - wordStarts[k]));
    }
    state.counters["grain_error_ms"] = grainError;
    state.counters["onset_error_ms"] = onsetError;
}
BENCHMARK(DurationsKept)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
