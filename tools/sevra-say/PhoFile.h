#pragma once
// sevra-say --pho: the diphone voice speaking a file of phoneme text (.pho).

#include <functional>
#include <string>

// Speaks the .pho file at path through the diphone player and calls
// finish(exit code) when it has been heard to its end.
void PlayPhoFile(const std::string& path, std::function<void(int)> finish);
