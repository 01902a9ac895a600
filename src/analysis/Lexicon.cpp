/*
 * Loads the lexicon files and the user dictionary and answers the analyser's lookups from them.
 * Each TLexiconFile reads its header, then its key list, then every record payload into memory
 * when opened. Keys are found through a hash index over the sorted key list, and neighbouring
 * records with the same written form are then walked. TLexicons opens every kind in a fixed order,
 * builds cross-file indexes from the loaded records and consults the user dictionary before the
 * files, so a user entry takes precedence. Callers must run LoadLexicons before any lookup; until
 * then every file is empty and lookups find nothing.
 */
#include "Lexicon.h"

#include "LetterRules.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <bitset>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace Cp1256 {
constexpr char FarsiKaf = '\x98', ArabicKaf = '\xDF';
constexpr char AlefMaksura = '\xEC', Yeh = '\xED';
constexpr char HehDoachashmee = '\xAA', Heh = '\xE5';
constexpr char Alef = '\xC7', AlefHamzaAbove = '\xC3', AlefHamzaBelow = '\xC5';
constexpr char Waw = '\xE6', WawHamza = '\xC4', YehHamza = '\xC6';
} // namespace Cp1256

// Records are read from the file this many at a time when a file is opened.
constexpr std::int64_t RecordsPerRead = 4096;
// The number of neighbours FindWord looks at on each side for an exact written form.
constexpr int ExactMatchReach = 10;
// The number of neighbours SyllableExists looks at on each side for a byte-exact key.
constexpr int SyllableReach = 25;
// The diphone lines carry their integers offset by this much.
constexpr int PhoValueOffset = 75;
// The ECI form carries a four-character head and a one-character tail around the syllable.
constexpr std::size_t EciHead = 4;
// A user-dictionary line must hold exactly this many fields, so exactly three separators; any
// other line is skipped.
constexpr int UserFieldCount = 4;
constexpr char UserFieldSeparator = ';';

// Character 0xFF around a phrase token.
constexpr char PhraseMark = '\xFF';

// Returns a copy of text with each `from` byte turned into `to`, or only the first one when
// firstOnly is set.
AnsiString Replaced(AnsiString text, char from, char to, bool firstOnly = false) {
    for (char& c : text)
        if (c == from) {
            c = to;
            if (firstOnly)
                break;
        }
    return text;
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced again
// and the loop ends.
void ReplaceAll(AnsiString& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != AnsiString::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Truncates to a record field's capacity; shorter text is returned whole.
AnsiString Cut(const AnsiString& text, std::size_t capacity) {
    return text.substr(0, capacity);
}

// Splits at LF, CR or CRLF; an empty text gives no lines and a final line break adds no empty
// line.
std::vector<AnsiString> SplitLines(std::string_view text) {
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos)
            stop = text.size();
        lines.emplace_back(text.substr(start, stop - start));
        // A CRLF pair is consumed as one break, so it does not produce an empty line between CR
        // and LF.
        if (text.substr(stop, 2) == "\r\n")
            stop += 2;
        else if (stop < text.size())
            ++stop;
        start = stop;
    }
    return lines;
}

// Builds a key list from little-endian UTF-16 bytes, one key per line.
TWStringList SortedKeyList(std::string_view utf16le) {
    // An odd trailing byte is dropped, since only whole UTF-16 units are copied.
    WideString text(utf16le.size() / 2, u'\0');
    std::memcpy(text.data(), utf16le.data(), text.size() * 2);
    TWStringList list;
    list.SetTextStr(text);
    // Equal keys are all kept, so one written form can head several consecutive records.
    list.Duplicates = TDuplicates::dupAccept;
    list.Sorted = true; // written in Find order by the builder
    return list;
}

} // namespace

// Every lookup and every user-dictionary key passes through this, so both sides agree on these
// letter variants.
AnsiString NormaliseKey(std::string_view word) {
    // One pass gives what the three replacements in turn give: no letter
    // written by one of them is replaced by a later one.
    AnsiString key(word);
    for (char& c : key)
        if (c == Cp1256::FarsiKaf)
            c = Cp1256::ArabicKaf;
        else if (c == Cp1256::AlefMaksura)
            c = Cp1256::Yeh;
        else if (c == Cp1256::HehDoachashmee)
            c = Cp1256::Heh;
    return key;
}

namespace {

// cp1256 is one UTF-16 unit per byte: each byte's unit, looked up once.
char16_t WideUnit(char byte) {
    // Built once on first use; each later call is a single table lookup instead of a conversion.
    static const std::array<char16_t, 256> units = [] {
        std::array<char16_t, 256> table{};
        for (std::size_t b = 0; b < table.size(); ++b) {
            const char c = static_cast<char>(b);
            table[b] = FromAnsi(std::string_view(&c, 1)).at(0).unicode();
        }
        return table;
    }();
    return units[static_cast<unsigned char>(byte)];
}

// FNV-1a over the UTF-16 units of a key.
constexpr std::uint32_t HashSeed = 2166136261U, HashPrime = 16777619U;
// One FNV-1a step; Find runs it directly on cp1256 bytes through WideUnit, so it matches HashOf
// without first building a wide string.
std::uint32_t HashStep(std::uint32_t hash, char16_t unit) {
    return (hash ^ unit) * HashPrime;
}
std::uint32_t HashOf(std::u16string_view key) {
    std::uint32_t hash = HashSeed;
    for (char16_t unit : key)
        hash = HashStep(hash, unit);
    return hash;
}

// Whether a key of a UTF-16 list is the cp1256 word's text.
bool SameKey(const WideString& key, std::string_view word) {
    // Compares unit by unit after a length check, so no wide copy of the word is made.
    return key.size() == word.size() &&
           std::equal(word.begin(), word.end(), key.begin(),
                      [](char c, char16_t unit) { return WideUnit(c) == unit; });
}

} // namespace

WideString AnsiToWide(std::string_view text) {
    WideString wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        wide[i] = WideUnit(text[i]);
    return wide;
}

// ----- TKeyIndex -----

