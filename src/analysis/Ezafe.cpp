// The ezafe: the unwritten "e"/"ye" that links a word to the one after it,
// decided per word class from the tags of the following words, and "و"
// between a known pair of words read as "-o" on the first.

#include "PassHelpers.h"
#include "SentencePasses.h"

#include <algorithm>
#include <array>

using namespace passes;

namespace {

// Tested in N() against the verb read after an M2 word, and in F() against the written word after
// an F3 verb; a match denies the ezafe.
const std::array<std::string_view, 5> LightInfinitives = {
    "\xD4\xCF\xE4",             // شدن
    "\xC8\xE6\xCF\xE4",         // بودن
    "\x90\xD4\xCA\xE4",         // گشتن
    "\xCF\xC7\xD4\xCA\xE4",     // داشتن
    "\xCE\xE6\xC7\xD3\xCA\xE4", // خواستن
};
// Any of these as the written M1 word after the current one denies the ezafe in N() and M(), as a
// compound of the two stems does.
const std::array<std::string_view, 7> M1Verbs = {
    "\x90\xD4\xCA\xE4",             // گشتن
    "\xD4\xCF\xE4",                 // شدن
    "\xC8\xE6\xCF\xE4",             // بودن
    "\xCA\xE6\xC7\xE4\xD3\xCA\xE4", // توانستن
    "\xDF\xD1\xCF\xE4",             // كردن
    "\xCF\xC7\xD4\xCA\xE4",         // داشتن
    "\xCE\xE6\xC7\xD3\xCA\xE4",     // خواستن
};
// Matched whole against the current word's written form; a listed pronoun never gets the Z-class
// ezafe.
const std::array<std::string_view, 7> PronounsWithoutZEzafe = {
    "\xCA\xE6",             // تو
    "\xC7\xE6",             // او
    "\xE3\xC7",             // ما
    "\xD4\xE3\xC7",         // شما
    "\xC7\xED\xD4\xC7\xE4", // ايشان
    "\xC2\xE4\xE5\xC7",     // آنها
    "\xC7\xED\xE4\xE5\xC7", // اينها
};
// Compared whole: Khater drops its last phoneme before a verb in EzafePass, Vey and Ou never take
// the N-class ezafe, Man takes the Z-class one only before an S word, and a final Hah makes
// EzafeForm add plain e after h.
constexpr std::string_view Khater = "\xCE\xC7\xD8\xD1"; // خاطر
constexpr std::string_view Vey = "\xE6\xED";            // وي
constexpr std::string_view Ou = "\xC7\xE6";             // او
constexpr std::string_view Man = "\xE3\xE4";            // من
constexpr std::string_view Hah = "\xCD";                // ح

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& set, std::string_view word) {
    for (std::string_view w : set)
        if (w == word)
            return true;
    return false;
}

bool NonHead(TTagSet t) {
    // Every class rule refuses the ezafe when the next word has no tags or any of these.
    return NoTags(t) || HasAny(t, {"H", "SY", "TF", "AL", "A1", "D1"});
}

// The verb digit classes the rules test on the last tag of a set's text.
bool FClass(TTagSet t, int k) {
    // k must be 1 to 4: 1 is F1, F2, F4, F6, F8; 2 is F3, F5, F7, F9; 3 is F5, F7, F9; 4 is F4,
    // F6, F8. A set whose last tag is F7 matches 2 and 3; only the last tag's final character is
    // read.
    if (!Has(t, "F"))
        return false;
    const char digit = LastTagName(t).back(); // the text ends "...Fn,"
    static constexpr std::array<std::string_view, 4> classes = {"12468", "3579", "579", "468"};
    return classes[static_cast<std::size_t>(k - 1)].find(digit) != std::string_view::npos;
}

// The state of one word's ezafe decision: its neighbours and their tags.
class EzafeContext {
public:
    // Holds references to the lexicons and word list, so it must not outlive them; T0 is the
    // current word's tags as EzafePass adjusted them and can differ from W(0).Tags.
    EzafeContext(const TLexicons& lexicons, const TWordList& list, std::size_t i, TTagSet t0)
        : FLexicons(lexicons), FList(list), FIndex(i), T0(t0) {}

