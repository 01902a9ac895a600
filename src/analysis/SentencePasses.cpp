/*
 * Rewrites an analysed sentence in place. It merges neighbouring entries (Arabic constructions,
 * detached suffixes, mi/nemi prefixes, lexicon word pairs, number-and-number), fills stems and
 * missing pronunciations, then sets phrase breaks and intonation. RunSentencePasses fixes the
 * order: the joins run before SetStemFields, so stems come from the merged words, and breaks and
 * intonation run last, on the final list. The merging passes erase entries while walking by index
 * and adjust the index after each erase. SpokenSentence then joins the readings that remain.
 */
#include "SentencePasses.h"

#include "Decompose.h"
#include "LetterRules.h"
#include "PassHelpers.h"
#include "WordAnalysis.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

using namespace passes;

namespace {

constexpr std::string_view MoonLetters = "\xC7\xC8\xCC\xCD\xCE\xDA\xDB\xDD\xDE\xDF\xE3\xE5\xE6\xED";
constexpr std::string_view SunLetters = "\xCA\xCB\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xE1\xE4";
constexpr std::string_view Ibn = "\xC7\xC8\xE4"; // ابن
constexpr std::string_view Ey = "\xC7\xED";      // اي
constexpr std::string_view Period = ".";
constexpr std::string_view QuestionMarks[] = {"\xBF", "?"};
constexpr std::string_view Exclamation = "!";

// Values written to TWordInfo::Break; SentenceEnd is only ever put on the last entry.
enum BreakLevel : std::uint8_t { NoBreak = 0, Minor = 1, Major = 2, SentenceEnd = 3 };
// Values written to TWordInfo::Intonation.
enum Contour : std::int32_t { Statement = 2, Question = 3, Exclaim = 4 };

bool IsMoonLetter(char c) {
    return MoonLetters.find(c) != std::string_view::npos;
}
bool IsSunLetter(char c) {
    return SunLetters.find(c) != std::string_view::npos;
}

// An index past the end is ignored, so callers may erase i + 1 without checking it first.
void Erase(TWordList& list, std::size_t i) {
    if (i < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

// The kinship words before an Arabic name with the article, and their readings.
const AnsiString* KinshipReading(const AnsiString& word) {
    // Looked up by exact written form; a miss returns nullptr.
    static const std::array<std::pair<AnsiString, AnsiString>, 9> readings = {{
        {"\xC7\xC8\xC7", "waba"}, // ابا
        {"\xC7\xC8\xE6", "wabo"}, // ابو
        {"\xC7\xC8\xED", "wabe"}, // ابي
        {"\xC7\xCE\xC7", "waxa"}, // اخا
        {"\xC7\xCE\xE6", "waxo"}, // اخو
        {"\xC7\xCE\xED", "waxe"}, // اخي
        {"\xD0\xC7", "za"},       // ذا
        {"\xD0\xE6", "zo"},       // ذو
        {"\xD0\xED", "ze"},       // ذي
    }};
    for (const auto& [written, reading] : readings)
        if (written == word)
            return &reading;
    return nullptr;
}

// A match on either the reading or the written form is enough.
bool IsMiWord(const TWordInfo& word, std::string_view written, std::string_view phonemes) {
    return word.Phonemes == phonemes || word.Word == written;
}

// The suffix reading that joins a detached suffix to the word before it.
const TPasPishREC* DetachedSuffixReading(const TInfo& segment, const ArrayTType& tagList,
                                         const std::function<bool(const TPasPishREC&)>& accept) {
    // Readings are scanned in order up to the first one with an empty Affix. The first reading
    // that can attach to the previous word's tags and passes accept is returned.
    for (const TPasPishREC& reading : segment.Seg.AffixReadings) {
        if (reading.Affix.empty())
            break;
        if (ListMeetsTags(tagList, reading.AttachTo) && accept(reading))
            return &reading;
    }
    return nullptr;
}

// F1 or F2 decides Major outright. Otherwise the first listed class present decides: an
// always-major class gives Major, and any other gives Major only when the next word has no F tag,
// else Minor. For example, t0 with F3 and t1 with F6 gives Minor. A verb with none of these gives
// NoBreak.
std::uint8_t VerbBreak(TTagSet t0, TTagSet t1) {
    if (Has(t0, "F1") || Has(t0, "F2"))
        return Major;
    // The first class the verb has decides; some always end a phrase.
    struct VerbClass {
        TTagPart Class;
        bool AlwaysMajor;
    };
    static constexpr VerbClass classes[] = {{"F3", false}, {"F4", true},  {"F5", false},
                                            {"F6", false}, {"F7", false}, {"F8", false},
                                            {"F9", false}, {"F11", true}};
    for (const VerbClass& verb : classes)
        if (Has(t0, verb.Class))
            return verb.AlwaysMajor || !Has(t1, "F") ? Major : Minor;
    return NoBreak;
}

} // namespace

// The word must be longer than the article, start with it, and have a remainder that is a lexicon
// word; otherwise the fallback is returned. After a moon letter "l" is put before the reading;
// after a sun letter the first phoneme is doubled, so "sams" becomes "ssams". Any other letter, or
// empty phonemes, gives an empty string rather than the fallback.
AnsiString ArticleReading(const TLexicons& lexicons, const AnsiString& word,
                          const AnsiString& fallback) {
    TWordsREC found;
    if (word.size() <= words::Article.size() || !word.starts_with(words::Article) ||
        !lexicons.FindWord(word.substr(words::Article.size()), found))
        return fallback;
    const char letter = word[words::Article.size()];
    if (IsMoonLetter(letter))
        return "l" + found.Phonemes;
    if (IsSunLetter(letter) && !found.Phonemes.empty())
        return found.Phonemes.substr(0, 1) + found.Phonemes;
    return {};
}

void ArabicConstructions(const TLexicons& lexicons, TWordList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        TWordInfo& c = list[i];
        const TWordInfo& n = At(list, static_cast<std::ptrdiff_t>(i) + 1);
        // Evaluated only when used, before any erase shifts the next entry.
        const auto nextReading = [&] {
            return n.Word.starts_with(words::Article) ? ArticleReading(lexicons, n.Word, n.Phonemes)
                                                      : n.Phonemes;
        };
        // The ibn construction merges the previous noun, ibn and the next word into the previous
        // entry, read as "ebne" plus the next word's reading and tagged N3.
        if (i > 0 && c.Word == Ibn && i + 1 < list.size() && Has(list[i - 1].Tags, "N")) {
            TWordInfo& p = list[i - 1];
            p.Word += AnsiString(words::KasraMark) + c.Word + n.Word;
            Cut(p.Word, WordInfoCapacity::Word);
            p.Phonemes += "ebne" + nextReading();
            p.Tags = TTagSet{TType::N3};
            // The later entry is erased first so that index i still points at ibn.
            Erase(list, i + 1);
            Erase(list, i);
            --i; // the merged entry is the previous word of what follows
            continue;
        }
        TWordsREC record;
        // A verb homograph becomes a lexicon word when it is tagged as a verb after a Z2 word, or
        // when ra follows it.
        if (IsVerbHomograph(c.Word) &&
            ((Has(c.Tags, "F") && i > 0 && Has(list[i - 1].Tags, "Z2")) || n.Word == words::Ra) &&
            lexicons.FindWord(c.Word, record)) {
            ReadAsWord(c, record);
            continue;
        }
        TWordTwoREC pair;
        // A kinship word before an article word merges with it into one N3 entry, unless the pair
        // lexicon already holds the pair; no index change is needed because only the next entry is
        // erased.
        if (const AnsiString* kinship = KinshipReading(c.Word);
            kinship != nullptr && i + 1 < list.size() && n.Word.starts_with(words::Article) &&
            !lexicons.FindWordPair(c.Word, n.Word, pair)) {
            c.Phonemes = *kinship + ArticleReading(lexicons, n.Word, n.Phonemes);
            c.Word += n.Word;
            Cut(c.Word, WordInfoCapacity::Word);
            c.Tags = TTagSet{TType::N3};
            Erase(list, i + 1);
        }
    }
}

void JoinDetachedSuffixes(TWordList& list) {
    // اش اي ايم ايد اند مان شان ها يي, and the plural with its ezafe or
    // article (هاي هايي) and the comparative (تر ترين), which a non-joiner
    // also sets apart.
    static const std::set<AnsiString> plainlyJoined = {
        "\xC7\xD4",         "\xC7\xED",     "\xC7\xED\xE3",    "\xC7\xED\xCF", "\xC7\xE4\xCF",
        "\xE3\xC7\xE4",     "\xD4\xC7\xE4", "\xE5\xC7",        "\xED\xED",     "\xE5\xC7\xED",
        "\xE5\xC7\xED\xED", "\xCA\xD1",     "\xCA\xD1\xED\xE4"};
    // Only adjacent non-token words qualify, where the current one begins with an affix segment
    // whose first reading has Side 1.
    for (std::size_t i = 1; i < list.size(); ++i) {
        TWordInfo& c = list[i];
        TWordInfo& p = list[i - 1];
        const TInfo& first = c.Segments[0];
        if (c.Token != 0 || p.Token != 0 || first.Seg.Kind != TSegKind::Affix ||
            first.Seg.AffixReadings[0].Side != 1)
            continue;
        const ArrayTType tagList = TagsToList(p.Tags);
        const AnsiString suffix = NormaliseKey(first.Text);
        const TPasPishREC* reading = nullptr;
        // The suffix "at" joins only after a word whose reading ends in "h" or "i" or whose
        // writing ends in heh, and then only through a reading whose sole feature is sh2.
        if (suffix == "\xC7\xCA") { // ات
            if (p.Phonemes.ends_with("h") || p.Phonemes.ends_with("i") ||
                p.Word.ends_with(words::Heh))
                reading = DetachedSuffixReading(first, tagList, [](const TPasPishREC& r) {
                    return FeaturesExactly(r, TFeature::sh2);
                });
        } else if (suffix == "\xC7\xE3") { // ام
            reading = DetachedSuffixReading(first, tagList,
                                            [](const TPasPishREC& r) { return r.Side != 2; });
        } else if (suffix == "\xED") { // ي: after a silent "ه" the written ezafe
            const bool silentHeh = p.Word.ends_with(words::Heh) && p.Phonemes.ends_with("e");
            reading = DetachedSuffixReading(first, tagList, [&](const TPasPishREC& r) {
                return !silentHeh || HasFeature(r, TFeature::Kasreh);
            });
        } else if (plainlyJoined.contains(suffix)) {
            reading =
                DetachedSuffixReading(first, tagList, [](const TPasPishREC&) { return true; });
        } else if (suffix == "\xC8\xD1") { // بر: a word of its own
            if (const TPasPishREC* own =
                    DetachedSuffixReading(first, tagList, [](const TPasPishREC&) { return true; }))
                c.Phonemes = own->Phonemes;
            continue;
        }
        if (reading == nullptr)
            continue;
        // The suffix's written form, vocalised form and reading are appended to the previous word,
        // which takes the reading's result tags.
        p.Word += reading->Affix;
        p.Vocalized += reading->Vocalized;
        p.Phonemes += reading->Phonemes;
        p.Tags = reading->ResultTags;
        // The joined word may take an ezafe as the suffix could, unless the
        // suffix is the ezafe itself.
        p.Ezafe = HasFeature(*reading, TFeature::Kasreh) ? 0 : c.Ezafe;
        Erase(list, i);
        // The entry at i is now the next word, so stepping back lets a further detached suffix
        // join the grown word.
        --i;
    }
}

void JoinVerbPrefixes(TWordList& list) {
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        TWordInfo& c = list[i];
        TWordInfo& n = list[i + 1];
        const bool mi = IsMiWord(c, words::Mi, "mi");
        const bool nemi = !mi && IsMiWord(c, words::Nemi, "nemi");
        if (!mi && !nemi)
            continue;
        const bool verb = Has(n.Tags, "F");
        const bool tavan = n.Word == words::Tavan;
        if (!verb && !tavan)
            continue;
        // The prefix is folded into the next entry, and the prefix entry is erased without
        // stepping back, so the merged word is not tested as a prefix again.
        n.Word = AnsiString(mi ? words::Mi : words::Nemi) + n.Word;
        Cut(n.Word, WordInfoCapacity::Word);
        n.Phonemes = (mi ? "mi" : "nemi") + n.Phonemes;
        // mi with tavan becomes an F6 verb; nemi with tavan keeps tavan's tags.
        if (!verb && mi)
            n.Tags = TTagSet{TType::F6};
        Erase(list, i);
    }
}

