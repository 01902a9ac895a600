// Speed of the Persian calendar conversions beside ICU's Persian calendar
// doing the same work, and of the amount reader on 12-digit numbers.

#include "Calendar.h"
#include "NumberWords.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <vector>

namespace {

// Milliseconds in one day, which turns a host day count into the milliseconds ICU's setTime
// expects.
constexpr double kMsPerDay = 86400000.0;
// The host day that is passed to ICU as time zero: subtracting it before scaling makes the host
// day count from ICU's 1970 origin.
constexpr double kUnixEpochDay = 25569;
// Every benchmark indexes with i % kSamples, so each one cycles through the same 4096 inputs
// however many iterations it runs.
constexpr int kSamples = 4096;

// The calendar is put in GMT so that a whole-day time maps to one Persian date, whatever the
// machine's own zone is.
std::unique_ptr<icu::Calendar> IcuPersian() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("@calendar=persian"), status));
    return calendar;
}

// Random host days between 1300 and 1500 of the Persian calendar.
const std::vector<double>& Days() {
    static const std::vector<double> days = [] {
        // The fixed seed gives every run the same days, so timings compare across runs.
        std::mt19937 random(7);
        // Both ends are inclusive and whole, so each sample is the midnight of a day from 1
        // Farvardin 1300 to 1 Farvardin 1500.
        std::uniform_int_distribution<int> day(
            static_cast<int>(EncodePersianDate(1300, 1, 1, true)),
            static_cast<int>(EncodePersianDate(1500, 1, 1, true)));
        std::vector<double> v(kSamples);
        for (double& d : v)
            d = day(random);
        return v;
    }();
    return days;
}

struct Ymd {
    int y, m, d;
};
const std::vector<Ymd>& Dates() {
    // Each date is the conversion of the day at the same index, so both directions and ICU are
    // timed on the same dates.
    static const std::vector<Ymd> dates = [] {
        std::vector<Ymd> v;
        for (double t : Days()) {
            Ymd date{};
            DateTimeToPersian(t, date.y, date.m, date.d);
            v.push_back(date);
        }
        return v;
    }();
    return dates;
}

void BM_DateTimeToPersian(benchmark::State& state) {
    const std::vector<double>& days = Days();
    size_t i = 0;
    for (auto _ : state) {
        int y = 0, m = 0, d = 0;
        benchmark::DoNotOptimize(DateTimeToPersian(days[i++ % kSamples], y, m, d));
    }
}
BENCHMARK(BM_DateTimeToPersian);

void BM_IcuDayToPersian(benchmark::State& state) {
    auto icu = IcuPersian();
    UErrorCode status = U_ZERO_ERROR;
    const std::vector<double>& days = Days();
    size_t i = 0;
    for (auto _ : state) {
        // For example, host day 25570 gives 86,400,000 ms, the first day after ICU's origin.
        icu->setTime((days[i++ % kSamples] - kUnixEpochDay) * kMsPerDay, status);
        benchmark::DoNotOptimize(icu->get(UCAL_EXTENDED_YEAR, status));
        benchmark::DoNotOptimize(icu->get(UCAL_MONTH, status));
        benchmark::DoNotOptimize(icu->get(UCAL_DATE, status));
    }
}
BENCHMARK(BM_IcuDayToPersian);

void BM_EncodePersianDate(benchmark::State& state) {
    const std::vector<Ymd>& dates = Dates();
    size_t i = 0;
    for (auto _ : state) {
        const Ymd& date = dates[i++ % kSamples];
        benchmark::DoNotOptimize(EncodePersianDate(date.y, date.m, date.d, true));
    }
}
BENCHMARK(BM_EncodePersianDate);

void BM_IcuPersianToDay(benchmark::State& state) {
    auto icu = IcuPersian();
    UErrorCode status = U_ZERO_ERROR;
    const std::vector<Ymd>& dates = Dates();
    size_t i = 0;
    for (auto _ : state) {
        const Ymd& date = dates[i++ % kSamples];
        // Clearing drops the fields of the previous iteration, so only the year, month and day set
        // next decide the time.
        icu->clear();
        // ICU counts months from 0, while these dates count them from 1.
        icu->set(date.y, date.m - 1, date.d);
        benchmark::DoNotOptimize(icu->getTime(status));
    }
}
BENCHMARK(BM_IcuPersianToDay);

void BM_NumberToWords12Digits(benchmark::State& state) {
    std::mt19937_64 random(11);
    // Both bounds have 12 digits, so every sample has exactly 12.
    std::uniform_int_distribution<std::int64_t> number(100'000'000'000, 999'999'999'999);
    std::vector<double> values(kSamples);
    // Every such integer is below 2^53, so the double holds it exactly.
    for (double& v : values)
        v = static_cast<double>(number(random));
    const AnsiString& joiner = PersianWords().And;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberToWords({}, joiner, values[i++ % kSamples]));
    // One number is read per iteration, so the items-per-second figure is numbers per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberToWords12Digits);

} // namespace

BENCHMARK_MAIN();
