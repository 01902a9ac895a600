#pragma once
// Cuts a word that has no recording of its own into recorded pieces. A cut is
// a row of pieces in which every piece but the last is recorded or a single
// letter, and the last is recorded; a tail that is recorded as a whole is not
// cut further. Of all cuts, the one that covers most characters with recorded
// pieces, in the fewest and longest pieces, wins (the later one in name order
// when those tie).
//
// The best cut of every tail of the word is found once and reused, so a word
// of the longest length is cut in a few milliseconds whatever the voice holds.

#include "AnsiText.h"

#include <vector>

class TSpeechStream;

class TAnalyser {
public:
    // Longest word that is cut; longer words are cut in their first part only.
    static constexpr std::size_t MaxWordLength = 255;

    explicit TAnalyser(const TSpeechStream& stream);

    // The best cut of word into recorded pieces separated by blanks, or empty.
    AnsiString Segment(const AnsiString& word);

    char Separator = '-';

private:
    // A cut of a tail of the word: its score and its pieces joined by Separator.
    struct TCut {
        long Covered = 0; // characters in recorded pieces
        long Weight = 0;  // see PieceWeight
        AnsiString Text;  // empty: no cut
    };

    TCut BestSplit(std::size_t from);
    TCut BestTail(std::size_t from);
    TCut Joined(std::size_t from, std::size_t length, const TCut& tail);
    static bool Less(const TCut& a, const TCut& b);
    bool Recorded(std::size_t from, std::size_t length);

    const TSpeechStream& FStream;
    AnsiString FWord;
    std::vector<TCut> FTails;
    std::vector<bool> FTailDone;
    std::vector<signed char> FRecorded; // -1 unknown, else whether the piece is recorded
};
