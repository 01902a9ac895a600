/*
 * Opens help pages, plays the built-in key and closing sounds, and starts the companion screen
 * reader. ShowHelp finds the page with HelpPagePath and hands it to the replaceable OpenHelpPage.
 * The sounds are decoded from hex text and played through the system sound player; the blocking
 * variants run a nested event loop in WaitForSystemSound until the player is free. StartCompanion
 * reads an ini setting to decide whether to launch the program found in the program folder or a
 * path named in the setting.
 */
#include "Help.h"

#include "AudioLayer.h"
#include "BuiltInSounds.h"
#include "Ini.h"
#include "StringUtils.h"
#include "SystemUtils.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <filesystem>

namespace {

// The longest wait for a built-in sound; both last well under a second.
constexpr int kLongestSoundMs = 2000;
// The player is polled every 10 ms, so the wait ends at most that long after the sound does.
constexpr int kSoundPollMs = 10;
constexpr int kTitleMaskLength = 25;
constexpr char kTitleMaskChar = '\x03';

// The screen reader of the family and the other programs whose windows keep it from starting.
const char* const kCompanionFile = "QorJaws";
const char* const kCompanionTitle = "QorJaws TTS";
const char* const kCompanionClass = "TQorJawsForm";
const char* const kFamilyTitles[] = {
    "Sevra 5 Dictionary          ", "Sevra 5 Editor          ", "Sevra 5 Organizer          ",
    "Sevra 5 BookReader          ", "Sevra 5 Quran          ",  "Sevra 5 Chess          ",
};

bool OpenWithDesktop(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// Waits, with the event loop running, until the system sound player is free.
void WaitForSystemSound() {
    // A nested loop keeps events flowing while waiting; the single shot ends it after
    // kLongestSoundMs even if the player never reports free.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (!audio::SystemSoundBusy())
            loop.quit();
    });
    QTimer::singleShot(kLongestSoundMs, &loop, &QEventLoop::quit);
    poll.start(kSoundPollMs);
    loop.exec();
}

bool PlayBuiltInSound(const char* hexText) {
    // When the decoded image is empty, nothing is stopped or played, and the caller does not wait.
    const AnsiString image = HexToBytes(hexText);
    if (image.empty())
        return false;
    audio::StopSystemSound();
    return audio::PlaySystemSound(image.data(), image.size(), false);
}

} // namespace

// Replaceable at run time; ShowHelp treats an empty function as failure.
std::function<bool(const std::string& path)> OpenHelpPage = OpenWithDesktop;

std::string HelpPagePath(const std::string& name) {
    // An empty name means this program's own page.
    const std::string program = name.empty() ? ExeName(false) : name;
    const std::string path =
        FindPathIgnoringCase(ProgramFolder(), "Help/" + program + "/Index.HTM");
    std::error_code error;
    // The error code keeps a filesystem failure from throwing; the result is empty unless a
    // regular file is there.
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

bool ShowHelp(const std::string& name) {
    const std::string path = HelpPagePath(name);
    return !path.empty() && OpenHelpPage && OpenHelpPage(path);
}

void PlayKeySound(bool async) {
    // Waits only when the sound started and the caller asked to block.
    if (PlayBuiltInSound(kKeySoundHex) && !async)
        WaitForSystemSound();
}

void PlayClosingSound() {
    if (PlayBuiltInSound(kClosingSoundHex))
        WaitForSystemSound();
}

std::string StartCompanion(const QString& ownTitle) {
    const AnsiString setting =
        ReadIniString(ProgramFolder() + "Zozevar.ini", "QorJaws", "OpenAfterClose", "-1");
    std::error_code error;
    // The default "-1" means start the companion from the program folder, but only when its file
    // is present, it is not already running and no family program has a window open; any other
    // value is a path to start.
    if (setting == "-1") {
        const std::string companion = FindPathIgnoringCase(ProgramFolder(), kCompanionFile);
        if (!std::filesystem::is_regular_file(companion, error))
            return {};
        if (!FindTopWindows(kCompanionTitle, kCompanionClass, -1, false).empty())
            return {};
        for (const char* title : kFamilyTitles) {
            // The organizer itself does not count: its entry is masked.
            const QString family = QString::fromLatin1(title) == ownTitle
                                       ? QString(kTitleMaskLength, QChar(kTitleMaskChar))
                                       : QString::fromLatin1(title);
            if (!FindTopWindows(family, QString(), -1, false).empty() || WindowExists(family))
                return {};
        }
        return RunProgram(companion, {}) ? companion : std::string();
    }
    // The ini value is ANSI text and is converted before it is used as a path.
    const std::string named = AnsiToUtf8(setting);
    if (!std::filesystem::is_regular_file(named, error))
        return {};
    return RunProgram(named, {}) ? named : std::string();
}
