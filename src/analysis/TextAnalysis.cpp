/*
 * Runs a text through the whole analysis: a copy of the text has abbreviations and set phrases
 * replaced by the lexicons, is split into sentences of words, and each sentence is resolved word
 * by word by one TWordAnalyser and then handed to RunSentencePasses. One cues map serves every
 * sentence of a call, so context words read for one sentence are reused by the next. DescribeWord
 * and its helpers only format a finished word for checking.
 */
#include "TextAnalysis.h"

#include "WordAnalysis.h"

#include <string>

namespace {

const char* KindName(TSegKind kind) {
    switch (kind) {
    case TSegKind::Affix:
        return "affix";
    case TSegKind::Word:
        return "word";
    case TSegKind::Verb:
        return "verb";
    case TSegKind::Pair:
        return "pair";
    }
    return "?";
}

// Segments with empty text are skipped, so a word whose only segment is empty shows "-".
AnsiString Segments(const TWordInfo& word) {
    AnsiString text;
    for (const TInfo& segment : word.Segments) {
        if (segment.Text.empty())
            continue;
        text += (text.empty() ? "" : " + ") + segment.Text + "(" + KindName(segment.Seg.Kind) + ")";
    }
    return text.empty() ? AnsiString("-") : text;
}

} // namespace

std::vector<TWordList> AnalyseText(const TLexicons& lexicons, const TAnalysisSettings& settings,
                                   std::string_view text) {
    AnsiString prepared(text);
    lexicons.ReplaceAbbreviationsAndPhrases(prepared);
    TWordAnalyser analyser(lexicons);
    // Shared by all sentences of this call and dropped when it returns.
    TContextCues cues;
    std::vector<TWordList> sentences;
    for (const std::vector<AnsiString>& words : SplitSentences(prepared)) {
        TWordList list = analyser.AnalyseWords(words);
        RunSentencePasses(lexicons, settings, list, cues);
        sentences.push_back(std::move(list));
    }
    return sentences;
}

AnsiString DescribeWord(const TWordInfo& word) {
    const auto field = [](const AnsiString& value) {
        return value.empty() ? AnsiString("-") : value;
    };
    AnsiString line = field(word.Word) + " | " + field(word.Vocalized) + " | " +
                      field(TagsToText(word.Tags)) + " | " + field(word.Phonemes) + " | ezafe " +
                      std::to_string(word.Ezafe) + " | " + Segments(word) + " | break " +
                      std::to_string(word.Break) + " | intonation " +
                      std::to_string(word.Intonation);
    // Only tokens get the marker; other words end after the intonation value.
    if (word.Token != 0)
        line += " | token";
    return line;
}
