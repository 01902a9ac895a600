/*
 * Turns one sentence of written words into TWordInfo records. SplitSentences cuts text into
 * sentences of words, and AnalyseWords walks a sentence, first trying a piece that follows a
 * non-joiner as a detached suffix, otherwise calling AnalyseOne. AnalyseOne sorts out tokens,
 * numbers and typed vowel marks and otherwise calls ResolveWord, which tries its lexicon sources
 * in a fixed order before decomposition and letter rules. ResolveWord sets FHamzaDropped and
 * FTanwinDropped when it strips an ending, and AnalyseOne or ReadNumber applies them to the
 * pronunciation and resets them, so the flags never carry over to the next word.
 */
#include "WordAnalysis.h"

#include "Decompose.h"
#include "LetterRules.h"
#include "NumberWords.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// A word ending in this byte takes no ezafe, and the next word is first tried as a suffix written
// apart.
constexpr char ZeroWidthNonJoiner = '\x9D';
// A word wrapped in this byte on both sides is looked up as a set phrase in ResolveWord.
constexpr char PhraseMark = '\xFF';
// A word made of the non-joiner followed by one byte in this range is passed on as a token.
constexpr unsigned char FirstControlToken = 20, LastControlToken = 30;
constexpr char Kasra = '\xF6', Sukun = '\xFA';
constexpr std::string_view Hamza = "\xC1";      // ء
constexpr std::string_view Tanwin = "\xC7\xF0"; // اً
constexpr std::string_view Vav = "\xE6";        // و
constexpr std::string_view VavWithFatha = "\xE6\xF3";
constexpr std::string_view VavWithDamma = "\xE6\xF5";
// Given to DigitsToWords as the joiner between number words; ReadNumber then says that piece as
// "o" or "yo".
constexpr std::string_view NumberJoiner = " \xE6 "; // " و "
// Example: position 42 becomes "0000042".
constexpr std::size_t PositionDigits = 7;
// Short-vowel and tanwin marks a user may type on a word.
constexpr std::string_view VowelMarks = "\xF0\xF1\xF2\xF3\xF5\xF6\xF8\xFA";
// The marks that count as "carrying vowel marks" for the sentence loop.
constexpr std::string_view ShortVowelMarks = "\xF3\xF5\xF6\xF8\xFA";
// Where a sentence ends, and what else stands around words as a word of its own.
constexpr std::string_view SentenceEnds = ".!?\xBF";
// Outside a number each of these becomes a word of its own in SplitSentences, and a word made only
// of them is tagged as a symbol.
constexpr std::string_view Punctuation = ".!?\xBF,;:\xA1\xBA()\"\xAB\xBB";

// The characters a word may begin with; a word beginning otherwise (Latin
// letters, controls) is a token that the analysis passes over.
bool IsWordStart(unsigned char c) {
    // Both sets are searched byte by byte; AnalyseOne treats a word starting with a byte outside
    // them as a token, unless the lexicon lists the word and it has no space.
    static constexpr std::string_view ascii = "!\"#$%&()*+-./0123456789:<=>@[]^_|~";
    static constexpr std::string_view farsi =
        "\x81\x8B\x8D\x8E\x90\x9B\xA1\xAB\xBA\xBB\xBF\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB"
        "\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xE1\xE3\xE4"
        "\xE5\xE6\xED\xF0\xF1\xF2\xF3\xF5\xF6\xF8\xFA\xFF";
    const char ch = static_cast<char>(c);
    return ascii.find(ch) != std::string_view::npos || farsi.find(ch) != std::string_view::npos;
}

bool IsMark(char c) {
    return VowelMarks.find(c) != std::string_view::npos;
}

bool IsPunctuation(char c) {
    return Punctuation.find(c) != std::string_view::npos;
}

