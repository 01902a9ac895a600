#pragma once
// Small byte-level text helpers shared by the readers.

#include "AnsiText.h"

#include <vector>

namespace textbits {

inline bool IsLatinLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Text without the blanks (spaces only) at either end.
inline AnsiString TrimBlanks(const AnsiString& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == AnsiString::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The non-empty pieces of text between blanks.
inline std::vector<AnsiString> SplitAtBlanks(const AnsiString& text) {
    std::vector<AnsiString> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

inline void ReplaceAll(AnsiString& text, const AnsiString& from, const AnsiString& to) {
    for (std::size_t pos = text.find(from); pos != AnsiString::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace textbits
