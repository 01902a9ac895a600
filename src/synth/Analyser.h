#pragma once
// Cuts a word that has no recording of its own into recorded pieces. Every cut
// of the word into pieces that exist (single letters are allowed as steps) is
// a candidate, tried within a time budget; the candidate that covers most
// characters with recorded pieces, in the fewest and longest pieces, wins.
// Only the best candidate so far is kept, so a search that finds millions of
// cuts of a long word needs no more memory than one that finds a few.

#include "AnsiText.h"

#include <cstdint>
#include <functional>
#include <string_view>

class TSpeechStream;

class TAnalyser {
public:
    // Milliseconds of a monotonic clock; replaceable so that tests can move time.
    using Clock = std::function<std::int64_t()>;

    // Longest word that is cut; longer words are cut in their first part only.
    static constexpr std::size_t MaxWordLength = 255;

    explicit TAnalyser(const TSpeechStream& stream);

    // The best cut of word into recorded pieces separated by blanks, or empty.
    // The search stops going deeper once "FarsiAnalizeTimeout" seconds (section
    // "QorJaws" of the program folder's "Zozevar.ini"; default 1, 0 or less
    // meaning 15) have passed.
    AnsiString Segment(const AnsiString& word);

    void SetClock(Clock clock) { FClock = std::move(clock); }

    char Separator = '-';

private:
    void Search(const AnsiString& prefix, std::string_view rest);
    AnsiString ScoreLine(const AnsiString& candidate) const;
    void Consider(const AnsiString& candidate);

    const TSpeechStream& FStream;
    Clock FClock;
    std::int64_t FDeadline = 0;
    AnsiString FBestLine;      // score line of the best candidate so far
    AnsiString FBestCandidate; // pieces separated by Separator
};
