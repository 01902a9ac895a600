#include "SayText.h"

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "FarsiLatinTTS.h"
#include "Ini.h"
#include "ReadString.h"
#include "SpeechDatabaseFormat.h"
#include "SystemUtils.h"
#include "WavRender.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDrainMs = 200;  // the last samples still in the device's buffer
constexpr int kWavStepMs = 10; // virtual time advanced per step when writing a file
// The reader is given the text a part at a time, so that what it holds (runs,
// queued pieces) stays small whatever the length of the text.
constexpr std::size_t kPartBytes = 4096;
// Longer texts report their progress on the error output, every tenth.
constexpr std::size_t kProgressFromBytes = 64 * 1024;
constexpr std::size_t kProgressSteps = 10;
const char* const kWavOption = "--wav";

bool FileExists(const std::string& path) {
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// The recorded voice: the program folder's Zozevar.ini key Data, else the
// installed voice that the program folder's Data link points to, else the
// built Data.stm in SEVRA_DATA_DIR, beside the program (a build tree) or in
// the installation's share folder.
std::string FindDataFile() {
    const std::string configured =
        AnsiToUtf8(ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech", "Data", ""));
    if (FileExists(configured))
        return configured;
    std::vector<std::string> candidates{FindPathIgnoringCase(ProgramFolder(), "Data/Data.stm")};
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

// The end of the part of text that starts at from: about kPartBytes, ending
// after a blank or a line end so that no word is cut.
std::size_t PartEnd(const AnsiString& text, std::size_t from) {
    if (text.size() - from <= kPartBytes)
        return text.size();
    const std::size_t blank = text.find_first_of(" \t\r\n", from + kPartBytes);
    return blank == AnsiString::npos ? text.size() : blank + 1;
}

// Reports every tenth of a long text done, on the error output.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total) {}
    void Done(std::size_t bytes) {
        if (total_ < kProgressFromBytes)
            return;
        const std::size_t step = bytes * kProgressSteps / total_;
        if (step == shown_)
            return;
        shown_ = step;
        std::fprintf(stderr, "sevra-say: %zu%% of the text spoken\n", step * 100 / kProgressSteps);
    }

private:
    std::size_t total_;
    std::size_t shown_ = 0;
};

// The mixed reader with an owner that moves on after each run and notes the
// end of each part of the text.
struct Speaker {
    Speaker() {
        const std::string data = FindDataFile();
        if (data.empty())
            std::fprintf(stderr, "sevra-say: no Data.stm found: Farsi words stay silent\n");
        ReaderInit(data);
        if (!data.empty() && !Reader()->Stream().IsOpen())
            std::fprintf(stderr, "sevra-say: %s: Farsi words stay silent\n",
                         Reader()->Stream().Error().c_str());
        reader = std::make_unique<TFarsiLatinTTS>(
            TFarsiLatinTTS::NewEciInstance(),
            [this](TFarsiLatinTTS* sender, bool last, const AnsiString&) {
                sender->RunDone();
                done = done || last;
            },
            nullptr);
        reader->SetFarsiSpeed(Setting(kFarSpeechSpeedSetting));
        reader->SetLatinSpeed(Setting(kEngSpeechSpeedSetting));
    }
    ~Speaker() {
        reader.reset();
        ReaderDone();
    }
    // Speaks the text a part at a time, each handed over once the reader has
    // finished the one before; wait() runs the loop until it has.
    template <typename Wait> void SayAll(const AnsiString& text, Wait wait) {
        Progress progress(text.size());
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t end = PartEnd(text, from);
            reader->Speak(text.substr(from, end - from), true);
            done = reader->Runs().empty();
            wait();
            progress.Done(end);
            from = end;
        }
    }
    std::unique_ptr<TFarsiLatinTTS> reader;
    bool done = true;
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
    Speaker speaker;
    speaker.SayAll(text, [&] {
        while (!speaker.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    loop.CallLater(kDrainMs, [] { QCoreApplication::exit(kExitOk); });
    QCoreApplication::exec();
    audio::Free(); // finishes a WAV capture of SEVRA_AUDIO=wav:
    return kExitOk;
}

// Runs the reader on a virtual clock as fast as the engines produce sound,
// written at the recorded voice's rate. Only the virtual clock moves the
// reader, so the same text and settings give the same bytes.
int SpeakToFile(const std::string& path, const AnsiString& text) {
    TWavRender file(path, SpeechDb::SoundRate);
    if (!file.IsOpen())
        return kExitFailure;
    VirtualEventLoop loop;
    ScopedMainLoop scope(loop);
    Speaker speaker;
    speaker.SayAll(text, [&] {
        while (!speaker.done) {
            eciSynchronize(speaker.reader->EciHandle());
            loop.Advance(kWavStepMs);
        }
    });
    loop.Advance(kDrainMs);
    return file.Finish() ? kExitOk : kExitFailure;
}

// The text of the arguments, or of the standard input when there are none.
AnsiString TextOf(const std::vector<std::string>& words) {
    if (!words.empty())
        return JoinText(words);
    std::ostringstream input;
    input << std::cin.rdbuf();
    return Utf8ToAnsi(input.str());
}

} // namespace

std::string TextCommandsHelp() {
    const std::vector<std::pair<const char*, const char*>> commands = {
        {"TEXT...", "speak the text (UTF-8): Farsi words from the recorded voice,"},
        {"", "Latin words through the English engine"},
        {"--wav FILE [TEXT...]", "write the spoken text (without TEXT: the standard input)"},
        {"", "to the WAV file FILE as it is made, instead of playing"},
        {"", "it (16-bit mono at the recorded voice's 16 kHz); a long text"},
        {"", "reports its progress on the error output"},
    };
    std::string help;
    char line[256];
    for (const auto& [command, text] : commands) {
        std::snprintf(line, sizeof line, "  %-24s %s\n", command, text);
        help += line;
    }
    return help + "\nThe recorded voice is the file named by the key Data of section Speech in\n"
                  "the program folder's Zozevar.ini, else the one its Data link points to,\n"
                  "else Data.stm in SEVRA_DATA_DIR or the built data beside the program.\n";
}

bool RunTextCommand(const std::vector<std::string>& args, int& exitCode) {
    if (args.empty())
        return false;
    if (args[0] == kWavOption) {
        if (args.size() < 2) {
            std::fprintf(stderr, "sevra-say: --wav needs a file; see sevra-say --help\n");
            exitCode = kExitUsage;
            return true;
        }
        exitCode = SpeakToFile(args[1], TextOf({args.begin() + 2, args.end()}));
        return true;
    }
    if (args[0].rfind("--", 0) == 0)
        return false;
    exitCode = SpeakAloud(JoinText(args));
    return true;
}
