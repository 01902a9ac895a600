#pragma once
// sevra-say --engine: Farsi text spoken through the full engine (analysis,
// then the recorded or the phonetic voice), aloud or into a WAV file.

#include <string>
#include <vector>

// Lines for --help describing --engine and its options.
std::string EngineHelp();

// Runs args as "--engine [--voice N] [--rate N] [--wav FILE] [TEXT...]";
// false when they are not that command, leaving exitCode alone.
bool RunEngineCommand(const std::vector<std::string>& args, int& exitCode);