void TKeyIndex::Build(const TWStringList& keys) {
    // The table size is a power of two above twice the key count, so at least half the slots stay
    // empty and every probe reaches an empty one. For 3 keys, bit_ceil(7) gives 8 slots and mask
    // 7.
    FSlots.assign(std::bit_ceil(2 * static_cast<std::size_t>(keys.Count()) + 1), TSlot{});
    const std::size_t mask = FSlots.size() - 1;
    for (int n = 0; n < keys.Count(); ++n) {
        const std::uint32_t hash = HashOf(keys[n]);
        std::size_t at = hash & mask;
        // Linear probing: a slot with a non-negative Position is taken, and the walk moves on
        // unless it already holds an equal key.
        while (FSlots[at].Position >= 0 &&
               !(FSlots[at].Hash == hash && keys[FSlots[at].Position] == keys[n]))
            at = (at + 1) & mask;
        if (FSlots[at].Position < 0)
            FSlots[at] = TSlot{hash, n}; // an equal key before it stays
    }
}

// Returns the position of the first of any equal keys, because Build stores only the first;
// callers walk upwards from it over the rest.
bool TKeyIndex::Find(std::string_view word, const TWStringList& keys, int& index) const {
    if (FSlots.empty())
        return false;
    // The same hash HashOf gives for the word's UTF-16 text.
    std::uint32_t hash = HashSeed;
    for (char c : word)
        hash = HashStep(hash, WideUnit(c));
    const std::size_t mask = FSlots.size() - 1;
    // Probing stops at the first empty slot, which Build guarantees exists.
    for (std::size_t at = hash & mask; FSlots[at].Position >= 0; at = (at + 1) & mask)
        if (FSlots[at].Hash == hash && SameKey(keys[FSlots[at].Position], word)) {
            index = FSlots[at].Position;
            return true;
        }
    return false;
}

// ----- TLexiconFile -----

bool TLexiconFile::Open(const std::string& path, TLexiconKind kind, std::string& error) {
    // Reopening starts from a clean state, so nothing from a previous file survives.
    Close();
    FKind = kind;
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (FFd < 0 || ::fstat(FFd, &info) != 0) {
        error = "cannot open the lexicon file " + path;
        Close();
        return false;
    }
    FFileSize = info.st_size;
    std::string block;
    // A missing or unreadable header is not an error: the file stays open with an empty header,
    // and so with no keys or records.
    const auto header = ReadBytes(0, static_cast<std::int64_t>(WrappedHeaderSize(kind)), block)
                            ? UnwrapBlock(block, TWrapForm::Ansi)
                            : std::nullopt;
    if (header)
        FHeader = DecodeHeader(*header, kind);
    // A negative count would size the record arrays wrongly, so the whole header is dropped.
    if (FHeader.Count < 0)
        FHeader = TLexiconHeader{};
    // Keys and records are located through the header, so both must be loaded after it.
    LoadKeys();
    LoadRecords();
    return true;
}

void TLexiconFile::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FFileSize = 0;
    FHeader = TLexiconHeader{};
    FKeyIndex.Clear();
    FKeys.Clear();
    FJoinedKeys.Clear();
    FSyllableKeys.clear();
    FPayloads.clear();
    FPayloads.shrink_to_fit();
    FIntact.clear();
    FIntact.shrink_to_fit();
}

// Fills one key store depending on the kind: plain-text syllable keys, or UTF-16 keys indexed by
// hash.
void TLexiconFile::LoadKeys() {
    std::string block;
    if (!ReadBytes(FHeader.KeysOffset, FHeader.KeysSize, block))
        return;
    // Kinds with cp1256 keys keep them as a plain line list searched by SsyllableExists, with no
    // hash index.
    if (KindInfo(FKind).AnsiKeys) {
        if (const auto text = UnwrapBlock(block, TWrapForm::Ansi))
            FSyllableKeys = SplitLines(*text);
        return;
    }
    std::string_view first = block;
    std::string_view second;
    // The WordTwo key area holds two wrapped lists split at a separator; without it neither list
    // is loaded.
    if (FKind == TLexiconKind::WordTwo) {
        const std::size_t at = block.find(WordTwoKeySeparator);
        if (at == std::string::npos)
            return;
        first = std::string_view(block).substr(0, at);
        second = std::string_view(block).substr(at + WordTwoKeySeparator.size());
        if (const auto joined = UnwrapBlock(second, TWrapForm::Wide))
            FJoinedKeys = SortedKeyList(*joined);
    }
    if (const auto keys = UnwrapBlock(first, TWrapForm::Wide))
        FKeys = SortedKeyList(*keys);
    // Built even when unwrapping fails, in which case the index is empty and every FindKey misses.
    FKeyIndex.Build(FKeys);
}

