#pragma once
// The verb forms the analysis looks for, made from one row of the verb table.
//
// Tags of the forms (F1..F11 of the verb class):
//   F1 infinitive                       رفتن      raftan
//      and simple past, affirmative and negative   رفتم، نرفتم
//   F2 present stem + personal ending   روم       ravam   (needs می/نمی before it,
//      and the negative present         نروم      naravam  or its own "na")
//   F2+F4 the same forms of the verbs said without a prefix: داشتن's present
//      (دارد) and the subjunctive of the light verbs of compound verbs (کار کند)
//   F4 subjunctive with "be"            بروم      beravam
//   F7 imperative                       برو، نرو
//   F8 past participle                  رفته      rafte
//   F10 bare present stem               رو        rav     (only inside words)
// A verb with a preverb (برگشتن) puts it before every form, the negative "ن"
// after it (برنگشتم), and takes no "be" (برگردم, imperative برگرد).

#include "AnsiText.h"
#include "Define.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct TVerbRow {
    std::string Infinitive; // UTF-8 written forms, phonemes in our letters
    std::string InfinitivePhonemes;
    std::string PastStem;
    std::string PastPhonemes;
    std::string PresentStem;
    std::string PresentPhonemes;
    std::string Reading;
    std::string Preverb; // "بر" of برگشتن, empty for a simple verb; the stems above exclude it
    std::string PreverbPhonemes;
    // A literary or rare verb: its forms give way to the common words and
    // verbs spelled the same (see VerbRecords).
    bool Rare = false;
};

struct TVerbForm {
    std::string Written; // UTF-8
    std::string Phonemes;
    TTagSet Tags;
};

std::vector<TVerbForm> Conjugate(const TVerbRow& verb);

// The cp1256 form of a UTF-8 source text, folded as the lookups fold their keys.
AnsiString FoldedAnsi(const std::string& utf8);

// One reading of a word (its phonemes and tags) or of an affix (its phonemes
// and the tags of the words it attaches to).
struct TReading {
    AnsiString Phonemes;
    TTagSet Tags;
};

// Written forms (cp1256, folded as the lookups fold them) with every reading.
using TSpellings = std::map<AnsiString, std::vector<TReading>>;

// What the verb forms compete with in the analysis.
struct TVerbRivals {
    // The usual reading of a checked word that is not a verb ("مردم" mardom).
    std::map<AnsiString, AnsiString> UsualNonVerbs;
    // The checked words that are not verbs; the drafted words not checked yet
    // (their readings are guesses, so a draft beats a rare verb's form only
    // when said otherwise); the affixes a word may take.
    TSpellings Words, Drafts, Prefixes, Suffixes;
};

// The verb lexicon's records of the table's rows, in table order. Variant 0
// marks the form a lookup returns; the others stay readings the sentence
// passes may choose. The first form of a written form and verb is returned,
// unless it may stand alone and a checked word spelled the same is usually
// said otherwise. A rare verb's form is returned only where nothing common
// has its spelling: not its bare present stem (a stem inside other words),
// nor a form of a verb that is not rare, a checked word with an affix that
// attaches to it ("نیازی" niyAzi, not nayAzi of یازیدن), or, unless the form
// is read only after می, a checked word ("برنج"); nor such a drafted word
// said otherwise.
std::vector<TAfalREC> VerbRecords(const std::vector<TVerbRow>& verbs, const TVerbRivals& rivals);
