// The parametric voice (Tags.Dat as the build makes it) on a sentence of
// twelve words, on the null device:
// - Labels: writing the sentence's full-context labels;
// - FirstAudibleSample: from Speak to the first audible sample (above 1 % of
//   full scale) leaving the mixer: the wall time of the loop's turn that
//   starts the text (the first syllable is synthesised there, counter
//   start_ms, median start_median_ms) plus the sound time before the first
//   audible sample (counter sound_ms); first_audible_ms is their sum (mean
//   over the iterations, median first_audible_median_ms). Counter
//   longest_step_ms is the longest wall time of any later 10 ms step of the
//   loop while the rest of the utterance is made on the player's thread: the
//   loop is never held up by the synthesis;
// - RealTimeFactor: synthesis time over the duration of the speech it makes
//   (counter rtf; rtf_cpu in processor time).

#include "AudioLayer.h"
#include "EventLoop.h"
#include "HTSGenLab.h"
#include "HTSPlayer.h"
#include "QorTTS.h"
#include "WaveUtils.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kStepMs = 10;
constexpr int kLimitMs = 5000;
constexpr float kAudible = 0.01f; // 1 % of full scale: the voice's pauses stay below
// "Today the weather is very good, we are going to the park to play."
constexpr char kTwelveWords[] = "emruz havA xeyli xub ast mA be pArk miravim tA bAzi konim";

std::string VoiceFile() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return std::string(dir != nullptr ? dir : SEVRA_BUILT_DATA) + "/Tags.Dat";
}

// Processor time of this thread, in milliseconds: the figure that does not
// depend on how many other programs share the machine.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void Labels(benchmark::State& state) {
    const AnsiString letters = ToLabelLetters(kTwelveWords);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeLabels(letters, "?,"));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

void FirstAudibleSample(benchmark::State& state) {
    setenv("SEVRA_AUDIO", "null", 1);
    audio::Free();
    audio::Init(audio::kDefaultDevice, kDeviceRate);
    VirtualEventLoop loop;
    ScopedMainLoop scope(loop);
    THTSPlayer player(VoiceFile());
    if (!player.HasVoice()) {
        state.SkipWithError("no voice file Tags.Dat");
        return;
    }
    player.WaitForSynthesis(); // the player's thread has loaded the voice
    const AnsiString labels = MakeLabels(ToLabelLetters(kTwelveWords), "");
    std::vector<double> startMs, firstMs;
    double soundMs = 0;
    double longestStepMs = 0;
    bool ended = false;
    player.OnFinish = [&ended](THTSPlayer*) { ended = true; };
    for (auto _ : state) {
        bool heard = false;
        audio::SetOutputTap([&](const float* stereo, int frames) {
            for (int i = 0; i < 2 * frames && !heard; ++i)
                heard = std::abs(stereo[i]) > kAudible;
        });
        const auto start = std::chrono::steady_clock::now();
        player.Speak(labels, "");
        loop.RunPending(); // the turn that starts the text
        startMs.push_back(Since(start));
        const std::int64_t begun = loop.NowMs();
        while (!heard && loop.NowMs() - begun < kLimitMs)
            loop.Advance(audio::DevicePeriodFrames() * 1000 / kDeviceRate);
        soundMs = static_cast<double>(loop.NowMs() - begun);
        firstMs.push_back(startMs.back() + soundMs);
        state.SetIterationTime(firstMs.back() / 1000);
        audio::SetOutputTap(nullptr);
        ended = false;
        // The rest plays at the pace of a real device.
        for (int ms = 0; ms < kLimitMs && !ended; ms += kStepMs) {
            const auto step = std::chrono::steady_clock::now();
            loop.Advance(kStepMs);
            longestStepMs = std::max(longestStepMs, Since(step));
            std::this_thread::sleep_until(step + std::chrono::milliseconds(kStepMs));
        }
        player.Stop();
        player.WaitForSynthesis();
        loop.Advance(kStepMs);
    }
    state.counters["start_ms"] = Mean(startMs);
    state.counters["start_median_ms"] = Median(startMs);
    state.counters["sound_ms"] = soundMs;
    state.counters["first_audible_ms"] = Mean(firstMs);
    state.counters["first_audible_median_ms"] = Median(firstMs);
    state.counters["longest_step_ms"] = longestStepMs;
    audio::Free();
}

void RealTimeFactor(benchmark::State& state) {
    LoadLabelPhoneTable(VoiceFile() + ".phones");
    const std::string voice = VoiceFile();
    const std::uint8_t* opened = qortts::init(voice.c_str(), static_cast<int>(voice.size()));
    if (opened == nullptr) {
        state.SkipWithError("no voice file Tags.Dat");
        return;
    }
    std::vector<std::uint8_t> block(opened, opened + qortts::kParamBlockSize);
    qortts::SetParam<std::int32_t>(block.data(), qortts::kFrequencyOffset,
                                   THTSPlayer::kDefaultFrequency);
    const AnsiString labels = MakeLabels(ToLabelLetters(kTwelveWords), "");
    double spoken = 0;
    double taken = 0;
    double takenCpu = 0;
    for (auto _ : state) {
        std::int32_t size = 0;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        qortts::PlayGetData(block.data(), 1, labels.c_str(), &size);
        taken += Since(start) / 1000;
        takenCpu += (ThreadCpuMs() - cpuStart) / 1000;
        spoken += static_cast<double>(size - kWaveHeaderSize) / 2 / THTSPlayer::kDefaultFrequency;
    }
    state.counters["rtf"] = taken / spoken;
    state.counters["rtf_cpu"] = takenCpu / spoken;
    state.counters["speech_s"] = spoken / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(Labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstAudibleSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(RealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