void JoinWordPairs(const TLexicons& lexicons, TWordList& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        TWordInfo& c = list[i];
        TWordInfo& p = list[i - 1];
        if (c.Token != 0 || p.Token != 0)
            continue;
        const TInfo* segC = LastSegment(c, TSegKind::Word);
        const AnsiString sp = StemOf(p);
        const AnsiString sc = segC == nullptr ? AnsiString() : segC->Text;
        TWordTwoREC pair;
        AnsiString phonemes;
        // The pair is first looked up by the two stems, which may be shorter than the written
        // words.
        if (!sp.empty() && !sc.empty() && lexicons.FindWordPair(sp, sc, pair)) {
            const AnsiString& phC = segC->Seg.WordRec.Phonemes;
            // The rest is what follows the stem's reading in the current word; for example,
            // "ketabha" with stem reading "ketab" leaves "ha".
            const AnsiString rest = c.Phonemes.substr(std::min(phC.size(), c.Phonemes.size()));
            const auto inPair = [&](const AnsiString& ph) {
                return !ph.empty() && pair.Phonemes.find(ph) != AnsiString::npos;
            };
            const auto someReadingInPair = [&] {
                for (std::int64_t number : lexicons.WordReadings(sc)) {
                    TWordsREC reading;
                    if (lexicons.ReadWord(number, reading) && inPair(reading.Phonemes))
                        return true;
                }
                return false;
            };
            // If both words are bare stems, the pair's reading is used as it is. If only the
            // previous word is bare, the rest is kept, but only when the stem's reading, or one of
            // its lexicon readings, appears in the pair's reading.
            if (sp == p.Word && sc == c.Word)
                phonemes = pair.Phonemes;
            else if (sp == p.Word && (inPair(phC) || someReadingInPair()))
                phonemes = pair.Phonemes + rest;
        } else if (!sp.empty() && sp == p.Word && lexicons.FindWordPair(sp, c.Word, pair)) {
            phonemes = pair.Phonemes;
        }
        if (!phonemes.empty()) {
            c.Word = p.Word + c.Word;
            Cut(c.Word, WordInfoCapacity::Word);
            c.Phonemes = phonemes;
            c.Tags = pair.Tags;
        } else if (!c.Tags.Empty() && c.Word.starts_with(words::Article) && c.Word.size() > 2 &&
                   IsMoonLetter(c.Word[2]) && c.Phonemes.size() >= 2) {
            c.Word = p.Word + c.Word;
            Cut(c.Word, WordInfoCapacity::Word);
            c.Phonemes = p.Phonemes + "ol" + c.Phonemes.substr(2);
            c.Tags = {};
        } else {
            continue;
        }
        // The merged word replaces the current entry, and the previous one is removed; stepping
        // back lets the merged word meet the next word as a pair.
        Erase(list, i - 1);
        --i;
    }
}

