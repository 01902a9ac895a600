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
    bool EndPause = true; // a sentence's pause after the piece
};

// The eSpeak voice name of a variant 1..9 ("en", "en+f2", ...).
const char* VariantVoiceName(int variant);
// The words a minute of the ECI speed `vs<speed>: 175 * speed / 60, kept in
// eSpeak's range 80..450.
int SpeedToWordsPerMinute(long speed);

// Cuts cp1256 text into pieces. With annotations, back-quote annotations
// update voice (which carries on to later texts) and are removed (`p0 takes
// the sentence pause off the text's last piece); without,
// the text is one piece as it stands. Pieces holding only blanks are dropped.
std::vector<SpeechPiece> ParseText(const std::string& ansiText, bool annotations,
                                   VoiceSettings& voice);

} // namespace eci
