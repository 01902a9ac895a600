#include "SayEngine.h"

#include "AudioLayer.h"
#include "DiphoneSynth.h"
#include "ECIPlayer.h"
#include "EventLoop.h"
#include "HTSPlayer.h"
#include "Ini.h"
#include "Phonemes.h"
#include "SpeechDatabaseFormat.h"
#include "SystemUtils.h"
#include "TTS.h"
#include "WavRender.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;
constexpr int kLastVoice = 4;
constexpr int kStepMs = 10;   // virtual time per step when writing a file
constexpr int kDrainMs = 200; // the last samples still in the device's buffer
constexpr int kSignalPollMs = 10;
constexpr int kReadChunk = 4096;
constexpr int kPhoneticVoice = 3;
// Input of more words than this reports its progress on stderr.
constexpr int kLongInputWords = 100;

std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    interrupted = true;
}

struct TEngineOptions {
    int Voice = 0;
    int Rate = 0;
    bool RateGiven = false;
    std::string WavFile;
    std::vector<std::string> Text;
};

bool ParseNumber(const std::string& text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// False with a message when the options are not understood.
bool ParseOptions(const std::vector<std::string>& args, TEngineOptions& options) {
    std::size_t i = 1;
    for (; i + 1 < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--voice" && ParseNumber(value, options.Voice) && options.Voice >= 0 &&
            options.Voice <= kLastVoice)
            continue;
        if (name == "--rate" && ParseNumber(value, options.Rate)) {
            options.RateGiven = true;
            continue;
        }
        if (name == "--wav" && !value.empty()) {
            options.WavFile = value;
            continue;
        }
        return false;
    }
    if (i < args.size() && args[i].rfind("--", 0) == 0)
        return false;
    options.Text.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return true;
}

TTTSPaths SayPaths() {
    const std::string folder = LexiconFolder();
    std::string stream =
        AnsiToUtf8(ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech", "Data", ""));
    if (!QFileInfo(QString::fromStdString(stream)).isFile())
        stream = folder + "Data.stm";
    return {folder, stream};
}

int CountWords(const std::string& text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        words += !blank && !inWord;
        inWord = !blank;
    }
    return words;
}

// The engine with its input: the text given, or standard input line by line
// as it arrives. Done once the input has ended and the engine fell idle.
class TSaySession {
public:
    TSaySession(const TEngineOptions& options, EventLoop& loop)
        : FTts(SayPaths(), loop), FReadStdin(options.Text.empty()) {
        FTts.SetBackEnd(static_cast<std::uint8_t>(options.Voice));
        if (options.RateGiven) {
            if (options.Voice == 3)
                FTts.SetLatinRate(options.Rate);
            else
                FTts.Player().Tempo = static_cast<float>(options.Rate);
        }
        FTts.OnDone = [this](TTTS*, bool finished) {
            if (!finished)
                ReportProgress();
            FIdle = finished;
        };
        if (!FReadStdin) {
            std::string joined;
            for (const std::string& word : options.Text)
                joined += (joined.empty() ? "" : " ") + word;
            FLong = CountWords(joined) > kLongInputWords;
            Queue(joined);
        }
    }

    // Reads what standard input holds now; false at its end.
    bool ReadInput() {
        char buffer[kReadChunk];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            if (!FPending.empty())
                Queue(FPending);
            FPending.clear();
            FReadStdin = false;
            return false;
        }
        FPending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = FPending.find('\n'); end != std::string::npos;
             end = FPending.find('\n')) {
            Queue(FPending.substr(0, end));
            FPending.erase(0, end + 1);
        }
        return true;
    }

    // A lone character said by name never queues a text: the end is then the
    // end of its sound, from the recorded player or from the Latin voice.
    bool Done() {
        return !FReadStdin && (FIdle || !FTts.Active()) && !FTts.Player().IsPlaying() &&
               !eciSpeaking(FTts.Eci().Handle());
    }
    bool ReadsStdin() const { return FReadStdin; }
    TTTS& Tts() { return FTts; }

