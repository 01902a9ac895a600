#pragma once
// Numbers in Persian words, as the speech engine and the organizer speak them:
// amounts (with sign and decimals), telephone numbers in their customary digit
// groups, and digit strings found in running text (long numbers, decimals,
// clock times). All texts are cp1256; digits are the ASCII digits only.
//
// The blanks inside the scale words are part of the words: the recorded voice
// looks its pieces up by these exact texts.

#include "AnsiText.h"
#include "StringUtils.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The constant word tables, in cp1256.
struct PersianWordTables {
    std::array<AnsiString, 12> Months;  // "فروردين" .. "اسفند"
    std::array<AnsiString, 9> Units;    // 1..9
    std::array<AnsiString, 10> Teens;   // 10..19
    std::array<AnsiString, 8> Tens;     // 20..90
    std::array<AnsiString, 9> Hundreds; // 100..900
    AnsiString Quadrillion;             // " كاتريلون "
    AnsiString Trillion;                // " تريلون "
    AnsiString Billion;                 // " ميليارد "
    AnsiString Million;                 // " ميليون "
    AnsiString Thousand;                // " هزار" (no trailing blank)
    AnsiString Zero;                    // "صفر"
    AnsiString Minus;                   // "منفي "
    AnsiString DecimalPoint;            // " مميز "
    AnsiString Minutes;                 // " دقيقه "
    AnsiString Seconds;                 // " ثانيه "
    AnsiString NextTel;                 // "Next Tel "
    AnsiString And;                     // " و ", the joiner every caller passes
};
const PersianWordTables& PersianWords();

// Words for 0 <= N <= 999 (0 and values outside give the empty text).
// 125 with " و " gives "صد و بيست و پنج".
AnsiString HundredsToWords(int n, std::string_view joiner);

// Words for V in groups of thousands ("دوازده هزار و سيصد و چهل و پنج").
// Values of 10^18 and more read their count of 10^15 as a number of its own.
AnsiString GroupsToWords(std::uint64_t v, std::string_view joiner);

// An amount in words. When Digits is not empty it is the number (0 when it is
// not one) and each of its leading zeros is spoken as "صفر ". Negative values
// start with "منفي ", decimals (rounded to four places) follow " مميز ".
// Integer parts of 10^18 and more are read digit by digit.
AnsiString NumberToWords(std::string_view digits, std::string_view joiner, double value = 0);

// The telephone number(s) in Text in words: each digit run is one number,
// runs are joined by "Next Tel ". Text unchanged when it holds no digit.
// An empty Joiner means "و ".
AnsiString PhoneNumberWords(std::string_view text, std::string_view separator,
                            std::string_view joiner);

// A digit string, a decimal number or a clock time in words, trimmed at the
// end; empty when Text is none of these.
AnsiString DigitsToWords(std::string_view text, std::string_view joiner);

// The maximal runs of ASCII digits in Text, in order.
std::vector<AnsiString> DigitGroups(std::string_view text);