// Tokens and empty words are skipped, so their stem fields keep what they held before.
void SetStemFields(TWordList& list) {
    for (TWordInfo& word : list) {
        if (word.Word.empty() || word.Token != 0)
            continue;
        word.StemWord = StemOf(word);
        word.StemInfinitive = InfinitiveOf(word);
    }
}

void NumberAnd(TWordList& list) {
    for (std::size_t i = 0; i + 2 < list.size(); ++i) {
        TWordInfo& c = list[i];
        const TWordInfo& n = list[i + 1];
        const TTagSet t2 = list[i + 2].Tags;
        AnsiString va = n.Phonemes;
        // Trims spaces on both sides; a reading of only spaces becomes empty and does not match.
        va.erase(0, va.find_first_not_of(' '));
        va.erase(va.find_last_not_of(' ') + 1);
        // Matches a number, then "va", then a number-like word tagged A1, A4 or A5.
        if (!Has(c.Tags, "A1") || va != "va" || !(Has(t2, "A1") || Has(t2, "A4") || Has(t2, "A5")))
            continue;
        // The conjunction folds into the first number as "o", or as "yo" after "si".
        c.Phonemes += c.Phonemes == "si" ? "yo" : "o";
        c.Word += words::Vav;
        Erase(list, i + 1);
    }
}

