#pragma once
// The Farsi lexicons: the open lexicon files with their key lists in memory,
// the user dictionary, and every lookup the analysis, the text preparation
// and the syllable back ends make. Records are read from the files on demand.

#include "Define.h"
#include "LexiconFormat.h"
#include "WideStrings.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The analysis switches of section "Setting" that the lookups obey.
struct TLexiconSettings {
    bool Tabdil_Hamze = false;
    bool Tabdil_Abbreviation = false;
    bool Tabdil_Ebarat = false;
};

// "ک" -> "ك", "ى" -> "ي", "ھ" -> "ه", in this order, everywhere in a cp1256 word.
AnsiString NormaliseKey(std::string_view word);
// A cp1256 word as the UTF-16 text of the key lists.
WideString AnsiToWide(std::string_view text);

// The positions of the keys of a key list by their text: an open-addressing
// table of (hash, position) slots, the first of equal keys kept.
class TKeyIndex {
public:
    void Build(const TWStringList& keys);
    void Clear() { FSlots.clear(); }
    // The cp1256 word is compared with the keys as its UTF-16 text.
    bool Find(std::string_view word, const TWStringList& keys, int& index) const;

private:
    struct TSlot {
        std::uint32_t Hash = 0;
        std::int32_t Position = -1; // -1: empty
    };
    std::vector<TSlot> FSlots; // a power of two in size, at most half full
};

// One open lexicon file: its header, its key list(s) and its records, unwrapped
// once when the file is opened so that a lookup costs no file read. Sound blobs
// are read from the file on demand.
class TLexiconFile {
public:
    TLexiconFile() = default;
    TLexiconFile(const TLexiconFile&) = delete;
    TLexiconFile& operator=(const TLexiconFile&) = delete;
    ~TLexiconFile() { Close(); }

    // False with a message naming the file when it cannot be opened. A damaged
    // header or key block is not an error: the file then reads as empty.
    bool Open(const std::string& path, TLexiconKind kind, std::string& error);
    void Close();
    bool IsOpen() const { return FFd >= 0; }

    int Count() const { return FHeader.Count; }
    const TWStringList& Keys() const { return FKeys; }
    const TWStringList& JoinedKeys() const { return FJoinedKeys; } // two-word file only
    const std::vector<AnsiString>& SyllableKeys() const { return FSyllableKeys; }
    // The position of the first key equal to the cp1256 word in Keys(), as the
    // binary search of the sorted list finds it, through a hash index.
    bool FindKey(std::string_view word, int& index) const {
        return FKeyIndex.Find(word, FKeys, index);
    }

    // Record `number`; an empty record and false when it is outside the file or damaged.
    template <typename Record> bool Read(std::int64_t number, Record& record) const {
        std::string_view payload;
        const bool ok = Payload(number, payload);
        DecodeRecord(payload, record);
        return ok;
    }
    // The unwrapped sound blob of a syllable record; empty when damaged.
    std::string ReadBlob(std::int64_t offset, std::int64_t size) const;

private:
    bool Payload(std::int64_t number, std::string_view& payload) const;
    bool ReadBytes(std::int64_t offset, std::int64_t size, std::string& bytes) const;
    void LoadKeys();
    void LoadRecords();

    int FFd = -1;
    TLexiconKind FKind = TLexiconKind::Words;
    std::int64_t FFileSize = 0;
    TLexiconHeader FHeader;
    TWStringList FKeys;
    TKeyIndex FKeyIndex;
    TWStringList FJoinedKeys;
    std::vector<AnsiString> FSyllableKeys;
    // Record n's payload at n * PayloadSize, valid where FIntact[n]; records
    // beyond the end of the file or damaged are not intact.
    std::string FPayloads;
    std::vector<bool> FIntact;
};

// "User.DIC": one entry a line, "word;vocalised;pronunciation in letters;tag class".
class TUserDictionary {
public:
    // Reads the file (UTF-8 or cp1256); a missing file is an empty dictionary.
    void Load(const std::string& path);
    void Clear() { FEntries.clear(); }
    int Count() const { return static_cast<int>(FEntries.size()); }
    // The entry number k (1-based, in key order) of the first entry for the
    // word, or 0. Record number -k refers to it.
    int Find(const AnsiString& word) const;
    bool IsVerbEntry(int k) const;
    TWordsREC WordRecord(int k) const;
    TAfalREC VerbRecord(int k) const;

private:
    struct TEntry {
        AnsiString Key;
        std::array<AnsiString, 4> Fields;
        TTagSet Tags;
    };
    std::vector<TEntry> FEntries; // sorted by key, duplicates kept in file order
};

