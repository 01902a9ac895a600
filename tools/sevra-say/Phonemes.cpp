/*
 * Reads words straight from the lexicons, without the sentence analysis. A line is normalised and
 * split at blanks and punctuation. Each word is split again at zero-width non-joiners, and each
 * part is looked up in a fixed order of verb, suffix, word, prefix, and word plus suffix, with the
 * letter rules as the fallback. It also provides LexiconFolder and LoadSayLexicons, which
 * Analyse.cpp and Labels.cpp use to find and load the data. With --verbose, each word's reading is
 * followed by the lexicons that produced it.
 */
#include "Phonemes.h"

#include "AnsiText.h"
#include "Ini.h"
#include "LetterRules.h"
#include "Lexicon.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr char kZeroWidthNonJoiner = '\x9D';
// Characters that stand around words and are not read: ASCII punctuation and
// the Farsi comma, semicolon, question mark and quotation marks.
constexpr std::string_view kPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\xA1\xBA\xBF\xAB\xBB";

bool HasLexicons(const std::string& folder) {
    // A folder counts only when it holds a Words.Dat file, and it must already end in a separator.
    return !folder.empty() && QFileInfo(QString::fromStdString(folder + "Words.Dat")).isFile();
}

} // namespace

// The engine's data folder: Zozevar.ini's NewData, else the built lexicons in
// SEVRA_DATA_DIR, beside the program (a build tree) or in the installation.
std::string LexiconFolder() {
    // The list order sets priority: the ini value (or Data/ beside the program), then the
    // environment variable, then the two share folders. The first that holds Words.Dat wins; if
    // none does, the result is empty.
    std::vector<std::string> folders{ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech",
                                                   "NewData", ProgramFolder() + "Data/")};
    if (const char* dir = std::getenv("SEVRA_DATA_DIR"))
        folders.emplace_back(dir);
    const std::string exeDir = QCoreApplication::applicationDirPath().toStdString();
    folders.push_back(exeDir + "/../../share/sevra");
    folders.push_back(exeDir + "/../share/sevra");
    for (const std::string& folder : folders)
        if (HasLexicons(IncludeBackslash(folder)))
            return IncludeBackslash(folder);
    return {};
}

namespace {

struct Reading {
    AnsiString Phonemes;
    std::string Source; // which lexicon (or the letter rules) gave it
};

bool IsVerbalPrefix(const AnsiString& part) {
    return part == "\xE3\xED" /* مي */ || part == "\xE4\xE3\xED" /* نمي */;
}

// A word of the lexicon followed by a suffix, the longest such word first.
bool ReadAsWordAndSuffix(const TLexicons& lexicons, const AnsiString& part, Reading& reading) {
    TWordsREC word;
    TPasPishREC suffix;
    // Cuts run from size-1 down to 1, so the longest leading word is tried first and the suffix is
    // never empty. A 5-byte part tries cuts 4, 3, 2, 1. The caller guarantees size > 1.
    for (std::size_t cut = part.size() - 1; cut > 0; --cut)
        if (lexicons.FindWord(part.substr(0, cut), word) &&
            lexicons.FindSuffix(part.substr(cut), suffix)) {
            reading = {word.Phonemes + suffix.Phonemes, "Words+Pas1"};
            return true;
        }
    return false;
}

// One part of a word (words joined by a zero-width non-joiner are read part by
// part). After "mi"/"nemi" a verb form comes first, after another part a
// suffix; elsewhere the word lexicon.
Reading ReadPart(const TLexicons& lexicons, const AnsiString& part, const AnsiString& previous,
                 bool first, bool last) {
    TAfalREC verb;
    TWordsREC word;
    const auto asVerb = [&] { return lexicons.FindVerbAfter(part, previous, verb); };
    const auto asWord = [&] { return lexicons.FindWord(part, word); };
    TPasPishREC affix;
    // The order matters: after a verbal prefix the part is tried as a verb before it is tried as a
    // suffix or a word.
    if (IsVerbalPrefix(previous) && asVerb())
        return {verb.Phonemes, verb.Index < 0 ? "User.DIC" : "Afal"};
    // A suffix is tried only on a part that is not first, and a prefix only on a part that is not
    // last.
    if (!first && lexicons.FindSuffix(part, affix)) // کتاب‌ها، خانه‌ام
        return {affix.Phonemes, "Pas1"};
    if (asWord())
        return {word.Phonemes, word.Index < 0 ? "User.DIC" : "Words"};
    if (asVerb())
        return {verb.Phonemes, verb.Index < 0 ? "User.DIC" : "Afal"};
    if (!last && lexicons.FindPrefix(part, affix))
        return {affix.Phonemes, "Pish1"};
    Reading reading;
    if (part.size() > 1 && ReadAsWordAndSuffix(lexicons, part, reading))
        return reading;
    // The letter rules are the last resort, so every part still gets a reading.
    return {LettersToPhonemes(part), "letters"};
}

Reading ReadWord(const TLexicons& lexicons, const AnsiString& written) {
    std::vector<AnsiString> parts;
    // Empty pieces from leading, trailing or doubled non-joiners are dropped: "A", joiner, joiner
    // gives only "A". The last pass sets start to size+1 and ends the loop.
    for (std::size_t start = 0; start <= written.size();) {
        const std::size_t stop = std::min(written.find(kZeroWidthNonJoiner, start), written.size());
        if (stop > start)
            parts.push_back(written.substr(start, stop - start));
        start = stop + 1;
    }
    Reading whole;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The previous part is passed on so the verb lookup can test for a verbal prefix.
        const Reading part = ReadPart(lexicons, parts[i], i > 0 ? parts[i - 1] : AnsiString(),
                                      i == 0, i + 1 == parts.size());
        whole.Phonemes += part.Phonemes;
        // Sources of the parts are joined with "+", for example "Words+Pas1".
        whole.Source += (whole.Source.empty() ? "" : "+") + part.Source;
    }
    return whole;
}