private:
    void Queue(const std::string& line) {
        const int words = CountWords(line);
        if (words == 0)
            return;
        FQueuedWords += words;
        ++FQueuedLines;
        FLong = FLong || FQueuedWords > kLongInputWords;
        FIdle = false;
        FTts.Speak(Utf8ToAnsi(line), false);
    }

    void ReportProgress() {
        ++FSpokenLines;
        if (FLong)
            std::fprintf(stderr, "sevra-say: %d of %d lines spoken (%d words queued)\n",
                         FSpokenLines, FQueuedLines, FQueuedWords);
    }

    TTTS FTts;
    bool FReadStdin;
    bool FIdle = true;
    bool FLong = false;
    std::string FPending;
    int FQueuedWords = 0;
    int FQueuedLines = 0;
    int FSpokenLines = 0;
};

int SpeakAloud(const TEngineOptions& options) {
    QtEventLoop loop;
    ScopedMainLoop scope(loop);
    TSaySession session(options, loop);
    std::unique_ptr<QSocketNotifier> input;
    if (session.ReadsStdin()) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            if (!session.ReadInput())
                input->setEnabled(false);
        });
    }
    int exitCode = kExitOk;
    bool leaving = false;
    loop.StartTimer(kSignalPollMs, [&] {
        if (interrupted && !leaving) {
            leaving = true;
            session.Tts().Stop();
            exitCode = kExitInterrupted;
            QCoreApplication::exit(exitCode);
        } else if (session.Done() && !leaving) {
            leaving = true;
            loop.CallLater(kDrainMs, [] { QCoreApplication::exit(kExitOk); });
        }
    });
    QCoreApplication::exec();
    return exitCode;
}

// The rate the file is written at: the phonetic voice's for voice 3, whose
// every sound comes from the Latin engine; else the recorded voice's.
int FileRate(const TEngineOptions& options) {
    const int phonetic = EciPlaybackRate();
    return options.Voice == kPhoneticVoice && phonetic > 0 ? phonetic : SpeechDb::SoundRate;
}

// Runs the engine on a virtual clock as fast as the voices produce sound and
// writes what leaves the mixer as it comes.
int SpeakToFile(const TEngineOptions& options) {
    TWavRender file(options.WavFile, FileRate(options));
    if (!file.IsOpen())
        return kExitFailure;
    VirtualEventLoop loop;
    ScopedMainLoop scope(loop);
    TSaySession session(options, loop);
    while (session.ReadsStdin() && session.ReadInput()) {
    }
    while (!session.Done() && !interrupted) {
        // The Latin, diphone and parametric voices make their sound on threads
        // of their own: each step waits for what they were given.
        eciSynchronize(session.Tts().Eci().Handle());
        diphone::MBR_WaitForEnd();
        session.Tts().Hts().WaitForSynthesis();
        loop.Advance(kStepMs);
    }
    loop.Advance(kDrainMs);
    if (!file.Finish())
        return kExitFailure;
    return interrupted ? kExitInterrupted : kExitOk;
}

} // namespace

std::string EngineHelp() {
    return "  --engine [OPTIONS] [TEXT...]\n"
           "                             speak Farsi text (UTF-8) through the full engine;\n"
           "                             without TEXT, standard input line by line\n"
           "      --voice 0..4           0 recorded syllables (default), 1 recorded words,\n"
           "                             2 the diphone voice, 3 the phonetic voice,\n"
           "                             4 the parametric voice\n"
           "      --rate N               voices 0 and 1: speed setting (+1 is 10 % faster);\n"
           "                             voice 3: the speaking rate\n"
           "      --wav FILE             write the speech to FILE instead of playing it\n";
}

bool RunEngineCommand(const std::vector<std::string>& args, int& exitCode) {
    if (args.empty() || args[0] != "--engine")
        return false;
    TEngineOptions options;
    if (!ParseOptions(args, options)) {
        std::fprintf(stderr, "sevra-say: --engine takes --voice 0..4, --rate N and --wav FILE "
                             "before the text; see sevra-say --help\n");
        exitCode = kExitUsage;
        return true;
    }
    std::signal(SIGINT, OnInterrupt);
    try {
        exitCode = options.WavFile.empty() ? SpeakAloud(options) : SpeakToFile(options);
    } catch (const TTTSError& error) {
        std::fprintf(stderr, "sevra-say: the engine cannot start: %s\n", error.what());
        exitCode = kExitFailure;
    }
    audio::Free(); // finishes a WAV capture of SEVRA_AUDIO=wav:
    return true;
}
