#pragma once
// The phoneme alphabet and the rules that turn written Farsi (cp1256) into
// phonemes when no lexicon entry gives them: bare written forms, forms with
// short-vowel marks, and the pronunciations users write in their dictionary.
//
// Phonemes are ASCII letters, one per phoneme, case-sensitive: the vowels
// A a e i o u (and E), the glottal stop w, and the consonants
// b p t s j C h x d z r Z S q f k g l m n v y.

#include "Define.h"

#include <string_view>

// The vowel set every rule uses: A, E, a, e, i, o, u.
bool IsPhonemeVowel(char c);

// Marks each "و" and "ي"/"ى" of a written word as consonant or vowel.
AnsiString MarkVowelLetters(std::string_view word);
// Inserts erabNotFound (a written mark; empty inserts nothing) into consonant clusters.
AnsiString ClusterVowels(std::string_view text, std::string_view erabNotFound);
// Letters and marks to phonemes.
AnsiString MapLetters(std::string_view text);

// MarkVowelLetters, then ClusterVowels, then MapLetters.
AnsiString LettersToPhonemes(std::string_view word, std::string_view erabNotFound = {});
// A zeroed word record whose phonemes come from the letter rules (at most 254 characters).
TWordInfo InitWordInfoByLetters(std::string_view word, std::string_view erabNotFound = {});

// The text clean-up used before the direct mapping of vocalised text.
AnsiString NormaliseText(std::string_view text);
// A vocalised written form (user-dictionary pronunciations) to phonemes.
AnsiString VocalizedToPhonemes(std::string_view text);

// Prepares a word's phonemes for cutting into syllables: a glottal stop
// before a first vowel, glides between vowels in hiatus and, when
// erabNotSylab (a phoneme letter) is given, a vowel inside long clusters.
AnsiString PrepareForSyllables(std::string_view phonemes, std::string_view erabNotSylab = {});
