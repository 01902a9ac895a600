#pragma once
// Values shared by the organizer's pages in how they speak and type.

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

// Dates are read with the year counted from 1300.
inline constexpr int kYearFrom1300 = 1;
inline constexpr int kYearOffset = 1300;

// The connective between number words, in cp1256: " و " and "و ".
inline constexpr std::string_view kJoiner = " \xE6 ";
inline constexpr std::string_view kJoinerNoBlank = "\xE6 ";

} // namespace Spoken