void FillPronunciations(TWordList& list) {
    for (TWordInfo& word : list) {
        // A symbol is not spoken: it carries the sentence's breaks and contour.
        if (!word.Phonemes.empty() || word.Token != 0 || word.Tags.Has(TType::SY))
            continue;
        // Ey gets a fixed reading and the N8 tag; every other word is read letter by letter and
        // loses its tags.
        if (word.Word == Ey) {
            word.Phonemes = "wey";
            word.Tags = TTagSet{TType::N8};
        } else {
            word.Phonemes = LettersToPhonemes(word.Word);
            word.Tags = {};
        }
    }
}

void PhraseBreaks(TWordList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        TWordInfo& c = list[i];
        const TTagSet t0 = c.Tags;
        const TTagSet t1 = At(list, static_cast<std::ptrdiff_t>(i) + 1).Tags;
        // Nothing breaks before an AL word. Non-verbs get Minor, and verbs get VerbBreak's level;
        // NoBreak leaves any earlier value in place.
        if (!Has(t1, "AL")) {
            if (Has(t0, "F")) {
                if (const std::uint8_t level = VerbBreak(t0, t1); level != NoBreak)
                    c.Break = level;
            } else {
                c.Break = Minor;
            }
        }
        // The word before a final symbol always gets Minor, even when a Major was just set.
        if (i + 2 == list.size() && Has(t1, "SY"))
            c.Break = Minor;
    }
    if (!list.empty())
        list.back().Break = SentenceEnd;
}

