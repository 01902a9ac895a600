// Random bytes as each lexicon file and as User.DIC: loading and every lookup
// must stay inside the data (no crash, no read past an end, no hang).

#include "Lexicon.h"
#include "LexiconWriter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A folder of valid, empty lexicon files; each run replaces one of them. It is
// removed when the fuzzer exits.
std::string FolderPath;

// Registered with atexit by Folder, so the temporary folder and every lexicon file in it go when
// the fuzzer process ends; errors are ignored because nothing could report them at exit.
void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FolderPath, ignored);
}

// The static's initialiser runs once, on the first call: it writes one empty, valid file per
// lexicon kind, so LoadLexicons finds every file it needs and only the one file a run replaces
// differs.
const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/sevra-lexicon-fuzz-XXXXXX";
        std::string path = std::string(mkdtemp(pattern)) + "/";
        FolderPath = path;
        // Registered inside the same one-time initialiser that sets FolderPath, so removal is
        // registered once and knows the folder.
        std::atexit(RemoveFolder);
        for (int k = 0; k < LexiconKindCount; ++k) {
            const auto kind = static_cast<TLexiconKind>(k);
            std::ofstream(path + KindInfo(kind).FileName, std::ios::binary)
                << BuildLexiconFile(kind, {});
        }
        return path;
    }();
    return folder;
}

// Truncation makes the file exactly these bytes, so a short input leaves no tail of a longer
// earlier one.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte chooses the file: a lexicon kind, or the user dictionary.
    const int choice = data[0] % (LexiconKindCount + 1);
    // size is at least 1 here, so size - 1 cannot wrap; these bytes become both the file's content
    // and the words looked up below.
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string target =
        choice == LexiconKindCount
            ? Folder() + "User.DIC"
            : Folder() + KindInfo(static_cast<TLexiconKind>(choice)).FileName;
    Write(target, bytes);
    TLexicons lexicons;
    lexicons.Settings = {true, true, true};
    std::string error;
    // Lookups run only when loading accepted the bytes; a refused file goes straight to the
    // restore below.
    if (lexicons.LoadLexicons(Folder(), error)) {
        // The first eight bytes, or fewer on a short input, serve as the word for every lookup, so
        // words and file come from the same input.
        const AnsiString word = bytes.substr(0, 8);
        TWordsREC w;
        lexicons.FindWord(word, w);
        for (std::int64_t n : lexicons.WordReadings(word))
            lexicons.ReadWord(n, w);
        TAffixReadings readings;
        lexicons.FindSuffixReadings(word, readings);
        lexicons.FindPrefixReadings(word, readings);
        TAfalREC verb;
        lexicons.FindVerbAfter(word, "\xE3\xED", verb);
        for (std::int64_t n : lexicons.VerbReadings(word))
            lexicons.ReadVerb(n, verb);
        TAfal2REC compound;
        lexicons.IsCompoundVerb(word, word, compound);
        TWordTwoREC pair;
        lexicons.FindWordPair(word, word, pair);
        lexicons.FindJoinedExpressions(word);
        TWordWordREC coordinated;
        lexicons.FindCoordinatedPair(word, word, coordinated);
        std::vector<std::int64_t> numbers, ids;
        lexicons.ContextReadings(word, numbers, ids);
        // Each id from ContextReadings is followed to its word list, reaching records that the ids
        // point to.
        for (std::int64_t id : ids)
            lexicons.ContextWordsOf(id);
        TEbaratREC phrase;
        lexicons.FindPhraseReading(word, phrase);
        // The word appears twice, after a leading space and after a full stop and space, so the
        // replacement scans more than one position.
        AnsiString text = " " + word + ". " + word;
        lexicons.ReplaceAbbreviationsAndPhrases(text);
        const AnsiString syllable = bytes.substr(0, 3);
        lexicons.SyllableSound(syllable);
        lexicons.SyllablePhoLines(syllable);
        lexicons.SyllableEciForm(syllable);
    }
    // The chosen file goes back to its empty form, User.DIC to zero bytes, so the next run sees
    // the same folder apart from the file it writes.
    Write(target, choice == LexiconKindCount
                      ? std::string()
                      : BuildLexiconFile(static_cast<TLexiconKind>(choice), {}));
    return 0;
}
