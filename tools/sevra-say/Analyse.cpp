/*
 * Runs text through the full sentence analysis and prints either a description of every word or
 * each sentence's spoken phoneme string. It also gives other commands the spoken phonemes per
 * sentence through SentencePhonemes. Every entry point loads the lexicons first. Analysis switches
 * are read from Zozevar.ini on each call. RunAnalyseCommand accepts "--analyse" and a "--phonemes"
 * that is not followed by "--verbose".
 */
#include "Analyse.h"

#include "AnsiText.h"
#include "Ini.h"
#include "Phonemes.h"
#include "SystemUtils.h"
#include "TextAnalysis.h"

#include <cstdio>
#include <iostream>

namespace {

constexpr int kExitOk = 0;

// Each call reopens the ini file. A missing key reads as 0, so every switch defaults to off.
bool Setting(std::string_view key) {
    return ReadIniInteger(ProgramFolder() + "Zozevar.ini", "Setting", key, 0) != 0;
}

// Prints one line of text: every word a line with an empty line after each
// sentence, or each sentence as one spoken line.
void PrintLine(const TLexicons& lexicons, const TAnalysisSettings& settings,
               const std::string& utf8, bool describe) {
    const std::vector<TWordList> sentences = AnalyseText(lexicons, settings, Utf8ToAnsi(utf8));
    if (!describe) {
        AnsiString spoken;
        for (const TWordList& sentence : sentences) {
            const AnsiString said = SpokenSentence(sentence);
            if (!said.empty())
                spoken += (spoken.empty() ? "" : " ") + said;
        }
        std::printf("%s\n", spoken.c_str());
        return;
    }
    for (const TWordList& sentence : sentences) {
        for (const TWordInfo& word : sentence)
            std::printf("%s\n", AnsiToUtf8(DescribeWord(word)).c_str());
        // A blank line closes every sentence, the last one included.
        std::printf("\n");
    }
}

} // namespace

std::string AnalyseHelp() {
    return "  --analyse [TEXT...]        print every word of each sentence after the whole\n"
           "                             analysis: written and vocalised form, tags, phonemes,\n"
           "                             ezafe, segments, phrase break and intonation\n";
}

namespace {

TAnalysisSettings AnalysisSettings() {
    // Braced initialisation is positional, so this order must follow the field order of
    // TAnalysisSettings.
    return {Setting("Analyse_Kasre"), Setting("AddKasreVowel"), Setting("Tabdil_Va_O")};
}

// The lexicons with the instance's settings; false (reason on stderr) when absent.
bool LoadLexicons(TLexicons& lexicons, int& exitCode) {
    // These three switches are assigned before loading, in the positional order of the lexicon
    // settings.
    lexicons.Settings = {Setting("Tabdil_Hamze"), Setting("Tabdil_Abbreviation"),
                         Setting("Tabdil_Ebarat")};
    return LoadSayLexicons(lexicons, exitCode);
}

} // namespace

bool SentencePhonemes(const std::string& utf8, std::vector<AnsiString>& sentences, int& exitCode) {
    TLexicons lexicons;
    if (!LoadLexicons(lexicons, exitCode))
        return false;
    // Clearing the vector first means it holds only this text's sentences. Empty sentences are
    // dropped, so there can be fewer entries than sentences analysed.
    sentences.clear();
    for (const TWordList& sentence : AnalyseText(lexicons, AnalysisSettings(), Utf8ToAnsi(utf8)))
        if (const AnsiString said = SpokenSentence(sentence); !said.empty())
            sentences.push_back(said);
    return true;
}

namespace {

bool IsAnalyseCommand(const std::vector<std::string>& args, bool& describe) {
    if (args.empty())
        return false;
    describe = args[0] == "--analyse";
    // {"--phonemes","x"} gives describe false and spoken true; {"--phonemes","--verbose"} gives
    // both false, so the command is not claimed.
    const bool spoken = args[0] == "--phonemes" && (args.size() < 2 || args[1] != "--verbose");
    return describe || spoken;
}

} // namespace

bool RunAnalyseCommand(const std::vector<std::string>& args, int& exitCode) {
    bool describe = false;
    if (!IsAnalyseCommand(args, describe))
        return false;
    TLexicons lexicons;
    const TAnalysisSettings settings = AnalysisSettings();
    // On failure this still returns true because the command was recognised; LoadSayLexicons has
    // already set exitCode and printed the reason.
    if (!LoadLexicons(lexicons, exitCode))
        return true;
    if (args.size() > 1) {
        std::string joined;
        for (std::size_t i = 1; i < args.size(); ++i)
            joined += (joined.empty() ? "" : " ") + args[i];
        PrintLine(lexicons, settings, joined, describe);
    } else {
        // Each input line is analysed on its own, so a sentence never runs across lines.
        for (std::string line; std::getline(std::cin, line);)
            PrintLine(lexicons, settings, line, describe);
    }
    exitCode = kExitOk;
    return true;
}
