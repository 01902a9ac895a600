/*
 * Serves recorded sounds by name from the database file, opened read-only, asking a user sound
 * store first. The constructor opens the file and loads the index: two name lists and one offset
 * table. The lists can be re-sorted, so binary search works whatever order the file uses. GetSound
 * and Exists search the lists, trying other spellings for two letters and for names holding a
 * tanvin, and ReadEntry fetches and decodes an entry through the format helpers. Every read goes
 * through IndexReader, bounded by the file size, so a short or damaged file gives empty sounds
 * rather than reads past its end.
 */
#include "SpeechStream.h"

#include "Ini.h"
#include "SpeechDatabaseFormat.h"
#include "SystemUtils.h"

#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>

namespace {

// cp1256 letters the lookups treat specially.
constexpr std::string_view LetterPe = "\x81";  // پ
constexpr std::string_view LetterChe = "\x8D"; // چ
constexpr std::string_view LetterHe = "\xE5";  // ه
constexpr char Tanvin = '\xF0';                // ً

// A letter whose recording is stored under its spoken name ("په", "چه").
bool IsNamedByHe(const AnsiString& name) {
    return name == LetterPe || name == LetterChe;
}

AnsiString WithoutTanvin(AnsiString name) {
    name.erase(std::remove(name.begin(), name.end(), Tanvin), name.end());
    return name;
}

bool ContainsTanvin(const AnsiString& name) {
    return name.find(Tanvin) != AnsiString::npos;
}

// Binary search, valid only while the list is in CompareNames order, which LoadIndex's re-sort or
// the file's own order must give; -1 when the name is absent.
int FindSorted(const std::vector<AnsiString>& names, const AnsiString& name) {
    const auto it = std::lower_bound(names.begin(), names.end(), name, SpeechDb::NameLess{});
    if (it == names.end() || SpeechDb::CompareNames(*it, name) != 0)
        return -1;
    return static_cast<int>(it - names.begin());
}

// A scan needs no order, so it finds names even in a list that was not re-sorted.
int FindLinear(const std::vector<AnsiString>& names, const AnsiString& name) {
    const auto it = std::find_if(names.begin(), names.end(), [&](const AnsiString& candidate) {
        return SpeechDb::CompareNames(candidate, name) == 0;
    });
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A name that is empty after its trailing blanks are removed is kept as one blank.
void KeepBlankNamesFindable(std::vector<AnsiString>& names) {
    // find_last_not_of(' ') is npos both for an empty name and for a name of only spaces, so ""
    // and "   " both become " ".
    for (AnsiString& name : names)
        if (name.find_last_not_of(' ') == AnsiString::npos)
            name.assign(1, ' ');
}

// Sorts one list by name and moves its offsets along with the names.
void SortList(std::vector<AnsiString>& names, std::uint32_t* offsets) {
    // Sorts indices rather than names so that each offset can follow its name; the stable sort
    // keeps equal names in file order. offsets must hold at least names.size() values.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return SpeechDb::CompareNames(names[a], names[b]) < 0;
    });
    std::vector<AnsiString> sortedNames;
    std::vector<std::uint32_t> sortedOffsets;
    sortedNames.reserve(names.size());
    for (std::size_t i : order) {
        sortedNames.push_back(std::move(names[i]));
        sortedOffsets.push_back(offsets[i]);
    }
    names = std::move(sortedNames);
    std::copy(sortedOffsets.begin(), sortedOffsets.end(), offsets);
}

// Reads consecutive little-endian blocks of the file with bounds checks.
class IndexReader {
public:
    IndexReader(int file, std::uint64_t fileSize, std::uint64_t position)
        : FFile(file), FSize(fileSize), FPosition(position) {}

    bool Read(std::uint64_t count, AnsiString& out) {
        // FPosition is checked before the subtraction so that FSize - FPosition never wraps; a
        // count running past the end fails without reading.
        if (FPosition > FSize || count > FSize - FPosition)
            return false;
        if (!SpeechDb::ReadAt(FFile, FPosition, count, out))
            return false;
        FPosition += count;
        return true;
    }

    bool ReadU32(std::uint32_t& value) {
        AnsiString bytes;
        if (!Read(sizeof(value), bytes))
            return false;
        value = static_cast<std::uint32_t>(SpeechDb::LittleEndian(bytes));
        return true;
    }

    // A 32-bit length and that many bytes.
    bool ReadBlock(AnsiString& out) {
        std::uint32_t length = 0;
        return ReadU32(length) && Read(length, out);
    }

private:
    int FFile;
    std::uint64_t FSize;
    std::uint64_t FPosition;
};

// Re-sorting stays on unless the setting is present and holds something other than 1.
bool XPSortEnabled() {
    return ReadIniInteger(ProgramFolder() + "Zozevar.ini", "Zozevar", "XPSort", 1) == 1;
}

} // namespace

