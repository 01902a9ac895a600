#include "Lexicon.h"

#include "LetterRules.h"

#include <QString>
#include <algorithm>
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

// The number of neighbours FindWord looks at on each side for an exact written form.
constexpr int ExactMatchReach = 10;
// The number of neighbours SyllableExists looks at on each side for a byte-exact key.
constexpr int SyllableReach = 25;
// The diphone lines carry their integers offset by this much.
constexpr int PhoValueOffset = 75;
// The ECI form carries a four-character head and a one-character tail around the syllable.
constexpr std::size_t EciHead = 4;
constexpr int UserFieldCount = 4;
constexpr char UserFieldSeparator = ';';

// Character 0xFF around a phrase token.
constexpr char PhraseMark = '\xFF';

AnsiString Replaced(AnsiString text, char from, char to, bool firstOnly = false) {
    for (char& c : text)
        if (c == from) {
            c = to;
            if (firstOnly)
                break;
        }
    return text;
}

void ReplaceAll(AnsiString& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != AnsiString::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

AnsiString Cut(const AnsiString& text, std::size_t capacity) {
    return text.substr(0, capacity);
}

std::vector<AnsiString> SplitLines(std::string_view text) {
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos)
            stop = text.size();
        lines.emplace_back(text.substr(start, stop - start));
        if (text.substr(stop, 2) == "\r\n")
            stop += 2;
        else if (stop < text.size())
            ++stop;
        start = stop;
    }
    return lines;
}

TWStringList SortedKeyList(std::string_view utf16le) {
    WideString text(utf16le.size() / 2, u'\0');
    std::memcpy(text.data(), utf16le.data(), text.size() * 2);
    TWStringList list;
    list.SetTextStr(text);
    list.Duplicates = TDuplicates::dupAccept;
    list.Sorted = true; // written in Find order by the builder
    return list;
}

} // namespace

AnsiString NormaliseKey(std::string_view word) {
    AnsiString key(word);
    key = Replaced(std::move(key), Cp1256::FarsiKaf, Cp1256::ArabicKaf);
    key = Replaced(std::move(key), Cp1256::AlefMaksura, Cp1256::Yeh);
    return Replaced(std::move(key), Cp1256::HehDoachashmee, Cp1256::Heh);
}

WideString AnsiToWide(std::string_view text) {
    const QString wide = FromAnsi(text);
    return WideString(reinterpret_cast<const char16_t*>(wide.utf16()),
                      static_cast<std::size_t>(wide.size()));
}

// ----- TLexiconFile -----

bool TLexiconFile::Open(const std::string& path, TLexiconKind kind, std::string& error) {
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
    const auto header = ReadBytes(0, static_cast<std::int64_t>(WrappedHeaderSize(kind)), block)
                            ? UnwrapBlock(block, TWrapForm::Ansi)
                            : std::nullopt;
    if (header)
        FHeader = DecodeHeader(*header, kind);
    if (FHeader.Count < 0)
        FHeader = TLexiconHeader{};
    LoadKeys();
    return true;
}

void TLexiconFile::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FFileSize = 0;
    FHeader = TLexiconHeader{};
    FKeys.Clear();
    FJoinedKeys.Clear();
    FSyllableKeys.clear();
}

void TLexiconFile::LoadKeys() {
    std::string block;
    if (!ReadBytes(FHeader.KeysOffset, FHeader.KeysSize, block))
        return;
    if (KindInfo(FKind).AnsiKeys) {
        if (const auto text = UnwrapBlock(block, TWrapForm::Ansi))
            FSyllableKeys = SplitLines(*text);
        return;
    }
    std::string_view first = block;
    std::string_view second;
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
}

