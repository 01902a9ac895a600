#pragma once
// A record of the calls an ECI instance is given, for checking the order and
// the arguments a caller sends (text, index values, parameters). The calls
// still go to the engine.

#include <functional>
#include <string>

// Each call, described as "eciAddText(<text>)", "eciInsertIndex(<n>)",
// "eciSynthesize()", "eciStop()", "eciSetParam(<param>,<value>)" or
// "eciSetOutputFilename(<name>)", is handed to recorder on the calling thread.
// An empty recorder stops the recording.
void EciSetCallRecorder(std::function<void(const std::string& call)> recorder);
