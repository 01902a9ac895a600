#pragma once
// The back-quote annotations of ECI text, turned into pieces of plain text
// each with the voice settings that apply to it.

#include <string>
#include <vector>

namespace eci {

// Voice settings in eSpeak's terms.
struct VoiceSettings {
    int Variant = 1; // 1..9, see VariantVoiceName
    int WordsPerMinute = 175;
    int Pitch = 50; // 0..100

    bool operator==(const VoiceSettings&) const = default;
};

struct SpeechPiece {
    std::string Text; // UTF-8
    bool Spell = false;
    VoiceSettings Voice;
    // Text is eSpeak phoneme input ("[[...]]") for the Farsi voice.
    bool Phonemes = false;
    bool EndPause = true; // a sentence's pause after the piece
};

// The eSpeak voice name of a variant 1..9 ("en", "en+f2", ...).
const char* VariantVoiceName(int variant);
// The voice a piece is spoken with: the variant's English voice, or for
// phonemes the same variant of the Farsi voice ("fa", "fa+f2", ...).
std::string PieceVoiceName(const SpeechPiece& piece);
// The words a minute of the ECI speed `vs<speed>: 175 * speed / 60, kept in
// eSpeak's range 80..450.
int SpeedToWordsPerMinute(long speed);

// Cuts cp1256 text into pieces. With annotations, back-quote annotations
// update voice (which carries on to later texts) and are removed (`p0 takes
// the sentence pause off the text's last piece); without,
// the text is one piece as it stands. Pieces holding only blanks are dropped.
//
// A phonetic run "`[" ... "]" is one word in the Farsi phoneme letters (see
// EciPhonemes.h) cut into syllables, each syllable led by "." and its stress
// digit (1 primary, 2 secondary, 0 none): "`[.1ke.0tA.0be]". It becomes
// eSpeak phoneme input through the table of EciPhonemes.h, stress marks where
// the digits say ("[[k'etAbe]]"); runs with only blanks between them are one
// piece, their words separated by a blank. Bytes that are not phoneme letters
// are left out; a run without a closing "]" ends with the text.
std::vector<SpeechPiece> ParseText(const std::string& ansiText, bool annotations,
                                   VoiceSettings& voice);

} // namespace eci
