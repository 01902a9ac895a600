/*
 * Builds the full-context labels of a text. SentencePhonemes gives the spoken phonemes of each
 * sentence; these are turned into label letters and passed to MakeLabels with break characters
 * taken from Zozevar.ini. --labels prints each label block line by line. --hts plays the blocks
 * through the parametric player inside a Qt event loop, chaining one sentence after another from
 * the player's finish callback. The label phone table must be loaded before any labels are made.
 */
#include "Labels.h"

#include "Analyse.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "HTSGenLab.h"
#include "HTSPlayer.h"
#include "Ini.h"
#include "Phonemes.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Delay in milliseconds between the last finish report and leaving the event loop; the PhoFile
// player uses the same value so the last samples are heard.
constexpr int kDrainMs = 150;

std::string JoinArgs(const std::vector<std::string>& args, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < args.size(); ++i)
        text += (text.empty() ? "" : " ") + args[i];
    return text;
}

std::string VoicePath(bool second) {
    // The file is looked up case-insensitively in the lexicon folder, which is empty when no
    // lexicons were found.
    return FindPathIgnoringCase(LexiconFolder(), second ? "Tags1.dat" : "Tags.Dat");
}

// The labels of every sentence, as the engine hands them to the voice.
bool TextLabels(const std::string& utf8, std::vector<AnsiString>& labels, int& exitCode) {
    std::vector<AnsiString> sentences;
    if (!SentencePhonemes(utf8, sentences, exitCode))
        return false;
    const AnsiString breakChars = BreakCharsFromSetting(
        ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech", "HLChars", ""));
    labels.clear();
    for (const AnsiString& sentence : sentences)
        labels.push_back(MakeLabels(ToLabelLetters(sentence), breakChars));
    return true;
}

int PrintLabels(const std::string& utf8) {
    // The phone table always comes from the first voice, and it is loaded before TextLabels builds
    // any labels.
    LoadLabelPhoneTable(VoicePath(false) + ".phones");
    std::vector<AnsiString> labels;
    int exitCode = kExitOk;
    if (!TextLabels(utf8, labels, exitCode))
        return exitCode;
    for (const AnsiString& text : labels) {
        // Each CRLF-ended line of a block is printed with a plain newline.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != AnsiString::npos;
             start = end + 2)
            std::printf("%s\n", text.substr(start, end - start).c_str());
        std::printf("\n");
    }
    return kExitOk;
}

// Plays the sentences one after another through the player and returns when
// the last has ended.
int SpeakLabels(const std::string& utf8, bool second) {
    QtEventLoop loop;
    ScopedMainLoop scope(loop);
    THTSPlayer player(VoicePath(second)); // loads the voice's phone table first
    // The player offers no voice here, so the command fails with no message of its own.
    if (!player.HasVoice())
        return kExitFailure;
    std::vector<AnsiString> labels;
    int exitCode = kExitOk;
    // The labels are built after the player exists, so they use the phone table of the voice
    // chosen.
    if (!TextLabels(utf8, labels, exitCode))
        return exitCode;
    std::size_t next = 0;
    // next is captured by reference. With two sentences, the first call speaks 0, the first finish
    // speaks 1, and the second finish schedules the exit 150 ms later.
    const auto speakNext = [&] {
        if (next < labels.size())
            player.Speak(labels[next++], "");
        else
            loop.CallLater(kDrainMs, [] { QCoreApplication::exit(kExitOk); });
    };
    player.OnFinish = [&](THTSPlayer*) { speakNext(); };
    speakNext();
    // The exec call blocks until the scheduled exit; its return value is not used.
    QCoreApplication::exec();
    player.Stop();
    // The player is stopped and the audio layer freed only after the loop has ended.
    audio::Free(); // finishes a WAV capture of SEVRA_AUDIO=wav:
    return kExitOk;
}

} // namespace

std::string LabelsHelp() {
    return "  --labels [TEXT...]         print the full-context labels of each sentence of\n"
           "                             TEXT (or of standard input) as the parametric voice\n"
           "                             reads them, a blank line after each sentence\n"
           "  --hts [--second] TEXT...   speak TEXT with the parametric voice Tags.Dat (with\n"
           "                             --second: Tags1.dat), without the engine object\n";
}

bool RunLabelsCommand(const std::vector<std::string>& args, int& exitCode) {
    if (args.empty() || (args[0] != "--labels" && args[0] != "--hts"))
        return false;
    if (args[0] == "--labels") {
        if (args.size() > 1) {
            exitCode = PrintLabels(JoinArgs(args, 1));
            return true;
        }
        exitCode = kExitOk;
        // Reading stops at the first line that fails. Each line reloads the phone table and the
        // lexicons.
        for (std::string line; exitCode == kExitOk && std::getline(std::cin, line);)
            exitCode = PrintLabels(line);
        return true;
    }
    // --second is recognised only directly after --hts; anywhere else it becomes part of the text.
    const bool second = args.size() > 1 && args[1] == "--second";
    const std::string text = JoinArgs(args, second ? 2 : 1);
    // --hts never reads standard input, so empty text is a usage error.
    if (text.empty()) {
        std::fprintf(stderr, "sevra-say: --hts needs a text; see sevra-say --help\n");
        exitCode = kExitUsage;
        return true;
    }
    exitCode = SpeakLabels(text, second);
    return true;
}
