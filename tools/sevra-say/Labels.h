#pragma once
// sevra-say --labels and --hts: the full-context labels of a text, printed or
// spoken through the parametric voices without the engine object.

#include <string>
#include <vector>

// Lines for --help describing --labels and --hts.
std::string LabelsHelp();

// Runs args as "--labels [TEXT...]" or "--hts [--second] TEXT..."; false when
// they are neither, leaving exitCode alone.
bool RunLabelsCommand(const std::vector<std::string>& args, int& exitCode);
