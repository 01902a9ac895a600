#pragma once
// One written Farsi word, seen in its sentence, turned into a TWordInfo: the
// form it is read as, its vocalised form, tags, pronunciation and segments.
// Words are resolved against the lexicons in a fixed order (user dictionary,
// verb after its neighbour, word, verb, standalone affix, two-word expression,
// "و" joined before or after a word), then by decomposition, then by the
// letter rules, so every word gets a reading.

#include "Define.h"
#include "Lexicon.h"

#include <vector>

// Field sizes of a word record; longer texts are cut to them.
namespace WordInfoCapacity {
constexpr std::size_t Word = 50;
constexpr std::size_t Vocalized = 50;
constexpr std::size_t Phonemes = 254;
constexpr std::size_t TypedWord = 22; // a word typed with vowel marks
} // namespace WordInfoCapacity

class TWordAnalyser {
public:
    explicit TWordAnalyser(const TLexicons& lexicons) : FLexicons(lexicons) {}

    // The per-word resolution; previousWord is the word before as written.
    TWordInfo ResolveWord(int position, const AnsiString& word, const AnsiString& previousWord);
    // Decomposition (verb, affixes, compound), then the letter rules.
    TWordInfo AnalyseUnlistedWord(const AnsiString& word);
    // The sentence loop: one record per word, numbers written out, tokens kept.
    std::vector<TWordInfo> AnalyseWords(const std::vector<AnsiString>& words);
    // A word typed with short-vowel marks: the lexicon reading whose marks fit best.
    TWordInfo ResolveVocalizedWord(const AnsiString& typed, int position);

private:
    TWordInfo AnalyseOne(int position, AnsiString word, const AnsiString& previous);
    TWordInfo ReadNumber(int position, const AnsiString& word);
    // A piece written after a zero-width non-joiner that the suffix lexicon
    // lists ("خانه‌ها", "خانه‌ی") is that suffix, even where a word of the
    // same spelling exists; empty when it is no suffix.
    TWordInfo ReadSuffixAfterNonJoiner(AnsiString word);

    const TLexicons& FLexicons;
    // Set by ResolveWord, consumed by the sentence loop for the same word.
    bool FHamzaDropped = false;
    bool FTanwinDropped = false;
};

// How well the marks typed on a word agree with a vocalised lexicon form.
int VowelMarkScore(std::string_view typed, std::string_view candidate);

// The simple text splitting of the command-line reader: sentences end after
// ".", "!", "?" or "؟"; punctuation stands as a word of its own; a
// zero-width non-joiner ends a word and stays at its end.
std::vector<std::vector<AnsiString>> SplitSentences(std::string_view text);
