/*
 * Converts between host day counts and Persian solar dates by counting 33-year cycles from year
 * 23, and reads, checks and speaks date and time texts. A date text is split into digit runs by
 * GroupValues; DateYear, DateMonth and DateDay pick the parts, IsValidPersianYMD checks them, and
 * EncodePersianDate turns them into a day count. DateTimeToPersian with FormatDate turns a day
 * count back into text, so IncDate, DecDate and the weekday lookup all pass through a day count.
 * The word functions build on NumberToWords and the month and weekday name tables. Today() reads
 * the host clock unless a ScopedToday has filled the shared override slot, which each ScopedToday
 * saves and restores so that they nest.
 */
#include "Calendar.h"

#include "Ini.h"
#include "NumberWords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Day numbers count from 1 January of year 1 (proleptic Gregorian) = 1; the
// host's day 0 (30 December 1899) is day number 693594.
constexpr std::int64_t kHostDayZero = 693594;
// Half a millisecond, so that a value just below midnight counts as the next day.
constexpr double kHalfMillisecond = 5.787037037e-9;
// Day number before the Persian calendar's epoch and the days from there to
// the start of year 23, where the 33-year cycles are counted from.
constexpr std::int64_t kPersianEpoch = 227261;
constexpr std::int64_t kDaysToYear23 = 7670;
constexpr int kCycleStartYear = 23;
constexpr int kCycleYears = 33;
// 33 years of 365 days plus 8 leap days: 12045 + 8 = 12053, which is seven 1461-day blocks (10227
// days) and a final five-year block of 1826 days.
constexpr std::int64_t kDaysPerCycle = 12053;
constexpr std::int64_t kDaysPerFourYears = 1461;
constexpr std::int64_t kDaysPerYear = 365;
// Index of the last block in a cycle: blocks 0..6 hold four years each, and block 7 holds the
// remaining five, with its leap day at the end of its fifth year.
constexpr int kLastFourYearsOfCycle = 7;
// Host day counts outside this range are not dates (years far beyond 9999).
constexpr double kLargestDayCount = 5e6;

constexpr int kFirstYear = 23;
// Valid years run from 23 to 9998, as IsValidPersianYMD rejects y >= 9999.
constexpr int kYearLimit = 9999;
constexpr int kMonths = 12;
constexpr int kLongMonthDays = 31;
constexpr int kShortMonthDays = 30;
constexpr int kLastLongMonth = 6;
constexpr int kWeekDays = 7;
constexpr int kYearsDroppedByYearMode1 = 1300;
// Beyond this the short year (counted from 1300) would be read as a hundred and more.
constexpr std::int64_t kLargestShortYear = 99;
// "yyyy/mm/dd"
constexpr size_t kDateLength = 10;
constexpr size_t kFirstSlashAt = 4;
constexpr size_t kSecondSlashAt = 7;
constexpr int kMaxHour = 24;
constexpr int kMaxMinute = 59;

// The Unix epoch (1970-01-01) as a host day count.
constexpr std::int64_t kUnixEpochDay = 25569;

// One shared slot for the date Today() reports; empty means the host clock. Only ScopedToday
// writes it.
std::optional<double>& TodayOverride() {
    static std::optional<double> day;
    return day;
}

// Days from 1970-01-01 to a Gregorian civil date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting from March moves the leap day to the end of the shifted year: January and February
    // belong to the year before, and (m + 9) or (m - 3) makes March 0 and February 11.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A digit run as a number, saturating far above any date or time part.
