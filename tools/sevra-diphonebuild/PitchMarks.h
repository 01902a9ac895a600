#pragma once
// Pitch marks of recorded speech: one mark per glottal pulse where the sound
// is voiced (found by autocorrelation, placed on the pulses' peaks), marks at
// an even spacing where it is not.

#include "DiphoneInventory.h"

#include <cstdint>
#include <vector>

namespace diphonebuild {

struct PitchAnalysis {
    std::vector<diphone::PitchMark> Marks; // in increasing order
    double MeanPitchHz = 0;                // over the voiced stretches; 0 when none
};

// Marks of samples[begin, end) at rate, positions counted from begin.
PitchAnalysis FindPitchMarks(const std::vector<std::int16_t>& samples, std::size_t begin,
                             std::size_t end, int rate);

} // namespace diphonebuild