// The position as PositionDigits digits with leading zeros; a larger number keeps all its digits.
AnsiString PositionText(int position) {
    // Negative positions are written as zero.
    AnsiString digits = std::to_string(std::max(position, 0));
    if (digits.size() < PositionDigits)
        digits.insert(0, PositionDigits - digits.size(), '0');
    return digits;
}

void Cut(AnsiString& text, std::size_t capacity) {
    if (text.size() > capacity)
        text.resize(capacity);
}

// Every result of the analyser passes through this, so no field exceeds its WordInfoCapacity.
void CutToFields(TWordInfo& info) {
    Cut(info.Word, WordInfoCapacity::Word);
    Cut(info.Vocalized, WordInfoCapacity::Vocalized);
    Cut(info.Phonemes, WordInfoCapacity::Phonemes);
}

// The segment is built from the text as looked up, which can differ from the record's own written
// form.
TWordInfo FromWord(const AnsiString& text, const TWordsREC& record) {
    TWordInfo info;
    info.Word = record.Word;
    info.Vocalized = record.Vocalized;
    info.Phonemes = record.Phonemes;
    info.Tags = record.Tags;
    info.Segments[0] = WordSegment(text, record);
    return info;
}

TWordInfo FromVerb(const AnsiString& text, const TAfalREC& record) {
    TWordInfo info;
    info.Word = record.Verb;
    info.Vocalized = record.Vocalized;
    info.Phonemes = record.Phonemes;
    info.Tags = record.Tags;
    info.Segments[0] = VerbSegment(text, record);
    return info;
}

// A word that is only punctuation and that no lexicon lists: a symbol.
bool IsSymbol(const AnsiString& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), IsPunctuation);
}

// The word standing alone as a suffix or a prefix (an affix written apart).
// A word that is both gets no pronunciation here: the sentence passes decide.
bool ReadStandaloneAffix(const TLexicons& lexicons, const AnsiString& word, TWordInfo& info) {
    // When the word is both prefix and suffix the prefix readings fill the fields, and the suffix
    // segment still comes first. Phonemes are set only for a word that is just one of the two and
    // has a single reading, that is, when the second reading is empty.
    TAffixReadings suffix{}, prefix{};
    const bool isSuffix = lexicons.FindSuffixReadings(word, suffix);
    const bool isPrefix = lexicons.FindPrefixReadings(word, prefix);
    if (!isSuffix && !isPrefix)
        return false;
    const TAffixReadings& readings = isPrefix ? prefix : suffix;
    const bool single = readings[1].Affix.empty();
    info.Word = readings[0].Affix;
    info.Vocalized = readings[0].Vocalized;
    info.Phonemes = single && !(isPrefix && isSuffix) ? readings[0].Phonemes : AnsiString();
    info.Segments.clear();
    if (isSuffix)
        info.Segments.push_back(AffixSegment(word, std::move(suffix), 1));
    if (isPrefix)
        info.Segments.push_back(AffixSegment(word, std::move(prefix), 2));
    return true;
}

// "و" joined to the front or the back of a lexicon word.
bool ReadJoinedVav(const TLexicons& lexicons, const AnsiString& word, TWordInfo& info) {
    // A word no longer than the vav itself is never split. The leading vav is tried first: it is
    // said "va" before the rest, while a trailing vav adds "o"; in that case the segment keeps the
    // whole word.
    if (word.size() <= Vav.size())
        return false;
    TWordsREC rest;
    if (word.starts_with(Vav) && lexicons.FindWord(word.substr(Vav.size()), rest)) {
        info = FromWord(word.substr(Vav.size()), rest);
        info.Word = word;
        info.Phonemes = "va" + rest.Phonemes;
        info.Vocalized = AnsiString(VavWithFatha) + rest.Vocalized;
        return true;
    }
    if (word.ends_with(Vav) && lexicons.FindWord(word.substr(0, word.size() - Vav.size()), rest)) {
        info = FromWord(word, rest);
        info.Word = word;
        info.Phonemes = rest.Phonemes + "o";
        info.Vocalized = rest.Vocalized + AnsiString(VavWithDamma);
        return true;
    }
    return false;
}