void SentenceIntonation(TWordList& list) {
    // Runs only when at least two entries end in a symbol entry; a mark it does not know leaves
    // every contour unset.
    if (list.size() < 2 || !Has(list.back().Tags, "SY"))
        return;
    const AnsiString& mark = list.back().Word;
    // The contour goes to each non-final H6 word, or to the word before the mark when there is
    // none.
    const auto contour = [&](std::int32_t kind) {
        bool marked = false;
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            if (Has(list[i].Tags, "H6")) {
                list[i].Intonation = kind;
                marked = true;
            }
        if (!marked)
            list[list.size() - 2].Intonation = kind;
    };
    if (mark == Period)
        list[list.size() - 2].Intonation = Statement;
    else if (mark == QuestionMarks[0] || mark == QuestionMarks[1])
        contour(Question);
    else if (mark == Exclamation)
        contour(Exclaim);
}

void RunSentencePasses(const TLexicons& lexicons, const TAnalysisSettings& settings,
                       TWordList& list, TContextCues& cues) {
    // ContextHomographs runs twice: once on the joined suffixes and prefixes, and again after
    // pairs and compound verbs have merged entries.
    ArabicConstructions(lexicons, list);
    JoinDetachedSuffixes(list);
    JoinVerbPrefixes(list);
    ContextHomographs(lexicons, list, cues);
    JoinWordPairs(lexicons, list);
    CompoundVerbNouns(lexicons, list);
    CompoundVerbVerbs(lexicons, list);
    SetStemFields(list);
    ContextHomographs(lexicons, list, cues);
    if (settings.Analyse_Kasre) {
        EzafePass(lexicons, settings, list);
    } else {
        // With ezafe analysis off, every ezafe is cleared, so later passes see none.
        for (TWordInfo& word : list)
            word.Ezafe = 0;
    }
    if (settings.Tabdil_Va_O)
        VaOPass(lexicons, list);
    // NumberAnd runs after VaOPass, so it sees the conjunction's reading as VaOPass left it.
    NumberAnd(list);
    FillPronunciations(list);
    PhraseBreaks(list);
    SentenceIntonation(list);
}

// Joins the readings of non-token entries with single spaces and skips empty readings, so "a", ""
// and "b" give "a b".
AnsiString SpokenSentence(const TWordList& list) {
    AnsiString spoken;
    for (const TWordInfo& word : list) {
        if (word.Token != 0 || word.Phonemes.empty())
            continue;
        spoken += (spoken.empty() ? "" : " ") + word.Phonemes;
    }
    return spoken;
}
