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

// The value as a finite decimal number ("3", "0.42"; blanks around it
// allowed); Default when the file or key is missing or the value is not one.
double ReadIniFloat(const std::string& file, std::string_view section, std::string_view key,
                    double defaultValue);

// A numeric setting with its default and the range in which it makes sense.
struct TIntSetting {
    std::string_view Section;
    std::string_view Key;
    int Default;
    int Min;
    int Max;
};

// The setting's value as ReadIniInteger gives it, held to [Min, Max]: a value
// out of range (or beyond int) takes the nearer bound, a value that is not a
// number the default. Every number that is computed with is read through
// here, so that no extreme value reaches that arithmetic (flags, where any
// value has a meaning, are read with ReadIniInteger).
int ReadIniSetting(const std::string& file, const TIntSetting& setting);

// Every key of a section with its value, in file order; empty when absent.
std::vector<std::pair<AnsiString, AnsiString>> ReadIniSection(const std::string& file,
                                                              std::string_view section);
