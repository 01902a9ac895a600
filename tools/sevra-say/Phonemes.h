#pragma once
// sevra-say --phonemes: every word's pronunciation as the lexicons give it.

#include "Lexicon.h"

#include <string>
#include <vector>

// The folder with the built lexicons ("/"-terminated), or empty when none is found.
std::string LexiconFolder();

// Loads the lexicons (with the instance folder's User.DIC); false, with the
// reason on stderr and exitCode set, when they cannot be loaded.
bool LoadSayLexicons(TLexicons& lexicons, int& exitCode);

// Lines for --help describing --phonemes and --verbose.
std::string PhonemesHelp();

// Runs args as "--phonemes [--verbose] [TEXT...]"; false when they are not
// that command, leaving exitCode alone.
bool RunPhonemesCommand(const std::vector<std::string>& args, int& exitCode);
