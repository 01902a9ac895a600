/*
 * Splits a word into lexicon pieces and picks one reading of it. EnumerateSegmentations either
 * cuts affixes around a word or verb stem, searching suffix-first and prefix-first into one
 * de-duplicated set, or counts and lists the splits into two or more lexicon words. Candidates are
 * built as light TPiece lists and become TInfo segments only when kept. The Choose functions read
 * each candidate through its affixes, matching tags and phoneme joins via ChoosePrefixReading,
 * ChooseSuffixReading and AffixJoins, and keep the one with fewest segments; ChooseCompound first
 * tries known word pairs and joined expressions.
 */
#include "Decompose.h"

#include "LetterRules.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

// No Farsi word carries more affixes than this on one side; deeper chains are
// not explored (they would only multiply the candidates of long unknown words).
constexpr int MaxAffixesPerSide = 6;
// Above this many candidates only the compounds with the fewest pieces are kept.
constexpr std::size_t MaxCompoundCandidates = 30;
// The compound choice looks at neighbouring pairs only below this many candidates.
constexpr std::size_t PairCheckLimit = 30;

const AnsiString Heh = "\xE5";                                        // ه
const AnsiString Ze = "\xD2";                                         // ز
const AnsiString Vav = "\xE6";                                        // و
const AnsiString SuffixAyi = "\xC7\xED\xED";                          // ايي
// Looked up by the suffix's NormaliseKey; only before these suffixes does SuffixFirst retry a
// missing stem with Heh added.
const std::set<AnsiString> HehDroppingSuffixes = {"\x90\xC7\xE4",     // گان
                                                  "\xC7\xCA",         // ات
                                                  "\x90\xC7\xE4\xE5", // گانه
                                                  "\x90\xED"};        // گي

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

char LastOf(std::string_view text) {
    return text.empty() ? '\0' : text.back();
}

// A piece of a candidate while the enumerations run: its text and the
// lexicon record it was found in (kept by the lookups). The segments, which
// are large, are built only for the candidates that are kept.
struct TPiece {
    // Only the pointer matching Kind is set: Readings and Side for affixes, Word for words, Verb
    // for verbs. Segment dereferences that one, so the lookups holding the records must outlive
    // the piece.
    AnsiString Text;
    TSegKind Kind = TSegKind::Affix;
    const TAffixReadings* Readings = nullptr;
    std::uint8_t Side = 0;
    const TWordsREC* Word = nullptr;
    const TAfalREC* Verb = nullptr;

    TInfo Segment() const {
        switch (Kind) {
        case TSegKind::Word:
            return WordSegment(Text, *Word);
        case TSegKind::Verb:
            return VerbSegment(Text, *Verb);
        default:
            return AffixSegment(Text, *Readings, Side);
        }
    }
};
using TPieces = std::vector<TPiece>;

TPiece AffixPiece(const AnsiString& text, const TAffixReadings& readings, std::uint8_t side) {
    return {text, TSegKind::Affix, &readings, side, nullptr, nullptr};
}
TPiece WordPiece(const AnsiString& text, const TWordsREC& record) {
    return {text, TSegKind::Word, nullptr, 0, &record, nullptr};
}

// Called only for candidates that are kept, so records are copied into segments once per kept
// candidate.
TCandidate SegmentsOf(const TPieces& pieces) {
    TCandidate candidate;
    candidate.reserve(pieces.size());
    for (const TPiece& piece : pieces)
        candidate.push_back(piece.Segment());
    return candidate;
}

// The pieces joined by spaces: what tells two candidates apart.
AnsiString Joined(const TPieces& pieces) {
    AnsiString key;
    for (const TPiece& piece : pieces)
        if (!piece.Text.empty())
            key += (key.empty() ? "" : " ") + piece.Text;
    return key;
}

// Affixes around a word (or a verb form): the suffix-first and the
// prefix-first enumerations sharing one candidate set.
class AffixEnumeration {
public:
    AffixEnumeration(TPieceLookups& lookups, TDecomposeMode mode)
        : FLookups(lookups), FMode(mode) {}

    // Suffix-first runs first, so its candidates come first in Candidates; Found is the number of
    // distinct candidates. FKeys, FAttempts and the dead maps are not reset, so each object serves
    // one word.
    TSegmentations Run(const AnsiString& word) {
        SuffixFirst(word, {}, 0);
        PrefixFirst(word, {}, {}, 0);
        FResult.Found = FResult.Candidates.size();
        return std::move(FResult);
    }

private:
    // The stem piece for text, or nothing when the lexicon lacks it.
    std::optional<TPiece> Stem(const AnsiString& text) {
        if (FMode == TDecomposeMode::VerbAffixes) {
            if (const TAfalREC* verb = FLookups.Verb(text))
                return TPiece{text, TSegKind::Verb, nullptr, 0, nullptr, verb};
        } else if (const TWordsREC* word = FLookups.Word(text)) {
            return WordPiece(text, *word);
        }
        return std::nullopt;
    }