AnsiString WithoutMarks(const AnsiString& typed) {
    AnsiString bare;
    for (char c : typed)
        if (!IsMark(c))
            bare += c;
    return bare;
}

std::size_t CountOf(const AnsiString& word, std::string_view set) {
    return static_cast<std::size_t>(std::count_if(
        word.begin(), word.end(), [&](char c) { return set.find(c) != std::string_view::npos; }));
}

} // namespace

TWordInfo TWordAnalyser::ResolveWord(int position, const AnsiString& rawWord,
                                     const AnsiString& previousWord) {
    AnsiString word = rawWord;
    TWordsREC record;
    const AnsiString positionText = PositionText(position);
    // Every return of ResolveWord goes through this, which stamps the same padded position on each
    // segment and cuts the fields.
    const auto finish = [&](TWordInfo result) {
        for (TInfo& segment : result.Segments)
            segment.Seg.Position = positionText;
        CutToFields(result);
        return result;
    };
    // The hamza is stripped only when the full word is unknown; AnalyseOne then adds "ye". The
    // tanwin is stripped only if the full word is unknown and the word without it is known, and
    // AnalyseOne writes it back with "an".
    if (word.ends_with(Hamza) && !FLexicons.FindWord(word, record)) {
        word.resize(word.size() - Hamza.size());
        FHamzaDropped = true;
    }
    if (word.ends_with(Tanwin) && !FLexicons.FindWord(word, record) &&
        FLexicons.FindWord(word.substr(0, word.size() - Tanwin.size()), record)) {
        word.resize(word.size() - Tanwin.size());
        FTanwinDropped = true;
    }
    // Phrase lookup requires the lexicons' Tabdil_Ebarat setting; an unknown phrase falls through
    // to the ordinary lookups with the marks still on.
    if (word.size() >= 2 && word.front() == PhraseMark && word.back() == PhraseMark &&
        FLexicons.Settings.Tabdil_Ebarat) {
        TEbaratREC phrase;
        if (FLexicons.FindPhraseReading(word.substr(1, word.size() - 2), phrase)) {
            TWordInfo info;
            info.Word = info.Vocalized = phrase.Text;
            info.Phonemes = phrase.Phonemes;
            info.Tags = phrase.Tags;
            return finish(std::move(info));
        }
    }
    // A positive index from the user dictionary overrides every lexicon; the record fills the
    // fields but no segment.
    if (const int k = FLexicons.UserDictionary().Find(NormaliseKey(word)); k > 0) {
        const TWordsREC user = FLexicons.UserDictionary().WordRecord(k);
        TWordInfo info;
        info.Word = user.Word;
        info.Vocalized = user.Vocalized;
        info.Phonemes = user.Phonemes;
        info.Tags = user.Tags;
        return finish(std::move(info));
    }
    TAfalREC verb;
    // The verb reading that depends on the previous word is tried before the plain word lookup, so
    // the context reading wins.
    if (!previousWord.empty() && FLexicons.FindVerbAfter(word, previousWord, verb))
        return finish(FromVerb(word, verb));
    if (FLexicons.FindWord(word, record))
        return finish(FromWord(word, record));
    if (FLexicons.FindVerb(word, verb))
        return finish(FromVerb(word, verb));
    TWordInfo info;
    if (ReadStandaloneAffix(FLexicons, word, info))
        return finish(std::move(info));
    TWordTwoREC pair;
    // The pair spans the previous word and this one; AnalyseWords sees the Pair segment and puts
    // this result in place of the previous entry.
    if (!previousWord.empty() && FLexicons.FindWordPair(previousWord, word, pair)) {
        info.Word = pair.Word1 + pair.Word2;
        info.Vocalized = info.Word;
        info.Phonemes = pair.Phonemes;
        info.Tags = pair.Tags;
        TInfo& segment = info.Segments[0];
        segment.Text = word;
        segment.SegTags = pair.Tags;
        segment.Seg.Kind = TSegKind::Pair;
        segment.Seg.PairRec = std::move(pair);
        return finish(std::move(info));
    }
    if (ReadJoinedVav(FLexicons, word, info))
        return finish(std::move(info));
    return finish(AnalyseUnlistedWord(word));
}