// Reads exactly size bytes at offset; on any failure bytes ends empty and false is returned.
bool TLexiconFile::ReadBytes(std::int64_t offset, std::int64_t size, std::string& bytes) const {
    bytes.clear();
    // The range test subtracts instead of adding, so a huge size cannot overflow offset + size.
    if (FFd < 0 || offset < 0 || size <= 0 || offset > FFileSize || size > FFileSize - offset)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::pread(FFd, bytes.data(), bytes.size(), offset);
    if (got != static_cast<ssize_t>(bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

// Reads all records in chunks and keeps each record's unwrapped payload in one flat buffer, with a
// flag per record.
void TLexiconFile::LoadRecords() {
    const auto size = static_cast<std::int64_t>(WrappedRecordSize(FKind));
    const std::size_t payloadSize = KindInfo(FKind).PayloadSize;
    if (FHeader.RecordsOffset < 0 || FHeader.RecordsOffset > FFileSize)
        return;
    // Only the records that lie wholly inside the file can be intact.
    const std::int64_t present =
        std::min<std::int64_t>(FHeader.Count, (FFileSize - FHeader.RecordsOffset) / size);
    // Payloads start zeroed, so a payload shorter than the slot is padded with zeros and a record
    // that fails stays blank.
    FPayloads.assign(static_cast<std::size_t>(present) * payloadSize, '\0');
    FIntact.assign(static_cast<std::size_t>(present), false);
    std::string chunk;
    for (std::int64_t first = 0; first < present; first += RecordsPerRead) {
        const std::int64_t count = std::min(RecordsPerRead, present - first);
        // A failed chunk read ends loading; that chunk and every later record stay marked not
        // intact.
        if (!ReadBytes(FHeader.RecordsOffset + first * size, count * size, chunk))
            return;
        for (std::int64_t i = 0; i < count; ++i) {
            const auto block = std::string_view(chunk).substr(static_cast<std::size_t>(i * size),
                                                              static_cast<std::size_t>(size));
            // A record whose block does not unwrap is skipped and stays not intact, so Payload
            // refuses it later.
            const auto payload = UnwrapBlock(block, TWrapForm::Ansi);
            if (!payload)
                continue;
            const auto n = static_cast<std::size_t>(first + i);
            // Copies at most payloadSize bytes, so a longer payload is truncated to the slot.
            payload->copy(FPayloads.data() + n * payloadSize, payloadSize);
            FIntact[n] = true;
        }
    }
}

// Gives a view into the loaded buffer, valid until the file is closed or reopened; false for an
// out-of-range or not intact record.
bool TLexiconFile::Payload(std::int64_t number, std::string_view& payload) const {
    payload = {};
    if (number < 0 || number >= static_cast<std::int64_t>(FIntact.size()) || !FIntact[number])
        return false;
    const std::size_t payloadSize = KindInfo(FKind).PayloadSize;
    payload = std::string_view(FPayloads).substr(static_cast<std::size_t>(number) * payloadSize,
                                                 payloadSize);
    return true;
}

// Blob offsets are relative to the blob area, which starts BlobsOffset bytes after the records;
// any failure gives an empty string.
std::string TLexiconFile::ReadBlob(std::int64_t offset, std::int64_t size) const {
    // For example, RecordsOffset 1000 and BlobsOffset 500 put blob offset 20 at byte 1520 of the
    // file.
    const std::int64_t area = FHeader.RecordsOffset + FHeader.BlobsOffset;
    std::string block;
    if (FHeader.RecordsOffset < 0 || FHeader.BlobsOffset < 0 || offset < 0 || area > FFileSize ||
        offset > FFileSize - area || !ReadBytes(area + offset, size, block))
        return {};
    return UnwrapBlock(block, TWrapForm::Ansi).value_or(std::string());
}

// ----- TUserDictionary -----

void TUserDictionary::Load(const std::string& path) {
    // Clearing first means a missing or unreadable file leaves an empty dictionary, not the old
    // one.
    FEntries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(Utf8Mark))
        bytes.erase(0, Utf8Mark.size());
    // Text that is valid UTF-8 is converted to cp1256; anything else is taken as cp1256 already.
    const AnsiString text = IsValidUtf8(bytes) ? Utf8ToAnsi(bytes) : bytes;
    for (const AnsiString& line : SplitLines(text)) {
        // For example, "a;b;c;d" holds three separators and is kept, while "a;b;c" or "a;b;c;d;e"
        // is skipped.
        if (std::count(line.begin(), line.end(), UserFieldSeparator) != UserFieldCount - 1)
            continue;
        TEntry entry;
        std::size_t start = 0;
        for (int f = 0; f < UserFieldCount; ++f) {
            const std::size_t stop =
                f + 1 < UserFieldCount ? line.find(UserFieldSeparator, start) : line.size();
            entry.Fields[f] = line.substr(start, stop - start);
            start = stop + 1;
        }
        // The sort key is the normalised written form, so Find matches the normalised words that
        // lookups pass in.
        entry.Key = NormaliseKey(entry.Fields[0]);
        entry.Tags = TextToTags(entry.Fields[3] + "1");
        FEntries.push_back(std::move(entry));
    }
    // A stable sort keeps file order among entries with equal keys, so Find returns the one
    // written first.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
}

// Returns a 1-based position, or 0 when absent, so a found entry is always positive and -k can
// stand for it as a negative record number.
int TUserDictionary::Find(const AnsiString& word) const {
    const auto it = std::lower_bound(
        FEntries.begin(), FEntries.end(), word,
        [](const TEntry& entry, const AnsiString& key) { return entry.Key < key; });
    // lower_bound gives the first entry not below the word; it is a hit only when its key is
    // equal.
    return it != FEntries.end() && it->Key == word ? static_cast<int>(it - FEntries.begin()) + 1
                                                   : 0;
}

// An entry counts as a verb only when its tag set is exactly F1 and nothing else.
bool TUserDictionary::IsVerbEntry(int k) const {
    return k >= 1 && k <= Count() && FEntries[k - 1].Tags == TTagSet{TType::F1};
}

// Builds a word record from entry k (1-based); an out-of-range k gives a default record.
TWordsREC TUserDictionary::WordRecord(int k) const {
    TWordsREC record;
    if (k < 1 || k > Count())
        return record;
    const TEntry& entry = FEntries[k - 1];
    // Index -1 marks a record that comes from the user dictionary, not from a file.
    record.Index = -1;
    record.Word = Cut(entry.Fields[0], FieldCapacity::Word);
    record.Vocalized = Cut(entry.Fields[1], FieldCapacity::WordVocalized);
    record.Tags = entry.Tags;
    record.Phonemes = Cut(VocalizedToPhonemes(entry.Fields[2]), FieldCapacity::WordPhonemes);
    return record;
}

TAfalREC TUserDictionary::VerbRecord(int k) const {
    TAfalREC record;
    if (k < 1 || k > Count())
        return record;
    const TEntry& entry = FEntries[k - 1];
    record.Index = -1;
    record.Verb = Cut(entry.Fields[0], FieldCapacity::Short);
    record.Vocalized = Cut(entry.Fields[1], FieldCapacity::Short);
    record.Phonemes = Cut(VocalizedToPhonemes(entry.Fields[2]), FieldCapacity::Short);
    record.Tags = entry.Tags;
    return record;
}

// ----- TLexicons -----

bool TLexicons::LoadLexicons(const std::string& dataPath, std::string& error) {
    // Starts from empty, so a failed load never leaves a mix of old and new files.
    FreeLexicons();
    constexpr std::array<TLexiconKind, LexiconKindCount> LoadOrder = {
        TLexiconKind::Heja,      TLexiconKind::Words,        TLexiconKind::Pas1,
        TLexiconKind::Pish1,     TLexiconKind::Afal,         TLexiconKind::Afal2,
        TLexiconKind::WordTwo,   TLexiconKind::Abbreviation, TLexiconKind::Ebarat,
        TLexiconKind::EbaratAll, TLexiconKind::WordWord,     TLexiconKind::Word2,
        TLexiconKind::Word2_1};
    for (TLexiconKind kind : LoadOrder) {
        // The user dictionary is loaded at this point of the order; a missing one is not an error.
        if (kind == TLexiconKind::Abbreviation)
            FUser.Load(UserDictionaryPath.empty() ? dataPath + "User.DIC" : UserDictionaryPath);
        // The first file that fails to open frees everything loaded so far and returns Open's
        // error.
        if (!FFiles[static_cast<std::size_t>(kind)].Open(dataPath + KindInfo(kind).FileName, kind,
                                                         error)) {
            FreeLexicons();
            return false;
        }
    }
    // The indexes read records of several kinds, so they are built only after every file is open.
    BuildIndexes();
    return true;
}

namespace {

// Collects every readable record in file order; unreadable ones are left out, so a vector position
// need not equal the record number.
template <typename Record> std::vector<Record> IntactRecords(const TLexiconFile& file) {
    std::vector<Record> records;
    Record record;
    for (int n = 0; n < file.Count(); ++n)
        if (file.Read(n, record))
            records.push_back(record);
    return records;
}

} // namespace

// Builds the in-memory indexes from the loaded files: joined forms to WordTwo numbers, reading ids
// to Word2_1 indexes, and the abbreviation and phrase lists.
void TLexicons::BuildIndexes() {
    const TLexiconFile& twoWord = File(TLexiconKind::WordTwo);
    const TWStringList& joined = twoWord.JoinedKeys();
    // Position n in the joined list is used as the WordTwo record number when the expressions are
    // later read.
    for (int n = 0; n < joined.Count(); ++n)
        if (!joined[n].empty()) {
            FJoinedIndex[joined[n]].push_back(n);
            // The longest joined form bounds the piece lengths FindJoinedExpressions tries.
            FLongestJoined = std::max(FLongestJoined, joined[n].size());
        }
    // Maps each reading id to the Index values of its Word2_1 records, in record order; unreadable
    // records are skipped.
    const TLexiconFile& context = File(TLexiconKind::Word2_1);
    TWord2_1REC record;
    for (int n = 0; n < context.Count(); ++n)
        if (context.Read(n, record))
            FContextIndexes[record.ReadingId].push_back(record.Index);
    FAbbreviations = IntactRecords<TAbbreviationREC>(File(TLexiconKind::Abbreviation));
    FPhrases = IntactRecords<TEbaratREC>(File(TLexiconKind::Ebarat));
}

// Empties every file and index, so lookups after this find nothing until the next load.
void TLexicons::FreeLexicons() {
    for (TLexiconFile& file : FFiles)
        file.Close();
    FUser.Clear();
    FJoinedIndex.clear();
    FLongestJoined = 0;
    FContextIndexes.clear();
    FAbbreviations.clear();
    FPhrases.clear();
}

namespace {

// Visits the readings of one written form in a key list: the found position,
// then its lower neighbours downwards, then its higher neighbours upwards,
// while the record's own written form equals the word; at most `limit`.
template <typename Record, typename Field, typename Visit>
void ForEachReadingAround(const TLexiconFile& file, int found, const AnsiString& word, Field field,
                          std::size_t limit, Visit visit) {
    // The found record is visited without checking its read, since FindKey has already matched its
    // key.
    Record record;
    file.Read(found, record);
    visit(std::int64_t{found}, record);
    // The count is shared by both directions, so the visits in total never exceed limit. With
    // limit 3 the found record and the two below it are visited, and none above.
    std::size_t count = 1;
    // Equal written forms lie next to each other in the sorted list, so each walk stops at the
    // first record that differs or cannot be read.
    for (int step : {-1, 1})
        for (int n = found + step; count < limit; n += step, ++count) {
            if (!file.Read(n, record) || field(record) != word)
                break;
            visit(std::int64_t{n}, record);
        }
}

} // namespace

// Collects the reading numbers of a word: the user entry first as -k, then the file records around
// the key.
template <typename Record, typename Field>
std::vector<std::int64_t> TLexicons::Readings(TLexiconKind kind, const AnsiString& rawWord,
                                              bool verbEntries, Field field) const {
    const AnsiString word = NormaliseKey(rawWord);
    std::vector<std::int64_t> numbers;
    // For verb lookups only a user entry tagged as a verb counts; for words any user entry does.
    if (const int k = FUser.Find(word); k > 0 && (!verbEntries || FUser.IsVerbEntry(k)))
        numbers.push_back(-k);
    int found = 0;
    // An unbounded walk collects every adjacent record with the same written form.
    if (File(kind).FindKey(word, found))
        ForEachReadingAround<Record>(File(kind), found, word, field, SIZE_MAX,
                                     [&](std::int64_t n, const Record&) { numbers.push_back(n); });
    return numbers;
}

// Finds the word's key in the Words file, trying hamza spellings when the setting allows; on
// success word holds the spelling that matched.
bool TLexicons::FindWordKey(AnsiString& word, int& index) const {
    const TLexiconFile& words = File(TLexiconKind::Words);
    if (words.FindKey(word, index))
        return true;
    // Without the hamza setting only the exact spelling is tried.
    if (!Settings.Tabdil_Hamze)
        return false;
    std::vector<AnsiString> variants;
    // Alef becomes one hamza form or the other, except in the two listed words.
    if (word.find(Cp1256::Alef) != AnsiString::npos && word != "\xD4\xC7\xE4" /* شان */ &&
        word != "\xE3\xC7\xE4" /* مان */) {
        variants.push_back(Replaced(word, Cp1256::Alef, Cp1256::AlefHamzaAbove));
        variants.push_back(Replaced(word, Cp1256::Alef, Cp1256::AlefHamzaBelow));
    }
    // Waw and yeh are tried with every occurrence turned to the hamza form, then with only the
    // first; a word with a single occurrence tries the same spelling twice.
    for (auto [letter, hamza] :
         {std::pair{Cp1256::Waw, Cp1256::WawHamza}, std::pair{Cp1256::Yeh, Cp1256::YehHamza}})
        if (word.find(letter) != AnsiString::npos) {
            variants.push_back(Replaced(word, letter, hamza));
            variants.push_back(Replaced(word, letter, hamza, true));
        }
    // Variants are tried in the order built, so the first one present in the file wins.
    for (const AnsiString& variant : variants)
        if (words.FindKey(variant, index)) {
            // The matched spelling is returned so the caller compares records against it, not the
            // unchanged word.
            word = variant;
            return true;
        }
    return false;
}

// Looks up a word's preferred reading: a non-verb user entry first, then the Words file.
bool TLexicons::FindWord(const AnsiString& rawWord, TWordsREC& record) const {
    AnsiString word = NormaliseKey(rawWord);
    // A user entry that is a verb does not answer a word lookup; that lookup goes to the files.
    if (const int k = FUser.Find(word); k > 0 && !FUser.IsVerbEntry(k)) {
        record = FUser.WordRecord(k);
        return true;
    }
    record = TWordsREC{};
    int found = 0;
    if (!FindWordKey(word, found))
        return false;
    const TLexiconFile& words = File(TLexiconKind::Words);
    const TWStringList& keys = words.Keys();
    // A record is read only when it is filed under the word's key: the others
    // cannot carry its written form, and a lookup stays at one read per reading.
    const auto readMatching = [&](int n, TWordsREC& into) {
        // Checks the key first, so a record is read only when it can carry the word; the record's
        // own written form must match as well.
        return n >= 0 && n < keys.Count() && SameKey(keys[n], word) && words.Read(n, into) &&
               into.Word == word;
    };
    // The exact written form: the found record, then up to ten before, then up to ten after.
    int exact = -1;
    for (int i = 0; i <= 2 * ExactMatchReach && exact < 0; ++i) {
        // i = 0 gives found, i = 1..10 give found - 1 down to found - 10, and i = 11..20 give
        // found + 1 up to found + 10.
        const int n = i == 0                 ? found
                      : i <= ExactMatchReach ? found - i
                                             : found + i - ExactMatchReach;
        if (readMatching(n, record))
            exact = n;
    }
    if (exact < 0) {
        record = TWordsREC{};
        return false;
    }
    // The default reading of a homograph, looked for downwards, then upwards.
    const auto isDefault = [](const TWordsREC& r) { return r.Preferred == 1 && r.Secondary == 0; };
    // A default reading is one with Preferred 1 and Secondary 0.
    if (isDefault(record))
        return true;
    TWordsREC candidate;
    // Each walk continues only over adjacent records with the same key and written form.
    for (int step : {-1, 1})
        for (int n = exact + step; readMatching(n, candidate); n += step)
            if (isDefault(candidate)) {
                record = candidate;
                return true;
            }
    // With no default reading among them, the exact match found first is the answer.
    return true;
}

std::vector<std::int64_t> TLexicons::WordReadings(const AnsiString& word) const {
    return Readings<TWordsREC>(TLexiconKind::Words, word, false,
                               [](const TWordsREC& r) -> const AnsiString& { return r.Word; });
}

// A negative number is user entry -number; zero and above are Words record numbers.
bool TLexicons::ReadWord(std::int64_t number, TWordsREC& record) const {
    if (number < 0) {
        record = FUser.WordRecord(static_cast<int>(-number));
        // The record is built even when out of range, but then the result is false.
        return -number <= FUser.Count();
    }
    return File(TLexiconKind::Words).Read(number, record);
}

// Fills up to MaxAffixReadings readings of an affix in walk order, leaving the remaining slots
// default.
bool TLexicons::FindAffixReadings(TLexiconKind kind, const AnsiString& rawAffix,
                                  TAffixReadings& readings) const {
    // Cleared first, so a miss leaves every slot a default record.
    readings.fill(TPasPishREC{});
    const AnsiString affix = NormaliseKey(rawAffix);
    int found = 0;
    if (!File(kind).FindKey(affix, found))
        return false;
    std::size_t slot = 0;
    // The walk's limit equals the array size, so slot never runs past the end.
    ForEachReadingAround<TPasPishREC>(
        File(kind), found, affix, [](const TPasPishREC& r) -> const AnsiString& { return r.Affix; },
        MaxAffixReadings, [&](std::int64_t, const TPasPishREC& r) { readings[slot++] = r; });
    return true;
}

bool TLexicons::FindSuffixReadings(const AnsiString& suffix, TAffixReadings& readings) const {
    return FindAffixReadings(TLexiconKind::Pas1, suffix, readings);
}

bool TLexicons::FindPrefixReadings(const AnsiString& prefix, TAffixReadings& readings) const {
    return FindAffixReadings(TLexiconKind::Pish1, prefix, readings);
}

// Only the first reading counts, the one at the found key; on a miss it is a default record.
bool TLexicons::FindSuffix(const AnsiString& suffix, TPasPishREC& record) const {
    TAffixReadings readings;
    const bool found = FindSuffixReadings(suffix, readings);
    // Set even on a miss, in which case the record is the default.
    record = readings[0];
    return found;
}

bool TLexicons::FindPrefix(const AnsiString& prefix, TPasPishREC& record) const {
    TAffixReadings readings;
    const bool found = FindPrefixReadings(prefix, readings);
    record = readings[0];
    return found;
}

// Finds the first acceptable base form of a verb, a user verb entry first, then the Afal file.
template <typename Accept>
bool TLexicons::FindVerbWhere(const AnsiString& rawWord, TAfalREC& record, Accept accept) const {
    const AnsiString word = NormaliseKey(rawWord);
    // A user entry answers only when it is tagged as a verb, and the accept test is not applied to
    // it.
    if (const int k = FUser.Find(word); k > 0 && FUser.IsVerbEntry(k)) {
        record = FUser.VerbRecord(k);
        return true;
    }
    record = TAfalREC{};
    const TLexiconFile& verbs = File(TLexiconKind::Afal);
    int found = 0;
    if (!verbs.FindKey(word, found))
        return false;
    // Walk over the forms that a lookup skips (a non-zero Variant, or one the
    // caller refuses): downwards first, then upwards.
    TAfalREC candidate;
    // Each direction starts again at the found record. For example, if found has Variant 1 and the
    // record below it has Variant 0 and is accepted, that lower record is returned.
    for (int step : {-1, 1}) {
        int n = found;
        while (verbs.Read(n, candidate) && candidate.Verb == word &&
               (candidate.Variant != 0 || !accept(candidate)))
            n += step;
        // Reached when the walk stopped; the record is returned only if it still has the word's
        // form, meaning it is Variant 0 and accepted.
        if (verbs.Read(n, candidate) && candidate.Verb == word) {
            record = candidate;
            return true;
        }
    }
    return false;
}

bool TLexicons::FindVerb(const AnsiString& word, TAfalREC& record) const {
    return FindVerbWhere(word, record, [](const TAfalREC&) { return true; });
}

// Like FindVerb, but refuses forms tagged only F10, and forms read only after the two listed
// previous words unless one of them precedes.
bool TLexicons::FindVerbAfter(const AnsiString& word, const AnsiString& previousWord,
                              TAfalREC& record) const {
    const AnsiString previous = NormaliseKey(previousWord);
    // The previous word is normalised like the keys before it is compared.
    const bool afterMi = previous == "\xE3\xED" /* مي */ || previous == "\xE4\xE3\xED" /* نمي */;
    return FindVerbWhere(word, record, [&](const TAfalREC& verb) {
        if (verb.Tags == TTagSet{TType::F10})
            return false;
        return afterMi || !ReadOnlyAfterMi(verb);
    });
}

// Same as WordReadings for verbs, except that a user entry counts only when it is a verb.
std::vector<std::int64_t> TLexicons::VerbReadings(const AnsiString& word) const {
    return Readings<TAfalREC>(TLexiconKind::Afal, word, true,
                              [](const TAfalREC& r) -> const AnsiString& { return r.Verb; });
}

// A negative number is user entry -number; zero and above are Afal record numbers.
bool TLexicons::ReadVerb(std::int64_t number, TAfalREC& record) const {
    if (number < 0) {
        record = FUser.VerbRecord(static_cast<int>(-number));
        return -number <= FUser.Count();
    }
    return File(TLexiconKind::Afal).Read(number, record);
}

namespace {

// From the first key equal to `key`, the first record (while the key still
// equals it) that `matches`; false when none does.
template <typename Record, typename Matches>
bool FirstOfKeyWhere(const TLexiconFile& file, const AnsiString& key, Record& record,
                     Matches matches) {
    // The record is reset at the start and on a miss, so a failed lookup never returns stale
    // fields.
    record = Record{};
    const AnsiString normalised = NormaliseKey(key);
    const TWStringList& keys = file.Keys();
    int n = 0;
    // FindKey gives the first of any equal keys, so the upward walk below covers every record of
    // the key.
    if (!file.FindKey(normalised, n))
        return false;
    // Unreadable records are passed over, not treated as the end of the key.
    for (; n < keys.Count() && SameKey(keys[n], normalised); ++n)
        if (file.Read(n, record) && matches(record))
            return true;
    record = Record{};
    return false;
}

} // namespace

// Keyed by the noun; the first record whose infinitive equals the normalised infinitive is
// returned.
bool TLexicons::IsCompoundVerb(const AnsiString& noun, const AnsiString& infinitive,
                               TAfal2REC& record) const {
    const TLexiconFile& file = File(TLexiconKind::Afal2);
    const AnsiString wanted = NormaliseKey(infinitive);
    return FirstOfKeyWhere(file, noun, record,
                           [&](const TAfal2REC& r) { return r.Infinitive == wanted; });
}

// Keyed by the second word; a record matches when its Word1 equals the normalised first word.
bool TLexicons::FindWordPair(const AnsiString& word1, const AnsiString& word2,
                             TWordTwoREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::WordTwo);
    const AnsiString wanted = NormaliseKey(word1);
    return FirstOfKeyWhere(file, word2, record,
                           [&](const TWordTwoREC& r) { return r.Word1 == wanted; });
}

// Returns the WordTwo records whose joined form occurs anywhere in the word, in record order, each
// once.
std::vector<TWordTwoREC> TLexicons::FindJoinedExpressions(const AnsiString& word) const {
    const WideString wide = AnsiToWide(NormaliseKey(word));
    // Every piece of the word that is a joined form, as record numbers in
    // record order, each once however often its form occurs in the word.
    std::vector<int> numbers;
    // Tries every piece up to the longest joined form. For a word of 6 units and a longest form of
    // 3, that is at most 15 lookups.
    for (std::size_t start = 0; start < wide.size(); ++start)
        for (std::size_t length = 1; length <= FLongestJoined && start + length <= wide.size();
             ++length) {
            const auto hit = FJoinedIndex.find(std::u16string_view(wide).substr(start, length));
            if (hit != FJoinedIndex.end())
                numbers.insert(numbers.end(), hit->second.begin(), hit->second.end());
        }
    // Sorting and removing duplicates gives record order with no repeats, however often a form
    // occurs in the word.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const TLexiconFile& file = File(TLexiconKind::WordTwo);
    std::vector<TWordTwoREC> found;
    // Unreadable records are dropped from the result.
    for (int n : numbers) {
        TWordTwoREC record;
        if (file.Read(n, record))
            found.push_back(record);
    }
    return found;
}

// Keyed by the first word; a record matches when its Word2 equals the normalised second word.
bool TLexicons::FindCoordinatedPair(const AnsiString& word1, const AnsiString& word2,
                                    TWordWordREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::WordWord);
    const AnsiString wanted = NormaliseKey(word2);
    return FirstOfKeyWhere(file, word1, record,
                           [&](const TWordWordREC& r) { return r.Word2 == wanted; });
}