    // FAttempts counts every complete candidate, duplicates included, so ExploreOnce sees that a
    // rest reached a stem even when that candidate was already known.
    void Add(const TPieces& candidate) {
        ++FAttempts;
        if (FKeys.insert(Joined(candidate)).second)
            FResult.Candidates.push_back(SegmentsOf(candidate));
    }

    // A rest explored to this depth that yielded no candidate yields none
    // again at the same or a greater depth, whatever affixes surround it.
    bool KnownDead(const std::map<AnsiString, int>& dead, const AnsiString& rest, int depth) const {
        // A rest marked dead at depth 2 is skipped at depths 2 to 5 but explored again at depth 1,
        // where one more affix level is still allowed.
        const auto it = dead.find(rest);
        return it != dead.end() && it->second <= depth;
    }
    template <typename Explore>
    void ExploreOnce(std::map<AnsiString, int>& dead, const AnsiString& rest, int depth,
                     Explore explore) {
        // depth is the number of affixes taken on this side so far; at MaxAffixesPerSide the
        // branch stops without being marked dead.
        if (depth >= MaxAffixesPerSide || KnownDead(dead, rest, depth))
            return;
        const std::size_t before = FAttempts;
        explore();
        if (FAttempts == before)
            dead[rest] = depth;
    }

    // Cuts every suffix of 1 to MaxAffixLength letters that leaves at least one letter, shortest
    // first; outer holds the suffixes already cut further right, in text order.
    void SuffixFirst(const AnsiString& text, const TPieces& outer, int depth) {
        for (std::size_t length = 1; length < text.size() && length <= MaxAffixLength; ++length) {
            const AnsiString piece = text.substr(text.size() - length);
            const TAffixReadings* readings = FLookups.Suffix(piece);
            if (readings == nullptr)
                continue;
            AnsiString rest = text.substr(0, text.size() - length);
            std::optional<TPiece> stem = Stem(rest);
            // Only in Affixes mode and only when the bare rest is no word: the rest is retried
            // with Heh appended, so the stem's Text then carries a letter the word does not show.
            // Without a match the rest keeps the Heh for the search below.
            if (!stem && FMode == TDecomposeMode::Affixes &&
                HehDroppingSuffixes.contains(NormaliseKey(piece))) {
                rest += Heh; // the singular's silent "ه" is dropped before these
                stem = Stem(rest);
            }
            TPieces suffixes;
            suffixes.reserve(outer.size() + 2);
            if (stem)
                suffixes.push_back(std::move(*stem));
            suffixes.push_back(AffixPiece(piece, *readings, 1));
            suffixes.insert(suffixes.end(), outer.begin(), outer.end());
            // A rest that is a stem ends the branch; it is not also searched for further affixes.
            if (stem) {
                Add(suffixes);
                continue;
            }
            // A rest that is no stem may carry prefixes before these suffixes (prefix depth starts
            // at 0) or another suffix one level deeper.
            ExploreOnce(FDeadBeforeSuffix, rest, depth + 1, [&] {
                PrefixFirst(rest, {}, suffixes, 0);
                SuffixFirst(rest, suffixes, depth + 1);
            });
        }
    }

    // The chain is built prefixes, this prefix, stem, suffixes, which is text order; depth counts
    // the prefixes taken.
    void PrefixFirst(const AnsiString& text, const TPieces& prefixes, const TPieces& suffixes,
                     int depth) {
        for (std::size_t length = 1; length < text.size() && length <= MaxAffixLength; ++length) {
            const AnsiString piece = text.substr(0, length);
            const TAffixReadings* readings = FLookups.Prefix(piece);
            if (readings == nullptr)
                continue;
            const AnsiString rest = text.substr(length);
            TPieces chain;
            chain.reserve(prefixes.size() + 2 + suffixes.size());
            chain = prefixes;
            chain.push_back(AffixPiece(piece, *readings, 2));
            if (std::optional<TPiece> stem = Stem(rest)) {
                chain.push_back(std::move(*stem));
                chain.insert(chain.end(), suffixes.begin(), suffixes.end());
                Add(chain);
                continue;
            }
            // Suffixes were settled by the caller, so only another prefix is tried on a rest that
            // is no stem.
            ExploreOnce(FDeadAfterPrefix, rest, depth + 1,
                        [&] { PrefixFirst(rest, chain, suffixes, depth + 1); });
        }
    }

    TPieceLookups& FLookups;
    TDecomposeMode FMode;
    TSegmentations FResult;
    std::set<AnsiString> FKeys;
    std::size_t FAttempts = 0;
    // Kept apart because a rest left of a suffix is searched for prefixes and suffixes, while one
    // right of a prefix is searched for prefixes only.
    std::map<AnsiString, int> FDeadBeforeSuffix;
    std::map<AnsiString, int> FDeadAfterPrefix;
};

// Compounds: every split of the word into two or more lexicon words. The
// splits are counted first; when there are many, only those with the fewest
// pieces are listed.
class CompoundEnumeration {
public:
    explicit CompoundEnumeration(TPieceLookups& lookups) : FLookups(lookups) {}