TWordInfo TWordAnalyser::AnalyseUnlistedWord(const AnsiString& word) {
    TWordInfo info;
    info.Word = word;
    info.Vocalized = word;
    // Symbols get the SY tag and no phonemes.
    if (IsSymbol(word)) {
        // A punctuation mark the lexicon does not list: no piece of it can
        // be a word or an affix, so it is not decomposed.
        info.Tags = TTagSet{TType::SY};
        return info;
    }
    using Choose = TWordInfo (*)(const TLexicons&, const AnsiString&, TSegmentations);
    // Tried in this order, and the first analysis that returns a non-empty Word wins; letter rules
    // are the last resort.
    const std::pair<TDecomposeMode, Choose> analyses[] = {
        {TDecomposeMode::VerbAffixes, ChooseVerbAnalysis},
        {TDecomposeMode::Affixes, ChooseAffixAnalysis},
        {TDecomposeMode::Compounds, ChooseCompound},
    };
    TPieceLookups lookups(FLexicons); // shared by the three analyses
    for (const auto& [mode, choose] : analyses) {
        TWordInfo analysed = choose(FLexicons, word, EnumerateSegmentations(lookups, word, mode));
        if (!analysed.Word.empty())
            return analysed;
    }
    info.Phonemes = LettersToPhonemes(word);
    return info;
}

TWordInfo TWordAnalyser::ReadNumber(int position, const AnsiString& word) {
    // If DigitsToWords yields nothing, the digits are resolved as an ordinary word with no
    // previous word.
    const AnsiString words = DigitsToWords(word, NumberJoiner);
    if (words.empty())
        return ResolveWord(position, word, {});
    TWordInfo info;
    info.Word = words;
    // A number in digits is a number word: the noun before it takes its ezafe
    // ("ساعت 10" sAwate dah, "پلاک 25"), which an empty tag set would forbid.
    info.Tags = TTagSet{TType::A2};
    // Each space-separated number word is resolved at the same position and its phonemes are
    // appended. Example: after a piece said "si", the joiner adds "yo", giving "siyo", before the
    // next piece's phonemes.
    for (std::size_t start = 0; start < words.size();) {
        const std::size_t stop = std::min(words.find(' ', start), words.size());
        if (stop > start) {
            const TWordInfo part = ResolveWord(position, words.substr(start, stop - start), {});
            if (part.Phonemes == "va")
                info.Phonemes += info.Phonemes.ends_with("si") ? "yo" : "o";
            else
                info.Phonemes += part.Phonemes;
        }
        start = stop + 1;
    }
    // ResolveWord on the pieces can set these flags; they are cleared so they do not reach the
    // next word.
    FHamzaDropped = FTanwinDropped = false;
    CutToFields(info);
    return info;
}

// Returns an empty record unless the piece is a standalone affix whose first segment is a suffix
// reading; AnalyseWords then falls back to AnalyseOne. The ezafe is 1 unless this piece also ends
// with a non-joiner.
TWordInfo TWordAnalyser::ReadSuffixAfterNonJoiner(AnsiString word) {
    TWordInfo info;
    const bool joinerAfter = word.ends_with(ZeroWidthNonJoiner);
    if (joinerAfter)
        word.pop_back();
    if (word.empty() || !ReadStandaloneAffix(FLexicons, word, info) ||
        info.Segments[0].Seg.AffixReadings[0].Side != 1)
        return {};
    info.Ezafe = joinerAfter ? 0 : 1;
    CutToFields(info);
    return info;
}

