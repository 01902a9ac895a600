// Lookups in the built voice database: Exists and GetSound by name, and the
// cut of an unknown name into pieces.

#include "SpeechStream.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// When the SEVRA_DATA_DIR environment variable is set, it overrides the built-in folder.
std::string DatabasePath() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return std::string(dir ? dir : SEVRA_DATA_DIR) + "/Data.stm";
}

// One stream is opened on first use and shared by main and every benchmark, so the database is
// opened once. main checks IsOpen before any benchmark runs.
TSpeechStream& Stream() {
    static TSpeechStream stream(DatabasePath(), TSpeechStream::ReadShared, nullptr);
    return stream;
}

// Names spread over the whole index, found and not found.
std::vector<AnsiString> Names() {
    const auto& index = Stream().MainIndex();
    std::vector<AnsiString> names;
    // The step is index.size() / 97 + 1 and entry 0 is skipped. With 1000 entries the step is 11,
    // so i runs 1, 12, 23 and so on across the whole index.
    for (std::size_t i = 1; i < index.size(); i += index.size() / 97 + 1) {
        names.push_back(index[i]);
        // Each sampled name is followed by a lengthened variant with two bytes appended, so the
        // lookups alternate between the two kinds.
        names.push_back(index[i] + "\xC7\xC7");
    }
    return names;
}

void BM_Exists(benchmark::State& state) {
    const std::vector<AnsiString> names = Names();
    std::size_t i = 0;
    // Indexing modulo the list size cycles through the names, so consecutive iterations look up
    // different names.
    for (auto _ : state)
        benchmark::DoNotOptimize(Stream().Exists(names[i++ % names.size()]));
}
BENCHMARK(BM_Exists);

void BM_GetSound(benchmark::State& state) {
    const std::vector<AnsiString> names = Names();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Stream().GetSound(names[i++ % names.size()]));
}
BENCHMARK(BM_GetSound);

void BM_SegmentName(benchmark::State& state) {
    const AnsiString name = Utf8ToAnsi("فرهادپور");
    for (auto _ : state)
        benchmark::DoNotOptimize(Stream().Segment(name));
}
BENCHMARK(BM_SegmentName);

} // namespace

int main(int argc, char** argv) {
    // If the database did not open, its error is printed and the run stops before any benchmark is
    // set up.
    if (!Stream().IsOpen()) {
        std::fprintf(stderr, "%s\n", Stream().Error().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
