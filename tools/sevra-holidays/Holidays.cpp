// sevra-holidays: writes the organizer's holiday calendar ("Taghvim.INI") for
// a range of Persian years: the fixed solar holidays of Iran and the lunar
// ones, placed through ICU's Umm al-Qura Islamic calendar and converted to
// Persian dates. A few notable working days are listed with flag "0".
//
//   sevra-holidays [FIRST LAST] > data/Taghvim.INI
//
// The file is UTF-8 with Arabic yeh and kaf, so that every text converts to
// cp1256 without loss. Several occasions on one day share one key.

#include "Calendar.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <vector>

namespace {

constexpr int kDefaultFirstYear = 1390;
constexpr int kDefaultLastYear = 1420;
// Lunar years are about 11 days shorter: this many more of them cover the range.
constexpr int kExtraLunarYears = 2;
// 1 Farvardin 1390 (21 March 2011) fell in the lunar year 1432.
constexpr int kLunarYearOf1390 = 1432;
constexpr double kPersianPerLunarYears = 0.97;

constexpr double kMsPerDay = 86400000.0;
constexpr double kUnixEpochDay = 25569; // 1970-01-01 as a host day count
constexpr int kLastDayOfMonth = 0;      // a lunar day number meaning "the month's last day"

struct SolarDay {
    int month, day;
    bool holiday;
    const char* occasion;
};

const SolarDay kSolarDays[] = {
    {1, 1, true, "عيد نوروز"},
    {1, 2, true, "عيد نوروز"},
    {1, 3, true, "عيد نوروز"},
    {1, 4, true, "عيد نوروز"},
    {1, 12, true, "روز جمهوري اسلامي"},
    {1, 13, true, "روز طبيعت"},
    {2, 12, false, "روز معلم"},
    {3, 14, true, "رحلت حضرت امام خميني"},
    {3, 15, true, "قيام پانزده خرداد"},
    {5, 14, false, "سالروز صدور فرمان مشروطيت"},
    {9, 30, false, "شب يلدا"},
    {11, 22, true, "پيروزي انقلاب اسلامي"},
    {12, 29, true, "روز ملي شدن صنعت نفت ايران"},
};

struct LunarDay {
    int month, day; // day kLastDayOfMonth: the last day of the month
    bool holiday;
    const char* occasion;
};

const LunarDay kLunarDays[] = {
    {1, 9, true, "تاسوعاي حسيني"},
    {1, 10, true, "عاشوراي حسيني"},
    {2, 20, true, "اربعين حسيني"},
    {2, 28, true, "رحلت حضرت رسول اكرم و شهادت امام حسن مجتبي"},
    {2, kLastDayOfMonth, true, "شهادت امام رضا"},
    {3, 8, true, "شهادت امام حسن عسكري"},
    {3, 17, true, "ميلاد حضرت رسول اكرم و امام جعفر صادق"},
    {6, 3, true, "شهادت حضرت فاطمه زهرا"},
    {7, 13, true, "ولادت امام علي و روز پدر"},
    {7, 27, true, "مبعث حضرت رسول اكرم"},
    {8, 15, true, "ولادت حضرت قائم"},
    {9, 1, false, "آغاز ماه مبارك رمضان"},
    {9, 21, true, "شهادت حضرت علي"},
    {10, 1, true, "عيد سعيد فطر"},
    {10, 2, true, "تعطيل به مناسبت عيد سعيد فطر"},
    {10, 25, true, "شهادت امام جعفر صادق"},
    {12, 10, true, "عيد سعيد قربان"},
    {12, 18, true, "عيد سعيد غدير خم"},
};

struct DayEntry {
    bool holiday = false;
    std::vector<std::string> occasions;
};

// Persian year -> "MM/DD" -> entry; std::map keeps both in calendar order.
using Calendar = std::map<int, std::map<std::string, DayEntry>>;

// Months and days are written with two digits ("01"); n is 1..31.
std::string TwoDigits(int n) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

void Add(Calendar& calendar, int year, int month, int day, bool holiday, const char* occasion) {
    DayEntry& entry = calendar[year][TwoDigits(month) + "/" + TwoDigits(day)];
    entry.holiday = entry.holiday || holiday;
    entry.occasions.emplace_back(occasion);
}

// Host day count of a day of the Umm al-Qura calendar.
double LunarToHostDay(icu::Calendar& lunar, int year, int month, int day) {
    UErrorCode status = U_ZERO_ERROR;
    lunar.clear();
    lunar.set(UCAL_EXTENDED_YEAR, year);
    lunar.set(UCAL_MONTH, month - 1);
    lunar.set(UCAL_DATE, day == kLastDayOfMonth ? 1 : day);
    if (day == kLastDayOfMonth) {
        lunar.add(UCAL_MONTH, 1, status);
        lunar.add(UCAL_DATE, -1, status);
    }
    const UDate ms = lunar.getTime(status);
    if (U_FAILURE(status)) {
        std::cerr << "ICU: " << u_errorName(status) << "\n";
        std::exit(EXIT_FAILURE);
    }
    return ms / kMsPerDay + kUnixEpochDay;
}

void AddLunarHolidays(Calendar& calendar, int firstYear, int lastYear) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> lunar(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("@calendar=islamic-umalqura"), status));
    if (U_FAILURE(status)) {
        std::cerr << "ICU: no Umm al-Qura calendar: " << u_errorName(status) << "\n";
        std::exit(EXIT_FAILURE);
    }
    const int firstLunar =
        kLunarYearOf1390 +
        static_cast<int>((firstYear - kDefaultFirstYear) / kPersianPerLunarYears) -
        kExtraLunarYears;
    const int lastLunar = kLunarYearOf1390 +
                          static_cast<int>((lastYear - kDefaultFirstYear) / kPersianPerLunarYears) +
                          2 * kExtraLunarYears;
    for (int lunarYear = firstLunar; lunarYear <= lastLunar; ++lunarYear) {
        for (const LunarDay& d : kLunarDays) {
            int y = 0, m = 0, day = 0;
            DateTimeToPersian(LunarToHostDay(*lunar, lunarYear, d.month, d.day), y, m, day);
            if (y >= firstYear && y <= lastYear)
                Add(calendar, y, m, day, d.holiday, d.occasion);
        }
    }
}

