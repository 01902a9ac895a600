// The whole word analysis (every word resolved, every sentence pass, no
// synthesis) on running Farsi text, beside eSpeak NG's Farsi text-to-phonemes
// on the same text in the same run; and the two worst cases: a long unknown
// word and a long sentence without punctuation.

#include "AnsiText.h"
#include "TextAnalysis.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <espeak-ng/speak_lib.h>
#include <string>

namespace {

// Everyday text: news, a letter, organizer entries, an address and numbers.
constexpr const char* RunningText =
    "دولت امروز برنامه‌ی تازه‌ای برای ساخت خانه‌های ارزان در شهرهای بزرگ کشور اعلام "
    "کرد. "
    "به گفته‌ی وزیر راه، کار ساخت این خانه‌ها از ماه آینده آغاز "
    "می‌شود. "
    "دوست عزیزم، نامه‌ی شما را با خوشحالی خواندم و از خبر سلامتی خانواده‌تان شاد "
    "شدم. "
    "فردا ساعت ده صبح جلسه‌ی مدرسه‌ی بچه‌ها است و باید کتاب‌های تازه را "
    "بخرم. "
    "نشانی دفتر ما تهران، خیابان انقلاب، کوچه‌ی دوم، پلاک 25 "
    "است. "
    "قیمت نان و شیر در این هفته کمی بالا رفت ولی مردم هنوز خرید "
    "می‌کنند. "
    "آیا شما امشب به خانه‌ی پدر و مادرتان می‌روید؟";

int CountWords(const std::string& text) {
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = c == ' ';
        words += !space && !inWord ? 1 : 0;
        inWord = !space;
    }
    return words;
}

const TLexicons& Lexicons() {
    static const TLexicons* lexicons = [] {
        auto* loaded = new TLexicons;
        loaded->Settings = {true, true, true};
        std::string error;
        if (!loaded->LoadLexicons(SEVRA_DATA_DIR, error)) {
            std::fprintf(stderr, "word_analysis_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return loaded;
    }();
    return *lexicons;
}

const TAnalysisSettings Settings{true, true, true};

void Analyse(benchmark::State& state, const AnsiString& text, int words) {
    const TLexicons& lexicons = Lexicons();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseText(lexicons, Settings, text));
    state.SetItemsProcessed(state.iterations() * words);
}

void BM_AnalyseRunningText(benchmark::State& state) {
    Analyse(state, Utf8ToAnsi(RunningText), CountWords(RunningText));
}
BENCHMARK(BM_AnalyseRunningText)->Unit(benchmark::kMillisecond);

void BM_EspeakTextToPhonemes(benchmark::State& state) {
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0 ||
        espeak_SetVoiceByName("fa") != EE_OK) {
        state.SkipWithError("eSpeak NG's Farsi voice is not available");
        return;
    }
    for (auto _ : state) {
        const void* position = RunningText;
        while (position != nullptr)
            benchmark::DoNotOptimize(espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0));
    }
    state.SetItemsProcessed(state.iterations() * CountWords(RunningText));
}
BENCHMARK(BM_EspeakTextToPhonemes)->Unit(benchmark::kMillisecond);

// Sixty letters that no lexicon lists, made of common affixes and short words
// so that the decomposition finds many pieces to try.
void BM_UnknownWordOf60Letters(benchmark::State& state) {
    AnsiString word;
    const AnsiString piece = Utf8ToAnsi("نمیهایترین");
    while (word.size() < 60)
        word += piece;
    word.resize(60);
    Analyse(state, word, 1);
}
BENCHMARK(BM_UnknownWordOf60Letters)->Unit(benchmark::kMillisecond);

void BM_SentenceOf2000Words(benchmark::State& state) {
    std::string text;
    std::string running = RunningText;
    for (char& c : running)
        if (c == '.' || c == ',' || c == '?')
            c = ' ';
    while (CountWords(text) < 2000)
        text += running + " ";
    AnsiString ansi = Utf8ToAnsi(text);
    for (const char mark : {'\xA1', '\xBF'}) // the Farsi comma and question mark
        for (char& c : ansi)
            if (c == mark)
                c = ' ';
    Analyse(state, ansi, CountWords(text));
}
BENCHMARK(BM_SentenceOf2000Words)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
