#pragma once
// sevra-say --phonemes: every word's pronunciation as the lexicons give it.

#include <string>
#include <vector>

// Lines for --help describing --phonemes and --verbose.
std::string PhonemesHelp();

// Runs args as "--phonemes [--verbose] [TEXT...]"; false when they are not
// that command, leaving exitCode alone.
bool RunPhonemesCommand(const std::vector<std::string>& args, int& exitCode);
