/*
 * Turns a parsed phoneme text into samples by pitch-synchronous overlap-add. The constructor's
 * planning pass walks the text once. It lays each sounding phoneme onto the output timeline,
 * splits it between the diphone before and the diphone after, and builds the pitch contour, spans
 * and tag positions. Each call to Next then synthesises one planned phoneme: Marks lays output
 * pitch marks along the contour, AddGrain adds a windowed recorded pulse at each mark into
 * pending_, and everything before the last mark is handed out. emitted_, pending_ and lastMark_
 * carry the unfinished overlap from one call to the next, so Next must be called repeatedly until
 * it returns false.
 */
#include "Psola.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace diphone {

namespace {

constexpr double kMsPerSecond = 1000;
constexpr double kFullPercent = 100;
constexpr double kUnvoicedHopSeconds = 0.004; // grain spacing where nothing is voiced
// Scales a 16-bit sample into the -1..1 range.
constexpr float kSampleScale = 1.0f / 32768.0f;

// Ratio and tag lines never sound, and neither do phonemes with a zero or negative value; these
// are skipped when finding neighbours.
bool HasSound(const PhoItem& item) {
    return item.What == PhoItem::Kind::Phoneme && item.Value > 0;
}

// The name of the nearest sounding phoneme from index in steps of step, or silence.
std::string Neighbour(const std::vector<PhoItem>& items, std::size_t index, int step) {
    // The index is signed so that stepping left past 0 ends the loop instead of wrapping; index 0
    // with step -1 starts at k = -1 and returns silence at once.
    for (auto k = static_cast<std::ptrdiff_t>(index) + step;
         k >= 0 && k < static_cast<std::ptrdiff_t>(items.size()); k += step)
        if (HasSound(items[k]))
            return items[k].Name;
    return kSilence;
}

} // namespace

PsolaSynthesiser::PsolaSynthesiser(const DiphoneInventory& inventory, const PhoText& text,
                                   const SynthSettings& settings)
    : inventory_(inventory), volume_(settings.Volume) {
    // All planning happens here, so TotalSamples, Spans and Tags are complete before the first
    // call to Next.
    Plan(text, settings);
}

// A missing pair falls back to the phoneme next to silence, so that the
// phoneme itself is still heard; without that too the half is silent.
const Diphone* PsolaSynthesiser::Lookup(const std::string& first, const std::string& second) {
    if (const Diphone* found = inventory_.Find(first, second))
        return found;
    // Each failed lookup counts once, so a pair that also misses its silence fallback adds two.
    ++missing_;
    return nullptr;
}