bool TLexiconFile::ReadBytes(std::int64_t offset, std::int64_t size, std::string& bytes) const {
    bytes.clear();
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

bool TLexiconFile::ReadPayload(std::int64_t number, std::string& payload) const {
    payload.clear();
    if (number < 0 || number >= FHeader.Count)
        return false;
    const auto size = static_cast<std::int64_t>(WrappedRecordSize(FKind));
    std::string block;
    if (FHeader.RecordsOffset < 0 || number > (INT64_MAX - FHeader.RecordsOffset) / size ||
        !ReadBytes(FHeader.RecordsOffset + number * size, size, block))
        return false;
    auto unwrapped = UnwrapBlock(block, TWrapForm::Ansi);
    if (!unwrapped)
        return false;
    payload = std::move(*unwrapped);
    return true;
}

std::string TLexiconFile::ReadBlob(std::int64_t offset, std::int64_t size) const {
    const std::int64_t area = FHeader.RecordsOffset + FHeader.BlobsOffset;
    std::string block;
    if (FHeader.RecordsOffset < 0 || FHeader.BlobsOffset < 0 || offset < 0 || area > FFileSize ||
        offset > FFileSize - area || !ReadBytes(area + offset, size, block))
        return {};
    return UnwrapBlock(block, TWrapForm::Ansi).value_or(std::string());
}

// ----- TUserDictionary -----

void TUserDictionary::Load(const std::string& path) {
    FEntries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(Utf8Mark))
        bytes.erase(0, Utf8Mark.size());
    const AnsiString text = IsValidUtf8(bytes) ? Utf8ToAnsi(bytes) : bytes;
    for (const AnsiString& line : SplitLines(text)) {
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
        entry.Key = NormaliseKey(entry.Fields[0]);
        entry.Tags = TextToTags(entry.Fields[3] + "1");
        FEntries.push_back(std::move(entry));
    }
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
}

int TUserDictionary::Find(const AnsiString& word) const {
    const auto it = std::lower_bound(
        FEntries.begin(), FEntries.end(), word,
        [](const TEntry& entry, const AnsiString& key) { return entry.Key < key; });
    return it != FEntries.end() && it->Key == word ? static_cast<int>(it - FEntries.begin()) + 1
                                                   : 0;
}

bool TUserDictionary::IsVerbEntry(int k) const {
    return k >= 1 && k <= Count() && FEntries[k - 1].Tags == TTagSet{TType::F1};
}

TWordsREC TUserDictionary::WordRecord(int k) const {
    TWordsREC record;
    if (k < 1 || k > Count())
        return record;
    const TEntry& entry = FEntries[k - 1];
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
    FreeLexicons();
    constexpr std::array<TLexiconKind, LexiconKindCount> LoadOrder = {
        TLexiconKind::Heja,      TLexiconKind::Words,        TLexiconKind::Pas1,
        TLexiconKind::Pish1,     TLexiconKind::Afal,         TLexiconKind::Afal2,
        TLexiconKind::WordTwo,   TLexiconKind::Abbreviation, TLexiconKind::Ebarat,
        TLexiconKind::EbaratAll, TLexiconKind::WordWord,     TLexiconKind::Word2,
        TLexiconKind::Word2_1};
    for (TLexiconKind kind : LoadOrder) {
        if (kind == TLexiconKind::Abbreviation)
            FUser.Load(UserDictionaryPath.empty() ? dataPath + "User.DIC" : UserDictionaryPath);
        if (!FFiles[static_cast<std::size_t>(kind)].Open(dataPath + KindInfo(kind).FileName, kind,
                                                         error)) {
            FreeLexicons();
            return false;
        }
    }
    return true;
}

void TLexicons::FreeLexicons() {
    for (TLexiconFile& file : FFiles)
        file.Close();
    FUser.Clear();
}

namespace {

// The readings of one written form in a key list: the found position, then
// its lower neighbours downwards, then its higher neighbours upwards, while
// the record's own written form equals the word; at most `limit`.
template <typename Record, typename Field>
std::vector<std::pair<std::int64_t, Record>> ReadingsAround(const TLexiconFile& file, int found,
                                                            const AnsiString& word, Field field,
                                                            std::size_t limit) {
    std::vector<std::pair<std::int64_t, Record>> readings;
    Record record;
    file.Read(found, record);
    readings.emplace_back(found, record);
    for (int step : {-1, 1})
        for (int n = found + step; readings.size() < limit; n += step) {
            if (!file.Read(n, record) || field(record) != word)
                break;
            readings.emplace_back(n, record);
        }
    return readings;
}

bool FindKey(const TLexiconFile& file, const AnsiString& word, int& index) {
    return file.Keys().Find(AnsiToWide(word), index);
}

} // namespace