std::string ReadLine(const TLexicons& lexicons, const std::string& lineUtf8, bool verbose) {
    // The whole line is normalised before splitting, so words are looked up in that normalised
    // form.
    const AnsiString line = NormaliseKey(Utf8ToAnsi(lineUtf8));
    std::string out;
    std::size_t start = 0;
    while (start < line.size()) {
        // Runs of blanks and punctuation are skipped; if only separators remain, the loop ends.
        start = line.find_first_not_of(std::string(" \t") + std::string(kPunctuation), start);
        if (start == AnsiString::npos)
            break;
        std::size_t stop =
            line.find_first_of(std::string(" \t") + std::string(kPunctuation), start);
        stop = stop == AnsiString::npos ? line.size() : stop;
        const Reading reading = ReadWord(lexicons, line.substr(start, stop - start));
        start = stop;
        // Words that read as empty are left out, so no stray spaces appear.
        if (reading.Phonemes.empty())
            continue;
        out += (out.empty() ? "" : " ") + reading.Phonemes;
        if (verbose)
            out += "[" + reading.Source + "]";
    }
    return out;
}

} // namespace

std::string PhonemesHelp() {
    return "  --phonemes [TEXT...]       print each line of TEXT (or of standard input) as the\n"
           "                             engine will say it, in phoneme letters, ezafe joined\n"
           "  --phonemes --verbose ...   each word as the lexicons read it, and where its\n"
           "                             reading came from (User.DIC, Words, Afal, Pish1, Pas1\n"
           "                             or the letter rules)\n";
}

bool LoadSayLexicons(TLexicons& lexicons, int& exitCode) {
    // The user dictionary path is always in the program folder, and it is set before loading.
    lexicons.UserDictionaryPath = ProgramFolder() + "User.DIC";
    std::string error;
    const std::string folder = LexiconFolder();
    if (folder.empty() || !lexicons.LoadLexicons(folder, error)) {
        // A missing folder and a failed load give different messages; both set exitCode to
        // failure.
        std::fprintf(stderr, "sevra-say: %s\n",
                     folder.empty() ? "no lexicons found (Words.Dat)" : error.c_str());
        exitCode = kExitFailure;
        return false;
    }
    return true;
}

bool RunPhonemesCommand(const std::vector<std::string>& args, int& exitCode) {
    if (args.empty() || args[0] != "--phonemes")
        return false;
    const bool verbose = args.size() > 1 && args[1] == "--verbose";
    const std::vector<std::string> text(args.begin() + (verbose ? 2 : 1), args.end());
    TLexicons lexicons;
    // Only Tabdil_Hamze is read from the ini; the other two lexicon settings are always false
    // here.
    lexicons.Settings = {
        ReadIniInteger(ProgramFolder() + "Zozevar.ini", "Setting", "Tabdil_Hamze", 0) != 0, false,
        false};
    if (!LoadSayLexicons(lexicons, exitCode))
        return true;
    if (!text.empty()) {
        std::string joined;
        for (const std::string& word : text)
            joined += (joined.empty() ? "" : " ") + word;
        std::printf("%s\n", ReadLine(lexicons, joined, verbose).c_str());
    } else {
        for (std::string line; std::getline(std::cin, line);)
            std::printf("%s\n", ReadLine(lexicons, line, verbose).c_str());
    }
    exitCode = kExitOk;
    return true;
}
