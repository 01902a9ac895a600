#pragma once
// The two readers the benchmark compares, each turning a UTF-8 sentence into
// phoneme letters with spaces between words.

#include "Lexicon.h"

#include <string>

// Sevra's analysis with the switches the seeded settings file turns on.
bool LoadSevraLexicons(TLexicons& lexicons, const std::string& dataFolder, std::string& error);
std::string SevraReading(const TLexicons& lexicons, const std::string& utf8);

// eSpeak NG's Farsi voice (espeak_TextToPhonemes), mapped onto our letters;
// names without a mapping are collected in unmapped.
bool StartEspeak();
std::string EspeakReading(const std::string& utf8, std::string& unmapped);
