#pragma once
// The Persian solar calendar of the organizer: conversion between the host's
// date-time values and Persian dates, date texts and times read as Persian
// words, the holidays of the calendar file, and dates inside running text.
//
// A date-time value is a day count with day 0 = 30 December 1899 (the integer
// part counts days, the fraction is the time of day). A date text is
// year "/" month "/" day, month and day written with two digits
// ("1390/05/17"); when a date text is read, every run of ASCII digits is a part
// and any other character separates parts.

#include "AnsiText.h"

#include <array>
#include <string>
#include <string_view>

// Number of days in Persian months 1..M (MonthStart[12] = 365).
inline constexpr std::array<int, 13> MonthStart = {0,   31,  62,  93,  124, 155, 186,
                                                   216, 246, 276, 306, 336, 365};

// Host weekday numbers (1 = Sunday ... 7 = Saturday).
inline constexpr int kSunday = 1;
inline constexpr int kSaturday = 7;

// The holiday flag and occasion text of one day (from the calendar file).
struct TStateDay {
    bool Holiday = false;
    AnsiString Occasion;
};

// --- Arithmetic -------------------------------------------------------------

// 33-year rule: (Y - 22) mod 33 divisible by 4 and not 32.
bool IsPersianLeapYear(int y);
// The days of month M (1..12): 31, 30, or 29/30 for Esfand by LeapYear.
int PersianMonthDays(int m, bool leapYear);
// 22 < Y < 9999, 1 <= M <= 12, 1 <= D <= the month's length.
bool IsValidPersianYMD(int y, int m, int d);

// Y, M, D of T and its date text; all 0 and an empty text for T before the
// calendar's start (or a value that is not a finite day count in range).
AnsiString DateTimeToPersian(double t, int& y, int& m, int& d);
AnsiString DateTimeToPersian(double t);

// The date-time of Y/M/D. With Check an invalid date gives today (without time);
// without Check a month outside 1..12 gives today too, a day beyond the month
// runs on into the next one.
double EncodePersianDate(int y, int m, int d, bool check);

// Mode 0: the date text of T; mode 1: the same without its first two characters.
AnsiString PersianDateString(int mode, double t);

// The host's date today (without time) and its Persian year.
double Today();
int CurrentPersianYear();

// Sets the date Today() reports while it lives (tests and demos); nests.
class ScopedToday {
public:
    explicit ScopedToday(double day);
    ~ScopedToday();
    ScopedToday(const ScopedToday&) = delete;
    ScopedToday& operator=(const ScopedToday&) = delete;

private:
    double FPrevious;
    bool FHadPrevious;
};

// --- Date texts ---------------------------------------------------------------

// The year when Text has one to three parts and the first is above 0, else Default.
int DateYear(std::string_view text, int defaultValue);
// The month when Text has two or three parts and the second is 1..12, else Default.
int DateMonth(std::string_view text, int defaultValue);
// The day when Text has exactly three parts and the third is 1..31, else Default.
int DateDay(std::string_view text, int defaultValue);

// The date-time of a date text; 0 when the text is not a date.
double PersianDateToDateTime(std::string_view text);
// The date text N days later / earlier; today's date text when Text is not a date.
AnsiString IncDate(std::string_view text, int n = 1);
AnsiString DecDate(std::string_view text, int n = 1);

// Host weekday number 1..7 of a date text, 0 when it is not a date.
int PersianDayOfWeek(std::string_view text);
// "شنبه" ... "جمعه" for a date text; Default when it is not a date.
AnsiString WeekdayName(std::string_view text, std::string_view defaultValue);
// "فروردين" .. "اسفند" for 1..12, empty otherwise.
AnsiString MonthName(int index);

// Exactly three parts with month 1-6 and day 1-31 or month 7-12 and day 1-30
// (the year is not checked).
bool IsValidPersianDate(std::string_view text);

// A whole date "yyyy/mm/dd" of ASCII digits that exists in the calendar
// (month lengths and leap years checked, years 23 to 9998).
bool IsCompletePersianDate(std::string_view text);

// --- In words -----------------------------------------------------------------

// Day, month name and year in words ("هفده مرداد نود" for 1390/05/17 with
// YearMode 1, which reads the year as YearToWords does); WithWeekday puts the weekday's
// name and a blank in front. A text that is not a date comes back as it is.
AnsiString DateToWords(std::string_view text, int yearMode, bool withWeekday,
                       std::string_view joiner);

// A year in words. YearMode 1 drops 1300 from it while that leaves at most 99
// ("نود" for 1390, "منفي ..." for a year still being typed); later years are
// read whole ("هزار و چهارصد و چهار" for 1404).
AnsiString YearToWords(std::int64_t year, int yearMode, std::string_view joiner);

// Day, month and year numbers in words, separated by a kasra and a blank when
// Kasra, else by a blank; Text itself when it has not exactly three parts.
AnsiString DateDigitsToWords(std::string_view text, std::string_view joiner, bool kasra);

// Every date (digits "/" one or two characters "/" digits) inside Text replaced
// by " " + its words + " ": numbers only when Numeric, else with month name
// and weekday.
AnsiString ReplaceDatesInText(std::string_view text, bool numeric);

// Hours < 25, minutes and seconds <= 59, one to three parts.
bool IsValidTime(std::string_view text);
// "چهارده و سي دقيقه " for 14:30 with " و "; parts that are 0 are left out.
// A text that is not a time comes back as it is.
AnsiString TimeToWords(std::string_view text, std::string_view joiner);

// --- Holidays -----------------------------------------------------------------

// The state of a date from the calendar file FileName (a full path; the
// organizer passes ProgramFolder() + "Taghvim.INI"): section = the year,
// key = the text after its first "/", value = flag "," occasion, flag "1"
// for a holiday. State is left as it is when Text is not a date; a missing
// file, key or comma gives a working day without occasion.
void GetDayState(std::string_view text, const std::string& fileName, TStateDay& state);