void PsolaSynthesiser::Plan(const PhoText& text, const SynthSettings& settings) {
    const double rate = inventory_.Rate;
    double timeRatio = settings.TimeRatio;
    double pitchRatio = settings.PitchRatio;
    // The running total stays unrounded and each End is rounded from it, so rounding errors do not
    // accumulate across phonemes.
    double elapsedMs = 0;
    std::int64_t now = 0;
    for (std::size_t i = 0; i < text.Items.size(); ++i) {
        const PhoItem& item = text.Items[i];
        switch (item.What) {
        case PhoItem::Kind::TimeRatio:
            // Each ratio line replaces the previous factor rather than compounding it; lines of
            // 1.5 and then 2 give twice the setting from the second line on.
            timeRatio = settings.TimeRatio * item.Value;
            continue;
        case PhoItem::Kind::PitchRatio:
            pitchRatio = settings.PitchRatio * item.Value;
            continue;
        case PhoItem::Kind::Tag:
            // A tag gets the sample where the next phoneme will start.
            tags_.push_back({item.Name, now});
            continue;
        case PhoItem::Kind::Phoneme:
            break;
        }
        // Capped at kMaxPhonemeMs per phoneme. At 16000 Hz, 80 ms at ratio 1.5 adds 120 ms; with
        // elapsedMs at 200, End becomes round(320*16000/1000) = 5120.
        elapsedMs += std::min(item.Value * timeRatio, kMaxPhonemeMs);
        Planned phoneme;
        phoneme.Start = now;
        phoneme.End = std::llround(elapsedMs * rate / kMsPerSecond);
        now = phoneme.End;
        // Every phoneme line gets a span, even one whose rounded length is zero and so is not
        // planned.
        spans_.push_back({item.Name, phoneme.Start, phoneme.End});
        // Points are placed by percentage of the phoneme's output length: 50% of a 1000-sample
        // phoneme starting at 4000 lands at 4500. PitchHz's binary search needs pitch_ in rising
        // sample order.
        for (const PitchPoint& point : item.Pitch)
            pitch_.push_back({phoneme.Start + std::llround(point.Percent / kFullPercent *
                                                           (phoneme.End - phoneme.Start)),
                              std::clamp(point.Hz * pitchRatio, kMinPitchHz, kMaxPitchHz)});
        // A phoneme whose rounded length is zero gets no diphones and no grains.
        if (phoneme.End > phoneme.Start) {
            const std::string before = Neighbour(text.Items, i, -1);
            const std::string after = Neighbour(text.Items, i, +1);
            const Diphone* left = Lookup(before, item.Name);
            // Falls back to the pair with silence in front. When before is already silence there
            // is nothing else to try, and the half stays empty.
            if (left == nullptr && before != kSilence)
                left = Lookup(kSilence, item.Name);
            const Diphone* right = Lookup(item.Name, after);
            if (right == nullptr && after != kSilence)
                right = Lookup(item.Name, kSilence);
            // The left half uses the first diphone from its boundary to its end, and the right
            // half uses the second diphone from its start to its boundary; a missing diphone gives
            // an empty range.
            phoneme.Left = {left, left ? left->Boundary : 0, left ? left->End : 0};
            phoneme.Right = {right, right ? right->Begin : 0, right ? right->Boundary : 0};
            const std::int64_t leftLength = phoneme.Left.SourceEnd - phoneme.Left.SourceBegin;
            const std::int64_t both =
                leftLength + phoneme.Right.SourceEnd - phoneme.Right.SourceBegin;
            // With 600 and 400 recorded samples and a 2000-sample phoneme at Start 0, split =
            // 2000*600/1000 = 1200. When both halves are empty, split is End and every sample
            // falls in the silent left half.
            const std::int64_t split =
                both > 0 ? phoneme.Start + (phoneme.End - phoneme.Start) * leftLength / both
                         : phoneme.End;
            phoneme.Left.Start = phoneme.Start;
            phoneme.Left.End = phoneme.Right.Start = split;
            phoneme.Right.End = phoneme.End;
            plan_.push_back(phoneme);
        }
    }
    // A text without pitch points gets one point at sample 0 with the voice's natural pitch, so
    // pitch_ is never empty for PitchHz.
    if (pitch_.empty())
        pitch_.push_back({0, std::clamp(inventory_.NaturalPitch * settings.PitchRatio, kMinPitchHz,
                                        kMaxPitchHz)});
    // Next pads any silent tail up to total_.
    total_ = now;
}

double PsolaSynthesiser::PitchHz(std::int64_t sample) {
    // Finds the first point strictly after sample. The contour is flat before the first point and
    // after the last, and linear between points: (1000, 100 Hz) and (3000, 200 Hz) give 150 Hz at
    // 2000.
    const auto after =
        std::upper_bound(pitch_.begin(), pitch_.end(), sample,
                         [](std::int64_t s, const PitchAt& point) { return s < point.Sample; });
    if (after == pitch_.begin())
        return after->Hz;
    if (after == pitch_.end())
        return pitch_.back().Hz;
    const PitchAt& before = *(after - 1);
    if (after->Sample == before.Sample)
        return after->Hz;
    const double share = static_cast<double>(sample - before.Sample) /
                         static_cast<double>(after->Sample - before.Sample);
    return before.Hz + share * (after->Hz - before.Hz);
}

PsolaSynthesiser::SourcePoint PsolaSynthesiser::SourceAt(const Planned& phoneme,
                                                         std::int64_t sample) const {
    // Maps the output span linearly into the recorded range. For a 1200-sample half over source
    // 300..900, sample Start+600 maps to 300 + 600*600/1200 = 600.
    const Half& half = sample < phoneme.Left.End ? phoneme.Left : phoneme.Right;
    // A point with no source is treated as unvoiced by VoicedAt and is skipped by AddGrain.
    if (half.Source == nullptr || half.End <= half.Start)
        return {};
    const std::int64_t position = half.SourceBegin + (sample - half.Start) *
                                                         (half.SourceEnd - half.SourceBegin) /
                                                         (half.End - half.Start);
    return {half.Source, position};
}

