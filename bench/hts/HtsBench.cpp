// The parametric voice (Tags.Dat as the build makes it) on a sentence of
// twelve words, on the null device:
// - Labels: writing the sentence's full-context labels;
// - FirstAudibleSample: from the feed timer's tick that takes the text to the
//   first audible sample (above 1 % of full scale) leaving the mixer: the
//   synthesis of the first word (wall time of the tick, counter synth_ms) plus
//   the sound time before the first audible sample (counter sound_ms);
//   first_audible_ms is their sum; first_audible_cpu_ms counts the synthesis
//   in processor time instead (what an unshared machine would take); The wait for the tick itself
//   (0..200 ms after Speak, the feed timer's interval) comes on top;
// - RealTimeFactor: synthesis time over the duration of the speech it makes
//   (counter rtf; rtf_cpu in processor time).

#include "AudioLayer.h"
#include "EventLoop.h"
#include "HTSGenLab.h"
#include "HTSPlayer.h"
#include "QorTTS.h"
#include "WaveUtils.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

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
    const AnsiString labels = MakeLabels(ToLabelLetters(kTwelveWords), "");
    double synthMs = 0;
    double synthCpuMs = 0;
    double soundMs = 0;
    for (auto _ : state) {
        bool heard = false;
        audio::SetOutputTap([&](const float* stereo, int frames) {
            for (int i = 0; i < 2 * frames && !heard; ++i)
                heard = std::abs(stereo[i]) > kAudible;
        });
        player.Speak(labels, "");
        while (!player.Pending.empty()) { // the step that holds the feed tick synthesises
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            loop.Advance(1);
            synthMs = Since(start);
            synthCpuMs = ThreadCpuMs() - cpuStart;
        }
        const std::int64_t tick = loop.NowMs();
        while (!heard && loop.NowMs() - tick < kLimitMs)
            loop.Advance(audio::DevicePeriodFrames() * 1000 / kDeviceRate);
        soundMs = static_cast<double>(loop.NowMs() - tick);
        state.SetIterationTime((synthMs + soundMs) / 1000);
        audio::SetOutputTap(nullptr);
        player.Stop();
        loop.Advance(kStepMs);
    }
    state.counters["synth_ms"] = synthMs;
    state.counters["sound_ms"] = soundMs;
    state.counters["first_audible_ms"] = synthMs + soundMs;
    state.counters["synth_cpu_ms"] = synthCpuMs;
    state.counters["first_audible_cpu_ms"] = synthCpuMs + soundMs;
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
BENCHMARK(FirstAudibleSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RealTimeFactor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