    TSegmentations Run(const AnsiString& word) {
        FWord = word;
        const std::size_t n = word.size();
        // Ways[k] and Fewest[k]: splittings of the first k letters into words.
        FWays.assign(n + 1, 0);
        FFewest.assign(n + 1, SIZE_MAX);
        FWays[0] = 1;
        FFewest[0] = 0;
        // Every word piece [start, end) after a splittable start adds its ways: with pieces [0,2),
        // [2,4) and [0,4) of a four-letter word, Ways[2] = 1, Ways[4] = Ways[2] + Ways[0] = 2 and
        // Fewest[4] = 1.
        for (std::size_t end = 1; end <= n; ++end)
            for (std::size_t start = 0; start < end; ++start)
                if (FWays[start] > 0 && IsPiece(start, end)) {
                    // Counts stop at Saturated, half of SIZE_MAX, so adding two of them never
                    // wraps around.
                    FWays[end] = std::min(FWays[end] + FWays[start], Saturated);
                    FFewest[end] = std::min(FFewest[end], FFewest[start] + 1);
                }
        const bool wholeIsWord = IsPiece(0, n);
        TSegmentations result;
        // The whole word as one piece is no compound: in the example above Found is 2 - 1 = 1, and
        // FromTheRight likewise drops one-piece splits.
        result.Found = FWays[n] - (wholeIsWord ? 1 : 0);
        // From MaxCompoundCandidates splits on, only the splits with the fewest pieces are listed.
        FOnlyFewest = result.Found >= MaxCompoundCandidates;
        if (result.Found > 0)
            FromTheRight(n, {}, result.Candidates);
        return result;
    }

private:
    static constexpr std::size_t Saturated = SIZE_MAX / 2;

    bool IsPiece(std::size_t start, std::size_t end) {
        const AnsiString piece = FWord.substr(start, end - start);
        // A single letter is a piece only when it is Ze or Vav, so words are not split into lone
        // letters.
        if (piece.size() == 1 && piece != Ze && piece != Vav)
            return false;
        return FLookups.Word(piece) != nullptr;
    }

    // Splits of the first `end` letters, with the pieces after them in `outer`.
    void FromTheRight(std::size_t end, const TPieces& outer, TArrArrInfo& out) {
        // At most MaxCompoundCandidates splits are listed, even when Found is larger.
        if (out.size() >= MaxCompoundCandidates)
            return;
        // start counts down from end - 1, so shorter last pieces are tried first; a start with no
        // splittings before it is never entered.
        for (std::size_t start = end; start-- > 0;) {
            if (FWays[start] == 0 || !IsPiece(start, end))
                continue;
            const std::size_t pieces = outer.size() + 1;
            // FFewest[start] + pieces is the fewest pieces this branch can end with; under
            // FOnlyFewest only branches that can match the word's fewest go on.
            if (FOnlyFewest && FFewest[start] + pieces != FFewest[FWord.size()])
                continue;
            const AnsiString text = FWord.substr(start, end - start);
            TPieces candidate;
            candidate.reserve(pieces);
            candidate.push_back(WordPiece(text, *FLookups.Word(text)));
            candidate.insert(candidate.end(), outer.begin(), outer.end());
            // At the word's start the split is complete; a single piece would be the whole word
            // and is not listed.
            if (start == 0) {
                if (candidate.size() >= 2 && out.size() < MaxCompoundCandidates)
                    out.push_back(SegmentsOf(candidate));
                continue;
            }
            FromTheRight(start, candidate, out);
        }
    }

    TPieceLookups& FLookups;
    AnsiString FWord;
    std::vector<std::size_t> FWays;
    std::vector<std::size_t> FFewest;
    bool FOnlyFewest = false;
};

bool IsVowelAt(std::string_view text, bool atEnd) {
    return !text.empty() && IsPhonemeVowel(atEnd ? text.back() : text.front());
}

// Equality: the reading must carry exactly these features and no others, unlike Contains, which
// tests one bit.
bool HasFeatures(const TPasPishREC& reading, TFeatures features) {
    return reading.Features == features;
}
TFeatures Feature(TFeature f) {
    return static_cast<TFeatures>(1U << static_cast<int>(f));
}
bool Contains(const TPasPishREC& reading, TFeature f) {
    return (reading.Features & Feature(f)) != 0;
}

// The first reading of the segment that `accept` takes and that meets tagList.
template <typename Accept>
bool FirstMatching(const TInfo& affix, const ArrayTType& tagList, TPasPishREC& chosen,
                   Accept accept) {
    // An empty Affix ends the readings; chosen is written only when a reading is accepted.
    for (const TPasPishREC& reading : affix.Seg.AffixReadings) {
        if (reading.Affix.empty())
            break;
        if (ListMeetsTags(tagList, reading.AttachTo) && accept(reading)) {
            chosen = reading;
            return true;
        }
    }
    return false;
}

// The tag state of a candidate while its affixes are read one by one.
struct Reading {
    TTagSet Tags;
    AnsiString Phonemes;
    AnsiString Vocalized;
};

