#pragma once
// sevra-say's text commands: speak a text through the mixed reader (Farsi from
// the recorded voice, Latin through the English engine), or write it to a WAV
// file.

#include <string>
#include <vector>

// Lines for --help describing the text commands.
std::string TextCommandsHelp();

// Runs args as a text command ("TEXT..." or "--wav FILE TEXT..."); false when
// args are not one, leaving exitCode alone.
bool RunTextCommand(const std::vector<std::string>& args, int& exitCode);