template <typename Record, typename Field>
std::vector<std::int64_t> TLexicons::Readings(TLexiconKind kind, const AnsiString& rawWord,
                                              bool verbEntries, Field field) const {
    const AnsiString word = NormaliseKey(rawWord);
    std::vector<std::int64_t> numbers;
    if (const int k = FUser.Find(word); k > 0 && (!verbEntries || FUser.IsVerbEntry(k)))
        numbers.push_back(-k);
    int found = 0;
    if (FindKey(File(kind), word, found))
        for (const auto& reading : ReadingsAround<Record>(File(kind), found, word, field, SIZE_MAX))
            numbers.push_back(reading.first);
    return numbers;
}

bool TLexicons::FindWordKey(AnsiString& word, int& index) const {
    const TLexiconFile& words = File(TLexiconKind::Words);
    if (FindKey(words, word, index))
        return true;
    if (!Settings.Tabdil_Hamze)
        return false;
    std::vector<AnsiString> variants;
    if (word.find(Cp1256::Alef) != AnsiString::npos && word != "\xD4\xC7\xE4" /* شان */ &&
        word != "\xE3\xC7\xE4" /* مان */) {
        variants.push_back(Replaced(word, Cp1256::Alef, Cp1256::AlefHamzaAbove));
        variants.push_back(Replaced(word, Cp1256::Alef, Cp1256::AlefHamzaBelow));
    }
    for (auto [letter, hamza] :
         {std::pair{Cp1256::Waw, Cp1256::WawHamza}, std::pair{Cp1256::Yeh, Cp1256::YehHamza}})
        if (word.find(letter) != AnsiString::npos) {
            variants.push_back(Replaced(word, letter, hamza));
            variants.push_back(Replaced(word, letter, hamza, true));
        }
    for (const AnsiString& variant : variants)
        if (FindKey(words, variant, index)) {
            word = variant;
            return true;
        }
    return false;
}

