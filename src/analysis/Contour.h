#pragma once
// The final contour of a phrase for the diphone voice. A word that ends a
// statement, a question or an exclamation has the lines of its first two
// syllables' vowels rewritten: their lengths and pitches scaled by the kind of
// ending, the pitch point moved to three quarters of the vowel.
//
// The text is the word's diphone lines (one phoneme a line: name, duration in
// ms, then pitch points as percent/Hz pairs; see TLexicons::SyllablePhoLines).
// A vowel line is found by the voice's name for the syllable's second letter
// ("a:" for "A"), the second syllable's after the first's. A line that does
// not carry a duration and a pitch point is left as it is.

#include "AnsiText.h"

#include <vector>

// Intonation kinds of a phrase's last word.
inline constexpr int kStatementContour = 2;
inline constexpr int kQuestionContour = 3;
inline constexpr int kExclamationContour = 4;

// PhoText with the contour of Kind on the word whose syllables are Syllables
// (in order); unchanged for other kinds, for a first syllable with "E" as its
// vowel or "HA"/"TA", and where the lines are not as described above.
AnsiString ApplyContour(const AnsiString& PhoText, int Kind,
                        const std::vector<AnsiString>& Syllables);