bool HasF(const ArrayTType& list, TType tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

// The tags a verb-analysis affix leaves: a "Feal" reading keeps the verb's
// own class (the first of its tags the affix attaches to).
TTagSet VerbAffixTags(const TPasPishREC& reading, const ArrayTType& tagList) {
    // When none of the list's tags is one the reading attaches to, its result tags are used as for
    // any other reading.
    if (!Contains(reading, TFeature::Feal))
        return reading.ResultTags;
    for (TType t : tagList)
        if (reading.AttachTo.Has(t))
            return TTagSet{t};
    return reading.ResultTags;
}

// One candidate read through its affixes; false when it fails.
bool ReadCandidate(const TLexicons& lexicons, TCandidate& candidate, bool verb, Reading& out) {
    // The stem is the last segment of the stem kind; segments before it are read as prefixes,
    // those after as suffixes, and a candidate without a stem fails.
    const TSegKind stemKind = verb ? TSegKind::Verb : TSegKind::Word;
    std::size_t stemIndex = candidate.size();
    for (std::size_t i = candidate.size(); i-- > 0;)
        if (candidate[i].Seg.Kind == stemKind) {
            stemIndex = i;
            break;
        }
    if (stemIndex == candidate.size())
        return false;
    // The stem's fields are read through these lambdas because ChoosePrefixReading may replace the
    // stem's verb record, after which the phonemes are taken again.
    const auto stemTags = [&] {
        return verb ? candidate[stemIndex].Seg.VerbRec.Tags : candidate[stemIndex].Seg.WordRec.Tags;
    };
    const auto stemPhonemes = [&] {
        return verb ? candidate[stemIndex].Seg.VerbRec.Phonemes
                    : candidate[stemIndex].Seg.WordRec.Phonemes;
    };
    const auto stemVocalized = [&] {
        return verb ? candidate[stemIndex].Seg.VerbRec.Vocalized
                    : candidate[stemIndex].Seg.WordRec.Vocalized;
    };
    TTagSet tags = stemTags();
    if (tags.Empty())
        return false;
    AnsiString stemPh = stemPhonemes();
    AnsiString stemVoc = stemVocalized();

    AnsiString prefixPh, prefixVoc;
    // Prefixes are read left to right, each against the tags the previous step left; an empty tag
    // set marks failure.
    for (std::size_t i = 0; i < stemIndex && !tags.Empty(); ++i) {
        ArrayTType tagList = TagsToList(tags);
        TPasPishREC chosen;
        bool accepted = false;
        if (IsAmbiguousAffix(candidate[i])) {
            accepted =
                ChoosePrefixReading(lexicons, candidate, stemIndex, candidate[i], tagList, chosen);
            // For verbs a Feal reading keeps the stem's tags; tags of exactly F1 become F2 when
            // the chosen prefix can give F2, and the stem's phonemes and vocalized text are reread
            // from the possibly swapped record.
            if (accepted && verb) {
                if (!Contains(chosen, TFeature::Feal))
                    tags = chosen.ResultTags;
                if (tags == TTagSet{TType::F1} && chosen.ResultTags.Has(TType::F2)) {
                    tags = TTagSet{TType::F2};
                    stemPh = stemPhonemes();
                    stemVoc = stemVocalized();
                }
            } else if (accepted) {
                tags = chosen.ResultTags;
            }
        } else {
            // A plain affix has one reading, at index 0; it must attach to one of the current tags
            // and pass AffixJoins against the prefix phonemes gathered so far.
            chosen = candidate[i].Seg.AffixReadings[0];
            accepted = ListMeetsTags(tagList, chosen.AttachTo) &&
                       AffixJoins(prefixPh, chosen.Phonemes, TAffixSide::Prefix);
            if (accepted)
                tags = verb ? VerbAffixTags(chosen, tagList) : chosen.ResultTags;
        }
        if (!accepted) {
            tags = {};
            break;
        }
        prefixPh += chosen.Phonemes;
        prefixVoc += chosen.Vocalized;
    }

    AnsiString suffixPh, suffixVoc;
    // Suffixes are read outward from the stem, each checked against the stem's phonemes plus the
    // suffixes already read.
    for (std::size_t i = stemIndex + 1; i < candidate.size() && !tags.Empty(); ++i) {
        const ArrayTType tagList = TagsToList(tags);
        const AnsiString soFar = stemPh + suffixPh;
        TPasPishREC chosen;
        bool accepted = false;
        if (IsAmbiguousAffix(candidate[i])) {
            accepted = ChooseSuffixReading(soFar, tagList, candidate[i], chosen);
            // When the chosen reading is iyAt, the stem's phonemes end in iye, its text ends in
            // Heh and it has at least three phonemes, the last three are cut, so stem X + iye
            // followed by iyAt reads X + iyAt.
            if (accepted) {
                if (!verb || !Contains(chosen, TFeature::Feal))
                    tags = chosen.ResultTags;
                // نظریه + ات: the stem's "iye" gives way to "iyAt".
                if (chosen.Phonemes == "iyAt" && EndsWith(soFar, "iye") &&
                    EndsWith(candidate[stemIndex].Text, Heh) && stemPh.size() >= 3)
                    stemPh.resize(stemPh.size() - 3);
            }
        } else {
            chosen = candidate[i].Seg.AffixReadings[0];
            // After a final phoneme i the plain ان reading is replaced by يان with phonemes yAn,
            // in the local copy only, leaving the segment's own reading as it was.
            if (LastOf(soFar) == 'i' && NormaliseKey(candidate[i].Text) == "\xC7\xE4" /* ان */) {
                chosen.Affix = "\xED\xC7\xE4"; // يان
                chosen.Phonemes = "yAn";
                chosen.Vocalized = "\xED\xC7\xE4";
            }
            accepted = ListMeetsTags(tagList, chosen.AttachTo) &&
                       AffixJoins(soFar, chosen.Phonemes, TAffixSide::Suffix);
            if (accepted)
                tags = verb ? VerbAffixTags(chosen, tagList) : chosen.ResultTags;
        }
        if (!accepted) {
            tags = {};
            break;
        }
        suffixPh += chosen.Phonemes;
        suffixVoc += chosen.Vocalized;
    }
    if (tags.Empty())
        return false;
    // Tags are those the last affix left; phonemes and vocalized text join prefixes, stem and
    // suffixes in text order.
    out = {tags, prefixPh + stemPh + suffixPh, prefixVoc + stemVoc + suffixVoc};
    return true;
}

// Empty words and words starting with a control byte get an empty analysis.
bool Unreadable(const AnsiString& word) {
    return word.empty() || static_cast<unsigned char>(word[0]) < ' ';
}

TWordInfo ResultOf(const AnsiString& word, const Reading& reading, TCandidate segments) {
    TWordInfo info;
    info.Word = word;
    info.Tags = reading.Tags;
    info.Phonemes = reading.Phonemes;
    info.Vocalized = reading.Vocalized;
    info.Segments = std::move(segments);
    // A candidate with no segments gets one empty segment, so the whole word's tags and phonemes
    // always have Segments[0] to sit in.
    if (info.Segments.empty())
        info.Segments.emplace_back();
    info.Segments[0].SegTags = reading.Tags;
    info.Segments[0].CandPhonemes = reading.Phonemes;
    info.Segments[0].CandVocalized = reading.Vocalized;
    return info;
}

TWordInfo ChooseAffixed(const TLexicons& lexicons, const AnsiString& word,
                        TSegmentations candidates, bool verb) {
    if (Unreadable(word))
        return {};
    TCandidate* best = nullptr;
    Reading bestReading;
    // ReadCandidate may change a candidate's stem record, and the winner is moved out with those
    // changes.
    for (TCandidate& candidate : candidates.Candidates) {
        Reading reading;
        if (!ReadCandidate(lexicons, candidate, verb, reading))
            continue;
        // Only a strictly shorter candidate replaces the best, so on equal size the earlier one
        // stays.
        if (best == nullptr || candidate.size() < best->size()) {
            best = &candidate;
            bestReading = std::move(reading);
        }
    }
    if (best == nullptr)
        return {};
    return ResultOf(word, bestReading, std::move(*best));
}

// Reads a suffix chain after a text whose tags are `tags`; false when a
// suffix does not fit (or the chain holds "ايي").
bool ReadSuffixChain(const TArrArrPasPishREC& chain, const AnsiString& phonemesBefore, TTagSet tags,
                     AnsiString& phonemes) {
    // Each link is read like a suffix in ReadCandidate, against the phonemes before the chain plus
    // those read so far; its phonemes are appended whether it fits or not.
    phonemes.clear();
    for (const TAffixReadings& readings : chain) {
        TInfo segment = AffixSegment(readings[0].Affix, readings, 1);
        const ArrayTType tagList = TagsToList(tags);
        const AnsiString soFar = phonemesBefore + phonemes;
        TPasPishREC chosen = readings[0];
        bool accepted = false;
        if (IsAmbiguousAffix(segment)) {
            accepted = ChooseSuffixReading(soFar, tagList, segment, chosen);
        } else {
            accepted = ListMeetsTags(tagList, chosen.AttachTo) &&
                       AffixJoins(soFar, chosen.Phonemes, TAffixSide::Suffix);
        }
        // A link whose key is SuffixAyi empties the tags even when its reading fits.
        if (!accepted || NormaliseKey(readings[0].Affix) == SuffixAyi)
            tags = {};
        else
            tags = chosen.ResultTags;
        phonemes += chosen.Phonemes;
    }
    return !tags.Empty();
}

// A word holding a known two-word expression, read as the letters before it,
// the expression and a chain of suffixes after it.
std::optional<TWordInfo> ReadWithJoinedExpression(const TLexicons& lexicons,
                                                  const AnsiString& word) {
    // An expression whose Joined equals the whole normalised word gives its phonemes and tags at
    // once; otherwise the longest expression found is used.
    const std::vector<TWordTwoREC> found = lexicons.FindJoinedExpressions(word);
    if (found.empty())
        return std::nullopt;
    const AnsiString key = NormaliseKey(word);
    TWordInfo info;
    info.Word = word;
    for (const TWordTwoREC& expression : found)
        if (expression.Joined == key) {
            info.Phonemes = expression.Phonemes;
            info.Tags = expression.Tags;
            return info;
        }
    const auto longest =
        std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.Joined.size() < b.Joined.size();
        });
    // The position found in the normalised key is used to cut the word itself.
    const std::size_t at = key.find(longest->Joined);
    if (at == AnsiString::npos)
        return std::nullopt;
    const AnsiString before = word.substr(0, at);
    const AnsiString after = word.substr(at + longest->Joined.size());
    AnsiString suffixPhonemes;
    if (!after.empty()) {
        const std::vector<TArrArrPasPishREC> chains =
            AffixChains(lexicons, after, TAffixSide::Suffix);
        // Text after the expression that is no suffix chain would be lost.
        if (chains.empty())
            return std::nullopt;
        // Among chains that read through, the one with fewest links wins, the first on a tie; when
        // none does, the first chain's phonemes are taken anyway so the letters after the
        // expression still get phonemes.
        std::optional<std::pair<std::size_t, AnsiString>> best;
        for (const TArrArrPasPishREC& chain : chains) {
            AnsiString phonemes;
            if (ReadSuffixChain(chain, longest->Phonemes, longest->Tags, phonemes) &&
                (!best || chain.size() < best->first))
                best.emplace(chain.size(), phonemes);
        }
        if (!best) {
            ReadSuffixChain(chains.front(), longest->Phonemes, longest->Tags, suffixPhonemes);
        } else {
            suffixPhonemes = best->second;
        }
    }
    // The letters before the expression are read letter by letter; Tags are not set on this path.
    info.Phonemes = LettersToPhonemes(before) + longest->Phonemes + suffixPhonemes;
    return info;
}

