// sevra-say: the Farsi speech engine on the command line. Each option is one
// entry of the action table below: its help text, whether it takes a value,
// and the function that runs it on the program's event loop.

#include "Analyse.h"
#include "BassPlay.h"
#include "EventLoop.h"
#include "Labels.h"
#include "PhoFile.h"
#include "Phonemes.h"
#include "SayEngine.h"
#include "SayText.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kDrainMs = 150;

// Something the program was asked to do; it calls finish(exitCode) when done.
using Action = std::function<void(const std::string& value, std::function<void(int)> finish)>;

struct Option {
    const char* name;
    const char* valueName; // nullptr: the option takes no value
    const char* help;
    Action action;
};

// Plays a sound file through the player and finishes when it has ended.
void PlayFile(const std::string& path, std::function<void(int)> finish) {
    auto* player = new TBassPlay;
    player->SetUseTempo(false);
    player->JoinSound = 0; // the event marks the very end
    if (!player->LoadSound(path, false)) {
        std::fprintf(stderr, "sevra-say: cannot play %s: not a sound file this program reads\n",
                     path.c_str());
        delete player;
        finish(kExitFailure);
        return;
    }
    player->OnJoin = [player, finish](TBassPlay*) {
        // The last samples are still in the card's buffer: let them out.
        EventLoop::Main().CallLater(kDrainMs, [player, finish] {
            delete player;
            finish(kExitOk);
        });
    };
    player->Play();
}

void PrintHelp(const std::vector<Option>& options) {
    std::printf("Usage: sevra-say OPTION\n\nThe Farsi speech engine on the command line.\n\n");
    for (const Option& option : options) {
        std::string left = std::string("  ") + option.name;
        if (option.valueName != nullptr)
            left += std::string(" ") + option.valueName;
        std::printf("%-26s %s\n", left.c_str(), option.help);
    }
    std::printf("%s", TextCommandsHelp().c_str()); // the text commands (SayText.cpp)
    std::printf("%s", PhonemesHelp().c_str());     // Phonemes.cpp
    std::printf("%s", AnalyseHelp().c_str());      // Analyse.cpp
    std::printf("%s", EngineHelp().c_str());       // SayEngine.cpp
    std::printf("%s", LabelsHelp().c_str());       // Labels.cpp
    std::printf("\nThe sound goes to the device chosen by SEVRA_AUDIO: auto (the sound card,\n"
                "or silence when none opens), null (silence in real time) or wav:PATH\n"
                "(also written to the WAV file PATH).\n");
}

std::vector<Option> Options() {
    std::vector<Option> options;
    options.push_back({"--play-file", "FILE",
                       "play a sound file (WAV, FLAC, Ogg, MP3) and return when it has ended",
                       PlayFile});
    options.push_back({"--pho", "FILE", "speak a file of diphone phoneme text (.pho lines)",
                       PlayPhoFile});
    options.push_back({"--help", nullptr, "show this text", nullptr});
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::vector<Option> options = Options();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintHelp(options);
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (int textExit = kExitOk; RunTextCommand(args, textExit)) // SayText.cpp
        return textExit;
    if (int analyseExit = kExitOk; RunAnalyseCommand(args, analyseExit)) // Analyse.cpp
        return analyseExit;
    if (int phonemesExit = kExitOk; RunPhonemesCommand(args, phonemesExit)) // Phonemes.cpp
        return phonemesExit;
    if (int engineExit = kExitOk; RunEngineCommand(args, engineExit)) // SayEngine.cpp
        return engineExit;
    if (int labelsExit = kExitOk; RunLabelsCommand(args, labelsExit)) // Labels.cpp
        return labelsExit;
    const Option* chosen = nullptr;
    for (const Option& option : options)
        if (args[0] == option.name && option.action)
            chosen = &option;
    const std::size_t needed = chosen != nullptr && chosen->valueName != nullptr ? 2 : 1;
    if (chosen == nullptr || args.size() != needed) {
        std::fprintf(stderr, "sevra-say: unknown or incomplete options; see sevra-say --help\n");
        return kExitUsage;
    }

    QtEventLoop loop;
    ScopedMainLoop scope(loop);
    int exitCode = kExitOk;
    bool finished = false;
    chosen->action(needed == 2 ? args[1] : std::string(), [&](int code) {
        exitCode = code;
        finished = true;
        QCoreApplication::exit(code);
    });
    if (!finished)
        app.exec();
    audio::Free(); // finishes a WAV capture
    return exitCode;
}
