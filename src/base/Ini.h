#pragma once
// Settings files: section/key INI files whose names are matched without regard
// to case. A file is read as UTF-8 when its bytes are valid UTF-8 (a byte order
// mark is skipped) and as cp1256 otherwise; values always come back as cp1256.
// The first occurrence of a key in a section wins.

#include "AnsiText.h"

#include <string>
#include <utility>
#include <vector>

// Default when File does not exist or the key is missing; otherwise the value.
AnsiString ReadIniString(const std::string& file, std::string_view section, std::string_view key,
                         const AnsiString& defaultValue);

// The value as a whole decimal number (blanks around it allowed); Default when
// the file or key is missing or the value is not a number.
int ReadIniInteger(const std::string& file, std::string_view section, std::string_view key,
                   int defaultValue);

// Every key of a section with its value, in file order; empty when absent.
std::vector<std::pair<AnsiString, AnsiString>> ReadIniSection(const std::string& file,
                                                              std::string_view section);
