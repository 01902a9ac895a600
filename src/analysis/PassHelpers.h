#pragma once
// What the sentence passes share: neighbours read by index (an all-zero record
// beyond either end), tag-text tests, the stems of a word and the written
// forms the rules name.

#include "Define.h"

#include <string_view>
#include <vector>

namespace passes {

// cp1256 written forms the rules test.
namespace words {
constexpr std::string_view Ra = "\xD1\xC7";            // را
constexpr std::string_view Mi = "\xE3\xED";            // مي
constexpr std::string_view Nemi = "\xE4\xE3\xED";      // نمي
constexpr std::string_view Tavan = "\xCA\xE6\xC7\xE4"; // توان
constexpr std::string_view Vav = "\xE6";               // و
constexpr std::string_view Ast = "\xC7\xD3\xCA";       // است
constexpr std::string_view Article = "\xC7\xE1";       // ال
constexpr std::string_view Heh = "\xE5";               // ه
constexpr std::string_view KasraMark = "\xF6";         // ِ
} // namespace words

inline const TWordInfo& EmptyWord() {
    static const TWordInfo empty;
    return empty;
}

// The word at index i, or the all-zero record beyond either end.
inline const TWordInfo& At(const std::vector<TWordInfo>& list, std::ptrdiff_t i) {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(list.size())
               ? list[static_cast<std::size_t>(i)]
               : EmptyWord();
}

// A piece of a tag name the rules test for ("N", "F3", "SY"), held as the
// tags whose name contains it: the text of a set (each name followed by ",")
// contains such a piece exactly when the set has one of these tags.
struct TTagPart {
    std::uint64_t Bits = 0;

    consteval TTagPart(const char* part) {
        const std::string_view piece(part);
        if (piece.empty() || piece.find(',') != std::string_view::npos)
            throw "a tag part is a non-empty piece of one tag name";
        for (int t = 0; t < TagCount; ++t)
            if (TagNames[static_cast<std::size_t>(t)].find(piece) != std::string_view::npos)
                Bits |= std::uint64_t{1} << t;
    }
};

inline bool Has(TTagSet tags, TTagPart part) {
    return (tags.Bits & part.Bits) != 0;
}

inline bool HasAny(TTagSet tags, std::initializer_list<TTagPart> parts) {
    for (TTagPart part : parts)
        if (Has(tags, part))
            return true;
    return false;
}

// No tag at all: the set's text is empty.
inline bool NoTags(TTagSet tags) {
    return (tags.Bits & AllTagBits) == 0;
}
// The set's text is that one tag's name.
inline bool OnlyTag(TTagSet tags, TType tag) {
    return (tags.Bits & AllTagBits) == TTagSet{tag}.Bits;
}
// The sets have a tag in common.
inline bool SharesTag(TTagSet a, TTagSet b) {
    return (a.Bits & b.Bits & AllTagBits) != 0;
}

// The segment with a word (or verb) record nearest the end; nullptr when none.
inline const TInfo* LastSegment(const TWordInfo& word, TSegKind kind) {
    for (auto it = word.Segments.rbegin(); it != word.Segments.rend(); ++it)
        if (it->Seg.Kind == kind)
            return &*it;
    return nullptr;
}
inline TInfo* LastSegment(TWordInfo& word, TSegKind kind) {
    return const_cast<TInfo*>(LastSegment(static_cast<const TWordInfo&>(word), kind));
}

// The written form of the word's stem (its last word segment), or empty.
inline AnsiString StemOf(const TWordInfo& word) {
    const TInfo* segment = LastSegment(word, TSegKind::Word);
    return segment == nullptr ? AnsiString() : segment->Text;
}
// The infinitive of the word's verb stem, or empty.
inline AnsiString InfinitiveOf(const TWordInfo& word) {
    const TInfo* segment = LastSegment(word, TSegKind::Verb);
    return segment == nullptr ? AnsiString() : segment->Seg.VerbRec.Infinitive;
}

inline bool FirstIsAffix(const TWordInfo& word) {
    return word.Segments.empty() || word.Segments[0].Seg.Kind == TSegKind::Affix;
}
inline const TPasPishREC& FirstAffixReading(const TWordInfo& word) {
    static const TPasPishREC none;
    return word.Segments.empty() ? none : word.Segments[0].Seg.AffixReadings[0];
}
inline bool HasFeature(const TPasPishREC& reading, TFeature feature) {
    return (reading.Features >> static_cast<int>(feature)) & 1U;
}
inline bool FeaturesExactly(const TPasPishREC& reading, TFeature feature) {
    return reading.Features == (1U << static_cast<int>(feature));
}

// Replaces the first occurrence of `from` in text (nothing when from is empty or absent).
inline void ReplaceFirst(AnsiString& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    if (const std::size_t at = text.find(from); at != AnsiString::npos)
        text.replace(at, from.size(), to);
}

// The written forms that are also read as verbs: مرد، شست، كرد.
inline bool IsVerbHomograph(std::string_view word) {
    return word == "\xE3\xD1\xCF" || word == "\xD4\xD3\xCA" || word == "\xDF\xD1\xCF";
}

// The word read as a lexicon word instead of a verb form.
inline void ReadAsWord(TWordInfo& word, const TWordsREC& record) {
    word.Word = record.Word;
    word.Phonemes = record.Phonemes;
    word.Tags = record.Tags;
    word.Vocalized = record.Vocalized;
    word.StemInfinitive.clear();
    TSegment& segment = word.Segments[0].Seg;
    segment.VerbRec.Verb.clear();
    segment.VerbRec.Phonemes.clear();
    segment.VerbRec.Tags = {};
    segment.WordRec = record;
    segment.Kind = TSegKind::Word;
}

inline void Cut(AnsiString& text, std::size_t capacity) {
    if (text.size() > capacity)
        text.resize(capacity);
}

} // namespace passes
