#pragma once
// The lexicon file container and the fixed layout of every record kind: one
// description, used by the engine to read the files and by sevra-lexbuild to
// write them.
//
// A file is a wrapped header at offset 0, a wrapped key block, the wrapped
// records of one fixed size each and, in the syllable file only, the wrapped
// sound blobs. All text in records is cp1256; strings are a length byte and
// up to their capacity of bytes; integers are little-endian.

#include "Define.h"
#include "WrappedBlock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TLexiconKind {
    Heja,
    Words,
    Pas1,
    Pish1,
    Afal,
    Afal2,
    WordTwo,
    Abbreviation,
    Ebarat,
    EbaratAll,
    WordWord,
    Word2,
    Word2_1,
};
constexpr int LexiconKindCount = 13;

struct TLexiconKindInfo {
    const char* FileName;
    std::size_t PayloadSize; // unwrapped size of one record
    bool AnsiKeys;           // the syllable list: cp1256 keys, ANSI-form key block
};
const TLexiconKindInfo& KindInfo(TLexiconKind kind);
std::size_t WrappedRecordSize(TLexiconKind kind);

constexpr std::size_t HeaderPayloadSize = 36;
constexpr std::size_t HejaHeaderPayloadSize = 52;
std::size_t WrappedHeaderSize(TLexiconKind kind);

struct TLexiconHeader {
    std::int32_t Count = 0;
    std::int64_t KeysOffset = 0;
    std::int64_t KeysSize = 0; // only the low 32 bits are used
    std::int64_t RecordsOffset = 0;
    std::int64_t BlobsOffset = 0; // syllable file: blob area start, relative to the records
};
std::string EncodeHeader(const TLexiconHeader& header, TLexiconKind kind);
TLexiconHeader DecodeHeader(std::string_view payload, TLexiconKind kind);

// Stands between the two wrapped key blocks of the two-word file.
extern const std::string_view WordTwoKeySeparator;

// Record payloads. Decoding never reads past the payload: a short payload
// leaves the rest of the record empty, a length byte above a string's
// capacity is cut to the capacity. Encoding cuts strings to their capacity.
std::string EncodeRecord(const TWordsREC& record);
std::string EncodeRecord(const TPasPishREC& record);
std::string EncodeRecord(const TAfalREC& record);
std::string EncodeRecord(const TAfal2REC& record);
std::string EncodeRecord(const TWordTwoREC& record);
std::string EncodeRecord(const TWordWordREC& record);
std::string EncodeRecord(const TAbbreviationREC& record);
std::string EncodeRecord(const TEbaratREC& record);
std::string EncodeRecord(const TWord2REC& record);
std::string EncodeRecord(const TWord2_1REC& record);
std::string EncodeRecord(const THejaREC& record);

void DecodeRecord(std::string_view payload, TWordsREC& record);
void DecodeRecord(std::string_view payload, TPasPishREC& record);
void DecodeRecord(std::string_view payload, TAfalREC& record);
void DecodeRecord(std::string_view payload, TAfal2REC& record);
void DecodeRecord(std::string_view payload, TWordTwoREC& record);
void DecodeRecord(std::string_view payload, TWordWordREC& record);
void DecodeRecord(std::string_view payload, TAbbreviationREC& record);
void DecodeRecord(std::string_view payload, TEbaratREC& record);
void DecodeRecord(std::string_view payload, TWord2REC& record);
void DecodeRecord(std::string_view payload, TWord2_1REC& record);
void DecodeRecord(std::string_view payload, THejaREC& record);

// The capacity of the string fields that the builder must check its sources against.
namespace FieldCapacity {
constexpr std::size_t Word = 22, WordVocalized = 35, WordPhonemes = 22;
constexpr std::size_t Short = 20; // affix, verb, compound-verb and pair strings
constexpr std::size_t TwoWord = 50, TwoWordPhonemes = 100;
constexpr std::size_t Expansion = 119, Phrase = 60, ContextWord = 41;
constexpr std::size_t Syllable = 5, EciForm = 38, PhoList = 15;
} // namespace FieldCapacity

// The diphone lines of a syllable carry their integers offset by this much:
// the reader adds it to each stored value.
constexpr int PhoValueOffset = 75;

// The order of the syllable key list: bytes compared with ASCII letters folded
// to lower case, so that "bA" and "ba" stand next to each other.
int CompareSyllableKeys(std::string_view a, std::string_view b);
