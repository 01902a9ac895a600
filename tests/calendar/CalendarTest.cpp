/*
 * Tests the Persian calendar code: converting host day counts (days since 1899-12-30) to and from
 * Persian year/month/day, checked against fixed cases and day by day against ICU's Persian
 * calendar. It also covers the validity and leap-year rules, parsing date texts, stepping dates,
 * weekday and month names, and reading dates, years and times in words, including inside running
 * text. Holiday flags and occasions are read from INI-style calendar files. Results that depend on
 * the current date pin it with ScopedToday, so expectations such as 1404/05/09 stay fixed.
 */
#include "Calendar.h"

#include "TestText.h"

#include <QDate>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace {

// 24 × 60 × 60 × 1000 milliseconds, the unit ICU's setTime takes.
constexpr double kMsPerDay = 86400000.0;
constexpr double kUnixEpochDay = 25569; // 1970-01-01 as a host day count

// Counts from 1899-12-30, so HostDay(1970, 1, 1) is 25569, matching kUnixEpochDay.
double HostDay(int y, int m, int d) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

TEST(PersianCalendar, CheckValues) {
    struct Case {
        int y, m, d;
        const char* persian;
    };
    const Case cases[] = {{2021, 3, 21, "1400/01/01"},
                          {2021, 3, 20, "1399/12/30"},
                          {2026, 12, 8, "1405/09/17"},
                          {1979, 2, 11, "1357/11/22"}};
    for (const Case& c : cases) {
        const double t = HostDay(c.y, c.m, c.d);
        EXPECT_EQ(DateTimeToPersian(t), c.persian);
        // Late evening is the same day; a value a rounding error below
        // midnight counts as the day it rounds to.
        EXPECT_EQ(DateTimeToPersian(t + 0.99999), c.persian);
        EXPECT_EQ(DateTimeToPersian(t - 1e-10), c.persian);
        // The reverse conversion must return the exact midnight value, not merely the same day.
        EXPECT_EQ(PersianDateToDateTime(c.persian), t);
    }
    // 1403 being a leap year is also why 1403/12/30 is valid further down while 1404/12/30 is not.
    for (int y : {1395, 1399, 1403, 1408})
        EXPECT_TRUE(IsPersianLeapYear(y)) << y;
    for (int y : {1400, 1404, 1398})
        EXPECT_FALSE(IsPersianLeapYear(y)) << y;
}

// ICU's Persian calendar follows the same 33-year rule: the two must agree on
// every day of four centuries, in both directions.
TEST(PersianCalendar, AgreesWithIcuDayForDay) {
    UErrorCode status = U_ZERO_ERROR;
    // GMT keeps a midnight host day from shifting into the previous or next day through a zone
    // offset.
    std::unique_ptr<icu::Calendar> icu(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("@calendar=persian"), status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // Passing true makes an invalid date fall back to today; the range test below relies on both
    // ends being real dates.
    const double first = EncodePersianDate(1200, 1, 1, true);
    const double last = EncodePersianDate(1600, 12, 29, true);
    // Four centuries are about 146,097 days. This guards against both ends collapsing to the same
    // fallback value and the loop checking almost nothing.
    ASSERT_GT(last - first, 146000);
    int mismatches = 0;
    // Stops after five failures so a systematic error reports a few days instead of thousands.
    for (double t = first; t <= last && mismatches < 5; ++t) {
        // Host day to milliseconds since the Unix epoch: t = 25570 becomes 86400000, which is
        // 1970-01-02 00:00 GMT.
        icu->setTime((t - kUnixEpochDay) * kMsPerDay, status);
        const int iy = icu->get(UCAL_EXTENDED_YEAR, status);
        // ICU months are zero-based.
        const int im = icu->get(UCAL_MONTH, status) + 1;
        const int id = icu->get(UCAL_DATE, status);
        int y = 0, m = 0, d = 0;
        DateTimeToPersian(t, y, m, d);
        // Checks both directions: our decoding of t matches ICU, and encoding ICU's date gives
        // back t.
        const bool same = y == iy && m == im && d == id && IsValidPersianYMD(y, m, d) &&
                          EncodePersianDate(iy, im, id, true) == t;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "day " << t << ": ours " << y << "/" << m << "/" << d << ", ICU " << iy
                          << "/" << im << "/" << id;
        }
    }
    // Checked once after the loop; under ICU's convention, a failure in any call stays in status.
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
}