namespace {

// The index of the recorded pulse nearest to position, preferring pulses
// inside [begin, end) (the phoneme's own part of the recording).
std::size_t NearestMark(const std::vector<PitchMark>& marks, std::int64_t position,
                        std::int64_t begin, std::int64_t end) {
    // The first pulse at or after position; it and the pulse before it are the only candidates, so
    // marks must be sorted by Position.
    const auto after =
        std::lower_bound(marks.begin(), marks.end(), position,
                         [](const PitchMark& mark, std::int64_t p) { return mark.Position < p; });
    std::size_t best = marks.size();
    std::int64_t bestDistance = 0;
    bool bestInside = false;
    for (auto candidate : {after - (after == marks.begin() ? 0 : 1), after}) {
        if (candidate == marks.end())
            continue;
        const std::int64_t at = candidate->Position;
        const bool inside = at >= begin && at < end;
        const std::int64_t distance = std::abs(at - position);
        // A pulse inside the range beats any pulse outside it. Otherwise the nearer pulse wins,
        // and on a tie the earlier candidate is kept.
        if (best == marks.size() || (inside && !bestInside) ||
            (inside == bestInside && distance < bestDistance)) {
            best = static_cast<std::size_t>(candidate - marks.begin());
            bestDistance = distance;
            bestInside = inside;
        }
    }
    // Equals marks.size() only when marks is empty; both callers check for that first.
    return best;
}

} // namespace

bool PsolaSynthesiser::VoicedAt(const SourcePoint& point) const {
    if (point.Source == nullptr || point.Source->Marks.empty())
        return false;
    const auto& marks = point.Source->Marks;
    // Voicing is judged by the nearest pulse anywhere in the diphone.
    return marks[NearestMark(marks, point.Position, 0,
                             static_cast<std::int64_t>(point.Source->Samples.size()))]
        .Voiced;
}

// Marks from the phoneme's first sample on, as many as the contour's cycles
// over the phoneme rounded, spread along the contour.
std::vector<std::int64_t> PsolaSynthesiser::Marks(const Planned& phoneme) {
    const std::int64_t length = phoneme.End - phoneme.Start;
    // The phase increment per sample: a voiced sample advances by pitch/rate cycles, and an
    // unvoiced one by a single hop. At 16000 Hz the unvoiced step is 1/64, one mark every 64
    // samples.
    const double unvoicedCycle = 1.0 / (kUnvoicedHopSeconds * inventory_.Rate);
    std::vector<double> cycles(static_cast<std::size_t>(length));
    double total = 0;
    for (std::int64_t k = 0; k < length; ++k) {
        const std::int64_t sample = phoneme.Start + k;
        cycles[k] =
            VoicedAt(SourceAt(phoneme, sample)) ? PitchHz(sample) / inventory_.Rate : unvoicedCycle;
        total += cycles[k];
    }
    // Rounding the cycle count and rescaling makes the marks fit the phoneme evenly. A total of
    // 9.6 gives count 10 and scale 10/9.6.
    const long count = std::max(1L, std::lround(total));
    const double scale = static_cast<double>(count) / total;
    std::vector<std::int64_t> marks{phoneme.Start};
    double phase = 0;
    for (std::int64_t k = 0; k < length && static_cast<long>(marks.size()) < count; ++k) {
        phase += cycles[k] * scale;
        // At most one mark is added per sample, and the loop stops once count marks exist.
        if (phase >= static_cast<double>(marks.size()))
            marks.push_back(phoneme.Start + k + 1);
    }
    return marks;
}

