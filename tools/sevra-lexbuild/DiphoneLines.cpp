/*
 * Turns a syllable's letters into four comma-separated lists: each letter's diphone-voice phoneme
 * name, its duration, a pitch point at 50 percent of it, and a pitch chosen by its position. The
 * syllable is overwritten only when every letter is a voice phoneme and every list fits its field.
 */
#include "DiphoneLines.h"

#include "LexiconFormat.h"
#include "VoicePhonemes.h"

#include <string>

namespace {

// A syllable said on its own rises to its vowel and falls after it.
constexpr int kPitchPointPercent = 50;
constexpr int kOnsetPitchHz = 115;
constexpr int kVowelPitchHz = 122;
constexpr int kCodaPitchHz = 110;

void Append(AnsiString& list, const std::string& item) {
    list += (list.empty() ? "" : ",") + item;
}

std::string Stored(int value) {
    return std::to_string(value - PhoValueOffset);
}

} // namespace

bool FillDiphoneLines(THejaREC& syllable) {
    // Built on a copy so that a failing syllable keeps its earlier lines.
    THejaREC filled = syllable;
    filled.PhoList.clear();
    filled.PhoValues1.clear();
    filled.PhoValues2.clear();
    filled.PhoValues3.clear();
    bool afterVowel = false;
    for (char letter : syllable.Syllable) {
        const auto phoneme = diphone::VoicePhonemeOf(letter);
        if (!phoneme)
            return false;
        afterVowel = afterVowel || phoneme->Vowel;
        // Consonant, vowel, consonant gives 115, 122, 110: a consonant takes the coda pitch once
        // any vowel precedes it.
        const int pitch = phoneme->Vowel ? kVowelPitchHz
                          : afterVowel   ? kCodaPitchHz
                                         : kOnsetPitchHz;
        Append(filled.PhoList, phoneme->Name);
        Append(filled.PhoValues1, Stored(phoneme->DurationMs));
        Append(filled.PhoValues2, Stored(kPitchPointPercent));
        Append(filled.PhoValues3, Stored(pitch));
    }
    // Sizes include the separating commas, so they are checked only after every letter is
    // appended.
    for (const AnsiString* list :
         {&filled.PhoList, &filled.PhoValues1, &filled.PhoValues2, &filled.PhoValues3})
        if (list->size() > FieldCapacity::PhoList)
            return false;
    syllable = filled;
    return true;
}
