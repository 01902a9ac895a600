#pragma once
// The help key, the built-in sounds and the companion program started when
// the organizer closes.

#include <QString>
#include <functional>
#include <string>

// The help page of a program: ProgramFolder() + "Help/" + name + "/Index.HTM"
// (matched without regard to case); an empty name means this program. Empty
// when the page does not exist.
std::string HelpPagePath(const std::string& name);

// Opens the help page with the desktop's handler for web pages; a missing page
// does nothing. False when nothing was opened.
bool ShowHelp(const std::string& name);
// Replaces how a page is opened (tests record the path instead).
extern std::function<bool(const std::string& path)> OpenHelpPage;

// Stops any sound of the system sound player and plays the key sound;
// without async it returns when the sound has ended.
void PlayKeySound(bool async);
// Stops any sound and plays the closing sound to its end.
void PlayClosingSound();

// The companion started after the organizer: with "OpenAfterClose" at "-1",
// the screen reader in the program folder when neither it nor another program
// of the family runs; otherwise the file the setting names, when it exists.
// The path of what was started, or empty.
std::string StartCompanion(const QString& ownTitle);