// Fills two parallel lists of equal length: the Word2 record numbers of a stem and each record's
// Id.
void TLexicons::ContextReadings(const AnsiString& rawStem, std::vector<std::int64_t>& numbers,
                                std::vector<std::int64_t>& ids) const {
    numbers.clear();
    ids.clear();
    const AnsiString stem = NormaliseKey(rawStem);
    const TLexiconFile& file = File(TLexiconKind::Word2);
    int found = 0;
    if (!file.FindKey(stem, found))
        return;
    // Walks every adjacent record whose stem equals the normalised one.
    ForEachReadingAround<TWord2REC>(
        file, found, stem, [](const TWord2REC& r) -> const AnsiString& { return r.Stem; }, SIZE_MAX,
        [&](std::int64_t number, const TWord2REC& record) {
            numbers.push_back(number);
            ids.push_back(record.Id);
        });
}

// Returns the context words of a reading id from the Word2_1 records built into the index, or none
// for an unknown id.
std::vector<AnsiString> TLexicons::ContextWordsOf(std::int64_t id) const {
    std::vector<AnsiString> words;
    const auto indexes = FContextIndexes.find(id);
    if (indexes == FContextIndexes.end())
        return words;
    const TLexiconFile& file = File(TLexiconKind::Word2_1);
    TWord2_1REC record;
    // The stored indexes are used as record numbers; an unreadable one is skipped.
    for (std::int64_t index : indexes->second)
        if (file.Read(index, record))
            words.push_back(record.ContextWord);
    return words;
}