TSpeechStream::TSpeechStream(const std::string& fileName, int mode, TUserSoundStream* userSounds)
    : FUserSounds(userSounds), FAnalyser(std::make_unique<TAnalyser>(*this)) {
    // The database is only ever read, whatever mode the caller passes.
    FFile = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A descriptor that opened but is not a regular file stays open here and is closed by the
    // destructor.
    if (FFile < 0 || fstat(FFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        FError = "cannot open the recorded-speech file " + fileName;
        return;
    }
    FFileSize = static_cast<std::uint64_t>(info.st_size);
    // With NoIndex the lists stay empty, so GetSound returns empty for every name. A failed index
    // load clears the partial lists to the same effect and adds the file name to FError.
    if (mode != NoIndex && !LoadIndex(XPSortEnabled())) {
        FError += " in " + fileName;
        FMainIndex.clear();
        FExtraIndex.clear();
        FOffsets.clear();
    }
}

TSpeechStream::~TSpeechStream() {
    if (FFile >= 0)
        close(FFile);
}

bool TSpeechStream::LoadIndex(bool reSort) {
    IndexReader header(FFile, FFileSize, SpeechDb::IndexPositionOffset);
    std::uint32_t indexPosition = 0;
    // The header must be complete. The index position read from it may point anywhere, so the
    // blocks after it are read with bounds checks.
    if (FFileSize < SpeechDb::HeaderSize || !header.ReadU32(indexPosition)) {
        FError = "the recorded-speech file is shorter than its header";
        return false;
    }
    IndexReader index(FFile, FFileSize, indexPosition);
    AnsiString mainText, extraText, table;
    if (!index.ReadBlock(mainText) || !index.ReadBlock(extraText) || !index.ReadBlock(table)) {
        FError = "the index of the recorded-speech file lies past its end";
        return false;
    }
    FMainIndex = SpeechDb::SplitNameList(mainText);
    FExtraIndex = SpeechDb::SplitNameList(extraText);
    const std::size_t names = FMainIndex.size() + FExtraIndex.size();
    // Needs one four-byte offset per name, main names first: 3 main and 2 extra names need a
    // 20-byte table.
    if (table.size() != names * sizeof(std::uint32_t)) {
        FError = "the recorded-speech index names " + std::to_string(names) +
                 " pieces but its offset table has " + std::to_string(table.size()) + " bytes";
        return false;
    }
    FOffsets.resize(names);
    for (std::size_t i = 0; i < names; ++i)
        FOffsets[i] = static_cast<std::uint32_t>(SpeechDb::LittleEndian(
            std::string_view(table).substr(i * sizeof(std::uint32_t), sizeof(std::uint32_t))));
    if (reSort) {
        KeepBlankNamesFindable(FMainIndex);
        KeepBlankNamesFindable(FExtraIndex);
        // The extra list's offsets start right after the main list's, at index FMainIndex.size().
        SortList(FMainIndex, FOffsets.data());
        SortList(FExtraIndex, FOffsets.data() + FMainIndex.size());
    }
    return true;
}

int TSpeechStream::FindInMain(const AnsiString& name) const {
    return FindSorted(FMainIndex, name);
}

bool TSpeechStream::ExistsInLists(const AnsiString& name) const {
    return FindInMain(name) >= 0 || FindSorted(FExtraIndex, name) >= 0;
}

bool TSpeechStream::Exists(const AnsiString& name) const {
    if (FUserSounds && FUserSounds->Exists(name))
        return true;
    if (ExistsInLists(name))
        return true;
    // پ and چ also count when the main list holds them with ه appended.
    if (IsNamedByHe(name))
        return FindInMain(name + AnsiString(LetterHe)) >= 0;
    // A name with a tanvin also counts when the main list holds it with every tanvin removed.
    if (ContainsTanvin(name))
        return FindInMain(WithoutTanvin(name)) >= 0;
    return false;
}

AnsiString TSpeechStream::LookUp(AnsiString name) {
    if (FUserSounds) {
        AnsiString sound = FUserSounds->GetSound(name);
        if (!sound.empty())
            return sound;
    }
    // The appended ه applies to both searches below: the main list first, then the scan of the
    // extra list under the same changed name.
    if (IsNamedByHe(name))
        name += LetterHe;
    AnsiString sound;
    // The first name of the first list is the database's sentinel, never played.
    if (const int index = FindInMain(name); index > 0)
        sound = ReadEntry(index);
    // The extra list is scanned rather than binary-searched; its entries sit after the main list's
    // in FOffsets.
    if (sound.empty()) {
        if (const int index = FindLinear(FExtraIndex, name); index >= 0)
            sound = ReadEntry(static_cast<int>(FMainIndex.size()) + index);
    }
    return sound;
}

AnsiString TSpeechStream::GetSound(const AnsiString& name) {
    if (FMainIndex.empty())
        return {};
    AnsiString sound = LookUp(name);
    // Retried without the tanvin only when the full name gave nothing, user sounds included.
    if (sound.empty() && ContainsTanvin(name))
        sound = LookUp(WithoutTanvin(name));
    return sound;
}

AnsiString TSpeechStream::ReadEntry(int index) {
    // An index out of range gives an empty sound, and so does a length prefix or entry running
    // past the end, or a failed check byte.
    if (index < 0 || static_cast<std::size_t>(index) >= FOffsets.size())
        return {};
    IndexReader entry(FFile, FFileSize, FOffsets[index]);
    AnsiString lengthBytes, bytes;
    if (!entry.Read(2, lengthBytes))
        return {};
    if (!entry.Read(SpeechDb::LittleEndian(lengthBytes), bytes))
        return {};
    return SpeechDb::DecodeEntry(bytes);
}

// Delegates to the analyser the constructor built over this stream.
AnsiString TSpeechStream::Segment(const AnsiString& word) {
    return FAnalyser->Segment(word);
}
