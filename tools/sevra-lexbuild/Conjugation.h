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

#include "Define.h"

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
};

struct TVerbForm {
    std::string Written; // UTF-8
    std::string Phonemes;
    TTagSet Tags;
};

std::vector<TVerbForm> Conjugate(const TVerbRow& verb);
