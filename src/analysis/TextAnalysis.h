#pragma once
// A text analysed sentence by sentence, as the command-line reader and the
// fuzz target use it: abbreviations and set phrases replaced, sentences split,
// every word resolved, the sentence passes run.

#include "SentencePasses.h"

#include <string_view>
#include <vector>

// cp1256 text in, one analysed word list per sentence out.
std::vector<TWordList> AnalyseText(const TLexicons& lexicons, const TAnalysisSettings& settings,
                                   std::string_view text);

// One line a person can check a reading against: written form, vocalised
// form, tags, phonemes, ezafe, segments, break and intonation (cp1256).
AnsiString DescribeWord(const TWordInfo& word);