    const TWordInfo& W(int k) const { return At(FList, static_cast<std::ptrdiff_t>(FIndex) + k); }
    TTagSet T(int k) const { return W(k).Tags; }
    bool Compound(const AnsiString& noun, const AnsiString& infinitive) const {
        TAfal2REC record;
        return !noun.empty() && !infinitive.empty() &&
               FLexicons.IsCompoundVerb(noun, infinitive, record);
    }
    bool IsVerb(const AnsiString& written) const {
        TAfalREC record;
        return !written.empty() && FLexicons.FindVerb(written, record);
    }
    // The test "W1's stem forms a compound verb with Wk's infinitive" the classes share.
    bool StemCompoundWith(int k) const {
        return Has(T(k), "F") && Compound(W(1).StemWord, W(k).StemInfinitive);
    }

    // Each rule answers whether the current word may take an ezafe for one of its tag classes;
    // EzafePass requires the answer of every class present in T0.
    bool N() const;
    bool S() const;
    bool M() const;
    bool F() const;
    bool Z() const;
    bool A() const;

    const TLexicons& FLexicons;
    const TWordList& FList;
    std::size_t FIndex;
    TTagSet T0;
};

bool EzafeContext::N() const {
    const TWordInfo& w0 = W(0);
    // Starts at yes and clears it for each blocking case; the !e exit below lets the later rules
    // run only when nothing blocked, and among them only the F3/Z rule can set it back.
    bool e = true;
    if (W(1).Word.empty() || W(1).Token != 0)
        e = false;
    for (const TInfo& segment : w0.Segments)
        if (segment.Seg.Kind == TSegKind::Affix &&
            HasFeature(segment.Seg.AffixReadings[0], TFeature::Nakareh))
            e = false;
    // An immediate return, so no later rule restores the ezafe for H or A words, F1-class words,
    // or the two listed pronouns.
    if (HasAny(T0, {"H", "A"}) || FClass(T0, 1) || w0.Word == Vey || w0.Word == Ou)
        return false;
    if (NoTags(T(1)))
        e = e && !FirstIsAffix(W(1));
    e = e && !Has(T(1), "H") && !FClass(T(1), 1);
    // Before an F3, F5, F7 or F9 verb: blocked when W(2) is a verb not tagged F3, else when W(2)
    // opens with an affix whose features are exactly sh5, and whenever this stem and W(1)'s
    // infinitive form a compound.
    if (FClass(T(1), 2)) {
        if (Has(T(2), "F") && !Has(T(2), "F3"))
            e = false;
        else if (FirstIsAffix(W(2)))
            e = e && !FeaturesExactly(FirstAffixReading(W(2)), TFeature::sh5);
        if (Compound(w0.StemWord, W(1).StemInfinitive))
            e = false;
    }
    const bool w2Feal = HasFeature(FirstAffixReading(W(2)), TFeature::Feal);
    // After an M2 word the verb is W(2) if tagged F, otherwise W(3), behind a Feal-affixed W(2); a
    // light infinitive there, or its compound with W(1)'s stem, blocks.
    if (Has(T(1), "M2") && (Has(T(2), "F") || w2Feal)) {
        const AnsiString& v = Has(T(2), "F") ? W(2).StemInfinitive : W(3).StemInfinitive;
        if (OneOf(LightInfinitives, v) || Compound(W(1).StemWord, v))
            e = false;
    }
    if (Has(T(1), "M3") && Has(T(2), "F")) {
        const AnsiString& written = W(1).Word;
        // The stem is cut to two bytes shorter than the written word, never past its own length,
        // then Heh appended: a 6-byte word with a 6-byte stem gives its first 4 bytes plus Heh.
        const AnsiString stem = W(1).StemWord.substr(
            0, written.size() >= 2 ? std::min(W(1).StemWord.size(), written.size() - 2) : 0);
        if (Compound(stem + AnsiString(words::Heh), W(2).StemInfinitive))
            e = false;
    }
    if (Has(T(2), "M2"))
        e = e && !FClass(T(1), 1);
    if (FirstIsAffix(W(2)) && FirstAffixReading(W(2)).ResultTags == TTagSet{TType::TA})
        e = false;
    // An F4 W(2) blocks outright; otherwise F5, F7, F9 at W(1) or W(2) block, and so does Ast
    // after an S word.
    if (Has(T(2), "F4")) {
        e = false;
    } else {
        e = e && !FClass(T(1), 3) && !FClass(T(2), 3);
        if (W(2).Word == words::Ast && Has(T(1), "S"))
            e = false;
    }
    if (FClass(T(2), 4)) {
        // The verb tested is W(3) if it is a verb, W(4) if W(3) opens with a Feal affix, else W(2)
        // itself.
        const AnsiString& v = Has(T(3), "F") ? W(3).StemInfinitive
                              : HasFeature(FirstAffixReading(W(3)), TFeature::Feal)
                                  ? W(4).StemInfinitive
                                  : W(2).StemInfinitive;
        if (Compound(W(1).StemWord, v))
            e = false;
    }
    if (W(2).Word == words::Ra) {
        // An empty infinitive here makes Compound false without a lookup.
        const AnsiString v = FClass(T(3), 4) && Has(T(4), "F") ? W(4).StemInfinitive
                             : Has(T(3), "F")                  ? W(3).StemInfinitive
                                                               : AnsiString();
        if (Compound(W(1).StemWord, v))
            e = false;
    }
    if (!e)
        return false;
    if (Has(T(1), "N") && !Has(T(1), "N8")) {
        if (StemCompoundWith(2))
            e = false;
        if (Has(T(1), "N6") && IsVerb(W(1).Segments[0].Seg.VerbRec.Verb))
            e = false;
    }
    if (Has(T(1), "S") && !Has(T0, "S11") && StemCompoundWith(2))
        e = false;
    // F3 or Z at W(1) restores the ezafe after the compound checks above; the G, M1 and final
    // checks can still deny it.
    if (Has(T(1), "F3") || Has(T(1), "Z"))
        e = true;
    if (Has(T(1), "G") && !Has(T(1), "S") && !Has(T(1), "N"))
        e = false;
    if (Has(T(1), "M1") && (Compound(w0.StemWord, W(1).StemWord) || OneOf(M1Verbs, W(1).Word)))
        e = false;
    return e && !Has(T(1), "N8") && !Has(T(1), "S11") && !NonHead(T(1));
}