void AddSolarDays(Calendar& calendar, int firstYear, int lastYear) {
    for (int year = firstYear; year <= lastYear; ++year)
        for (const SolarDay& d : kSolarDays)
            Add(calendar, year, d.month, d.day, d.holiday, d.occasion);
}

void Write(const Calendar& calendar, int firstYear, int lastYear) {
    std::cout << "; Taghvim.INI: holidays and occasions of the Persian years " << firstYear
              << " to " << lastYear << ".\n"
              << "; One section per year, one key per day (month/day), value: flag,occasion.\n"
              << "; Flag 1 marks a holiday, 0 a working day with an occasion.\n"
              << "; Lunar holidays are computed with the Umm al-Qura calendar and may differ\n"
              << "; by a day from the officially announced dates: edit them as needed.\n"
              << "; Written by sevra-holidays.\n";
    for (const auto& [year, days] : calendar) {
        std::cout << "\n[" << year << "]\n";
        for (const auto& [key, entry] : days) {
            std::string occasion;
            for (const std::string& text : entry.occasions)
                occasion += (occasion.empty() ? "" : " و ") + text;
            std::cout << key << "=" << (entry.holiday ? "1" : "0") << "," << occasion << "\n";
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    int firstYear = kDefaultFirstYear;
    int lastYear = kDefaultLastYear;
    if (argc == 3) {
        firstYear = std::atoi(argv[1]);
        lastYear = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::cerr << "usage: sevra-holidays [FIRST LAST] > Taghvim.INI\n";
        return EXIT_FAILURE;
    }
    if (!IsValidPersianYMD(firstYear, 1, 1) || !IsValidPersianYMD(lastYear, 1, 1) ||
        firstYear > lastYear) {
        std::cerr << "sevra-holidays: years must be Persian years, FIRST <= LAST\n";
        return EXIT_FAILURE;
    }
    Calendar calendar;
    AddSolarDays(calendar, firstYear, lastYear);
    AddLunarHolidays(calendar, firstYear, lastYear);
    Write(calendar, firstYear, lastYear);
    return EXIT_SUCCESS;
}
