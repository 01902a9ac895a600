#pragma once
// The diphone lines of a syllable in the syllable lexicon: the diphone
// voice's name of each phoneme, with its length, a pitch point in its middle
// and that point's pitch, each stored less the lexicon's offset.

#include "Define.h"

// Fills PhoList and PhoValues1..3 of the syllable from its Syllable; false
// (the lines left empty) when a letter is not a phoneme of the voice.
bool FillDiphoneLines(THejaREC& syllable);