std::int64_t GroupValue(std::string_view digits) {
    // Stops before a multiplication could overflow: once value reaches 1e17 the result is the cap,
    // so a 30-digit run reads as 1e18 and fails every range check after it.
    constexpr std::int64_t kCap = 1'000'000'000'000'000'000;
    std::int64_t value = 0;
    for (char c : digits) {
        if (value >= kCap / 10)
            return kCap;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::int64_t> GroupValues(std::string_view text) {
    std::vector<std::int64_t> values;
    for (const AnsiString& group : DigitGroups(text))
        values.push_back(GroupValue(group));
    return values;
}

// Group values are never negative, so only the upper bound of int needs checking.
int FitInt(std::int64_t value, int fallback) {
    return value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : fallback;
}

// "00" .. "99": two digits at a time.
constexpr std::array<char, 200> kTwoDigits = [] {
    std::array<char, 200> digits{};
    for (int n = 0; n < 100; ++n) {
        digits[static_cast<size_t>(2 * n)] = static_cast<char>('0' + n / 10);
        digits[static_cast<size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
    }
    return digits;
}();

// Month and day of each day of a year (0-based), packed as month * 32 + day.
constexpr int kDayBits = 5;
constexpr unsigned kDayMask = (1u << kDayBits) - 1;
// The last month runs to index 365, which only a leap year's last day uses; e.g. k = 186 is the
// first of month 7, stored as 7 * 32 + 1 = 225.
constexpr std::array<std::uint16_t, 366> kMonthDayOfYearDay = [] {
    std::array<std::uint16_t, 366> table{};
    for (int month = 1; month <= kMonths; ++month) {
        const int end = month == kMonths ? 366 : MonthStart[static_cast<size_t>(month)];
        for (int k = MonthStart[static_cast<size_t>(month - 1)]; k < end; ++k)
            table[static_cast<size_t>(k)] = static_cast<std::uint16_t>(
                (month << kDayBits) | (k - MonthStart[static_cast<size_t>(month - 1)] + 1));
    }
    return table;
}();

// N must be below 100, as the table holds pairs only for 0..99.
void CopyTwoDigits(char* to, unsigned n) {
    to[0] = kTwoDigits[2 * n];
    to[1] = kTwoDigits[2 * n + 1];
}

// "Y/MM/DD", written straight into the result: the conversion runs for
// every date spoken or shown, and a short string needs no allocation.
AnsiString FormatDate(unsigned y, unsigned m, unsigned d) {
    constexpr unsigned kFirstFourDigitYear = 1000;
    constexpr unsigned kLastFourDigitYear = 9999;
    if (y >= kFirstFourDigitYear && y <= kLastFourDigitYear) {
        AnsiString text("0000/00/00");
        CopyTwoDigits(text.data(), y / 100);
        CopyTwoDigits(text.data() + 2, y % 100);
        CopyTwoDigits(text.data() + 5, m);
        CopyTwoDigits(text.data() + 8, d);
        return text;
    }
    // Years outside 1000..9999 keep their own digit count: 23, 5, 7 gives "23/05/07".
    AnsiString text = std::to_string(y) + "/00/00";
    CopyTwoDigits(text.data() + text.size() - 5, m);
    CopyTwoDigits(text.data() + text.size() - 2, d);
    return text;
}

AnsiString ValueToWords(std::int64_t value, std::string_view joiner) {
    return NumberToWords({}, joiner, static_cast<double>(value));
}

const std::array<AnsiString, kWeekDays>& WeekdayNames() {
    static const std::array<AnsiString, kWeekDays> names = {
        Utf8ToAnsi("يكشنبه"),    Utf8ToAnsi("دوشنبه"),   Utf8ToAnsi("سه شنبه"),
        Utf8ToAnsi("چهار شنبه"), Utf8ToAnsi("پنج شنبه"), Utf8ToAnsi("جمعه"),
        Utf8ToAnsi("شنبه")};
    return names;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsPersianLeapYear(int y) {
    // Example: 1403 gives 1381 mod 33 = 28, a multiple of 4, so it is a leap year; 1404 gives 29,
    // a common year. R = 32, the year just before the cycle's last, stays common, so the last
    // block's leap day falls in its fifth year.
    const int r = (y - 22) % kCycleYears;
    return r % 4 == 0 && r != 32;
}

int PersianMonthDays(int m, bool leapYear) {
    if (m <= kLastLongMonth)
        return kLongMonthDays;
    // Month 12 has 29 days in a common year and 30 in a leap year; a month above 12 is not checked
    // here and counts 30.
    if (m == kMonths && !leapYear)
        return kShortMonthDays - 1;
    return kShortMonthDays;
}

bool IsValidPersianYMD(int y, int m, int d) {
    if (y < kFirstYear || y >= kYearLimit || m < 1 || m > kMonths || d < 1)
        return false;
    return d <= PersianMonthDays(m, IsPersianLeapYear(y));
}

AnsiString DateTimeToPersian(double t, int& y, int& m, int& d) {
    y = m = d = 0;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with infinities and huge values.
    if (!(std::fabs(t) < kLargestDayCount))
        return {};
    // Within that range every day number fits an int; from the start of year
    // 23 on it is not negative, and unsigned division is the cheaper one.
    const int n = static_cast<int>(t + static_cast<double>(kHostDayZero) + kHalfMillisecond);
    // 234931 is the day number of 1/1 of year 23, so fromYear23 is 0 on that day.
    const int fromYear23 = n - static_cast<int>(kPersianEpoch + kDaysToYear23);
    // Before year 23 the cycle arithmetic gives no valid date.
    if (fromYear23 < 0)
        return {};
    const auto daysPerCycle = static_cast<unsigned>(kDaysPerCycle);
    const auto daysPerFourYears = static_cast<unsigned>(kDaysPerFourYears);
    const auto daysPerYear = static_cast<unsigned>(kDaysPerYear);
    auto k = static_cast<unsigned>(fromYear23);
    // Whole cycles first: each 12053 days adds 33 years, e.g. k = 12053 gives year 56, day 0 of
    // its cycle.
    unsigned year = kCycleStartYear + kCycleYears * (k / daysPerCycle);
    k %= daysPerCycle;
    // Written without branches: dates arrive in any order, and a mispredicted
    // jump costs more than the arithmetic.
    const unsigned q = std::min<unsigned>(k / daysPerFourYears, kLastFourYearsOfCycle);
    const bool last = q == kLastFourYearsOfCycle;
    year += 4 * q;
    k -= daysPerFourYears * q;
    unsigned f = k / daysPerYear;
    // The year count is one too high only on a leap day: in a four-year block k = 1460 gives f =
    // 4, which becomes 3 and leaves k = 365 (12/30); in the last block k = 1825 gives f = 5, which
    // becomes 4.
    f -= static_cast<unsigned>((last && f == 5) | (!last && k == daysPerFourYears - 1));
    year += f;
    k -= daysPerYear * f;
    // K is now the day of the year, 0..365 (365 only on a leap year's 12/30).
    const unsigned monthDay = kMonthDayOfYearDay[k];
    const unsigned month = monthDay >> kDayBits;
    const unsigned day = monthDay & kDayMask;
    y = static_cast<int>(year);
    m = static_cast<int>(month);
    d = static_cast<int>(day);
    return FormatDate(year, month, day);
}

AnsiString DateTimeToPersian(double t) {
    int y = 0, m = 0, d = 0;
    return DateTimeToPersian(t, y, m, d);
}

double EncodePersianDate(int y, int m, int d, bool check) {
    if ((check && !IsValidPersianYMD(y, m, d)) || m < 1 || m > kMonths)
        return Today();
    // Mirrors DateTimeToPersian: c counts the years since 23 and is split into whole 33-year
    // cycles, four-year blocks and the years left over.
    const std::int64_t c = static_cast<std::int64_t>(y) - kCycleStartYear;
    std::int64_t n = kDaysToYear23 + kDaysPerCycle * (c / kCycleYears);
    std::int64_t r = c % kCycleYears;
    std::int64_t q = r >= 0 ? r / 4 : (r + 3) / 4;
    // For r = 32 the division gives block 8, but that year is the fifth of block 7, so q stays 7
    // and r becomes 4, adding 4 * 365 days before it.
    if (q == 8)
        q = kLastFourYearsOfCycle;
    n += kDaysPerFourYears * q;
    r -= 4 * q;
    // MonthStart[m - 1] is the number of days before month m; for 23/1/1 this gives 7670 + 0 + 1 +
    // 227260 - 693594 = -458663, which DateTimeToPersian maps back to year 23, day 0.
    n += kDaysPerYear * r + MonthStart[static_cast<size_t>(m - 1)] + d + (kPersianEpoch - 1) -
         kHostDayZero;
    return static_cast<double>(n);
}

AnsiString PersianDateString(int mode, double t) {
    AnsiString text = DateTimeToPersian(t);
    // Drops the century digits: "1390/05/17" becomes "90/05/17".
    if (mode == 1)
        text.erase(0, std::min<size_t>(2, text.size()));
    return text;
}

double Today() {
    if (TodayOverride())
        return *TodayOverride();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Uses the date parts only, so the result has no fraction: a local date of 1970-01-01 gives 0
    // + 25569.
    return static_cast<double>(DaysFromCivil(local.tm_year + 1900,
                                             static_cast<unsigned>(local.tm_mon + 1),
                                             static_cast<unsigned>(local.tm_mday)) +
                               kUnixEpochDay);
}

int CurrentPersianYear() {
    int y = 0, m = 0, d = 0;
    DateTimeToPersian(Today(), y, m, d);
    return y;
}

ScopedToday::ScopedToday(double day)
    : FPrevious(TodayOverride().value_or(0)), FHadPrevious(TodayOverride().has_value()) {
    TodayOverride() = day;
}

ScopedToday::~ScopedToday() {
    if (FHadPrevious)
        TodayOverride() = FPrevious;
    else
        TodayOverride().reset();
}

int DateYear(std::string_view text, int defaultValue) {
    const auto values = GroupValues(text);
    if (values.empty() || values.size() > 3 || values[0] <= 0)
        return defaultValue;
    // A year too large for int gives Default instead of a wrapped value.
    return FitInt(values[0], defaultValue);
}

int DateMonth(std::string_view text, int defaultValue) {
    const auto values = GroupValues(text);
    if ((values.size() != 2 && values.size() != 3) || values[1] < 1 || values[1] > kMonths)
        return defaultValue;
    return static_cast<int>(values[1]);
}

int DateDay(std::string_view text, int defaultValue) {
    const auto values = GroupValues(text);
    if (values.size() != 3 || values[2] < 1 || values[2] > kLongMonthDays)
        return defaultValue;
    return static_cast<int>(values[2]);
}

double PersianDateToDateTime(std::string_view text) {
    const int y = DateYear(text, 0);
    const int m = DateMonth(text, 0);
    const int d = DateDay(text, 0);
    // An impossible day (1390/07/31, the 30th of a common year's last month)
    // is no date either, rather than silently today.
    if (y == 0 || m == 0 || d == 0 || !IsValidPersianYMD(y, m, d))
        return 0;
    // Check stays on, but the test above has already passed, so the Today() fallback is never
    // taken here.
    return EncodePersianDate(y, m, d, true);
}

AnsiString IncDate(std::string_view text, int n) {
    const double t = PersianDateToDateTime(text);
    if (t == 0)
        return PersianDateString(0, Today());
    // The sign of N is dropped, so IncDate only moves forward; DecDate uses N as given.
    return PersianDateString(0, t + std::abs(static_cast<double>(n)));
}

AnsiString DecDate(std::string_view text, int n) {
    const double t = PersianDateToDateTime(text);
    if (t == 0)
        return PersianDateString(0, Today());
    return PersianDateString(0, t - static_cast<double>(n));
}

int PersianDayOfWeek(std::string_view text) {
    const double t = PersianDateToDateTime(text);
    if (t == 0)
        return 0;
    // Only valid dates reach here, so n is positive and the remainder is 0..6; day number 1 (1
    // January of year 1, a Monday) gives 2.
    const auto n = static_cast<std::int64_t>(t) + kHostDayZero;
    return static_cast<int>(n % kWeekDays) + 1;
}

AnsiString WeekdayName(std::string_view text, std::string_view defaultValue) {
    const int day = PersianDayOfWeek(text);
    if (day == 0)
        return AnsiString(defaultValue);
    return WeekdayNames()[static_cast<size_t>(day - 1)];
}

AnsiString MonthName(int index) {
    if (index < 1 || index > kMonths)
        return {};
    return PersianWords().Months[static_cast<size_t>(index - 1)];
}

bool IsValidPersianDate(std::string_view text) {
    const auto v = GroupValues(text);
    if (v.size() != 3)
        return false;
    const bool longMonth =
        v[1] >= 1 && v[1] <= kLastLongMonth && v[2] >= 1 && v[2] <= kLongMonthDays;
    const bool shortMonth =
        v[1] > kLastLongMonth && v[1] <= kMonths && v[2] >= 1 && v[2] <= kShortMonthDays;
    return longMonth || shortMonth;
}

AnsiString YearToWords(std::int64_t year, int yearMode, std::string_view joiner) {
    const std::int64_t shortYear = year - kYearsDroppedByYearMode1;
    if (yearMode == 1 && shortYear <= kLargestShortYear)
        return ValueToWords(shortYear, joiner);
    // A whole year of the second millennium is said "هزار و ...", not "يك هزار و ...".
    static const AnsiString one = Utf8ToAnsi("يك ");
    static const AnsiString thousand = Utf8ToAnsi("هزار");
    AnsiString words = ValueToWords(year, joiner);
    // Only mode 1 trims the leading "يك ", and only when "هزار" follows it.
    if (yearMode == 1 && words.starts_with(one + thousand))
        words.erase(0, one.size());
    return words;
}

bool IsCompletePersianDate(std::string_view text) {
    if (text.size() != kDateLength || text[kFirstSlashAt] != '/' || text[kSecondSlashAt] != '/')
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != kFirstSlashAt && i != kSecondSlashAt && (text[i] < '0' || text[i] > '9'))
            return false;
    // The checks above leave exactly three digit runs of four, two and two digits, so v[0]..v[2]
    // exist and fit an int.
    const auto v = GroupValues(text);
    return IsValidPersianYMD(static_cast<int>(v[0]), static_cast<int>(v[1]),
                             static_cast<int>(v[2]));
}

AnsiString DateToWords(std::string_view text, int yearMode, bool withWeekday,
                       std::string_view joiner) {
    AnsiString result(text);
    if (IsValidPersianDate(text)) {
        const auto v = GroupValues(text);
        result = ValueToWords(v[2], joiner) + " " + MonthName(static_cast<int>(v[1])) + " " +
                 YearToWords(v[0], yearMode, joiner);
    }
    // Applied whether or not the text is a date: a non-date gets the empty weekday and so a
    // leading blank.
    if (withWeekday)
        result = WeekdayName(text, "") + " " + result;
    return result;
}

AnsiString DateDigitsToWords(std::string_view text, std::string_view joiner, bool kasra) {
    const auto v = GroupValues(text);
    if (v.size() != 3)
        return AnsiString(text);
    static const AnsiString kasraSeparator = Utf8ToAnsi("\u0650 ");
    const AnsiString separator = kasra ? kasraSeparator : AnsiString(" ");
    // Reads the day first, then the month, then the year, the reverse of the text's order.
    return ValueToWords(v[2], joiner) + separator + ValueToWords(v[1], joiner) + separator +
           ValueToWords(v[0], joiner);
}

AnsiString ReplaceDatesInText(std::string_view text, bool numeric) {
    static const AnsiString joiner = Utf8ToAnsi("و ");
    AnsiString result(text);
    size_t p = 0;
    while ((p = result.find('/', p)) != AnsiString::npos) {
        size_t second = AnsiString::npos;
        // The second slash must come one or two characters later; the nearer one wins, and the
        // characters between them need not be digits.
        for (size_t gap : {2, 3})
            if (second == AnsiString::npos && p + gap < result.size() && result[p + gap] == '/')
                second = p + gap;
        if (second == AnsiString::npos) {
            ++p;
            continue;
        }
        // The date's digits before the first "/"; the character before them
        // (a blank or a letter) stays in the text.
        size_t start = p;
        // E.g. in "on 1390/5/17." the date is "1390/5/17": the digits back from the first slash
        // and after the second, and nothing else.
        while (start > 0 && IsAsciiDigit(result[start - 1]))
            --start;
        size_t end = second + 1;
        while (end < result.size() && IsAsciiDigit(result[end]))
            ++end;
        const AnsiString date = result.substr(start, end - start);
        const AnsiString words =
            numeric ? DateDigitsToWords(date, joiner, true) : DateToWords(date, 0, true, joiner);
        const AnsiString replacement = " " + words + " ";
        result.replace(start, end - start, replacement);
        // Scanning resumes after the inserted words, so the words themselves are never searched
        // again.
        p = start + replacement.size();
    }
    return result;
}

bool IsValidTime(std::string_view text) {
    const auto v = GroupValues(text);
    if (v.empty() || v.size() > 3 || v[0] > kMaxHour)
        return false;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] > kMaxMinute)
            return false;
    return true;
}

AnsiString TimeToWords(std::string_view text, std::string_view joiner) {
    if (!IsValidTime(text))
        return AnsiString(text);
    const PersianWordTables& w = PersianWords();
    const auto v = GroupValues(text);
    AnsiString result;
    // An hour of 0 is left out, and so is the joiner that would follow it.
    if (v[0] != 0) {
        result += ValueToWords(v[0], joiner);
        if (v.size() >= 2)
            result += joiner;
    }
    if (v.size() >= 2 && v[1] != 0)
        result += ValueToWords(v[1], joiner) + w.Minutes;
    if (v.size() == 3 && v[2] != 0)
        result += Utf8ToAnsi("و ") + ValueToWords(v[2], joiner) + w.Seconds;
    return result;
}

void GetDayState(std::string_view text, const std::string& fileName, TStateDay& state) {
    // After IsValidPersianDate the text has three parts, so this default is used only when the
    // year part is 0 or does not fit an int.
    const int year = DateYear(text, CurrentPersianYear());
    if (!IsValidPersianDate(text))
        return;
    const size_t slash = text.find('/');
    // The key is the text after the first slash as written, so "1390/05/17" looks up "05/17" in
    // section "1390", while "1390/5/17" looks up "5/17".
    const std::string_view key = slash == std::string_view::npos ? text : text.substr(slash + 1);
    const AnsiString value = ReadIniString(fileName, std::to_string(year), key, "");
    const size_t comma = value.find(',');
    if (comma == AnsiString::npos) {
        state.Holiday = false;
        state.Occasion.clear();
        return;
    }
    // Value is not empty once a comma was found, so value[0] exists; any flag other than '1' means
    // a working day.
    state.Holiday = value[0] == '1';
    state.Occasion = value.substr(comma + 1);
}