// Reads WordRec of every segment, which suits compound candidates, whose segments are all words.
AnsiString Pieces(const TCandidate& candidate, AnsiString TWordsREC::*field) {
    AnsiString text;
    for (const TInfo& segment : candidate)
        text += segment.Seg.WordRec.*field;
    return text;
}

} // namespace

TInfo AffixSegment(const AnsiString& text, TAffixReadings&& readings, std::uint8_t side) {
    TInfo segment;
    segment.Text = text;
    segment.Seg.Kind = TSegKind::Affix;
    readings[0].Side = side;
    segment.Seg.AffixReadings = std::move(readings);
    return segment;
}

TInfo AffixSegment(const AnsiString& text, const TAffixReadings& readings, std::uint8_t side) {
    return AffixSegment(text, TAffixReadings(readings), side);
}

TInfo WordSegment(const AnsiString& text, const TWordsREC& record) {
    TInfo segment;
    segment.Text = text;
    segment.SegTags = record.Tags;
    segment.Seg.Kind = TSegKind::Word;
    segment.Seg.WordRec = record;
    return segment;
}

TInfo VerbSegment(const AnsiString& text, const TAfalREC& record) {
    TInfo segment;
    segment.Text = text;
    segment.SegTags = record.Tags;
    segment.Seg.Kind = TSegKind::Verb;
    segment.Seg.VerbRec = record;
    return segment;
}