bool TLexicons::FindWord(const AnsiString& rawWord, TWordsREC& record) const {
    AnsiString word = NormaliseKey(rawWord);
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
    const WideString key = AnsiToWide(word);
    // A record is read only when it is filed under the word's key: the others
    // cannot carry its written form, and a lookup stays at one read per reading.
    const auto readMatching = [&](int n, TWordsREC& into) {
        return n >= 0 && n < keys.Count() && keys[n] == key && words.Read(n, into) &&
               into.Word == word;
    };
    // The exact written form: the found record, then up to ten before, then up to ten after.
    int exact = -1;
    for (int i = 0; i <= 2 * ExactMatchReach && exact < 0; ++i) {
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
    if (isDefault(record))
        return true;
    TWordsREC candidate;
    for (int step : {-1, 1})
        for (int n = exact + step; readMatching(n, candidate); n += step)
            if (isDefault(candidate)) {
                record = candidate;
                return true;
            }
    return true;
}

std::vector<std::int64_t> TLexicons::WordReadings(const AnsiString& word) const {
    return Readings<TWordsREC>(TLexiconKind::Words, word, false,
                               [](const TWordsREC& r) { return r.Word; });
}

bool TLexicons::ReadWord(std::int64_t number, TWordsREC& record) const {
    if (number < 0) {
        record = FUser.WordRecord(static_cast<int>(-number));
        return -number <= FUser.Count();
    }
    return File(TLexiconKind::Words).Read(number, record);
}

bool TLexicons::FindAffixReadings(TLexiconKind kind, const AnsiString& rawAffix,
                                  TAffixReadings& readings) const {
    readings.fill(TPasPishREC{});
    const AnsiString affix = NormaliseKey(rawAffix);
    int found = 0;
    if (!FindKey(File(kind), affix, found))
        return false;
    const auto all = ReadingsAround<TPasPishREC>(
        File(kind), found, affix, [](const TPasPishREC& r) { return r.Affix; }, MaxAffixReadings);
    for (std::size_t i = 0; i < all.size(); ++i)
        readings[i] = all[i].second;
    return true;
}

bool TLexicons::FindSuffixReadings(const AnsiString& suffix, TAffixReadings& readings) const {
    return FindAffixReadings(TLexiconKind::Pas1, suffix, readings);
}

bool TLexicons::FindPrefixReadings(const AnsiString& prefix, TAffixReadings& readings) const {
    return FindAffixReadings(TLexiconKind::Pish1, prefix, readings);
}

bool TLexicons::FindSuffix(const AnsiString& suffix, TPasPishREC& record) const {
    TAffixReadings readings;
    const bool found = FindSuffixReadings(suffix, readings);
    record = readings[0];
    return found;
}

bool TLexicons::FindPrefix(const AnsiString& prefix, TPasPishREC& record) const {
    TAffixReadings readings;
    const bool found = FindPrefixReadings(prefix, readings);
    record = readings[0];
    return found;
}

template <typename Accept>
bool TLexicons::FindVerbWhere(const AnsiString& rawWord, TAfalREC& record, Accept accept) const {
    const AnsiString word = NormaliseKey(rawWord);
    if (const int k = FUser.Find(word); k > 0 && FUser.IsVerbEntry(k)) {
        record = FUser.VerbRecord(k);
        return true;
    }
    record = TAfalREC{};
    const TLexiconFile& verbs = File(TLexiconKind::Afal);
    int found = 0;
    if (!FindKey(verbs, word, found))
        return false;
    // Walk over the forms that a lookup skips (a non-zero Variant, or one the
    // caller refuses): downwards first, then upwards.
    TAfalREC candidate;
    for (int step : {-1, 1}) {
        int n = found;
        while (verbs.Read(n, candidate) && candidate.Verb == word &&
               (candidate.Variant != 0 || !accept(candidate)))
            n += step;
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

bool TLexicons::FindVerbAfter(const AnsiString& word, const AnsiString& previousWord,
                              TAfalREC& record) const {
    const AnsiString previous = NormaliseKey(previousWord);
    const bool afterMi = previous == "\xE3\xED" /* مي */ || previous == "\xE4\xE3\xED" /* نمي */;
    return FindVerbWhere(word, record, [&](const TAfalREC& verb) {
        if (verb.Tags == TTagSet{TType::F10})
            return false;
        return afterMi || !ReadOnlyAfterMi(verb);
    });
}

std::vector<std::int64_t> TLexicons::VerbReadings(const AnsiString& word) const {
    return Readings<TAfalREC>(TLexiconKind::Afal, word, true,
                              [](const TAfalREC& r) { return r.Verb; });
}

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
bool FirstOfKeyWhere(const TLexiconFile& file, const TWStringList& keys, const AnsiString& key,
                     Record& record, Matches matches) {
    record = Record{};
    const WideString wide = AnsiToWide(NormaliseKey(key));
    int n = 0;
    if (!keys.Find(wide, n))
        return false;
    for (; n < keys.Count() && keys[n] == wide; ++n)
        if (file.Read(n, record) && matches(record))
            return true;
    record = Record{};
    return false;
}

} // namespace

bool TLexicons::IsCompoundVerb(const AnsiString& noun, const AnsiString& infinitive,
                               TAfal2REC& record) const {
    const TLexiconFile& file = File(TLexiconKind::Afal2);
    const AnsiString wanted = NormaliseKey(infinitive);
    return FirstOfKeyWhere(file, file.Keys(), noun, record,
                           [&](const TAfal2REC& r) { return r.Infinitive == wanted; });
}

bool TLexicons::FindWordPair(const AnsiString& word1, const AnsiString& word2,
                             TWordTwoREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::WordTwo);
    const AnsiString wanted = NormaliseKey(word1);
    return FirstOfKeyWhere(file, file.Keys(), word2, record,
                           [&](const TWordTwoREC& r) { return r.Word1 == wanted; });
}

std::vector<TWordTwoREC> TLexicons::FindJoinedExpressions(const AnsiString& word) const {
    const TLexiconFile& file = File(TLexiconKind::WordTwo);
    const WideString wide = AnsiToWide(NormaliseKey(word));
    std::vector<TWordTwoREC> found;
    const TWStringList& joined = file.JoinedKeys();
    for (int n = 0; n < joined.Count(); ++n) {
        TWordTwoREC record;
        if (!joined[n].empty() && wide.find(joined[n]) != WideString::npos && file.Read(n, record))
            found.push_back(record);
    }
    return found;
}

bool TLexicons::FindCoordinatedPair(const AnsiString& word1, const AnsiString& word2,
                                    TWordWordREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::WordWord);
    const AnsiString wanted = NormaliseKey(word2);
    return FirstOfKeyWhere(file, file.Keys(), word1, record,
                           [&](const TWordWordREC& r) { return r.Word2 == wanted; });
}

