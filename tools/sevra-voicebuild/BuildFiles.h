#pragma once
// The data builders' files: their authored sources in, their data files out.

#include <functional>
#include <string>

// Calls line(number, text) for every line of a UTF-8 source that is not blank
// and does not start with "#" (a CR before the line end is dropped); false
// when the file cannot be read.
bool ForEachSourceLine(const std::string& path,
                       const std::function<void(int number, const std::string& text)>& line);

// Writes bytes to path through a temporary file renamed into place, so that a
// failed or interrupted build never leaves a half-written data file.
bool WriteAtomically(const std::string& path, const std::string& bytes);
