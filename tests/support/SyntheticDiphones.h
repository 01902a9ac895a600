#pragma once
// A tiny diphone inventory whose sounds are known exactly, so that tests can
// measure what the synthesiser made of them: "_" silence, "a" a voiced sound
// (a decaying 600 Hz ring struck at every pitch mark, 100 Hz), "s" noise.
// Every pair is 50 ms of its first sound and 50 ms of its second.

#include "DiphoneInventory.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace synthetic {

inline constexpr int kRate = 16000;
inline constexpr int kPitchHz = 100;
inline constexpr int kHalf = 800; // samples of each half
inline constexpr int kPeriod = kRate / kPitchHz;
inline constexpr int kNoiseHop = 64;
inline constexpr double kRing = 8000;
inline constexpr double kNoise = 3000;

inline void AddHalf(const std::string& phoneme, int offset, diphone::Diphone& diphone) {
    if (phoneme == "a") {
        for (int mark = offset; mark < offset + kHalf; mark += kPeriod) {
            diphone.Marks.push_back({static_cast<std::uint32_t>(mark), true});
            for (int k = 0; k < kPeriod; ++k)
                diphone.Samples[mark + k] = static_cast<std::int16_t>(
                    kRing * std::exp(-k / 30.0) * std::sin(2 * std::numbers::pi * 600 * k / kRate));
        }
        return;
    }
    std::uint32_t seed = 12345;
    for (int mark = offset; mark < offset + kHalf; mark += kNoiseHop)
        diphone.Marks.push_back({static_cast<std::uint32_t>(mark), false});
    if (phoneme == "s")
        for (int k = offset; k < offset + kHalf; ++k) {
            seed = seed * 1103515245u + 12345u;
            diphone.Samples[k] =
                static_cast<std::int16_t>(kNoise * (((seed >> 16) & 0x7FFF) / 16384.0 - 1));
        }
}

inline diphone::DiphoneInventory Inventory() {
    diphone::DiphoneInventory inventory;
    inventory.Rate = kRate;
    inventory.NaturalPitch = kPitchHz;
    for (const char* first : {"_", "a", "s"})
        for (const char* second : {"_", "a", "s"}) {
            diphone::Diphone diphone;
            diphone.Samples.assign(2 * kHalf, 0);
            diphone.Boundary = kHalf;
            diphone.End = 2 * kHalf;
            AddHalf(first, 0, diphone);
            AddHalf(second, kHalf, diphone);
            inventory.Diphones[{first, second}] = diphone;
        }
    return inventory;
}

} // namespace synthetic