TWordInfo TWordAnalyser::AnalyseOne(int position, AnsiString word, const AnsiString& previous) {
    // Ezafe is allowed by default and forbidden when the word ends with the non-joiner, which is
    // removed before any lookup.
    std::uint8_t ezafe = 1;
    if (word.ends_with(ZeroWidthNonJoiner)) {
        word.pop_back();
        ezafe = 0;
    }
    const auto token = [&] {
        TWordInfo info;
        info.Word = word;
        info.Token = 1;
        CutToFields(info);
        return info;
    };
    if (word.size() == 2 && word[0] == ZeroWidthNonJoiner &&
        static_cast<unsigned char>(word[1]) >= FirstControlToken &&
        static_cast<unsigned char>(word[1]) <= LastControlToken)
        return token();
    // A word that was only the non-joiner yields an empty record.
    if (word.empty())
        return {};
    TWordsREC record;
    const auto first = static_cast<unsigned char>(word[0]);
    // A word starting with a control byte or a byte outside IsWordStart becomes a token when it
    // has a space or the lexicon does not list it.
    if ((first < ' ' || !IsWordStart(first)) &&
        (word.find(' ') != AnsiString::npos || !FLexicons.FindWord(word, record)))
        return token();
    // Only the first character is checked; ReadNumber falls back to ordinary lookup when the
    // conversion fails.
    if (first >= '0' && first <= '9')
        return ReadNumber(position, word);
    const std::size_t marks = CountOf(word, ShortVowelMarks);
    // A single kasra typed at the end is the ezafe, said on the word without it.
    const bool typedKasra = word.size() >= 2 && word.back() == Kasra && marks == 1;
    // A typed final kasra is resolved without that mark. Otherwise a word with at least two
    // unmarked characters and some short-vowel marks goes to the vocalised lookup, and all other
    // words to ResolveWord.
    TWordInfo info = typedKasra ? ResolveWord(position, word.substr(0, word.size() - 1), previous)
                     : WithoutMarks(word).size() >= 2 && marks > 0
                         ? ResolveVocalizedWord(word, position)
                         : ResolveWord(position, word, previous);
    if (typedKasra) {
        // The kasra is said as "e" unless the reading already ends with it; ezafe 0 stops the
        // sentence passes from adding another.
        if (!info.Phonemes.ends_with("e"))
            info.Phonemes += "e";
        ezafe = 0;
    }
    info.Ezafe = ezafe;
    if (FHamzaDropped)
        info.Phonemes += "ye";
    if (FTanwinDropped) {
        info.Word += AnsiString(Tanwin);
        info.Phonemes += "an";
        info.Tags = TTagSet{TType::G2};
    }
    // Cleared so the next word starts without a dropped hamza or tanwin.
    FHamzaDropped = FTanwinDropped = false;
    CutToFields(info);
    return info;
}

std::vector<TWordInfo> TWordAnalyser::AnalyseWords(const std::vector<AnsiString>& words) {
    std::vector<TWordInfo> list;
    AnsiString previous;
    bool afterNonJoiner = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The previous word is remembered without its non-joiner, so context lookups see the bare
        // form.
        const AnsiString word = NormaliseKey(words[i]);
        TWordInfo info = afterNonJoiner ? ReadSuffixAfterNonJoiner(word)
                                        : AnalyseOne(static_cast<int>(i), word, previous);
        if (afterNonJoiner && info.Word.empty())
            info = AnalyseOne(static_cast<int>(i), word, previous);
        afterNonJoiner = word.ends_with(ZeroWidthNonJoiner);
        previous = afterNonJoiner ? word.substr(0, word.size() - 1) : word;
        // A pair reading replaces the previous entry, so the two written words make one entry; on
        // an empty list it is simply appended.
        if (info.Segments[0].Seg.Kind == TSegKind::Pair && !list.empty())
            list.back() = std::move(info); // the expression takes the previous word's place
        else
            list.push_back(std::move(info));
    }
    return list;
}