bool EzafeContext::S() const {
    // Starts true for an S next word that is not SY when this word is neither S10 nor S11;
    // otherwise true only for an N word other than N8, or an M word.
    bool f = Has(T(1), "S") && !Has(T0, "S11") && !Has(T0, "S10") && !Has(T(1), "SY")
                 ? true
                 : (Has(T0, "N") && !Has(T0, "N8")) || Has(T0, "M");
    if (Has(T(1), "AL") || Has(T(1), "SY"))
        f = false;
    f = f && !Has(T(1), "H");
    const bool w2Feal = HasFeature(FirstAffixReading(W(2)), TFeature::Feal);
    if (Has(T(1), "S") && (Has(T(2), "F") || w2Feal)) {
        const AnsiString& v = !Has(T(2), "F")                     ? W(3).StemInfinitive
                              : FClass(T(2), 4) && Has(T(3), "F") ? W(3).StemInfinitive
                                                                  : W(2).StemInfinitive;
        if (Compound(W(1).StemWord, v))
            f = false;
    }
    if (OnlyTag(T0, TType::S3))
        f = false;
    return f && !NonHead(T(1)) && !Has(T(1), "F");
}

bool EzafeContext::M() const {
    // Denied with no plain next word, when an N, S or M next word's stem forms a compound with a
    // verb two or three places on (by its tag), and for an M1 next word as in N().
    bool f = !(W(1).Word.empty() || W(1).Token != 0);
    if ((Has(T(1), "N") && !Has(T(1), "N8")) || (Has(T(1), "S") && !Has(T0, "S11")))
        if (StemCompoundWith(2) || StemCompoundWith(3))
            f = false;
    if (Has(T(1), "M2") && StemCompoundWith(2))
        f = false;
    if (Has(T(1), "M") && StemCompoundWith(3))
        f = false;
    if (Has(T(1), "M1") && (Compound(W(0).StemWord, W(1).StemWord) || OneOf(M1Verbs, W(1).Word)))
        f = false;
    return f && !NoTags(T(1)) && !Has(T(1), "F") && !NonHead(T(1));
}