// Returns the first readable EbaratAll record filed under the normalised token.
bool TLexicons::FindPhraseReading(const AnsiString& token, TEbaratREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::EbaratAll);
    return FirstOfKeyWhere(file, token, record, [](const TEbaratREC&) { return true; });
}

namespace {

// The characters besides a space and the text ends that may stand next to an abbreviation.
constexpr std::string_view AbbreviationNeighbours = ".\",:\xBA()\xBF!"; // . " , : ؛ ( ) ؟ !

// A position past the end counts as a boundary, so a word ending the text qualifies.
bool IsBoundary(const AnsiString& text, std::size_t at) {
    return at >= text.size() || text[at] == ' ' ||
           AbbreviationNeighbours.find(text[at]) != std::string_view::npos;
}

// Replaces `from` by `to` wherever the characters around it (before it when
// checkBefore, after it when checkAfter) are a space, one of the neighbours or
// an end of the text: an abbreviation is never taken out of a longer word.
void ReplaceWhole(AnsiString& text, const AnsiString& from, const AnsiString& to, bool checkBefore,
                  bool checkAfter) {
    // The search moves on after a replacement and its inserted text, so an expansion is never
    // searched again.
    for (std::size_t at = text.find(from); at != AnsiString::npos;) {
        const bool before = !checkBefore || at == 0 || IsBoundary(text, at - 1);
        const bool after = !checkAfter || IsBoundary(text, at + from.size());
        if (before && after) {
            text.replace(at, from.size(), to);
            at = text.find(from, at + to.size());
        } else {
            // A rejected hit moves on by one, so overlapping hits are still checked.
            at = text.find(from, at + 1);
        }
    }
}

// Which pairs of adjacent bytes a text holds: a piece holding a pair that the
// text lacks cannot occur in it.
class TBytePairs {
public:
    // Records each adjacent pair of bytes as one bit.
    explicit TBytePairs(std::string_view text) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            FSeen.set(Pair(text[i], text[i + 1]));
    }
    // A piece of fewer than two bytes has no pairs and always passes; passing is necessary, not
    // sufficient, so callers still search the text.
    bool MayHold(std::string_view piece) const {
        for (std::size_t i = 0; i + 1 < piece.size(); ++i)
            if (!FSeen.test(Pair(piece[i], piece[i + 1])))
                return false;
        return true;
    }

private:
    // Packs two bytes into one index below 2^(2*CHAR_BIT), 65536 with 8-bit bytes.
    static std::size_t Pair(char first, char second) {
        return static_cast<std::size_t>(static_cast<unsigned char>(first)) << CHAR_BIT |
               static_cast<unsigned char>(second);
    }
    // One bit for every possible pair, 8 KiB with 8-bit bytes.
    std::bitset<1U << (2 * CHAR_BIT)> FSeen;
};

