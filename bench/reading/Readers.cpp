/*
 * Turns a UTF-8 sentence into phoneme letters with spaces between words, in two ways. The first
 * runs Sevra's own text analysis, converting the text to the ANSI code page on the way in and back
 * to UTF-8 on the way out. The second takes eSpeak NG's phoneme names and passes them to
 * EspeakToPhonemes, which maps them onto the same letters. StartEspeak must succeed before
 * EspeakReading is called, because it initialises the engine and selects the Farsi voice that the
 * phoneme calls use.
 */
#include "Readers.h"

#include "AnsiText.h"
#include "ReadingScore.h"
#include "TextAnalysis.h"

#include <espeak-ng/speak_lib.h>

bool LoadSevraLexicons(TLexicons& lexicons, const std::string& dataFolder, std::string& error) {
    lexicons.Settings = {true, true, true};
    return lexicons.LoadLexicons(dataFolder, error);
}

std::string SevraReading(const TLexicons& lexicons, const std::string& utf8) {
    const TAnalysisSettings settings{true, true, true};
    std::string said;
    // Each sentence the analysis yields becomes one stretch of the result, and a sentence that
    // speaks nothing is skipped, so no doubled space appears.
    for (const TWordList& sentence : AnalyseText(lexicons, settings, Utf8ToAnsi(utf8))) {
        const AnsiString words = SpokenSentence(sentence);
        if (words.empty())
            continue;
        if (!said.empty())
            said += ' ';
        said += AnsiToUtf8(words);
    }
    return said;
}

bool StartEspeak() {
    // A positive return from espeak_Initialize is the sample rate. espeakINITIALIZE_DONT_EXIT
    // makes a failed start return an error instead of ending the process.
    return espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) >
               0 &&
           espeak_SetVoiceByName("fa") == EE_OK;
}

std::string EspeakReading(const std::string& utf8, std::string& unmapped) {
    std::string names;
    const void* position = utf8.c_str();
    while (position != nullptr) {
        // espeak_TextToPhonemes moves position past each clause it reads and sets it to null at
        // the end of the text, which is what ends the loop.
        const char* clause = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0);
        if (clause == nullptr)
            continue;
        if (!names.empty())
            names += ' ';
        names += clause;
    }
    // Clauses are joined with spaces before mapping. EspeakToPhonemes collapses and trims those
    // spaces. Across calls it adds each unmapped name character to unmapped only once.
    return EspeakToPhonemes(names, unmapped);
}
