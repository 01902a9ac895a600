#pragma once
// Single-byte text in the Windows Arabic code page 1256.
//
// The speech and calendar code works on byte strings in cp1256, so that every
// rule stated on bytes (ranges of letters, marks such as 0x9D or byte 7, one
// byte per character) holds exactly. The organizer's widgets and the database
// hold Unicode; these helpers convert at that edge.

#include <QString>
#include <string>
#include <string_view>

using AnsiString = std::string;

// Unicode to cp1256. A character that cp1256 lacks becomes "?".
AnsiString ToAnsi(const QString& text);
// cp1256 to Unicode. Every byte has a meaning in cp1256, so nothing is lost.
QString FromAnsi(std::string_view text);

// The same conversions for UTF-8 byte strings (file contents, command lines).
AnsiString Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// True when the bytes form valid UTF-8 (used to tell UTF-8 files from cp1256 ones).
bool IsValidUtf8(std::string_view bytes);
