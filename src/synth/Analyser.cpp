#include "Analyser.h"

#include "SpeechDatabaseFormat.h"
#include "SpeechStream.h"

#include <algorithm>
#include <tuple>

namespace {

// Weight of a piece of m characters: pieces of two or more characters weigh
// more than their length squared, so fewer, longer pieces score higher.
long PieceWeight(std::size_t m) {
    const long length = static_cast<long>(m);
    return m >= 2 ? (length + 1) * (length + 1) : length * length;
}

} // namespace

// The score, then name order; a cut that is no cut (no pieces, no weight) is
// below every real one.
bool TAnalyser::Less(const TCut& a, const TCut& b) {
    if (a.Covered != b.Covered || a.Weight != b.Weight)
        return std::tie(a.Covered, a.Weight) < std::tie(b.Covered, b.Weight);
    return SpeechDb::CompareNames(a.Text, b.Text) < 0;
}

TAnalyser::TAnalyser(const TSpeechStream& stream) : FStream(stream) {}

AnsiString TAnalyser::Segment(const AnsiString& word) {
    FWord = word.substr(0, MaxWordLength);
    const std::size_t n = FWord.size();
    FTails.assign(n + 1, TCut{});
    FTailDone.assign(n + 1, false);
    FRecorded.assign(n * (n + 1), -1);
    TCut best = n >= 2 ? BestSplit(0) : TCut{};
    if (n > 0 && Recorded(0, n))
        best = std::max(best, Joined(0, n, TCut{}), Less);
    AnsiString result = best.Text;
    std::replace(result.begin(), result.end(), Separator, ' ');
    return result;
}

// The best cut of the tail at `from` into two or more pieces.
TAnalyser::TCut TAnalyser::BestSplit(std::size_t from) {
    TCut best;
    const std::size_t rest = FWord.size() - from;
    for (std::size_t b = 1; b < rest; ++b) {
        if (b != 1 && !Recorded(from, b))
            continue;
        const TCut tail = BestTail(from + b);
        if (tail.Text.empty())
            continue;
        // The pieces are joined only when the score can win.
        const long covered = (Recorded(from, b) ? static_cast<long>(b) : 0) + tail.Covered;
        const long weight = PieceWeight(b) + tail.Weight;
        if (!best.Text.empty() && std::tie(covered, weight) < std::tie(best.Covered, best.Weight))
            continue;
        TCut candidate = Joined(from, b, tail);
        if (Less(best, candidate))
            best = std::move(candidate);
    }
    return best;
}

// The best cut of the tail at `from` that may end a word: the tail itself
// when it is recorded, else its best split.
TAnalyser::TCut TAnalyser::BestTail(std::size_t from) {
    if (FTailDone[from])
        return FTails[from];
    const std::size_t rest = FWord.size() - from;
    TCut cut;
    if (Recorded(from, rest))
        cut = Joined(from, rest, TCut{});
    else if (rest >= 2)
        cut = BestSplit(from);
    FTails[from] = cut;
    FTailDone[from] = true;
    return cut;
}

// The piece of `length` characters at `from` followed by tail (which may be empty).
TAnalyser::TCut TAnalyser::Joined(std::size_t from, std::size_t length, const TCut& tail) {
    TCut cut;
    cut.Covered = (Recorded(from, length) ? static_cast<long>(length) : 0) + tail.Covered;
    cut.Weight = PieceWeight(length) + tail.Weight;
    cut.Text = FWord.substr(from, length);
    if (!tail.Text.empty())
        cut.Text += Separator + tail.Text;
    return cut;
}

bool TAnalyser::Recorded(std::size_t from, std::size_t length) {
    signed char& known = FRecorded[from * (FWord.size() + 1) + length];
    if (known < 0)
        known = FStream.Exists(FWord.substr(from, length)) ? 1 : 0;
    return known == 1;
}
