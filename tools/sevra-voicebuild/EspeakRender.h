#pragma once
// Pieces of speech rendered by eSpeak NG for the data builders: the voice
// database (sevra-voicebuild) and the syllable sounds of the lexicons
// (sevra-lexbuild) are made the same way: spoken, cut to their sound
// (silence trimmed), brought to 16 kHz mono and encoded by libsndfile.

#include "SpeechDatabaseFormat.h"

#include <string>
#include <vector>

namespace EspeakRender {

constexpr int StoredRate = SpeechDb::SoundRate;

// Starts eSpeak NG synchronously with the named voice; its sample rate, or 0
// when eSpeak or the voice is missing.
int Initialise(const char* voice);
void Terminate();

// The samples eSpeak makes for a UTF-8 text; phoneme mnemonics between [[
// and ]] are spoken as phonemes (without eSpeak's flag for them they would
// be read as English words).
std::vector<short> Speak(const std::string& textUtf8);

// A phoneme eSpeak reported while speaking: its mnemonic and its first sample.
struct PhonemeEvent {
    std::string Name;
    long Sample = 0;
};
// Starts eSpeak as Initialise does, with phoneme events reported.
int InitialiseWithPhonemeEvents(const char* voice);
// The samples of eSpeak phoneme mnemonics (without [[ ]]) and, after an
// InitialiseWithPhonemeEvents, where each phoneme begins.
std::vector<short> SpeakPhonemes(const std::string& mnemonics, std::vector<PhonemeEvent>& events);

// The sound without its silent ends, resampled from rate to StoredRate.
std::vector<float> TrimmedAndResampled(const std::vector<short>& samples, int rate);

// The samples as a sound file image in a libsndfile format (e.g. FLAC); empty on failure.
std::string Encode(const std::vector<float>& samples, int format);

} // namespace EspeakRender
