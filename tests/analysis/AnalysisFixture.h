#pragma once
// Record builders for the word-analysis tests: affixes, verbs and two-word
// expressions on top of the lexicon fixture.

#include "LexiconFixture.h"

inline TPasPishREC AffixRec(const AnsiString& affix, const char* phonemes, TTagSet attachTo,
                            TTagSet resultTags, TFeatures features = 0) {
    TPasPishREC record;
    record.Affix = affix;
    record.Phonemes = phonemes;
    record.Vocalized = affix;
    record.AttachTo = attachTo;
    record.ResultTags = resultTags;
    record.Features = features;
    return record;
}

inline TFeatures FeatureBit(TFeature feature) {
    return static_cast<TFeatures>(1U << static_cast<int>(feature));
}

inline TAfalREC VerbRec(const AnsiString& verb, const char* phonemes, TTagSet tags,
                        const AnsiString& infinitive = {}) {
    TAfalREC record;
    record.Verb = verb;
    record.Vocalized = verb;
    record.Phonemes = phonemes;
    record.Tags = tags;
    record.Infinitive = infinitive;
    return record;
}

inline TWordTwoREC PairRec(const AnsiString& word1, const AnsiString& word2, const char* phonemes,
                           TTagSet tags = {TType::N1}) {
    return {word1, word2, word1 + word2, phonemes, tags};
}

// Adds a two-word expression under its keys (the second word, the joined form).
inline void AddPair(LexiconFixture& f, const TWordTwoREC& pair) {
    f.Add(TLexiconKind::WordTwo, pair.Word2, pair, pair.Joined);
}

inline void AddWord(LexiconFixture& f, const char* utf8, const char* phonemes,
                    TTagSet tags = {TType::N1}) {
    f.Add(TLexiconKind::Words, A(utf8), WordRec(A(utf8), phonemes, tags));
}
