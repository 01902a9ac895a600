#pragma once
// sevra-say --analyse and --phonemes: text read sentence by sentence through
// the whole word analysis, printed word by word or as it will be said.

#include <string>
#include <vector>

// Lines for --help describing --analyse and --phonemes.
std::string AnalyseHelp();

// Runs args as "--analyse [TEXT...]" or "--phonemes [TEXT...]"; false when
// they are neither (--phonemes --verbose is the lexicon reader's), leaving
// exitCode alone.
bool RunAnalyseCommand(const std::vector<std::string>& args, int& exitCode);
