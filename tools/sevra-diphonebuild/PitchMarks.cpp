#include "PitchMarks.h"

#include <algorithm>
#include <cmath>

namespace diphonebuild {

namespace {

constexpr double kMinPitchHz = 60;
constexpr double kMaxPitchHz = 320;
constexpr double kFrameSeconds = 0.025;
constexpr double kHopSeconds = 0.005;
constexpr double kUnvoicedHopSeconds = 0.004;
constexpr double kVoicedCorrelation = 0.6; // normalised autocorrelation at the period
constexpr double kVoicedLevel = 400;       // RMS (of 32767) below which nothing is voiced
constexpr double kSearchLow = 0.75;        // the next pulse lies within these shares
constexpr double kSearchHigh = 1.25;       // of the period after the last one
constexpr double kOctaveShare = 0.85;
constexpr double kPulseShare = 0.2; // a pulse weaker than this share of the last ends the stretch

// The period in samples of the frame starting at start, or 0 when unvoiced.
int FramePeriod(const std::vector<std::int16_t>& s, std::size_t start, std::size_t length,
                int minLag, int maxLag) {
    double energy = 0;
    for (std::size_t k = 0; k < length; ++k)
        energy += static_cast<double>(s[start + k]) * s[start + k];
    if (std::sqrt(energy / static_cast<double>(length)) < kVoicedLevel)
        return 0;
    // Normalised cross-correlation of the frame with itself shifted by each lag.
    std::vector<double> scores(static_cast<std::size_t>(maxLag + 1), 0.0);
    double best = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double cross = 0, head = 0, tail = 0;
        for (std::size_t k = 0; k + lag < length; ++k) {
            cross += static_cast<double>(s[start + k]) * s[start + k + lag];
            head += static_cast<double>(s[start + k]) * s[start + k];
            tail += static_cast<double>(s[start + k + lag]) * s[start + k + lag];
        }
        scores[lag] = cross / std::sqrt(head * tail + 1);
        best = std::max(best, scores[lag]);
    }
    if (best < kVoicedCorrelation)
        return 0;
    // Multiples of the period score as well as the period itself: the
    // shortest lag at a peak nearly as high as the best is the period.
    for (int lag = minLag + 1; lag < maxLag; ++lag)
        if (scores[lag] >= kOctaveShare * best && scores[lag] >= scores[lag - 1] &&
            scores[lag] >= scores[lag + 1])
            return lag;
    return static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

std::size_t PeakIn(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(std::max_element(s.begin() + from, s.begin() + to) - s.begin());
}

} // namespace

PitchAnalysis FindPitchMarks(const std::vector<std::int16_t>& samples, std::size_t begin,
                             std::size_t end, int rate) {
    const auto frame = static_cast<std::size_t>(kFrameSeconds * rate);
    const auto hop = static_cast<std::size_t>(kHopSeconds * rate);
    const int minLag = static_cast<int>(rate / kMaxPitchHz);
    const int maxLag = static_cast<int>(rate / kMinPitchHz);
    // The period at each hop (0: unvoiced), from frames centred on it.
    std::vector<int> periods;
    for (std::size_t at = begin; at < end; at += hop) {
        const std::size_t start = at >= frame / 2 ? at - frame / 2 : 0;
        const std::size_t length = std::min(frame, samples.size() - start);
        periods.push_back(length > static_cast<std::size_t>(maxLag)
                              ? FramePeriod(samples, start, length, minLag, maxLag)
                              : 0);
    }
    const auto periodAt = [&](std::size_t position) {
        return periods[std::min((position - begin) / hop, periods.size() - 1)];
    };
    PitchAnalysis result;
    double pitchSum = 0;
    int pitchCount = 0;
    const auto unvoicedHop = static_cast<std::size_t>(kUnvoicedHopSeconds * rate);
    std::size_t position = begin;
    while (position < end) {
        const int period = periodAt(position);
        const std::size_t first =
            period == 0 ? position : PeakIn(samples, position, std::min(end, position + period));
        if (period == 0 || samples[first] < kVoicedLevel) {
            result.Marks.push_back({static_cast<std::uint32_t>(position - begin), false});
            position += unvoicedHop;
            continue;
        }
        // A voiced stretch: the first pulse is the highest peak of the first
        // period, each next one the highest peak near one period later.
        std::size_t pulse = first;
        while (pulse < end && periodAt(pulse) != 0) {
            if (result.Marks.empty() || result.Marks.back().Position < pulse - begin)
                result.Marks.push_back({static_cast<std::uint32_t>(pulse - begin), true});
            const int local = periodAt(pulse);
            pitchSum += static_cast<double>(rate) / local;
            ++pitchCount;
            const std::size_t from = pulse + static_cast<std::size_t>(kSearchLow * local);
            const std::size_t to =
                std::min(end, pulse + static_cast<std::size_t>(kSearchHigh * local) + 1);
            if (from >= to)
                break;
            const std::size_t next = PeakIn(samples, from, to);
            if (samples[next] < kPulseShare * samples[pulse]) {
                pulse = from; // the voice has stopped: go on unvoiced from here
                break;
            }
            pulse = next;
        }
        position = std::max(position + 1, pulse + unvoicedHop);
        position = std::min(position, end);
        if (pulse >= end)
            break;
    }
    result.MeanPitchHz = pitchCount > 0 ? pitchSum / pitchCount : 0;
    return result;
}

} // namespace diphonebuild