void TLexicons::ContextReadings(const AnsiString& rawStem, std::vector<std::int64_t>& numbers,
                                std::vector<std::int64_t>& ids) const {
    numbers.clear();
    ids.clear();
    const AnsiString stem = NormaliseKey(rawStem);
    const TLexiconFile& file = File(TLexiconKind::Word2);
    int found = 0;
    if (!FindKey(file, stem, found))
        return;
    for (const auto& [number, record] : ReadingsAround<TWord2REC>(
             file, found, stem, [](const TWord2REC& r) { return r.Stem; }, SIZE_MAX)) {
        numbers.push_back(number);
        ids.push_back(record.Id);
    }
}

std::vector<AnsiString> TLexicons::ContextWordsOf(std::int64_t id) const {
    const TLexiconFile& file = File(TLexiconKind::Word2_1);
    std::vector<std::int64_t> indexes;
    TWord2_1REC record;
    for (int n = 0; n < file.Count(); ++n)
        if (file.Read(n, record) && record.ReadingId == id)
            indexes.push_back(record.Index);
    std::vector<AnsiString> words;
    for (std::int64_t index : indexes)
        if (file.Read(index, record))
            words.push_back(record.ContextWord);
    return words;
}

bool TLexicons::FindPhraseReading(const AnsiString& token, TEbaratREC& record) const {
    const TLexiconFile& file = File(TLexiconKind::EbaratAll);
    return FirstOfKeyWhere(file, file.Keys(), token, record,
                           [](const TEbaratREC&) { return true; });
}

namespace {

constexpr std::string_view AbbreviationNeighbours = ".\",:\xBA()\xBF!"; // . " , : ؛ ( ) ؟ !

bool IsBoundary(const AnsiString& text, std::size_t at) {
    return at >= text.size() || text[at] == ' ' ||
           AbbreviationNeighbours.find(text[at]) != std::string_view::npos;
}

// Replaces `from` by `to` wherever the characters around it (before it when
// checkBefore, after it when checkAfter) are a space, one of the neighbours or
// an end of the text: an abbreviation is never taken out of a longer word.
void ReplaceWhole(AnsiString& text, const AnsiString& from, const AnsiString& to, bool checkBefore,
                  bool checkAfter) {
    for (std::size_t at = text.find(from); at != AnsiString::npos;) {
        const bool before = !checkBefore || at == 0 || IsBoundary(text, at - 1);
        const bool after = !checkAfter || IsBoundary(text, at + from.size());
        if (before && after) {
            text.replace(at, from.size(), to);
            at = text.find(from, at + to.size());
        } else {
            at = text.find(from, at + 1);
        }
    }
}

void ExpandAbbreviation(AnsiString& text, const TAbbreviationREC& record) {
    const AnsiString& a = record.Abbreviation;
    if (a.empty())
        return;
    const AnsiString r = " " + record.Expansion + " ";
    ReplaceAll(text, " " + a + " ", r);
    if (text.starts_with(a + " "))
        text.replace(0, a.size() + 1, r);
    if (text.ends_with(" " + a))
        text.replace(text.size() - a.size() - 1, a.size() + 1, r);
    for (char neighbour : AbbreviationNeighbours) {
        ReplaceWhole(text, a + neighbour, r + neighbour, true, false);
        ReplaceWhole(text, neighbour + a, neighbour + r, false, true);
    }
}

} // namespace

