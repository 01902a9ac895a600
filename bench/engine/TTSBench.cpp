// The full engine on the real-time device (SEVRA_AUDIO, null for the figures):
// Speak of a twelve-word Farsi sentence, and of a 500-word text, to the first
// sample that leaves the mixer with sound, per voice (analysis included); Stop
// to silence; and the wall time of `sevra-say --engine --wav` on a 1,000-word
// text against `espeak-ng -v fa -w` on the same text. The engine's data is
// SEVRA_DATA_DIR's.

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "OutputWatch.h"
#include "TTS.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using namespace outputwatch;

constexpr int kSettleMs = 300;
constexpr int kStopWatchMs = 100;
constexpr int kSpeakBeforeStopMs = 300;
constexpr int kLongTextWords = 500;
constexpr int kFileTextWords = 1000;
constexpr int kGiveUpMs = 5000;

// Seconds from start to the first sound, or -1 when none came within kGiveUpMs.
double WaitForSound(Clock::time_point start) {
    const auto giveUp = start + std::chrono::milliseconds(kGiveUpMs);
    while (!heardSound && Clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!heardSound)
        return -1;
    return std::chrono::duration<double>(Clock::time_point(Clock::duration(heardAtNs.load())) -
                                         start)
        .count();
}

std::string DataFolder() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/";
}

// Twelve words, one sentence.
const char* const kSentence =
    "كتاب‌هاي خواهرم روي ميز است و او هر روز آنها را با "
    "دقت "
    "مي‌خواند.";

std::string Words(int count) {
    std::string text;
    for (int words = 0; words < count; words += 12)
        text += std::string(kSentence) + " ";
    return text;
}

TTTS& Engine() {
    static TTTS* engine = [] {
        audio::SetOutputTap(Tap);
        return new TTTS(TTTSPaths{DataFolder(), DataFolder() + "Data.stm"});
    }();
    return *engine;
}

void SpeakToFirstSample(benchmark::State& state, const std::string& text) {
    TTTS& tts = Engine();
    tts.SetBackEnd(static_cast<std::uint8_t>(state.range(0)));
    const AnsiString ansi = Utf8ToAnsi(text);
    double speakCall = 0;
    for (auto _ : state) {
        Reset();
        const auto start = Clock::now();
        tts.Speak(ansi, true);
        speakCall += std::chrono::duration<double>(Clock::now() - start).count();
        const double seconds = WaitForSound(start);
        if (seconds < 0) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(seconds);
        tts.Stop();
        SpinFor(kSettleMs);
    }
    state.counters["speak_call_ms"] = 1000 * speakCall / static_cast<double>(state.iterations());
}

void BM_SentenceToFirstSample(benchmark::State& state) {
    SpeakToFirstSample(state, kSentence);
}
void BM_LongTextToFirstSample(benchmark::State& state) {
    SpeakToFirstSample(state, Words(kLongTextWords));
}
BENCHMARK(BM_SentenceToFirstSample)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_LongTextToFirstSample)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Periods with sound after Stop returned: 0 is silence within the period in progress.
void BM_StopToSilence(benchmark::State& state) {
    TTTS& tts = Engine();
    tts.SetBackEnd(static_cast<std::uint8_t>(state.range(0)));
    double periods = 0;
    for (auto _ : state) {
        Reset();
        tts.Speak(Utf8ToAnsi(kSentence), true);
        WaitForSound(Clock::now());
        SpinFor(kSpeakBeforeStopMs);
        stopIssued = true;
        tts.Stop();
        SpinFor(kStopWatchMs);
        periods += periodsAfterStop;
        SpinFor(kSettleMs);
    }
    state.counters["sounding_periods_after_stop"] =
        periods / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StopToSilence)->Arg(0)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

// Wall time of one program run writing a WAV file.
double RunSeconds(const QString& program, const QStringList& arguments) {
    QProcess process;
    const auto start = Clock::now();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ratio of sevra-say's wall time to espeak-ng's on the same text.
void BM_WavOfThousandWords(benchmark::State& state) {
    QTemporaryDir dir;
    const QString text = QString::fromStdString(Words(kFileTextWords));
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const double seconds =
            RunSeconds(SEVRA_SAY_PATH, {"--engine", "--voice", QString::number(state.range(0)),
                                        "--wav", dir.filePath("ours.wav"), text});
        state.SetIterationTime(seconds);
        ours += seconds;
        if (!espeak.isEmpty())
            peer += RunSeconds(espeak, {"-v", "fa", "-w", dir.filePath("peer.wav"), text});
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["sevra_say_s"] = ours / n;
    state.counters["espeak_ng_s"] = peer / n;
    state.counters["ratio_to_espeak_ng"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_WavOfThousandWords)
    ->Arg(0)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    audio::Free();
    return 0;
}