class TLexicons {
public:
    TLexiconSettings Settings;
    // The user dictionary to read; empty: "User.DIC" in the data folder. The
    // engine points it at the instance folder, where the user can write.
    std::string UserDictionaryPath;

    // Opens every file of dataPath (ending with "/") in the fixed order. False,
    // with the missing file's name in error, when a lexicon file cannot be opened.
    bool LoadLexicons(const std::string& dataPath, std::string& error);
    void FreeLexicons();

    bool FindWord(const AnsiString& word, TWordsREC& record) const;
    std::vector<std::int64_t> WordReadings(const AnsiString& word) const;
    bool ReadWord(std::int64_t number, TWordsREC& record) const;

    bool FindSuffixReadings(const AnsiString& suffix, TAffixReadings& readings) const;
    bool FindPrefixReadings(const AnsiString& prefix, TAffixReadings& readings) const;
    bool FindSuffix(const AnsiString& suffix, TPasPishREC& record) const;
    bool FindPrefix(const AnsiString& prefix, TPasPishREC& record) const;

    bool FindVerb(const AnsiString& word, TAfalREC& record) const;
    bool FindVerbAfter(const AnsiString& word, const AnsiString& previousWord,
                       TAfalREC& record) const;
    std::vector<std::int64_t> VerbReadings(const AnsiString& word) const;
    bool ReadVerb(std::int64_t number, TAfalREC& record) const;

    bool IsCompoundVerb(const AnsiString& noun, const AnsiString& infinitive,
                        TAfal2REC& record) const;
    bool FindWordPair(const AnsiString& word1, const AnsiString& word2, TWordTwoREC& record) const;
    std::vector<TWordTwoREC> FindJoinedExpressions(const AnsiString& word) const;
    bool FindCoordinatedPair(const AnsiString& word1, const AnsiString& word2,
                             TWordWordREC& record) const;

    void ContextReadings(const AnsiString& stem, std::vector<std::int64_t>& numbers,
                         std::vector<std::int64_t>& ids) const;
    std::vector<AnsiString> ContextWordsOf(std::int64_t id) const;

    bool FindPhraseReading(const AnsiString& token, TEbaratREC& record) const;
    void ReplaceAbbreviationsAndPhrases(AnsiString& text) const;

    bool SyllableExists(const AnsiString& syllable, THejaREC& record) const;
    std::string SyllableSound(const AnsiString& syllable) const;
    AnsiString SyllablePhoLines(const AnsiString& syllable) const;
    AnsiString SyllableEciForm(const AnsiString& syllable) const;

    const TLexiconFile& File(TLexiconKind kind) const {
        return FFiles[static_cast<std::size_t>(kind)];
    }
    const TUserDictionary& UserDictionary() const { return FUser; }

private:
    bool FindAffixReadings(TLexiconKind kind, const AnsiString& affix,
                           TAffixReadings& readings) const;
    template <typename Accept>
    bool FindVerbWhere(const AnsiString& word, TAfalREC& record, Accept accept) const;
    bool FindWordKey(AnsiString& word, int& index) const;
    // The record numbers of all readings, the user's entry (a verb entry when
    // verbEntries) first.
    template <typename Record, typename Field>
    std::vector<std::int64_t> Readings(TLexiconKind kind, const AnsiString& word, bool verbEntries,
                                       Field field) const;

    void BuildIndexes();

    struct TWideHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const {
            return std::hash<std::u16string_view>{}(text);
        }
    };

    std::array<TLexiconFile, LexiconKindCount> FFiles;
    TUserDictionary FUser;
    // Built at load time so that no lookup walks a whole file: the two-word
    // records by their (non-empty) joined form, in record order, with the
    // longest joined form; and the context records' Index by the ReadingId
    // they select, in record order.
    std::unordered_map<WideString, std::vector<int>, TWideHash, std::equal_to<>> FJoinedIndex;
    std::size_t FLongestJoined = 0;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> FContextIndexes;
    // The intact abbreviation and phrase records, in record order.
    std::vector<TAbbreviationREC> FAbbreviations;
    std::vector<TEbaratREC> FPhrases;
};
