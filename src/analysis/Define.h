#pragma once
// The shared types of the Farsi analysis: the word tags, the word features,
// the lexicon records and the analysed-word records built from them.

#include "AnsiText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The 63 word tags. The ordinal of each is its bit in a stored tag set.
enum class TType : std::uint8_t {
    N1,
    N2,
    N3,
    N4,
    N5,
    N6,
    N7,
    N8,
    S1,
    S2,
    S3,
    S4,
    S5,
    S6,
    S7,
    S8,
    S9,
    S10,
    M1,
    M2,
    M3,
    Z1,
    Z2,
    Z3,
    Z4,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    H7,
    H8,
    D1,
    G1,
    G2,
    F,
    A1,
    A2,
    A3,
    A4,
    A5,
    AL,
    S11,
    SY,
    Z5,
    TA,
    TV,
    TF,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    K1,
    K2,
    AB,
};
constexpr int TagCount = 63;
// The tag names, by ordinal.
inline constexpr std::array<std::string_view, TagCount> TagNames = {
    "N1", "N2", "N3", "N4", "N5",  "N6", "N7",  "N8",  "S1", "S2", "S3", "S4", "S5",
    "S6", "S7", "S8", "S9", "S10", "M1", "M2",  "M3",  "Z1", "Z2", "Z3", "Z4", "H1",
    "H2", "H3", "H4", "H5", "H6",  "H7", "H8",  "D1",  "G1", "G2", "F",  "A1", "A2",
    "A3", "A4", "A5", "AL", "S11", "SY", "Z5",  "TA",  "TV", "TF", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8",  "F9", "F10", "F11", "K1", "K2", "AB"};
// The bits that stand for a tag; a stored set may carry others, which name nothing.
constexpr std::uint64_t AllTagBits = (std::uint64_t{1} << TagCount) - 1;

using ArrayTType = std::vector<TType>;

// A set of tags, stored as 8 bytes: bit n of the little-endian 64-bit value
// stands for the tag of ordinal n.
struct TTagSet {
    std::uint64_t Bits = 0;

    TTagSet() = default;
    TTagSet(std::initializer_list<TType> tags) {
        for (TType tag : tags)
            Include(tag);
    }
    static TTagSet FromBits(std::uint64_t bits) {
        TTagSet set;
        set.Bits = bits;
        return set;
    }
    bool Has(TType tag) const { return (Bits >> static_cast<int>(tag)) & 1U; }
    void Include(TType tag) { Bits |= std::uint64_t{1} << static_cast<int>(tag); }
    bool Empty() const { return Bits == 0; }
    bool operator==(const TTagSet&) const = default;
};

// Members in their fixed text order, each followed by ",".
AnsiString TagsToText(TTagSet tags);
// The name of the member that TagsToText lists last; empty for a set without tags.
std::string_view LastTagName(TTagSet tags);
ArrayTType TagsToList(TTagSet tags);
// Upper-cases and trims, splits at ",", keeps the pieces that are exactly a tag name.
TTagSet TextToTags(std::string_view text);
bool ListMeetsTags(const ArrayTType& list, TTagSet tags);

// The 16 word features of affix records, bit 0 first.
enum class TFeature : std::uint8_t {
    bartar,
    Eltezam,
    manfi,
    Estemrar,
    No_tartib,
    plus,
    sh1,
    sh2,
    sh3,
    sh4,
    sh5,
    sh6,
    Kasreh,
    Nesbat,
    Nakareh,
    Feal,
};
constexpr int FeatureCount = 16;
using TFeatures = std::uint16_t;
AnsiString FeaturesToText(TFeatures features);
// The inverse, for the authored affix tables: comma-separated feature names.
TFeatures TextToFeatures(std::string_view text);

// ----- Lexicon records (one fixed layout per file; see LexiconFormat.h) -----

struct TWordsREC {
    std::int64_t Index = 0; // -1 for an entry of the user dictionary
    AnsiString Word;
    AnsiString Vocalized;
    TTagSet Tags;
    AnsiString Phonemes;
    std::uint8_t Preferred = 0;
    std::uint8_t Secondary = 0;
};

struct TPasPishREC {
    std::int64_t Index = 0;
    AnsiString Affix;
    AnsiString Phonemes;
    std::uint8_t Side = 0; // 1 suffix, 2 prefix
    AnsiString Vocalized;
    TFeatures Features = 0;
    TTagSet AttachTo;
    TTagSet ResultTags;
};
constexpr int MaxAffixReadings = 15;
using TAffixReadings = std::array<TPasPishREC, MaxAffixReadings>;

struct TAfalREC {
    std::int64_t Index = 0;
    AnsiString Verb;
    AnsiString Vocalized;
    AnsiString Phonemes;
    TTagSet Tags;
    AnsiString Infinitive;
    AnsiString InfinitiveReading;
    std::uint8_t Variant = 0; // 0: the form a lookup returns
};

// A bare present form ("روم" ravam, no prefix of its own) is read as a verb
// only after the separate particle می or نمی; alone it is some other word.
bool ReadOnlyAfterMi(const TAfalREC& verb);

struct TAfal2REC {
    std::int64_t Index = 0;
    AnsiString Noun;
    AnsiString NounPhonemes;
    AnsiString Infinitive;
    AnsiString InfinitiveReading;
};

struct TWordTwoREC {
    AnsiString Word1;
    AnsiString Word2;
    AnsiString Joined;
    AnsiString Phonemes;
    TTagSet Tags;
};

struct TWordWordREC {
    std::int64_t Index = 0;
    AnsiString Word1;
    AnsiString Word2;
    AnsiString Phonemes1;
    AnsiString Phonemes2;
    TTagSet Tags1;
    TTagSet Tags2;
};

struct TAbbreviationREC {
    std::int64_t Index = 0;
    AnsiString Abbreviation;
    AnsiString Expansion;
};

struct TEbaratREC {
    std::int64_t Index = 0;
    AnsiString Key;
    AnsiString Text;
    TTagSet Tags;
    AnsiString Phonemes;
};

struct TWord2REC {
    std::int64_t Id = 0;
    AnsiString Stem;
    AnsiString Phonemes;
};

struct TWord2_1REC {
    std::int64_t Index = 0;
    std::int64_t ReadingId = 0;
    AnsiString ContextWord;
};

struct THejaREC {
    AnsiString Syllable;
    AnsiString EciForm;
    AnsiString PhoList;
    AnsiString PhoValues1;
    AnsiString PhoValues2;
    AnsiString PhoValues3;
    std::int64_t BlobOffset = -1;
    std::int64_t BlobSize = 0;
};

// ----- Analysed words -----

// Which record a segment of a word was built from.
enum class TSegKind : std::uint8_t { Affix = 0, Word = 1, Verb = 2, Pair = 3 };

// The readings of an affix segment, read as MaxAffixReadings records (unused
// ones empty). Most segments are no affix and hold no storage, so that making
// and copying a word's segments stays cheap.
class TSegmentReadings {
public:
    TSegmentReadings() = default;
    TSegmentReadings(const TSegmentReadings& other) : FReadings(CopyOf(other.FReadings)) {}
    TSegmentReadings(TSegmentReadings&&) noexcept = default;
    TSegmentReadings& operator=(const TSegmentReadings& other) {
        if (this != &other)
            FReadings = CopyOf(other.FReadings);
        return *this;
    }
    TSegmentReadings& operator=(TSegmentReadings&&) noexcept = default;
    TSegmentReadings& operator=(TAffixReadings readings) {
        FReadings = std::make_unique<TAffixReadings>(std::move(readings));
        return *this;
    }

    const TPasPishREC& operator[](std::size_t i) const { return All()[i]; }
    TAffixReadings::const_iterator begin() const { return All().begin(); }
    TAffixReadings::const_iterator end() const { return All().end(); }

private:
    static std::unique_ptr<TAffixReadings> CopyOf(const std::unique_ptr<TAffixReadings>& from) {
        return from ? std::make_unique<TAffixReadings>(*from) : nullptr;
    }
    const TAffixReadings& All() const {
        static const TAffixReadings none{};
        return FReadings ? *FReadings : none;
    }

    std::unique_ptr<TAffixReadings> FReadings;
};

struct TSegment {
    AnsiString Position; // the word's place in the sentence, 7 digits
    TSegKind Kind = TSegKind::Affix;
    TSegmentReadings AffixReadings;
    TWordsREC WordRec;
    TAfalREC VerbRec;
    TWordTwoREC PairRec;
};

struct TInfo {
    AnsiString Text;
    TTagSet SegTags;
    AnsiString CandPhonemes;
    AnsiString CandVocalized;
    TSegment Seg;
};

struct TWordInfo {
    AnsiString Word;
    AnsiString Vocalized;
    TTagSet Tags;
    AnsiString Phonemes;
    std::uint8_t Ezafe = 0;
    std::uint8_t Break = 0;
    std::int32_t Intonation = 0;
    std::uint8_t Token = 0;
    AnsiString StemWord;
    AnsiString StemInfinitive;
    std::vector<TInfo> Segments = std::vector<TInfo>(1); // at least one element
};
