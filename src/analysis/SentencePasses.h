#pragma once
// The passes over one sentence's word list, after every word has its own
// reading: words merged where one reading spans several written words (or one
// word is written in pieces), homographs chosen from context and compound
// verbs, the ezafe, "و" read as "-o", empty pronunciations filled, and the
// phrase-break and intonation marks for the back ends.

#include "Define.h"
#include "Lexicon.h"

#include <map>
#include <set>
#include <vector>

// The switches of section "Setting" of the engine's settings file.
struct TAnalysisSettings {
    bool Analyse_Kasre = false; // the ezafe pass
    bool AddKasreVowel = false; // ezafe "ye" also after "A", "u", "e" and written "و"
    bool Tabdil_Va_O = false;   // "و" between a known pair read as "-o"
};

using TWordList = std::vector<TWordInfo>;

// Every pass below, in the fixed order. cues keeps the context words read so
// far; it may live as long as the lexicons stay loaded.
using TContextCues = std::map<std::int64_t, std::set<AnsiString>>;
void RunSentencePasses(const TLexicons& lexicons, const TAnalysisSettings& settings,
                       TWordList& list, TContextCues& cues);

// Merging passes and marks.
void ArabicConstructions(const TLexicons& lexicons, TWordList& list);
void JoinDetachedSuffixes(TWordList& list);
void JoinVerbPrefixes(TWordList& list);
void JoinWordPairs(const TLexicons& lexicons, TWordList& list);
void SetStemFields(TWordList& list);
void NumberAnd(TWordList& list);
void FillPronunciations(TWordList& list);
void PhraseBreaks(TWordList& list);
void SentenceIntonation(TWordList& list);
// The reading of a word beginning with the article "ال", or fallback when the
// word without it is unknown.
AnsiString ArticleReading(const TLexicons& lexicons, const AnsiString& word,
                          const AnsiString& fallback);

// Homographs, compound verbs, ezafe and "و".
// A homograph takes the reading whose context words stand in the sentence.
// The context words of each reading are read once (into cues): finding them
// walks the whole context list.
void ContextHomographs(const TLexicons& lexicons, TWordList& list, TContextCues& cues);
void CompoundVerbNouns(const TLexicons& lexicons, TWordList& list);
void CompoundVerbVerbs(const TLexicons& lexicons, TWordList& list);
void EzafePass(const TLexicons& lexicons, const TAnalysisSettings& settings, TWordList& list);
void VaOPass(const TLexicons& lexicons, TWordList& list);
// What is said for the ezafe after a word with these phonemes.
AnsiString EzafeForm(const AnsiString& word, const AnsiString& phonemes, bool addKasreVowel);

// The sentence as the engine says it: each word's pronunciation (its ezafe
// joined), tokens and silent symbols left out, single spaces between.
AnsiString SpokenSentence(const TWordList& list);
