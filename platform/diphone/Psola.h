#pragma once
// Time-domain pitch-synchronous overlap-add over a diphone inventory.
//
// Each phoneme of the text sounds for exactly its duration (times the time
// ratio): its first part comes from the diphone of the phoneme before and
// this one (from the boundary on), its second part from the diphone of this
// one and the next (up to the boundary), the two shares in proportion to their
// recorded lengths. Output pitch marks are laid so that every phoneme begins
// on a mark; in voiced stretches they follow the pitch contour, the line
// through the text's pitch points (constant before the first and after the
// last; the voice's own pitch when the text gives none). Each mark takes the
// recorded pulse nearest to its place in the recording, windowed by a Hann
// window no wider than the recorded or the new period on either side.
//
// The output is produced piece by piece, so that the first samples can be
// played while the rest is still being made.

#include "DiphoneInventory.h"
#include "PhoText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace diphone {

struct SynthSettings {
    double TimeRatio = 1;  // durations are multiplied by it
    double PitchRatio = 1; // pitches are multiplied by it
    double Volume = 1;
};

// Where a phoneme landed in the output, in samples.
struct PhonemeSpan {
    std::string Name;
    std::int64_t Start = 0;
    std::int64_t End = 0;
};

struct TagPosition {
    std::string Text;
    std::int64_t Sample = 0; // the tag is reached when this many samples have sounded
};

class PsolaSynthesiser {
public:
    // The inventory must outlive the synthesiser. Ratio lines of the text
    // multiply the settings' ratios from where they stand.
    PsolaSynthesiser(const DiphoneInventory& inventory, const PhoText& text,
                     const SynthSettings& settings);

    // Appends the next finished samples (at the inventory's rate, -1..1) to
    // out; false when everything has been produced.
    bool Next(std::vector<float>& out);

    std::int64_t TotalSamples() const { return total_; }
    const std::vector<PhonemeSpan>& Spans() const { return spans_; }
    const std::vector<TagPosition>& Tags() const { return tags_; }
    // Phoneme pairs the inventory lacks (spoken as silence on that side).
    int MissingDiphones() const { return missing_; }

private:
    struct Half {
        const Diphone* Source = nullptr;
        std::int64_t SourceBegin = 0, SourceEnd = 0; // in the diphone's samples
        std::int64_t Start = 0, End = 0;             // in the output
    };
    struct Planned {
        Half Left, Right;
        std::int64_t Start = 0, End = 0;
    };
    struct PitchAt {
        std::int64_t Sample = 0;
        double Hz = 0;
    };
    struct SourcePoint {
        const Diphone* Source = nullptr;
        std::int64_t Position = 0;
    };

    void Plan(const PhoText& text, const SynthSettings& settings);
    const Diphone* Lookup(const std::string& first, const std::string& second);
    double PitchHz(std::int64_t sample);
    SourcePoint SourceAt(const Planned& phoneme, std::int64_t sample) const;
    bool VoicedAt(const SourcePoint& point) const;
    std::vector<std::int64_t> Marks(const Planned& phoneme);
    void AddGrain(const Planned& phoneme, std::int64_t mark, std::int64_t previous,
                  std::int64_t next);

    const DiphoneInventory& inventory_;
    double volume_ = 1;
    std::vector<Planned> plan_;
    std::vector<PitchAt> pitch_;
    std::vector<PhonemeSpan> spans_;
    std::vector<TagPosition> tags_;
    std::int64_t total_ = 0;
    int missing_ = 0;

    std::size_t nextPhoneme_ = 0;
    std::int64_t lastMark_ = 0;
    std::int64_t emitted_ = 0;   // samples handed out so far
    std::vector<float> pending_; // output from emitted_ on
};

} // namespace diphone
