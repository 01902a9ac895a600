#include "PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <numeric>
#include <utility>

namespace audio {

struct PolyphaseResampler::Filter {
    int phases = 0; // L of the ratio L/M
    int step = 0;   // M
    int taps = 0;   // per phase, a multiple of kLanes
    // Phase p's taps at [p * taps, (p + 1) * taps), each phase summing to 1.
    std::vector<float> coefficients;
};

namespace {

using Filter = PolyphaseResampler::Filter;

// The dot products run in this many independent sums, which the compiler
// turns into vector instructions.
constexpr int kLanes = 8;
// A table of phases × taps floats stays small.
constexpr int kMaxPhases = 1024;
// Kaiser's design rules: the window's shape for the attenuation wanted, and
// the length that gives it over the transition band. The rules are estimates:
// the filter is designed with a margin over the attenuation promised.
constexpr double kDesignMarginDb = 5;
constexpr double kDesignAttenuationDb = PolyphaseResampler::kStopbandDb + kDesignMarginDb;
constexpr double kKaiserBetaSlope = 0.1102;
constexpr double kKaiserBetaOffsetDb = 8.7;
constexpr double kKaiserBeta = kKaiserBetaSlope * (kDesignAttenuationDb - kKaiserBetaOffsetDb);
constexpr double kKaiserLengthOffsetDb = 7.95;
constexpr double kKaiserLengthSlope = 2.285;
constexpr double kStopbandEdge = 0.5;
// Bessel's series for the window converges long before this many terms.
constexpr int kBesselTerms = 64;
constexpr double kBesselPrecision = 1e-15;

// The modified Bessel function of the first kind, order 0.
double BesselI0(double x) {
    double sum = 1;
    double term = 1;
    for (int k = 1; k < kBesselTerms && term > kBesselPrecision * sum; ++k) {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

double Sinc(double x) {
    return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

int TapsFor(int inRate, int outRate) {
    const double transition = (kStopbandEdge - PolyphaseResampler::kPassbandEdge) * outRate;
    const double radians = 2 * std::numbers::pi * transition / inRate;
    const double length =
        (kDesignAttenuationDb - kKaiserLengthOffsetDb) / (kKaiserLengthSlope * radians);
    return (static_cast<int>(std::ceil(length)) + kLanes - 1) / kLanes * kLanes;
}

std::shared_ptr<const Filter> Design(int inRate, int outRate) {
    auto filter = std::make_shared<Filter>();
    const int divisor = std::gcd(inRate, outRate);
    filter->phases = outRate / divisor;
    filter->step = inRate / divisor;
    filter->taps = TapsFor(inRate, outRate);
    // Cut-off midway through the transition band, in cycles per input sample.
    const double cutoff =
        (PolyphaseResampler::kPassbandEdge + kStopbandEdge) / 2 * outRate / inRate;
    const int half = filter->taps / 2;
    filter->coefficients.resize(static_cast<std::size_t>(filter->phases) * filter->taps);
    for (int phase = 0; phase < filter->phases; ++phase) {
        float* taps = &filter->coefficients[static_cast<std::size_t>(phase) * filter->taps];
        double sum = 0;
        for (int tap = 0; tap < filter->taps; ++tap) {
            // Distance in input samples from the output instant to this tap.
            const double distance = static_cast<double>(phase) / filter->phases + half - 1 - tap;
            const double position = distance / half;
            const double window =
                BesselI0(kKaiserBeta * std::sqrt(1 - position * position)) / BesselI0(kKaiserBeta);
            const double value = Sinc(2 * cutoff * distance) * window;
            taps[tap] = static_cast<float>(value);
            sum += value;
        }
        for (int tap = 0; tap < filter->taps; ++tap)
            taps[tap] = static_cast<float>(taps[tap] / sum);
    }
    return filter;
}

// One table per pair of rates, shared by every converter for the process.
std::shared_ptr<const Filter> FilterFor(int inRate, int outRate) {
    static std::mutex mutex;
    static auto* filters = new std::map<std::pair<int, int>, std::shared_ptr<const Filter>>;
    std::lock_guard lock(mutex);
    auto& filter = (*filters)[{inRate, outRate}];
    if (!filter)
        filter = Design(inRate, outRate);
    return filter;
}

float DotProduct(const float* taps, const float* samples, int count) {
    float sums[kLanes] = {};
    for (int tap = 0; tap < count; tap += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            sums[lane] += taps[tap + lane] * samples[tap + lane];
    float total = 0;
    for (float sum : sums)
        total += sum;
    return total;
}

} // namespace

bool PolyphaseResampler::Supports(int inRate, int outRate) {
    if (inRate <= 0 || outRate <= 0 || outRate >= inRate)
        return false;
    return outRate / std::gcd(inRate, outRate) <= kMaxPhases;
}

PolyphaseResampler::PolyphaseResampler(int inRate, int outRate, int channels)
    : filter_(FilterFor(inRate, outRate)), channels_(channels),
      history_(static_cast<std::size_t>(channels)) {
    Reset();
}

double PolyphaseResampler::Ratio() const {
    return static_cast<double>(filter_->phases) / filter_->step;
}

void PolyphaseResampler::Reset() {
    for (auto& samples : history_)
        samples.assign(static_cast<std::size_t>(filter_->taps / 2), 0.0f);
    dropped_ = inputFrames_ = inputIndex_ = 0;
    phase_ = 0;
    ended_ = false;
}

void PolyphaseResampler::Write(const float* frames, std::int64_t count) {
    // Input before the next output's first tap is no longer needed.
    const auto held = static_cast<std::int64_t>(history_.front().size());
    const std::int64_t unused = std::min(inputIndex_ + 1 - dropped_, held);
    for (int channel = 0; channel < channels_; ++channel) {
        auto& samples = history_[static_cast<std::size_t>(channel)];
        samples.erase(samples.begin(), samples.begin() + unused);
        for (std::int64_t frame = 0; frame < count; ++frame)
            samples.push_back(frames[frame * channels_ + channel]);
    }
    dropped_ += unused;
    inputFrames_ += count;
}

void PolyphaseResampler::End() {
    if (ended_)
        return;
    for (auto& samples : history_)
        samples.resize(samples.size() + static_cast<std::size_t>(filter_->taps / 2), 0.0f);
    ended_ = true;
}

bool PolyphaseResampler::HasNextFrame() const {
    if (ended_)
        return inputIndex_ < inputFrames_;
    const auto held = static_cast<std::int64_t>(history_.front().size()) + dropped_;
    return inputIndex_ + filter_->taps < held;
}

std::int64_t PolyphaseResampler::Read(float* frames, std::int64_t count) {
    const Filter& filter = *filter_;
    std::int64_t produced = 0;
    for (; produced < count && HasNextFrame(); ++produced) {
        const float* taps = &filter.coefficients[static_cast<std::size_t>(phase_) * filter.taps];
        const std::int64_t first = inputIndex_ + 1 - dropped_;
        for (int channel = 0; channel < channels_; ++channel)
            frames[produced * channels_ + channel] = DotProduct(
                taps, history_[static_cast<std::size_t>(channel)].data() + first, filter.taps);
        phase_ += filter.step;
        inputIndex_ += phase_ / filter.phases;
        phase_ %= filter.phases;
    }
    return produced;
}

bool PolyphaseResampler::Drained() const {
    return ended_ && !HasNextFrame();
}

} // namespace audio