// Whether the abbreviation stands somewhere as a whole word: between spaces,
// neighbours or the ends of the text. Each of its replacements needs that.
bool HoldsAsWord(const AnsiString& text, const AnsiString& abbreviation) {
    // Each hit is tried, so a first hit inside a longer word does not hide a later whole one.
    for (std::size_t at = text.find(abbreviation); at != AnsiString::npos;
         at = text.find(abbreviation, at + 1))
        if ((at == 0 || IsBoundary(text, at - 1)) && IsBoundary(text, at + abbreviation.size()))
            return true;
    return false;
}

// Replaces the abbreviation, where it stands as a whole word, by its expansion padded with spaces.
void ExpandAbbreviation(AnsiString& text, const TAbbreviationREC& record) {
    const AnsiString& a = record.Abbreviation;
    if (a.empty())
        return;
    // The expansion carries spaces on both sides so it stays apart from its neighbours.
    const AnsiString r = " " + record.Expansion + " ";
    ReplaceAll(text, " " + a + " ", r);
    // The ends are handled on their own, since the spaced pattern needs a space on both sides.
    if (text.starts_with(a + " "))
        text.replace(0, a.size() + 1, r);
    if (text.ends_with(" " + a))
        text.replace(text.size() - a.size() - 1, a.size() + 1, r);
    // Each neighbour is checked on both sides: with the neighbour after it, the character before
    // must be a boundary, and with it before, the character after must be.
    for (char neighbour : AbbreviationNeighbours) {
        ReplaceWhole(text, a + neighbour, r + neighbour, true, false);
        ReplaceWhole(text, neighbour + a, neighbour + r, false, true);
    }
}

} // namespace

