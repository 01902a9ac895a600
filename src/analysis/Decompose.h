#pragma once
// Reading a word that no lexicon lists as a whole: as prefixes, a stem and
// suffixes (the stem a word or a verb form), or as a sequence of lexicon words
// and two-word expressions. Every segmentation whose pieces are all known is
// enumerated, tags are carried through the affixes, and the best candidate
// becomes the word's record.
//
// The enumerations are exponential in the worst case, so they are bounded
// without cutting a reading off by time: every lexicon lookup of a piece is
// made once per word, a piece of text that leads to no candidate is not
// explored again, affix chains stop at a depth no Farsi word reaches, and
// compounds with many splittings keep only those with the fewest pieces (the
// only ones the choice can then take).

#include "Define.h"
#include "Lexicon.h"

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

// One candidate: its segments, left to right.
using TCandidate = std::vector<TInfo>;
using TArrArrInfo = std::vector<TCandidate>;
// Readings of each affix of a chain, left to right.
using TArrArrPasPishREC = std::vector<TAffixReadings>;

enum class TDecomposeMode { Affixes = 0, Compounds = 1, VerbAffixes = 2 };
enum class TAffixSide { Suffix = 0, Prefix = 1 };

struct TSegmentations {
    TArrArrInfo Candidates;
    // How many candidates exist (saturating); more than Candidates.size() when
    // only the compounds with the fewest pieces were kept.
    std::size_t Found = 0;
};

// The longest affix any lexicon could list; longer pieces are never looked up.
constexpr std::size_t MaxAffixLength = 12;

// The lexicon lookups of one word's pieces, each made once.
class TPieceLookups {
public:
    explicit TPieceLookups(const TLexicons& lexicons) : FLexicons(lexicons) {}

    const TWordsREC* Word(const AnsiString& text) {
        return Cached(FWords, text, [&](TWordsREC& r) { return FLexicons.FindWord(text, r); });
    }
    const TAfalREC* Verb(const AnsiString& text) {
        return Cached(FVerbs, text, [&](TAfalREC& r) { return FLexicons.FindVerb(text, r); });
    }
    const TAffixReadings* Suffix(const AnsiString& text) {
        if (text.size() > MaxAffixLength)
            return nullptr;
        return Cached(FSuffixes, text,
                      [&](TAffixReadings& r) { return FLexicons.FindSuffixReadings(text, r); });
    }
    const TAffixReadings* Prefix(const AnsiString& text) {
        if (text.size() > MaxAffixLength)
            return nullptr;
        return Cached(FPrefixes, text,
                      [&](TAffixReadings& r) { return FLexicons.FindPrefixReadings(text, r); });
    }

private:
    template <typename Record, typename Find>
    static const Record* Cached(std::map<AnsiString, std::optional<Record>>& cache,
                                const AnsiString& text, Find find) {
        auto [it, inserted] = cache.try_emplace(text);
        if (inserted) {
            Record record;
            if (find(record))
                it->second = std::move(record);
        }
        return it->second ? &*it->second : nullptr;
    }

    const TLexicons& FLexicons;
    std::map<AnsiString, std::optional<TWordsREC>> FWords;
    std::map<AnsiString, std::optional<TAfalREC>> FVerbs;
    std::map<AnsiString, std::optional<TAffixReadings>> FSuffixes;
    std::map<AnsiString, std::optional<TAffixReadings>> FPrefixes;
};

TSegmentations EnumerateSegmentations(const TLexicons& lexicons, const AnsiString& word,
                                      TDecomposeMode mode);
// The same with lookups shared by the decompositions of one word.
TSegmentations EnumerateSegmentations(TPieceLookups& lookups, const AnsiString& word,
                                      TDecomposeMode mode);

// The choices take the candidates over: a kept candidate becomes the word's segments.
TWordInfo ChooseAffixAnalysis(const TLexicons& lexicons, const AnsiString& word,
                              TSegmentations candidates);
TWordInfo ChooseVerbAnalysis(const TLexicons& lexicons, const AnsiString& word,
                             TSegmentations candidates);
TWordInfo ChooseCompound(const TLexicons& lexicons, const AnsiString& word,
                         TSegmentations candidates);

// The vowel-contact test: two vowels may not meet where an affix joins.
bool AffixJoins(std::string_view left, std::string_view right, TAffixSide side);

// The reading of an ambiguous suffix after PhonemesSoFar; false when none fits.
bool ChooseSuffixReading(std::string_view phonemesSoFar, const ArrayTType& tagList,
                         const TInfo& affix, TPasPishREC& chosen);
// The reading of an ambiguous prefix before the stem at stemIndex; the prefix
// "ب" before an infinitive-tagged verb stem re-reads the stem (tagList then
// becomes [F2]). False when none fits.
bool ChoosePrefixReading(const TLexicons& lexicons, TCandidate& candidate, std::size_t stemIndex,
                         const TInfo& affix, ArrayTType& tagList, TPasPishREC& chosen);

// Every way to read text as a chain of suffixes or of prefixes.
std::vector<TArrArrPasPishREC> AffixChains(const TLexicons& lexicons, const AnsiString& text,
                                           TAffixSide side);

// Segment builders shared with the word resolution.
TInfo AffixSegment(const AnsiString& text, const TAffixReadings& readings, std::uint8_t side);
TInfo AffixSegment(const AnsiString& text, TAffixReadings&& readings, std::uint8_t side);
TInfo WordSegment(const AnsiString& text, const TWordsREC& record);
TInfo VerbSegment(const AnsiString& text, const TAfalREC& record);

// An affix segment with more than one reading.
bool IsAmbiguousAffix(const TInfo& segment);