void TLexicons::ReplaceAbbreviationsAndPhrases(AnsiString& text) const {
    if (Settings.Tabdil_Abbreviation) {
        if (!text.starts_with(' '))
            text.insert(0, 1, ' ');
        if (!text.ends_with(' '))
            text.push_back(' ');
        const TLexiconFile& file = File(TLexiconKind::Abbreviation);
        TAbbreviationREC record;
        for (int n = 0; n < file.Count(); ++n)
            if (file.Read(n, record))
                ExpandAbbreviation(text, record);
    }
    if (Settings.Tabdil_Ebarat) {
        const TLexiconFile& file = File(TLexiconKind::Ebarat);
        TEbaratREC record;
        for (int n = 0; n < file.Count(); ++n)
            if (file.Read(n, record))
                ReplaceAll(text, record.Key,
                           AnsiString(" ") + PhraseMark + record.Text + PhraseMark + " ");
    }
}

bool TLexicons::SyllableExists(const AnsiString& syllable, THejaREC& record) const {
    record = THejaREC{};
    const TLexiconFile& file = File(TLexiconKind::Heja);
    const std::vector<AnsiString>& keys = file.SyllableKeys();
    const auto hit = std::lower_bound(keys.begin(), keys.end(), syllable,
                                      [](const AnsiString& key, const AnsiString& wanted) {
                                          return CompareSyllableKeys(key, wanted) < 0;
                                      });
    if (hit == keys.end() || CompareSyllableKeys(*hit, syllable) != 0)
        return false;
    // Phoneme letters differ by case: look for the byte-exact key near the hit.
    const auto start = static_cast<int>(hit - keys.begin());
    const int count = static_cast<int>(keys.size());
    for (int step : {-1, 1})
        for (int n = start, reach = 0; n >= 0 && n < count && reach <= SyllableReach;
             n += step, ++reach)
            if (keys[n] == syllable)
                return file.Read(n, record);
    return false;
}

std::string TLexicons::SyllableSound(const AnsiString& syllable) const {
    THejaREC record;
    if (!SyllableExists(syllable, record) || record.BlobOffset == -1 || record.BlobSize <= 0)
        return {};
    return File(TLexiconKind::Heja).ReadBlob(record.BlobOffset, record.BlobSize);
}

namespace {

std::vector<AnsiString> SplitAtCommas(const AnsiString& text) {
    std::vector<AnsiString> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == AnsiString::npos)
            return items;
        start = comma + 1;
    }
}

int IntegerOrZero(const AnsiString& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

AnsiString TLexicons::SyllablePhoLines(const AnsiString& syllable) const {
    THejaREC record;
    if (!SyllableExists(syllable, record))
        return {};
    const std::vector<AnsiString> names = SplitAtCommas(record.PhoList);
    const std::array<std::vector<AnsiString>, 3> values = {SplitAtCommas(record.PhoValues1),
                                                           SplitAtCommas(record.PhoValues2),
                                                           SplitAtCommas(record.PhoValues3)};
    AnsiString lines;
    for (std::size_t k = 0; k < names.size(); ++k) {
        lines += names[k];
        for (const auto& list : values) {
            lines.push_back(' ');
            lines.append(
                std::to_string((k < list.size() ? IntegerOrZero(list[k]) : 0) + PhoValueOffset));
        }
        lines += "\r\n";
    }
    return lines;
}

AnsiString TLexicons::SyllableEciForm(const AnsiString& syllable) const {
    THejaREC record;
    if (!SyllableExists(syllable, record))
        return {};
    std::string_view form = record.EciForm;
    while (!form.empty() && static_cast<unsigned char>(form.front()) <= ' ')
        form.remove_prefix(1);
    while (!form.empty() && static_cast<unsigned char>(form.back()) <= ' ')
        form.remove_suffix(1);
    if (form.size() <= EciHead + 1)
        return {};
    return AnsiString(form.substr(EciHead, form.size() - EciHead - 1));
}