// Expands abbreviations, then replaces phrases in the text that results, each list in record
// order, as the settings allow.
void TLexicons::ReplaceAbbreviationsAndPhrases(AnsiString& text) const {
    if (Settings.Tabdil_Abbreviation) {
        // Padding with spaces lets an abbreviation at either end match the spaced form.
        if (!text.starts_with(' '))
            text.insert(0, 1, ' ');
        if (!text.ends_with(' '))
            text.push_back(' ');
    }
    // Every replacement of a record needs its abbreviation or phrase in the
    // text: the records whose piece cannot occur there are passed over.
    TBytePairs pairs(text);
    // The pair set is rebuilt only when a replacement actually changed the text, so later filters
    // see the current text.
    const auto apply = [&](auto replace) {
        const AnsiString before = text;
        replace();
        if (text != before)
            pairs = TBytePairs(text);
    };
    // The cheap pair test comes first; only records that pass it are searched for as whole words.
    if (Settings.Tabdil_Abbreviation)
        for (const TAbbreviationREC& record : FAbbreviations)
            if (pairs.MayHold(record.Abbreviation) && HoldsAsWord(text, record.Abbreviation))
                apply([&] { ExpandAbbreviation(text, record); });
    // Phrases are matched anywhere in the text, not only as whole words.
    if (Settings.Tabdil_Ebarat)
        for (const TEbaratREC& record : FPhrases)
            if (pairs.MayHold(record.Key) && text.find(record.Key) != AnsiString::npos)
                apply([&] {
                    // Each phrase becomes its text framed by PhraseMark bytes and spaces, as one
                    // token.
                    ReplaceAll(text, record.Key,
                               AnsiString(" ") + PhraseMark + record.Text + PhraseMark + " ");
                });
}