TEST(PersianCalendar, ValidityAndOutOfRangeValues) {
    // Esfand has 30 days only in a leap year. Months 1 to 6 have 31 days and month 7 has 30.
    EXPECT_TRUE(IsValidPersianYMD(1403, 12, 30));
    EXPECT_FALSE(IsValidPersianYMD(1404, 12, 30));
    EXPECT_TRUE(IsValidPersianYMD(1404, 6, 31));
    EXPECT_FALSE(IsValidPersianYMD(1404, 7, 31));
    EXPECT_FALSE(IsValidPersianYMD(22, 1, 1));
    EXPECT_FALSE(IsValidPersianYMD(9999, 1, 1));
    EXPECT_FALSE(IsValidPersianYMD(1400, 0, 1));
    EXPECT_FALSE(IsValidPersianYMD(1400, 13, 1));

    const ScopedToday today(HostDay(2025, 7, 31));
    // With true, an impossible date gives today. With false, day 30 of a common Esfand rolls into
    // 1405/01/01, but month 13 still gives today.
    EXPECT_EQ(EncodePersianDate(1404, 12, 30, true), Today());
    EXPECT_EQ(EncodePersianDate(1404, 13, 1, false), Today());
    EXPECT_EQ(EncodePersianDate(1404, 12, 30, false), EncodePersianDate(1405, 1, 1, true));
    // Before the calendar's first usable year, NaN and huge values: no date.
    for (double t : {-700000.0, HostDay(600, 1, 1), std::nan(""), 1e300}) {
        // The parts start at 1, so a sum of 0 proves the failing call cleared all three.
        int y = 1, m = 1, d = 1;
        EXPECT_EQ(DateTimeToPersian(t, y, m, d), "") << t;
        EXPECT_EQ(y + m + d, 0);
    }
    // Mode 1 keeps only the last two year digits: 1400 becomes "00".
    EXPECT_EQ(PersianDateString(1, HostDay(2021, 3, 21)), "00/01/01");
    EXPECT_EQ(CurrentPersianYear(), 1404);
}

TEST(DateTexts, PartsAreDigitRunsWithDefaults) {
    struct Case {
        const char* text;
        int year, month, day;
    };
    // Parts are digit runs in year, month, day order. A month over 12 or a day over 31 becomes the
    // default while the year stays. A zero or overflowing run counts as missing, and four parts
    // give no parts at all.
    const Case cases[] = {
        {"1390/05/17", 1390, 5, 17}, {"1390-5-7", 1390, 5, 7},
        {"1390", 1390, -1, -1},      {"05/17", 5, -1, -1},
        {"0/05/17", -1, 5, 17},      {"1390/13/45", 1390, -1, -1},
        {"1/2/3/4", -1, -1, -1},     {"", -1, -1, -1},
        {"____/__/__", -1, -1, -1},  {"99999999999999999999/1/1", -1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateYear(c.text, -1), c.year) << c.text;
        EXPECT_EQ(DateMonth(c.text, -1), c.month) << c.text;
        EXPECT_EQ(DateDay(c.text, -1), c.day) << c.text;
    }
    // A yearless date is judged with the current year; 31 is allowed in month 6.
    EXPECT_TRUE(IsValidPersianDate("0/06/31"));
    EXPECT_FALSE(IsValidPersianDate("1390/07/31"));
    EXPECT_TRUE(IsValidPersianDate("1390/07/30"));
    EXPECT_FALSE(IsValidPersianDate("1390/13/01"));
    // Invalid or blank texts convert to 0 instead of today.
    EXPECT_EQ(PersianDateToDateTime("1390/13/01"), 0);
    EXPECT_EQ(PersianDateToDateTime("____/__/__"), 0);
    // An impossible day of a real month is no date either.
    EXPECT_EQ(PersianDateToDateTime("1404/12/30"), 0);
}

