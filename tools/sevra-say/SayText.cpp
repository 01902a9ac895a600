#include "SayText.h"

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "FarsiLatinTTS.h"
#include "Ini.h"
#include "ReadString.h"
#include "SystemUtils.h"
#include "WaveUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDrainMs = 200;        // the last samples still in the device's buffer
constexpr int kWavStepMs = 10;       // virtual time advanced per step when writing a file
constexpr int kWavLimitMs = 3600000; // an hour of speech at most
constexpr float kPcm16Scale = 32767.0f;
const char* const kWavOption = "--wav";

bool FileExists(const std::string& path) {
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The recorded voice: the program folder's Zozevar.ini key Data, else the
// built Data.stm in SEVRA_DATA_DIR, beside the program (a build tree) or in
// the installation's share folder.
std::string FindDataFile() {
    const std::string configured =
        ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech", "Data", "");
    if (FileExists(configured))
        return configured;
    std::vector<std::string> candidates;
    if (const char* dir = std::getenv("SEVRA_DATA_DIR"))
        candidates.push_back(IncludeBackslash(dir) + "Data.stm");
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
    candidates.push_back(exeDir + "/../../share/sevra/Data.stm");
    candidates.push_back(exeDir + "/../share/sevra/Data.stm");
    for (const std::string& path : candidates)
        if (FileExists(path))
            return path;
    return {};
}

int Setting(const TIntSetting& setting) {
    return ReadIniSetting(ProgramFolder() + "Zozevar.ini", setting);
}

// The mixed reader with an owner that moves on after each run and notes the end.
struct Speaker {
    explicit Speaker(const AnsiString& text) {
        const std::string data = FindDataFile();
        if (data.empty())
            std::fprintf(stderr, "sevra-say: no Data.stm found: Farsi words stay silent\n");
        ReaderInit(data);
        reader = std::make_unique<TFarsiLatinTTS>(
            TFarsiLatinTTS::NewEciInstance(),
            [this](TFarsiLatinTTS* sender, bool last, const AnsiString&) {
                sender->RunDone();
                done = done || last;
            },
            nullptr);
        reader->SetFarsiSpeed(Setting(kFarSpeechSpeedSetting));
        reader->SetLatinSpeed(Setting(kEngSpeechSpeedSetting));
        reader->Speak(text, false);
        done = reader->Runs().empty();
    }
    ~Speaker() {
        reader.reset();
        ReaderDone();
    }
    std::unique_ptr<TFarsiLatinTTS> reader;
    bool done = false;
};

AnsiString JoinText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return Utf8ToAnsi(text);
}

int SpeakAloud(const AnsiString& text) {
    QtEventLoop loop;
    ScopedMainLoop scope(loop);
    Speaker speaker(text);
    bool leaving = false;
    loop.StartTimer(kWavStepMs, [&] {
        if (speaker.done && !leaving) {
            leaving = true;
            loop.CallLater(kDrainMs, [] { QCoreApplication::exit(kExitOk); });
        }
    });
    QCoreApplication::exec();
    audio::Free(); // finishes a WAV capture of SEVRA_AUDIO=wav:
    return kExitOk;
}

// Runs the reader on a virtual clock as fast as the engines produce sound,
// and keeps what leaves the mixer.
int SpeakToFile(const std::string& path, const AnsiString& text) {
    setenv("SEVRA_AUDIO", "null", 1);
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    audio::SetOutputTap([&](const float* stereo, int frames) {
        std::lock_guard lock(mutex);
        for (int i = 0; i < 2 * frames; ++i)
            samples.push_back(static_cast<std::int16_t>(std::lround(stereo[i] * kPcm16Scale)));
    });
    {
        VirtualEventLoop loop;
        ScopedMainLoop scope(loop);
        Speaker speaker(text);
        for (int t = 0; t < kWavLimitMs && !speaker.done; t += kWavStepMs) {
            eciSynchronize(speaker.reader->EciHandle());
            loop.Advance(kWavStepMs);
        }
        loop.Advance(kDrainMs);
        audio::Free();
    }
    audio::SetOutputTap(nullptr);
    const int rate = audio::DeviceRate() > 0 ? audio::DeviceRate() : 44100;
    std::ofstream out(path, std::ios::binary);
    const std::string image = MakeWave(2, rate, 16, SamplesToBytes(samples));
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "sevra-say: cannot write %s\n", path.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

std::string TextCommandsHelp() {
    const std::vector<std::pair<const char*, const char*>> commands = {
        {"TEXT...", "speak the text (UTF-8): Farsi words from the recorded voice,"},
        {"", "Latin words through the English engine"},
        {"--wav FILE TEXT...", "write the spoken text to the WAV file FILE instead of"},
        {"", "playing it (16-bit stereo at the mixer's rate)"},
    };
    std::string help;
    char line[256];
    for (const auto& [command, text] : commands) {
        std::snprintf(line, sizeof line, "  %-24s %s\n", command, text);
        help += line;
    }
    return help + "\nThe recorded voice is the file named by the key Data of section Speech in\n"
                  "the program folder's Zozevar.ini, else Data.stm in SEVRA_DATA_DIR or the\n"
                  "built data beside the program.\n";
}

bool RunTextCommand(const std::vector<std::string>& args, int& exitCode) {
    if (args.empty())
        return false;
    if (args[0] == kWavOption) {
        if (args.size() < 3) {
            std::fprintf(stderr,
                         "sevra-say: --wav needs a file and a text; see sevra-say --help\n");
            exitCode = kExitUsage;
            return true;
        }
        exitCode = SpeakToFile(args[1], JoinText({args.begin() + 2, args.end()}));
        return true;
    }
    if (args[0].rfind("--", 0) == 0)
        return false;
    exitCode = SpeakAloud(JoinText(args));
    return true;
}