bool IsAmbiguousAffix(const TInfo& segment) {
    return segment.Seg.Kind == TSegKind::Affix && !segment.Seg.AffixReadings[1].Affix.empty();
}

// Builds lookups for this one call; the overload below lets a caller reuse one TPieceLookups over
// many words.
TSegmentations EnumerateSegmentations(const TLexicons& lexicons, const AnsiString& word,
                                      TDecomposeMode mode) {
    TPieceLookups lookups(lexicons);
    return EnumerateSegmentations(lookups, word, mode);
}

TSegmentations EnumerateSegmentations(TPieceLookups& lookups, const AnsiString& word,
                                      TDecomposeMode mode) {
    if (word.empty())
        return {};
    if (mode == TDecomposeMode::Compounds)
        return CompoundEnumeration(lookups).Run(word);
    return AffixEnumeration(lookups, mode).Run(word);
}

// A suffix is refused when left ends and right starts with a vowel; for a prefix the first letter
// of left and the last of right are tested.
bool AffixJoins(std::string_view left, std::string_view right, TAffixSide side) {
    if (side == TAffixSide::Suffix)
        return !(IsVowelAt(left, true) && IsVowelAt(right, false));
    return !(IsVowelAt(left, false) && IsVowelAt(right, true));
}

bool ChooseSuffixReading(std::string_view phonemesSoFar, const ArrayTType& tagList,
                         const TInfo& affix, TPasPishREC& chosen) {
    // Only the last phoneme before the suffix and the suffix's normalised key decide; a key not
    // handled below fails.
    const char last = LastOf(phonemesSoFar);
    const bool vowelFinal = IsPhonemeVowel(last);
    const bool afterAuo = last == 'A' || last == 'u' || last == 'o';
    const AnsiString suffix = NormaliseKey(affix.Text);
    const auto any = [](const TPasPishREC&) { return true; };
    const auto exactly = [](TFeature f) {
        return [f](const TPasPishREC& r) { return HasFeatures(r, Feature(f)); };
    };
    const auto matching = [&](auto accept) {
        return FirstMatching(affix, tagList, chosen, accept);
    };
    // A reading whose phonemes are replaced after a vowel-final "i" or "e".
    const auto withGlide = [&](auto accept, const char* afterI, const char* afterE) {
        if (!matching(accept))
            return false;
        if (last == 'i' && afterI != nullptr)
            chosen.Phonemes = afterI;
        else if (last == 'e' && afterE != nullptr)
            chosen.Phonemes = afterE;
        return true;
    };
    // For ات only a reading whose features are exactly plus; after i its phonemes become yAt,
    // after e iyAt.
    if (suffix == "\xC7\xCA") // ات
        return withGlide(exactly(TFeature::plus), "yAt", "iyAt");
    if (suffix == "\xC7\xE4") // ان
        return withGlide(any, "yAn", nullptr);
    if (suffix == "\xD4") // ش
        return withGlide(any, "yaS", nullptr);
    if (suffix == "\xD4\xC7\xE4") // شان
        return withGlide(any, "yeSAn", nullptr);
    if (suffix == "\xC8\xD1" || suffix == "\xE5\xC7") // بر، ها
        return matching(any);
    static const std::set<AnsiString> consonantAfterVowel = {
        "\xCA",     "\xCA\xC7\xE4", "\xD3\xCA\xC7\xE4", "\xD4\xE4", "\xE3", "\xE3\xC7\xE4",
        "\xE4\xCF", "\xE5",         "\xED\xCF",         "\xED\xE4"};
    // After a vowel-final text these refuse any vowel-initial reading.
    if (consonantAfterVowel.contains(suffix)) // ت تان ستان شن م مان ند ه يد ين
        return matching(
            [&](const TPasPishREC& r) { return !vowelFinal || !IsVowelAt(r.Phonemes, false); });
    if (suffix == "\xD3\xCA") // ست
        return matching(
            [&](const TPasPishREC& r) { return r.Phonemes == (vowelFinal ? "st" : "ast"); });
    if (suffix == "\xE6\xD1" || suffix == "\xE6\xE4") { // ور، ون
        const char* wanted = suffix == "\xE6\xD1" ? "ur" : "un";
        return !vowelFinal && matching([&](const TPasPishREC& r) { return r.Phonemes == wanted; });
    }
    // After A, u or o only the Kasreh reading; after another vowel nothing; after a consonant only
    // Nesbat.
    if (suffix == "\xED") { // ي
        if (afterAuo)
            return matching(exactly(TFeature::Kasreh));
        return !vowelFinal && matching(exactly(TFeature::Nesbat));
    }
    // Any reading after a consonant; after a vowel only the sh3 reading, and only after A or u.
    if (suffix == "\xED\xCA") { // يت
        if (!vowelFinal)
            return matching(any);
        return (last == 'A' || last == 'u') && matching(exactly(TFeature::sh3));
    }
    // After a consonant, any reading when the tags hold F1, else only sh6; after A, u or o only
    // sh3; after another vowel nothing.
    if (suffix == "\xED\xE3") { // يم
        if (!vowelFinal)
            return HasF(tagList, TType::F1) ? matching(any) : matching(exactly(TFeature::sh6));
        return afterAuo && matching(exactly(TFeature::sh3));
    }
    if (suffix == "\xED\xED") // يي
        return afterAuo && matching(any);
    return false;
}