TEST(DateTexts, IncDecAcrossYearEndsAndFallBackToToday) {
    const ScopedToday today(HostDay(2025, 7, 31));
    EXPECT_EQ(IncDate("1403/12/29"), "1403/12/30");
    EXPECT_EQ(IncDate("1403/12/30"), "1404/01/01");
    EXPECT_EQ(IncDate("1404/12/29"), "1405/01/01");
    EXPECT_EQ(DecDate("1405/01/01"), "1404/12/29");
    // 1403/06/31 is the month's last day: one step gives 07/01, ten steps give 07/10.
    EXPECT_EQ(IncDate("1403/06/31", 10), "1403/07/10");
    // A blank or unreadable text starts from today (1404/05/09) and is returned as is, not
    // stepped.
    EXPECT_EQ(DecDate("____/__/__"), "1404/05/09");
    EXPECT_EQ(IncDate("garbage"), "1404/05/09");
}

TEST(DateTexts, WeekdaysAndMonthNames) {
    EXPECT_EQ(PersianDayOfWeek("1400/01/01"), kSunday); // 21 March 2021
    EXPECT_EQ(U(WeekdayName("1400/01/01", "")), "يكشنبه");
    EXPECT_EQ(U(WeekdayName("1357/11/22", "")), "يكشنبه");
    EXPECT_EQ(U(WeekdayName("1403/01/03", "")), "جمعه"); // 22 March 2024
    EXPECT_EQ(U(WeekdayName("1403/01/04", "")), "شنبه");
    EXPECT_EQ(U(WeekdayName("1403/01/07", "")), "سه شنبه");
    // An invalid date yields the fallback text passed as the second argument.
    EXPECT_EQ(WeekdayName("1390/13/01", "none"), "none");
    EXPECT_EQ(U(MonthName(1)), "فروردين");
    EXPECT_EQ(U(MonthName(12)), "اسفند");
    EXPECT_EQ(MonthName(0), "");
    EXPECT_EQ(MonthName(13), "");
}

TEST(DatesInWords, DateToWordsAndDigits) {
    const AnsiString weekday = WeekdayName("1390/05/17", "");
    // Year mode 1 reads 1390 as its last two digits; mode 0 reads the whole year.
    EXPECT_EQ(U(DateToWords("1390/05/17", 1, true, And())), U(weekday) + " هفده مرداد نود");
    EXPECT_EQ(U(DateToWords("1390/05/07", 0, false, And())), "هفت مرداد يك هزار و سيصد و نود");
    EXPECT_EQ(U(DateToWords("1300/01/01", 1, false, And())), "يك فروردين صفر");
    // When the date is invalid, the text comes back unchanged, with a leading space when the
    // weekday was asked for.
    EXPECT_EQ(DateToWords("1390/13/01", 1, true, And()), " 1390/13/01");
    EXPECT_EQ(DateToWords("abc", 1, false, And()), "abc");
    EXPECT_EQ(U(DateDigitsToWords("1390/05/07", And(), true)), "هفتِ پنجِ يك هزار و سيصد و نود");
    EXPECT_EQ(U(DateDigitsToWords("90/5/7", And(), false)), "هفت پنج نود");
    // Two parts are not a date for the digit reader, so the text is returned untouched.
    EXPECT_EQ(DateDigitsToWords("5/7", And(), false), "5/7");
}

