#pragma once
// The Farsi phoneme alphabet (one case-sensitive ASCII letter a phoneme) in
// eSpeak NG's Farsi phoneme mnemonics, the names its voice "fa" takes inside
// [[ ]] phoneme input. One table serves the phonetic input of the ECI engine,
// the syllable sounds the lexicon builder renders and the carrier words the
// diphone voice is recorded from.
//
//   ours        eSpeak fa   sound
//   A a e i o u A a e i o u the six vowels (E, a variant of e, is e)
//   w           ?           glottal stop (hamze, eyn)
//   C           tS          "ch"
//   j           dZ          "j"
//   y           j           "y"
//   r           R           "r", as eSpeak's own Farsi reading writes it
//   q           q1          "gh", as eSpeak's own Farsi reading writes it
//   b p t s h x d z Z S f k g l m n v   the same letters
//
// Checked against the phoneme events eSpeak NG's Farsi voice gives when it
// reads Farsi words itself (espeakINITIALIZE_PHONEME_EVENTS).

#include <string>
#include <string_view>

namespace eci {

// The mnemonic of one phoneme letter; empty for a byte that is not one.
std::string_view FarsiMnemonic(char phoneme);
// The mnemonics of a run of phoneme letters; other bytes are left out.
std::string FarsiMnemonics(std::string_view phonemes);

} // namespace eci
