// The lexicons the build makes: loading them all (time and resident memory),
// FindWord of present and absent words, the letter rules in words per second,
// and the builder writing every file.

#include "AnsiText.h"
#include "LetterRules.h"
#include "Lexicon.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times the lexicons three ways. Loaded keeps one shared copy that the lookup and letter-rule
// benchmarks reuse, each cycling through a fixed sample of words. BM_LoadLexicons loads a fresh
// copy on every iteration and measures how much resident memory grows. The build benchmark runs
// the external builder into a temporary folder.
constexpr int kSampleWords = 4096;

// Resident memory of this process in bytes (second field of /proc/self/statm).
double ResidentBytes() {
    // Both fields count pages, so the resident count is scaled by the page size; if the file
    // cannot be read, both stay 0 and the result is 0.
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

const TLexicons& Loaded() {
    static TLexicons lexicons;
    // The load runs once, on the first call; its failure is not reported here, so FindWords would
    // show it as wrong results.
    static const bool loaded = [] {
        std::string error;
        return lexicons.LoadLexicons(SEVRA_DATA_DIR, error);
    }();
    (void)loaded;
    return lexicons;
}

// Written forms spread over the whole word list, as cp1256.
std::vector<AnsiString> SampleWords(const char* appended) {
    const TWStringList& keys = Loaded().File(TLexiconKind::Words).Keys();
    std::vector<AnsiString> words;
    // With 40,960 keys the step is 10, giving 4,096 words; with fewer keys than 4,096 the step is
    // 1 and every key is taken.
    const int step = std::max(1, keys.Count() / kSampleWords);
    for (int i = 0; i < keys.Count() && static_cast<int>(words.size()) < kSampleWords; i += step)
        words.push_back(ToAnsi(QString::fromUtf16(keys[i].data(), keys[i].size())) +
                        Utf8ToAnsi(appended));
    return words;
}

void BM_LoadLexicons(benchmark::State& state) {
    double resident = 0;
    for (auto _ : state) {
        TLexicons lexicons;
        const double before = ResidentBytes();
        std::string error;
        if (!lexicons.LoadLexicons(SEVRA_DATA_DIR, error))
            state.SkipWithError(error.c_str());
        // Only the last iteration's growth survives into the counter.
        resident = ResidentBytes() - before;
        benchmark::DoNotOptimize(lexicons);
    }
    state.counters["ResidentMB"] = resident / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadLexicons)->Unit(benchmark::kMillisecond)->Iterations(10);

void FindWords(benchmark::State& state, const char* appended, bool expected) {
    const std::vector<AnsiString> words = SampleWords(appended);
    std::size_t i = 0;
    std::size_t wrong = 0;
    for (auto _ : state) {
        TWordsREC record;
        // The index wraps around the sample, and each result that differs from the expected one is
        // counted.
        wrong += Loaded().FindWord(words[i++ % words.size()], record) != expected;
        benchmark::DoNotOptimize(record);
    }
    if (wrong != 0)
        state.SkipWithError("a sample word was not found as expected");
}

void BM_FindWordPresent(benchmark::State& state) {
    FindWords(state, "", true);
}
BENCHMARK(BM_FindWordPresent);

void BM_FindWordAbsent(benchmark::State& state) {
    // The appended letters are meant to make every sampled word absent.
    FindWords(state, "ژژ", false);
}
BENCHMARK(BM_FindWordAbsent);

void BM_LettersToPhonemes(benchmark::State& state) {
    const std::vector<AnsiString> words = SampleWords("");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(LettersToPhonemes(words[i++ % words.size()]));
    // One word per iteration, so items per second is words per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LettersToPhonemes);

void BM_BuildAllLexicons(benchmark::State& state) {
    QTemporaryDir output;
    const std::string command = std::string(SEVRA_LEXBUILD) + " --sources " +
                                SEVRA_LEXICON_SOURCES + " --output " + output.path().toStdString() +
                                " > /dev/null";
    // A nonzero exit status from the builder marks the run as failed.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sevra-lexbuild failed");
}
BENCHMARK(BM_BuildAllLexicons)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
