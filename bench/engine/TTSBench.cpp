// The full engine on the real-time device (SEVRA_AUDIO, null for the figures):
// Speak of a twelve-word Farsi sentence, and of a 500-word text, to the first
// sample that leaves the mixer with sound, per voice (analysis included); Stop
// to silence; and the wall time of `sevra-say --engine --wav` on a 1,000-word
// text against `espeak-ng -v fa -w` on the same text; the first-sample figures
// as the mean (the time column) and the median (counter median_ms). For the
// diphone and parametric voices also their real-time factor. The engine's data
// is SEVRA_DATA_DIR's; its
// settings are those a new installation gets for the diphone voice (played as
// it is made, PlayWithBass=0).

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "OutputWatch.h"
#include "TTS.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using namespace outputwatch;

constexpr int kSpeakBeforeStopMs = 300;
constexpr int kLongTextWords = 500;
constexpr int kFileTextWords = 1000;
constexpr int kGiveUpMs = 5000;
constexpr int kRealTimeWords = 120;
constexpr int kWaveHeaderBytes = 44;
constexpr int kWaveRateOffset = 24;
constexpr int kBytesPerStereoFrame = 4;
constexpr int kDiphoneVoice = 2, kParametricVoice = 4;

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
    static QTemporaryDir home;
    static TTTS* engine = [] {
        setenv("SEVRA_HOME", home.path().toUtf8().constData(), 1);
        QFile settings(home.filePath("Zozevar.ini"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Speech]\nPlayWithBass=0\n");
        settings.close();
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
    std::vector<double> seconds;
    for (auto _ : state) {
        Reset();
        const auto start = Clock::now();
        tts.Speak(ansi, true);
        speakCall += std::chrono::duration<double>(Clock::now() - start).count();
        seconds.push_back(WaitForSound(start));
        if (seconds.back() < 0) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(seconds.back());
        tts.Stop();
        SpinFor(kSettleMs);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["speak_call_ms"] = 1000 * speakCall / n;
    std::sort(seconds.begin(), seconds.end());
    if (!seconds.empty())
        state.counters["median_ms"] = 1000 * seconds[seconds.size() / 2];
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
    ->Arg(kDiphoneVoice)
    ->Arg(3)
    ->Arg(kParametricVoice)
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
        periods += PeriodsAfterStop(kSpeakBeforeStopMs, [&tts] { tts.Stop(); });
    }
    state.counters["sounding_periods_after_stop"] =
        periods / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StopToSilence)
    ->Arg(0)
    ->Arg(kDiphoneVoice)
    ->Arg(3)
    ->Arg(kParametricVoice)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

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

// Seconds of sound in a 16-bit stereo WAV file that sevra-say wrote.
double WaveSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= kWaveHeaderBytes)
        return 0;
    const QByteArray header = file.read(kWaveHeaderBytes);
    std::uint32_t rate = 0;
    for (int k = 3; k >= 0; --k)
        rate = rate << 8 | static_cast<std::uint8_t>(header[kWaveRateOffset + k]);
    return rate == 0 ? 0
                     : static_cast<double>(file.size() - kWaveHeaderBytes) /
                           (static_cast<double>(rate) * kBytesPerStereoFrame);
}

// Real-time factor of a voice through the whole program: the wall time of
// `sevra-say --engine --wav` on 120 words over the length of the speech it
// wrote (start-up and lexicon loading included).
void BM_RealTimeFactor(benchmark::State& state) {
    QTemporaryDir dir;
    const QString wave = dir.filePath("speech.wav");
    const QString text = QString::fromStdString(Words(kRealTimeWords));
    double wall = 0, sound = 0;
    for (auto _ : state) {
        const double seconds =
            RunSeconds(SEVRA_SAY_PATH, {"--engine", "--voice", QString::number(state.range(0)),
                                        "--wav", wave, text});
        state.SetIterationTime(seconds);
        wall += seconds;
        sound += WaveSeconds(wave);
    }
    state.counters["speech_s"] = sound / static_cast<double>(state.iterations());
    state.counters["real_time_factor"] = sound > 0 ? wall / sound : 0;
}
BENCHMARK(BM_RealTimeFactor)
    ->Arg(kDiphoneVoice)
    ->Arg(kParametricVoice)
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