bool EzafeContext::F() const {
    // A true result needs F3 in T0 and none of F1, F2, F5, F7, F9: the first test below requires
    // one of F3, F5, F7, F9 and the last denies F5, F7, F9.
    bool f = true;
    if (Has(T0, "F3") && OneOf(LightInfinitives, W(1).Word))
        f = false;
    if (!HasAny(T0, {"F3", "F5", "F7", "F9"}) || W(1).Word.empty()) {
        f = false;
    } else {
        const TWordInfo& w1 = W(1);
        const TTagSet verbTags = w1.Segments[0].Seg.VerbRec.Tags;
        // Taken from the next word's first-segment verb record when non-empty, else its own tags;
        // read only by the blocking-set test.
        const TTagSet w1Tags = verbTags.Empty() ? w1.Tags : verbTags;
        if (FirstIsAffix(w1) || FeaturesExactly(FirstAffixReading(w1), TFeature::sh5)) {
            f = false;
        } else if (HasAny(T(1), {"N", "S", "M"})) {
            if (Compound(w1.StemWord, W(2).StemInfinitive))
                f = false;
        } else if (Has(T(1), "F3") && Has(T(2), "F8") && Has(T(3), "F4")) {
            f = false;
        } else if (Has(T(1), "F3") && W(2).Word == words::Ast) {
            f = false;
        } else if (Has(T(1), "F3")) {
            if (Compound(w1.Word, W(2).StemInfinitive))
                f = false;
        } else if (Has(T(1), "F1") || Has(T(2), "F2")) {
            f = false;
        } else {
            const TTagSet blocking{TType::H1, TType::H2, TType::H3, TType::H4,
                                   TType::H5, TType::H6, TType::H7, TType::H8,
                                   TType::F1, TType::F4, TType::F5, TType::F8};
            if (SharesTag(w1Tags, blocking))
                f = false;
        }
        if (FirstIsAffix(W(2)) || FeaturesExactly(FirstAffixReading(W(2)), TFeature::sh5))
            f = false;
    }
    if (HasAny(T0, {"F1", "F2", "F5", "F7", "F9"}) || Has(T(1), "G1") || NonHead(T(1)))
        f = false;
    return f;
}

bool EzafeContext::Z() const {
    // Granted only to a Z1 word outside the pronoun list before an S1, N1, N2, N3, Z1 or Z2 word
    // with no TA word after it, and only when W(1) and W(2) form no compound.
    bool f = false;
    if (!OneOf(PronounsWithoutZEzafe, W(0).Word) && Has(T0, "Z1") &&
        HasAny(T(1), {"S1", "N1", "N2", "N3", "Z1", "Z2"}) && !Has(T(2), "TA"))
        f = !Compound(W(1).StemWord, W(2).StemInfinitive);
    if (W(0).Word == Man)
        f = f && Has(T(1), "S");
    return f && !NonHead(T(1));
}

bool EzafeContext::A() const {
    bool f = false;
    // Only an A4 word before an N1 or Z1 word qualifies; a compound of W(1)'s stem with W(2)'s
    // verb, or with W(3)'s when that is a verb, denies.
    if (!Has(T0, "A4") || (!Has(T(1), "N1") && !Has(T(1), "Z1")))
        f = false;
    else if (StemCompoundWith(2))
        f = false;
    else {
        f = true;
        if (Has(T(3), "F"))
            f = !Compound(W(1).StemWord, W(3).StemInfinitive);
    }
    return f && !Has(T(1), "F") && !NonHead(T(1));
}

bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> ends) {
    for (std::string_view end : ends)
        if (text.ends_with(end))
            return true;
    return false;
}

// A word ending in a suffix that is itself the written ezafe ("هایِ", the
// "یِ" after a vowel), or a lexicon word listed with it ("آقایِ" wAqAye),
// already says it; a second one would be said twice.
bool CarriesWrittenEzafe(const TWordInfo& word) {
    constexpr std::string_view YehWithKasra = "\xED\xF6"; // يِ
    const TInfo& last = word.Segments.back();
    // A lexicon word counts when its vocalized form ends in yeh with kasra and its phonemes end in
    // ye.
    if (last.Seg.Kind == TSegKind::Word && last.Seg.WordRec.Vocalized.ends_with(YehWithKasra) &&
        word.Phonemes.ends_with("ye"))
        return true;
    // Otherwise only a suffix, judged by its first reading's Side, counts, when any reading has
    // Kasreh and non-empty phonemes ending the word's phonemes.
    if (last.Seg.Kind != TSegKind::Affix || last.Seg.AffixReadings[0].Side != 1)
        return false;
    for (const TPasPishREC& reading : last.Seg.AffixReadings)
        if (HasFeature(reading, TFeature::Kasreh) && !reading.Phonemes.empty() &&
            word.Phonemes.ends_with(reading.Phonemes))
            return true;
    return false;
}

} // namespace

AnsiString EzafeForm(const AnsiString& word, const AnsiString& phonemes, bool addKasreVowel) {
    // Returns the text appended to the phonemes, empty, e or ye: ketAb gives e, kuh gives e, dAnA
    // gives ye only with addKasreVowel, a final i always ye, and a Heh read e gets ye unless ye
    // already ends it.
    if (word.ends_with(words::Heh) && phonemes.ends_with("e"))
        return phonemes.ends_with("ye") ? "" : "ye";
    if (EndsWithAny(phonemes, {"e", "A", "u"}))
        return addKasreVowel ? "ye" : "";
    if (phonemes.ends_with("o"))
        return !word.ends_with(words::Vav) || addKasreVowel ? "ye" : "";
    if (phonemes.ends_with("i"))
        return "ye";
    if (phonemes.ends_with("h"))
        return EndsWithAny(phonemes, {"Ah", "uh", "ih", "ah"}) || word.ends_with(Hah) ? "e" : "ye";
    return "e";
}

void EzafePass(const TLexicons& lexicons, const TAnalysisSettings& settings, TWordList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        TWordInfo& word = list[i];
        if (CarriesWrittenEzafe(word)) {
            word.Ezafe = 1;
            continue;
        }
        TTagSet seen = word.Tags;
        // A word tagged S7 alone is judged as N1 too, so the N rule applies.
        if (OnlyTag(seen, TType::S7))
            seen.Include(TType::N1);
        const EzafeContext x(lexicons, list, i, seen);
        const TTagSet t0 = x.T0;
        // The ezafe already on the word is the starting permission: a word with Ezafe 0 never
        // gains one here.
        bool allowed = word.Ezafe != 0;
        const TInfo* w1Stem = LastSegment(x.W(1), TSegKind::Word);
        // Denied for the last word of a list of two or more, a word repeated by the next, AB or K1
        // words, words before K2, and before an N or S word whose N6 stem is a known verb.
        if ((list.size() >= 2 && i + 1 == list.size()) || word.Word == x.W(1).Word ||
            HasAny(t0, {"AB", "K1"}) || Has(x.T(1), "K2") ||
            ((Has(x.T(1), "N") || Has(x.T(1), "S")) && w1Stem != nullptr &&
             Has(w1Stem->Seg.WordRec.Tags, "N6") && x.IsVerb(x.W(1).StemWord)))
            allowed = false;
        const AnsiString phonemes = word.Phonemes;
        // Denies exactly the endings for which EzafeForm would append nothing without the setting:
        // A, u, and o written with a final Vav.
        if (!settings.AddKasreVowel &&
            (EndsWithAny(phonemes, {"A", "u"}) ||
             (phonemes.ends_with("o") && word.Word.ends_with(words::Vav))))
            allowed = false;
        // The trim persists only when the ezafe is denied, since a granted one is built from
        // phonemes, read before the trim.
        if (word.Word == Khater && Has(x.T(1), "F") && !word.Phonemes.empty())
            word.Phonemes.pop_back();
        // Every class in T0 must pass its rule; H and SY words never do, G needs N1 too, and a D
        // word must not end in e.
        const bool passes = (!Has(t0, "N") || x.N()) && (!Has(t0, "S") || x.S()) &&
                            (!Has(t0, "M") || x.M()) && !Has(t0, "H") && (!Has(t0, "F") || x.F()) &&
                            (!Has(t0, "Z") || x.Z()) && (!Has(t0, "G") || Has(t0, "N1")) &&
                            (!Has(t0, "A") || x.A()) &&
                            (!Has(t0, "D") || !phonemes.ends_with("e")) && !Has(t0, "SY");
        if (NoTags(t0) || !allowed || !passes) {
            word.Ezafe = 0;
            continue;
        }
        // ketAb becomes ketAbe, with Ezafe 1 and a kasra mark appended to Vocalized.
        word.Phonemes = phonemes + EzafeForm(word.Word, phonemes, settings.AddKasreVowel);
        word.Ezafe = 1;
        word.Vocalized += words::KasraMark;
    }
}