// In mode 1, years below 1400 are read as year − 1300. So 1399 becomes ninety-nine, and a partly
// typed 14 becomes 14 − 1300 = −1286.
TEST(DatesInWords, YearsFrom1400AreReadWhole) {
    struct Case {
        std::int64_t year;
        int yearMode;
        const char* words;
    };
    const Case cases[] = {
        {1399, 1, "نود و نُه"},
        {1400, 1, "هزار و چهارصد"},
        {1404, 1, "هزار و چهارصد و چهار"},
        {2025, 1, "دو هزار و بيست و پنج"},
        {14, 1, "منفي يك هزار و دويست و هشتاد و شش"}, // two digits typed so far
        {1404, 0, "يك هزار و چهارصد و چهار"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(YearToWords(c.year, c.yearMode, And())), c.words) << c.year;
    EXPECT_TRUE(
        U(DateToWords("1404/07/12", 1, false, And())).ends_with("مهر هزار و چهارصد و چهار"));
}

// Complete means exactly four, two and two digits separated by slashes, forming a day that exists.
TEST(PersianCalendar, CompleteDatesExistInTheCalendar) {
    struct Case {
        const char* text;
        bool complete;
    };
    const Case cases[] = {
        {"1404/07/30", true},  {"1404/07/31", false},  {"1404/06/31", true},  {"1404/12/29", true},
        {"1404/12/30", false}, {"1403/12/30", true},   {"1404/13/01", false}, {"1404/00/10", false},
        {"0000/01/01", false}, {"1405/09/__", false},  {"____/__/__", false}, {"1404/1/01", false},
        {"1404-01-01", false}, {"1404/01/011", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCompletePersianDate(c.text), c.complete) << c.text;
}

TEST(DatesInWords, ReplaceDatesInRunningText) {
    EXPECT_EQ(U(ReplaceDatesInText(A("روز 1390/05/07 بود"), true)),
              "روز  هفتِ پنجِ يك هزارو سيصدو نود  بود");
    // A date found inside text is read digit-style and padded with a space on each side.
    EXPECT_EQ(U(ReplaceDatesInText("x90/5/7y", true)), "x هفتِ پنجِ نود y");
    const AnsiString withNames = ReplaceDatesInText("1390/05/07", false);
    EXPECT_EQ(U(withNames),
              " " + U(WeekdayName("1390/05/07", "")) + " هفت مرداد يك هزارو سيصدو نود ");
    // Slashes that start no date stay, and so does a date the words reader refuses.
    EXPECT_EQ(ReplaceDatesInText("a/b and 1/2", true), "a/b and 1/2");
    EXPECT_EQ(ReplaceDatesInText("//", true), "//");
    // Three slash-separated parts still get the padding spaces even when the words reader hands
    // them back unchanged.
    EXPECT_EQ(ReplaceDatesInText("a/b/c", true), "a /b/ c");
    // Only the first three parts form the date, read day first; the leftover parts stay as text.
    EXPECT_EQ(U(ReplaceDatesInText("1/2/3/4/5", true)), " سهِ دوِ يك  /4/5 ");
}

// Hours up to 24 and minutes and seconds below 60 are valid. Invalid text is returned as is, and
// zero minutes leave only the hour and its joining word.
TEST(Times, ValidityAndWords) {
    struct Case {
        const char* text;
        bool valid;
        const char* words;
    };
    const Case cases[] = {
        {"14:30", true, "چهارده و سي دقيقه "},
        {"14:35", true, "چهارده و سي و پنج دقيقه "},
        {"14:00", true, "چهارده و "},
        {"00:30", true, "سي دقيقه "},
        {"14:30:15", true, "چهارده و سي دقيقه و پانزده ثانيه "},
        {"7", true, "هفت"},
        {"24:59:59", true, "بيست و چهار و پنجاه و نُه دقيقه و پنجاه و نُه ثانيه "},
        {"25:00", false, "25:00"},
        {"99:99", false, "99:99"},
        {"12:60", false, "12:60"},
        {"1:2:3:4", false, "1:2:3:4"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidTime(c.text), c.valid) << c.text;
        EXPECT_EQ(U(TimeToWords(c.text, And())), c.words) << c.text;
    }
}

class DayState : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh file per test in its own temporary folder. Entries are "MM/DD=flag,occasion"
        // under a section named by the year.
        file_ = dir_.path().toStdString() + "/Taghvim.INI";
        std::ofstream out(file_);
        out << "[1403]\n01/01=1,عيد نوروز\n01/13=1,روز طبيعت\n02/12=0,روز معلم\n05/05=1\n"
               "[1404]\n05/17=1,test\n";
    }
    // The state is preset to a holiday with the occasion "unchanged", so each case shows whether
    // GetDayState wrote to it at all.
    TStateDay State(std::string_view date) {
        TStateDay state;
        state.Holiday = true;
        state.Occasion = "unchanged";
        GetDayState(date, file_, state);
        return state;
    }
    QTemporaryDir dir_;
    std::string file_;
};