// All lexicon readings of the unmarked form are gathered. An exact vocalised match wins, and if
// several match the last one is kept; otherwise the reading with the highest positive
// VowelMarkScore wins, with ties going to the earlier one. With no reading chosen, letter rules
// read the typed word, marks included.
TWordInfo TWordAnalyser::ResolveVocalizedWord(const AnsiString& typed, int position) {
    const AnsiString bare = WithoutMarks(typed);
    std::vector<TWordsREC> readings;
    for (std::int64_t number : FLexicons.WordReadings(bare)) {
        TWordsREC reading;
        if (FLexicons.ReadWord(number, reading))
            readings.push_back(reading);
    }
    const TWordsREC* chosen = nullptr;
    for (const TWordsREC& reading : readings)
        if (reading.Vocalized == typed)
            chosen = &reading;
    if (chosen == nullptr) {
        int best = 0;
        for (const TWordsREC& reading : readings)
            if (const int score = VowelMarkScore(typed, reading.Vocalized); score > best) {
                best = score;
                chosen = &reading;
            }
    }
    TWordInfo info;
    if (chosen != nullptr) {
        info = FromWord(bare, *chosen);
        // Keeps the word as the user typed it, marks included, up to its own capacity.
        info.Word = typed.substr(0, WordInfoCapacity::TypedWord);
        info.Segments[0].Seg.Position = PositionText(position);
    } else {
        info.Word = typed;
        info.Vocalized = typed;
        info.Phonemes = LettersToPhonemes(typed);
    }
    CutToFields(info);
    return info;
}

// i walks the typed word and j the candidate. A typed letter moves j past one character, and past
// the mark after it when there is one. Each typed mark scores +1 when it equals the candidate's
// mark at j, and -1 otherwise. A typed sukun also scores +1 when the candidate has no mark at j +
// 1. Example with letters X and Y: typed "X" fatha "Y" scores 1 against "X" fatha "Y", -1 against
// "X" damma "Y" and -1 against "XY".
int VowelMarkScore(std::string_view typed, std::string_view candidate) {
    int score = 0;
    std::size_t j = 0;
    const auto markAt = [&](std::size_t k) { return k < candidate.size() && IsMark(candidate[k]); };
    for (std::size_t i = 0; i < typed.size();) {
        if (!IsMark(typed[i])) {
            j += markAt(j) ? 2 : 1;
            ++i;
            continue;
        }
        if (j < candidate.size() && candidate[j] == typed[i]) {
            ++score;
            ++i, ++j;
        } else if (typed[i] == Sukun && !markAt(j + 1)) {
            ++score;
            ++i, ++j;
        } else if (markAt(j)) {
            --score;
            ++i, ++j;
        } else {
            --score;
            ++i;
        }
    }
    return score;
}

std::vector<std::vector<AnsiString>> SplitSentences(std::string_view text) {
    std::vector<std::vector<AnsiString>> sentences(1);
    AnsiString word;
    const auto endWord = [&] {
        if (!word.empty())
            sentences.back().push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "3.5", "12:30", "1,000": a mark between digits belongs to the number.
        const bool insideNumber =
            !word.empty() && std::isdigit(static_cast<unsigned char>(word.back())) &&
            i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            endWord();
        } else if (c == ZeroWidthNonJoiner) {
            // The pieces of a word written with a non-joiner are words of
            // their own; the first keeps the mark (it takes no ezafe).
            word += c;
            endWord();
        } else if (IsPunctuation(c) && !insideNumber) {
            endWord();
            sentences.back().emplace_back(1, c);
            if (SentenceEnds.find(c) != std::string_view::npos)
                sentences.emplace_back();
        } else {
            word += c;
        }
    }
    endWord();
    // Removes the empty sentence opened by a final end mark and any sentence of whitespace only.
    std::erase_if(sentences, [](const auto& s) { return s.empty(); });
    return sentences;
}