void VaOPass(const TLexicons& lexicons, TWordList& list) {
    const auto stemOf = [](const TWordInfo& word) {
        const AnsiString stem = StemOf(word);
        if (!stem.empty())
            return stem;
        const TInfo* verb = LastSegment(word, TSegKind::Verb);
        return verb == nullptr ? AnsiString() : verb->Seg.VerbRec.Verb;
    };
    // Gives the word the pair's reading of it when that is one of its readings.
    const auto takeReading = [&](TWordInfo& word, const AnsiString& wanted, TTagSet tags) {
        // The pair's reading replaces the phonemes only when the lexicon lists several readings
        // and it is one of them; verbs are looked up by their last verb segment, other words by
        // stem.
        if (wanted.empty() || word.Phonemes.find(wanted) != AnsiString::npos)
            return;
        const bool verb = Has(tags, "F");
        std::vector<AnsiString> readings;
        if (verb) {
            const TInfo* segment = LastSegment(word, TSegKind::Verb);
            for (std::int64_t number : segment == nullptr
                                           ? std::vector<std::int64_t>{}
                                           : lexicons.VerbReadings(segment->Seg.VerbRec.Verb)) {
                TAfalREC r;
                if (lexicons.ReadVerb(number, r))
                    readings.push_back(r.Phonemes);
            }
        } else {
            for (std::int64_t number : lexicons.WordReadings(StemOf(word))) {
                TWordsREC r;
                if (lexicons.ReadWord(number, r))
                    readings.push_back(r.Phonemes);
            }
        }
        if (readings.size() > 1 &&
            std::find(readings.begin(), readings.end(), wanted) != readings.end())
            word.Phonemes = wanted;
    };
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        if (list[i].Word != words::Vav || list[i].Phonemes != "va")
            continue;
        TWordInfo& p = list[i - 1];
        TWordInfo& n = list[i + 1];
        TWordWordREC pair;
        const AnsiString s1 = stemOf(p), s2 = stemOf(n);
        if (s1.empty() || s2.empty() || !lexicons.FindCoordinatedPair(s1, s2, pair))
            continue;
        takeReading(p, pair.Phonemes1, pair.Tags1);
        takeReading(n, pair.Phonemes2, pair.Tags2);
        p.Word += words::Vav;
        // ketAb becomes ketAbo and dAnA becomes dAnAwo; the standalone Vav is then removed.
        p.Phonemes += EndsWithAny(p.Phonemes, {"A", "i", "u"}) ? "wo" : "o";
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