TEST_F(DayState, ReadsFlagAndOccasionOfTheYearSection) {
    struct Case {
        const char* date;
        bool holiday;
        const char* occasion;
    };
    const Case cases[] = {
        {"1403/01/01", true, "عيد نوروز"}, {"1403/02/12", false, "روز معلم"},
        {"1403/05/05", false, ""},         // no comma: no entry
        {"1403/05/06", false, ""},         // no key
        {"1402/01/01", false, ""},         // no section
        {"1390/13/01", true, "unchanged"}, // not a date: state kept
        {"", true, "unchanged"},
    };
    for (const Case& c : cases) {
        const TStateDay state = State(c.date);
        EXPECT_EQ(state.Holiday, c.holiday) << c.date;
        EXPECT_EQ(U(state.Occasion), c.occasion) << c.date;
    }
}

TEST_F(DayState, YearlessDateUsesTheCurrentYearAndMissingFileIsAWorkingDay) {
    const ScopedToday today(HostDay(2025, 7, 31)); // 1404/05/09
    EXPECT_EQ(State("0/05/17").Occasion, "test");
    // A missing file resets the state to a working day with no occasion, rather than leaving it
    // alone.
    TStateDay state{true, "x"};
    GetDayState("1403/01/01", file_ + ".missing", state);
    EXPECT_FALSE(state.Holiday);
    EXPECT_EQ(state.Occasion, "");
}

// The calendar file the organizer's first start seeds.
TEST(HolidayFile, HoldsTheOfficialHolidaysOf1390To1420) {
    // The real calendar file is found through this environment variable; the test cannot run
    // without it.
    const char* source = std::getenv("SEVRA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string file = std::string(source) + "/data/Taghvim.INI";
    TStateDay nowruz;
    GetDayState("1403/01/01", file, nowruz);
    EXPECT_TRUE(nowruz.Holiday);
    EXPECT_NE(U(nowruz.Occasion).find("نوروز"), std::string::npos) << U(nowruz.Occasion);
    struct Case {
        const char* date;
        const char* occasionPart;
    };
    // Lunar holidays as they were announced (Umm al-Qura agrees on these).
    const Case cases[] = {{"1403/04/26", "عاشورا"},
                          {"1402/01/22", ""}, // an ordinary day
                          {"1390/11/22", "انقلاب"},
                          {"1420/03/14", "خميني"},
                          {"1403/01/22", "فطر"}};
    for (const Case& c : cases) {
        TStateDay state;
        GetDayState(c.date, file, state);
        // An empty expected part means an ordinary day. Finding "" always succeeds, so only the
        // holiday flag is really checked for it.
        EXPECT_EQ(state.Holiday, *c.occasionPart != 0) << c.date;
        EXPECT_NE(U(state.Occasion).find(c.occasionPart), std::string::npos)
            << c.date << " " << U(state.Occasion);
    }
}

} // namespace