bool ChoosePrefixReading(const TLexicons& lexicons, TCandidate& candidate, std::size_t stemIndex,
                         const TInfo& affix, ArrayTType& tagList, TPasPishREC& chosen) {
    // Only ب and the prefixes in plain are handled; any other prefix fails.
    const AnsiString prefix = NormaliseKey(affix.Text);
    const auto firstMeeting = [&] {
        return FirstMatching(affix, tagList, chosen, [](const TPasPishREC&) { return true; });
    };
    if (prefix == "\xC8") { // ب
        // With F1 among the tags, the stem's verb record becomes the last of its readings whose
        // tags are not exactly F2, and tagList, the caller's own, is narrowed to F2 before the
        // first fitting reading is taken.
        if (HasF(tagList, TType::F1) && stemIndex < candidate.size()) {
            TInfo& stem = candidate[stemIndex];
            for (std::int64_t number : lexicons.VerbReadings(stem.Text)) {
                TAfalREC reading;
                if (lexicons.ReadVerb(number, reading) && !(reading.Tags == TTagSet{TType::F2}))
                    stem.Seg.VerbRec = reading;
            }
            tagList = {TType::F2};
        }
        return firstMeeting();
    }
    static const std::set<AnsiString> plain = {"\xC8\xD1", "\xC8\xED", "\xDD\xD1\xE6", "\xE4",
                                               "\xE6\xD1"}; // بر بي فرو ن ور
    return plain.contains(prefix) && firstMeeting();
}

