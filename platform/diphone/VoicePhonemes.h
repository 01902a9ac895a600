#pragma once
// The phoneme set of the Farsi diphone voice: for each phoneme letter of the
// engine (one case-sensitive letter each), the voice's name for it (what
// .pho text and the syllable lexicon's diphone lines carry) and the length it
// has in a syllable spoken on its own. "_" is silence. Another diphone
// database with other names needs only another table. The eSpeak NG phoneme
// each letter is recorded from is the one the phonetic voice speaks it with
// (eci::FarsiMnemonic): one table for both voices.

#include <optional>
#include <string>
#include <vector>

namespace diphone {

struct VoicePhoneme {
    char Letter;      // the engine's phoneme letter
    const char* Name; // the voice's name
    int DurationMs;   // length in an isolated syllable
    bool Vowel;
};

// Every phoneme of the voice, silence excluded, each name once.
const std::vector<VoicePhoneme>& VoicePhonemes();
// The entry of a phoneme letter ("E" shares "e"'s sound); none for other bytes.
std::optional<VoicePhoneme> VoicePhonemeOf(char letter);

} // namespace diphone