void PsolaSynthesiser::AddGrain(const Planned& phoneme, std::int64_t mark, std::int64_t previous,
                                std::int64_t next) {
    const SourcePoint point = SourceAt(phoneme, mark);
    if (point.Source == nullptr || point.Source->Marks.empty())
        return;
    // The pulse is preferred inside this half's own part of the recording.
    const Half& half = mark < phoneme.Left.End ? phoneme.Left : phoneme.Right;
    const auto& marks = point.Source->Marks;
    const std::size_t j = NearestMark(marks, point.Position, half.SourceBegin, half.SourceEnd);
    const std::int64_t pulse = marks[j].Position;
    const std::int64_t hop = std::llround(kUnvoicedHopSeconds * inventory_.Rate);
    // The recorded period on each side is the distance to the neighbouring pulse. At either end
    // the other side's distance is borrowed, and a diphone with a single pulse uses one unvoiced
    // hop.
    const std::int64_t sourceLeft = j > 0                  ? pulse - marks[j - 1].Position
                                    : j + 1 < marks.size() ? marks[j + 1].Position - pulse
                                                           : hop;
    const std::int64_t sourceRight =
        j + 1 < marks.size() ? marks[j + 1].Position - pulse : sourceLeft;
    // Output periods on each side likewise borrow the other side when a neighbour coincides with
    // the mark. The first mark of a phoneme measures back to the previous phoneme's last mark.
    const std::int64_t outLeft = mark > previous ? mark - previous : next - mark;
    const std::int64_t outRight = next > mark ? next - mark : outLeft;
    const std::int64_t left = std::min(sourceLeft, outLeft);
    const std::int64_t right = std::min(sourceRight, outRight);
    // pending_ begins at output sample emitted_; targets before it have already been handed out
    // and are skipped below.
    const std::int64_t needed = mark + right - emitted_;
    if (needed > static_cast<std::int64_t>(pending_.size()))
        pending_.resize(static_cast<std::size_t>(needed), 0.0f);
    const auto& samples = point.Source->Samples;
    const auto size = static_cast<std::int64_t>(samples.size());
    const float gain = static_cast<float>(volume_) * kSampleScale;
    for (std::int64_t d = -left; d < right; ++d) {
        const std::int64_t source = pulse + d;
        const std::int64_t target = mark + d - emitted_;
        if (source < 0 || source >= size || target < 0)
            continue;
        // Rising half of a Hann window over left samples and falling half over right samples, both
        // 1 at the pulse. When left is 0 the loop starts at d = 0, so the left formula never
        // divides by it.
        const double window =
            d < 0 ? 0.5 * (1 - std::cos(std::numbers::pi * static_cast<double>(d + left) / left))
                  : 0.5 * (1 + std::cos(std::numbers::pi * static_cast<double>(d) / right));
        pending_[target] += static_cast<float>(window) * gain * samples[source];
    }
}

bool PsolaSynthesiser::Next(std::vector<float>& out) {
    // After the last planned phoneme, the remaining overlap plus silence up to total_ is emitted
    // in one piece.
    if (nextPhoneme_ >= plan_.size()) {
        if (emitted_ >= total_)
            return false;
        pending_.resize(static_cast<std::size_t>(total_ - emitted_), 0.0f);
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
        emitted_ = total_;
        return true;
    }
    const Planned& phoneme = plan_[nextPhoneme_++];
    const std::vector<std::int64_t> marks = Marks(phoneme);
    for (std::size_t q = 0; q < marks.size(); ++q) {
        // The first mark's left neighbour is the previous phoneme's last mark, and the last mark's
        // right neighbour is the phoneme's end.
        const std::int64_t previous = q == 0 ? lastMark_ : marks[q - 1];
        const std::int64_t next = q + 1 < marks.size() ? marks[q + 1] : phoneme.End;
        AddGrain(phoneme, marks[q], previous, next);
    }
    // Phonemes without sound between planned ones leave a gap of silence in
    // the plan; everything before the last mark is final.
    lastMark_ = marks.back();
    // Grains at the last mark can still add to later samples, so only samples before it are final.
    // The resize covers a stretch that no grain reached.
    const std::int64_t ready = lastMark_ - emitted_;
    if (ready > static_cast<std::int64_t>(pending_.size()))
        pending_.resize(static_cast<std::size_t>(ready), 0.0f);
    out.insert(out.end(), pending_.begin(), pending_.begin() + ready);
    pending_.erase(pending_.begin(), pending_.begin() + ready);
    emitted_ = lastMark_;
    return true;
}

} // namespace diphone
