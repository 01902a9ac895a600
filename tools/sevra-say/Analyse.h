#pragma once
// sevra-say --analyse and --phonemes: text read sentence by sentence through
// the whole word analysis, printed word by word or as it will be said.

#include "AnsiText.h"

#include <string>
#include <vector>

// Lines for --help describing --analyse and --phonemes.
std::string AnalyseHelp();

// Runs args as "--analyse [TEXT...]" or "--phonemes [TEXT...]"; false when
// they are neither (--phonemes --verbose is the lexicon reader's), leaving
// exitCode alone.
bool RunAnalyseCommand(const std::vector<std::string>& args, int& exitCode);

// The phoneme string of each sentence of a UTF-8 text, as the engine will say
// it; false (the reason on stderr, exitCode set) when the lexicons are missing.
bool SentencePhonemes(const std::string& utf8, std::vector<AnsiString>& sentences, int& exitCode);
