// Latency of the readers on the real-time device (SEVRA_AUDIO, by default the
// sound card or the null device): ReaderSpeak of a ten-word Farsi line and a
// Latin run through the English engine, each to its first sample that leaves
// the mixer with sound, and Stop to silence; and the time the reader takes to
// cut an unknown word of the longest length into recorded pieces (on the
// user-interface thread, so it must stay far below a key's response time).
// The recorded voice is SEVRA_DATA_DIR's Data.stm.

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "FarsiLatinTTS.h"
#include "OutputWatch.h"
#include "ReadString.h"
#include "SpeechStream.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using namespace outputwatch;

constexpr int kSpeakBeforeStopMs = 150;

double SecondsSince(Clock::time_point start, long long atNs) {
    return std::chrono::duration<double>(Clock::time_point(Clock::duration(atNs)) - start).count();
}

// Runs the loop until the first sound is heard. Returns the seconds from start
// to the first period leaving the mixer; adds those to the first audible
// sample to audible.
double WaitForSound(Clock::time_point start, double& audible) {
    while (!heardSound)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    audible += SecondsSince(start, heardAtNs);
    return SecondsSince(start, firstPeriodNs);
}

AnsiString FarsiLine() {
    return Utf8ToAnsi("در اين سال او براي ما كار خود را كرد");
}

const char* const kLatinLine = "Hello there, this is the English engine speaking.";

std::string DataPath() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/Data.stm";
}

struct Setup {
    Setup() {
        ReaderInit(DataPath());
        ReaderSetSpeed(2);
        mixed = std::make_unique<TFarsiLatinTTS>(
            TFarsiLatinTTS::NewEciInstance(),
            [](TFarsiLatinTTS* sender, bool, const AnsiString&) { sender->RunDone(); }, nullptr);
        audio::SetOutputTap(Tap);
    }
    std::unique_ptr<TFarsiLatinTTS> mixed;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// An unknown word of the longest length, of every letter in turn: countless
// cuts into the voice's recorded pieces.
void BM_CutLongestUnknownWord(benchmark::State& state) {
    TSpeechStream stream(DataPath());
    const AnsiString letters = Utf8ToAnsi("ابپتثجچحخدذرزژسشصضطظعغفقكگلمنوهي");
    AnsiString word;
    while (word.size() < TAnalyser::MaxWordLength)
        word += letters;
    std::size_t pieces = 0;
    for (auto _ : state)
        pieces = stream.Segment(word).size();
    state.counters["cut_bytes"] = static_cast<double>(pieces);
}
BENCHMARK(BM_CutLongestUnknownWord)->Unit(benchmark::kMillisecond);

void BM_FarsiLineToFirstSample(benchmark::State& state) {
    TheSetup();
    double audible = 0;
    for (auto _ : state) {
        Reset();
        const auto start = Clock::now();
        ReaderSpeak(FarsiLine());
        state.SetIterationTime(WaitForSound(start, audible));
        ReaderStop();
        SpinFor(kSettleMs);
    }
    state.counters["first_audible_ms"] = 1000 * audible / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FarsiLineToFirstSample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_LatinRunToFirstSample(benchmark::State& state) {
    TFarsiLatinTTS& mixed = *TheSetup().mixed;
    double audible = 0;
    for (auto _ : state) {
        Reset();
        const auto start = Clock::now();
        mixed.Speak(kLatinLine, false);
        state.SetIterationTime(WaitForSound(start, audible));
        mixed.Stop();
        SpinFor(kSettleMs);
    }
    state.counters["first_audible_ms"] = 1000 * audible / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LatinRunToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Periods with sound that leave the mixer after Stop has returned: 0 means
// silence within the period in progress.
void StopToSilence(benchmark::State& state, bool farsi) {
    TFarsiLatinTTS& mixed = *TheSetup().mixed;
    double periods = 0;
    double audible = 0;
    for (auto _ : state) {
        Reset();
        mixed.Speak(farsi ? FarsiLine() : AnsiString(kLatinLine), false);
        WaitForSound(Clock::now(), audible);
        periods += PeriodsAfterStop(kSpeakBeforeStopMs, [&mixed] { mixed.Stop(); });
    }
    state.counters["sounding_periods_after_stop"] =
        periods / static_cast<double>(state.iterations());
    state.counters["device_period_ms"] =
        1000.0 * audio::DevicePeriodFrames() / std::max(1, audio::DeviceRate());
}
void BM_StopToSilenceFarsi(benchmark::State& state) {
    StopToSilence(state, true);
}
void BM_StopToSilenceLatin(benchmark::State& state) {
    StopToSilence(state, false);
}
BENCHMARK(BM_StopToSilenceFarsi)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopToSilenceLatin)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheSetup().mixed.reset();
    ReaderDone();
    audio::Free();
    return 0;
}
