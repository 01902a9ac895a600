#pragma once
// Test helpers: the library speaks cp1256, the tests are written in UTF-8.

#include "AnsiText.h"

#include <string>
#include <string_view>

inline AnsiString A(std::string_view utf8) {
    return Utf8ToAnsi(utf8);
}
inline std::string U(std::string_view ansi) {
    return AnsiToUtf8(ansi);
}

// The joiner every caller of the readers passes.
inline const AnsiString& And() {
    static const AnsiString joiner = A(" و ");
    return joiner;
}
