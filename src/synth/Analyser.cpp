#include "Analyser.h"

#include "Ini.h"
#include "SpeechDatabaseFormat.h"
#include "SpeechStream.h"
#include "SystemUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int DefaultTimeoutSeconds = 1;
// What a timeout of 0 or less stands for.
constexpr int UnsetTimeoutSeconds = 15;
constexpr std::int64_t MillisecondsPerSecond = 1000;

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int AnalyseTimeoutSeconds() {
    const int seconds = ReadIniInteger(ProgramFolder() + "Zozevar.ini", "QorJaws",
                                       "FarsiAnalizeTimeout", DefaultTimeoutSeconds);
    return seconds <= 0 ? UnsetTimeoutSeconds : seconds;
}

// Weight of a piece of m characters: pieces of two or more characters weigh
// more than their length squared, so fewer, longer pieces score higher.
long PieceWeight(std::size_t m) {
    const long length = static_cast<long>(m);
    return m >= 2 ? (length + 1) * (length + 1) : length * length;
}

} // namespace

TAnalyser::TAnalyser(const TSpeechStream& stream) : FStream(stream), FClock(SteadyMilliseconds) {}

AnsiString TAnalyser::Segment(const AnsiString& word) {
    FBestLine.clear();
    FBestCandidate.clear();
    FDeadline = FClock() + AnalyseTimeoutSeconds() * MillisecondsPerSecond;
    const AnsiString cut = word.substr(0, MaxWordLength);
    Search({}, cut);
    if (!cut.empty() && FStream.Exists(cut))
        Consider(cut);
    AnsiString result = FBestCandidate;
    std::replace(result.begin(), result.end(), Separator, ' ');
    return result;
}

void TAnalyser::Search(const AnsiString& prefix, std::string_view rest) {
    if (rest.size() < 2)
        return;
    for (std::size_t b = 1; b < rest.size(); ++b) {
        const AnsiString left(rest.substr(0, b));
        const AnsiString right(rest.substr(b));
        if (b != 1 && !FStream.Exists(left))
            continue;
        if (FStream.Exists(right))
            Consider(prefix + left + Separator + right);
        else if (FClock() <= FDeadline)
            Search(prefix + left + Separator, right);
    }
}

// The score line of a candidate: the characters covered by recorded pieces in
// two columns, the pieces' weight in six, a blank and the candidate. Lines
// compare as strings; the greatest wins.
AnsiString TAnalyser::ScoreLine(const AnsiString& candidate) const {
    long covered = 0;
    long weight = 0;
    std::size_t start = 0;
    while (start <= candidate.size()) {
        std::size_t end = candidate.find(Separator, start);
        if (end == AnsiString::npos)
            end = candidate.size();
        const AnsiString piece = candidate.substr(start, end - start);
        if (FStream.Exists(piece))
            covered += static_cast<long>(piece.size());
        weight += PieceWeight(piece.size());
        start = end + 1;
    }
    char score[32];
    std::snprintf(score, sizeof score, "%2ld%6ld ", covered, weight);
    return score + candidate;
}

void TAnalyser::Consider(const AnsiString& candidate) {
    AnsiString line = ScoreLine(candidate);
    if (FBestLine.empty() || SpeechDb::CompareNames(FBestLine, line) < 0) {
        FBestLine = std::move(line);
        FBestCandidate = candidate;
    }
}