// Finds a syllable's Heja record; keys are sorted by CompareSyllableKeys, which lower_bound relies
// on.
bool TLexicons::SyllableExists(const AnsiString& syllable, THejaREC& record) const {
    record = THejaREC{};
    const TLexiconFile& file = File(TLexiconKind::Heja);
    const std::vector<AnsiString>& keys = file.SyllableKeys();
    const auto hit = std::lower_bound(keys.begin(), keys.end(), syllable,
                                      [](const AnsiString& key, const AnsiString& wanted) {
                                          return CompareSyllableKeys(key, wanted) < 0;
                                      });
    // A miss under the ordering means no key can equal the syllable byte for byte.
    if (hit == keys.end() || CompareSyllableKeys(*hit, syllable) != 0)
        return false;
    // Phoneme letters differ by case: look for the byte-exact key near the hit.
    const auto start = static_cast<int>(hit - keys.begin());
    const int count = static_cast<int>(keys.size());
    // The walk reaches at most 25 keys each way; a byte-exact key further away is not found. The
    // hit itself is checked in both walks.
    for (int step : {-1, 1})
        for (int n = start, reach = 0; n >= 0 && n < count && reach <= SyllableReach;
             n += step, ++reach)
            if (keys[n] == syllable)
                return file.Read(n, record);
    return false;
}

// Returns the syllable's stored sound bytes, or empty when there is no record or no blob.
std::string TLexicons::SyllableSound(const AnsiString& syllable) const {
    THejaREC record;
    // A BlobOffset of -1 or a non-positive size means the syllable has no sound.
    if (!SyllableExists(syllable, record) || record.BlobOffset == -1 || record.BlobSize <= 0)
        return {};
    return File(TLexiconKind::Heja).ReadBlob(record.BlobOffset, record.BlobSize);
}

namespace {

// Splits at each comma, keeping empty items: "a,,b" gives a, an empty item and b, "a," gives a and
// an empty item, and an empty text gives no items.
std::vector<AnsiString> SplitAtCommas(const AnsiString& text) {
    std::vector<AnsiString> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // At the last item comma is npos, so the substring runs to the end of the text.
        items.push_back(text.substr(start, comma - start));
        if (comma == AnsiString::npos)
            return items;
        start = comma + 1;
    }
}

// Parses the whole text as an int; trailing characters, an empty text or an out-of-range value
// give 0.
int IntegerOrZero(const AnsiString& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        // For example, "12" gives 12 but "12x" gives 0.
        return used == text.size() ? value : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// Builds one line per phoneme name, each carrying its three values offset by PhoValueOffset. With
// names "a,b", values "10,20", "5" and "", the result is "a 85 80 75" and "b 95 75 75", each ended
// by CRLF.
AnsiString TLexicons::SyllablePhoLines(const AnsiString& syllable) const {
    THejaREC record;
    if (!SyllableExists(syllable, record))
        return {};
    const std::vector<AnsiString> names = SplitAtCommas(record.PhoList);
    const std::array<std::vector<AnsiString>, 3> values = {SplitAtCommas(record.PhoValues1),
                                                           SplitAtCommas(record.PhoValues2),
                                                           SplitAtCommas(record.PhoValues3)};
    AnsiString lines;
    // A missing or unparsable value counts as 0, so it is written as the offset alone.
    for (std::size_t k = 0; k < names.size(); ++k) {
        lines += names[k];
        for (const auto& list : values) {
            lines.push_back(' ');
            // Each value is written offset by PhoValueOffset.
            lines.append(
                std::to_string((k < list.size() ? IntegerOrZero(list[k]) : 0) + PhoValueOffset));
        }
        lines += "\r\n";
    }
    return lines;
}

// Returns the syllable part of the stored ECI form with its head and tail removed, or empty when
// there is none.
AnsiString TLexicons::SyllableEciForm(const AnsiString& syllable) const {
    THejaREC record;
    if (!SyllableExists(syllable, record))
        return {};
    std::string_view form = record.EciForm;
    // Bytes up to and including a space are trimmed from both ends first, control bytes included.
    while (!form.empty() && static_cast<unsigned char>(form.front()) <= ' ')
        form.remove_prefix(1);
    while (!form.empty() && static_cast<unsigned char>(form.back()) <= ' ')
        form.remove_suffix(1);
    // Only a form longer than head plus tail holds a syllable.
    if (form.size() <= EciHead + 1)
        return {};
    // For example, a trimmed form of 7 characters gives its characters 5 and 6.
    return AnsiString(form.substr(EciHead, form.size() - EciHead - 1));
}