// Collects every way to cover text wholly with affixes of one side, at most MaxAffixesPerSide
// links of at most MaxAffixLength letters; empty text gives one empty chain.
std::vector<TArrArrPasPishREC> AffixChains(const TLexicons& lexicons, const AnsiString& text,
                                           TAffixSide side) {
    TPieceLookups lookups(lexicons);
    std::vector<TArrArrPasPishREC> chains;
    // Positions from which no chain reached the end, with the chain length tried there.
    std::map<std::size_t, std::size_t> dead;
    const auto walk = [&](auto&& self, std::size_t from, TArrArrPasPishREC& chain) -> bool {
        if (from == text.size()) {
            chains.push_back(chain);
            return true;
        }
        // A position marked dead at chain length n is skipped at length n or more, as no more
        // links remain there before the limit.
        if (const auto it = dead.find(from);
            chain.size() >= MaxAffixesPerSide || (it != dead.end() && it->second <= chain.size()))
            return false;
        bool reached = false;
        for (std::size_t length = 1; from + length <= text.size() && length <= MaxAffixLength;
             ++length) {
            const AnsiString piece = text.substr(from, length);
            const TAffixReadings* readings =
                side == TAffixSide::Suffix ? lookups.Suffix(piece) : lookups.Prefix(piece);
            if (readings == nullptr)
                continue;
            chain.push_back(*readings);
            // self is called before the ||, so every branch is walked even after one has reached
            // the end.
            reached = self(self, from + length, chain) || reached;
            chain.pop_back();
        }
        if (!reached)
            dead[from] = chain.size();
        return reached;
    };
    TArrArrPasPishREC chain;
    walk(walk, 0, chain);
    return chains;
}

TWordInfo ChooseAffixAnalysis(const TLexicons& lexicons, const AnsiString& word,
                              TSegmentations candidates) {
    return ChooseAffixed(lexicons, word, std::move(candidates), false);
}

TWordInfo ChooseVerbAnalysis(const TLexicons& lexicons, const AnsiString& word,
                             TSegmentations candidates) {
    return ChooseAffixed(lexicons, word, std::move(candidates), true);
}

TWordInfo ChooseCompound(const TLexicons& lexicons, const AnsiString& word,
                         TSegmentations candidates) {
    if (Unreadable(word))
        return {};
    TArrArrInfo& list = candidates.Candidates;
    // With no candidates fewest stays SIZE_MAX, no candidate matches it, and only the
    // joined-expression reading can give a result.
    std::size_t fewest = SIZE_MAX;
    for (const TCandidate& candidate : list)
        fewest = std::min(fewest, candidate.size());
    // Neighbouring pairs are checked only when fewer than PairCheckLimit splits were found.
    if (candidates.Found < PairCheckLimit) {
        for (TCandidate& candidate : list) {
            std::optional<TWordTwoREC> pair;
            for (std::size_t i = 0; i + 1 < candidate.size(); ++i) {
                TWordTwoREC record;
                if (!lexicons.FindWordPair(candidate[i].Text, candidate[i + 1].Text, record))
                    continue;
                pair = record;
                // For each known pair the right word's record becomes the last of its readings
                // whose phonemes occur inside the pair's phonemes.
                for (std::int64_t number : lexicons.WordReadings(candidate[i + 1].Text)) {
                    TWordsREC reading;
                    if (lexicons.ReadWord(number, reading) && !reading.Phonemes.empty() &&
                        record.Phonemes.find(reading.Phonemes) != AnsiString::npos)
                        candidate[i + 1].Seg.WordRec = reading;
                }
            }
            // The first two-piece split with the fewest pieces that forms a known pair is read as
            // the pair: its tags, its phonemes, no vocalized text.
            if (pair && candidate.size() == fewest && candidate.size() == 2) {
                candidate[0].SegTags = pair->Tags;
                const AnsiString joined = candidate[0].Text + candidate[1].Text;
                const Reading reading{pair->Tags, pair->Phonemes, {}};
                return ResultOf(joined, reading, std::move(candidate));
            }
        }
    }
    if (std::optional<TWordInfo> joined = ReadWithJoinedExpression(lexicons, word))
        return *joined;
    // Otherwise the last split with the fewest pieces is used, its pieces' fields joined, with no
    // tags.
    TCandidate* last = nullptr;
    for (TCandidate& candidate : list)
        if (candidate.size() == fewest)
            last = &candidate;
    if (last == nullptr)
        return {};
    // Read before the candidate is handed over as the segments.
    const AnsiString written = Pieces(*last, &TWordsREC::Word);
    const Reading reading{
        {}, Pieces(*last, &TWordsREC::Phonemes), Pieces(*last, &TWordsREC::Vocalized)};
    return ResultOf(written, reading, std::move(*last));
}
