#pragma once
// Values shared by the organizer's pages in how they speak and type.

#include <QString>
#include <string_view>

namespace Spoken {

// The pages, by their index in the page control.
inline constexpr int kPhonePage = 0;
inline constexpr int kDiaryPage = 1;
inline constexpr int kUserPage = 2;
inline constexpr int kPageCount = 3;

// An edit's tag chooses the keyboard layout on entry.
inline constexpr int kTagFarsi = 0;
inline constexpr int kTagEnglish = 1;

// Dates are read with the year counted from 1300 while that stays below a hundred.
inline constexpr int kYearFrom1300 = 1;

// The connective between number words, in cp1256: " و " and "و ".
inline constexpr std::string_view kJoiner = " \xE6 ";
inline constexpr std::string_view kJoinerNoBlank = "\xE6 ";

// True when nothing but control characters, blanks, "&" and "~" is left:
// such a value is announced as "empty".
inline bool HasNothingToSay(const QString& text) {
    for (QChar ch : text) {
        const bool silent = (ch.unicode() >= 1 && ch.unicode() <= 32) || ch == QLatin1Char('&') ||
                            ch == QLatin1Char('~');
        if (!silent)
            return false;
    }
    return true;
}

// Labels are shown with the Persian letter forms of yeh and kaf ("ی", "ک");
// the texts the program speaks, shows in braille and stores keep the Arabic
// forms ("ي", "ك") that the code page of the speech path holds.
inline QString OnScreen(QString text) {
    return text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9));
}
inline QString ForSpeech(QString text) {
    return text.replace(QChar(0x06CC), QChar(0x064A)).replace(QChar(0x06A9), QChar(0x0643));
}

} // namespace Spoken
