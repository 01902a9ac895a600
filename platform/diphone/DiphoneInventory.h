#pragma once
// The diphone inventory: one recorded stretch of speech per pair of phonemes,
// running from the middle of the first phoneme (Begin) to the middle of the
// second (End), with the sample where the second begins (Boundary) and the
// pitch marks of the stretch (one per glottal pulse where voiced, evenly
// spaced where not). A margin of the recording is kept on either side, so that
// the grains taken near Begin and End have their whole windows.
//
// File layout (little-endian), written by the inventory builder:
//   "SVDIPHO2"             8 bytes
//   u32 rate               samples a second
//   u32 naturalPitch       Hz: the voice's own pitch, used where a text gives none
//   u32 count              number of diphones
//   per diphone:
//     u8 n, n bytes        first phoneme's name
//     u8 n, n bytes        second phoneme's name
//     u32 samples, u32 begin, u32 boundary, u32 end, u32 marks
//     marks x u32          position; the top bit set when voiced
//     samples x i16
// Positions must lie inside the samples, begin <= boundary <= end, marks in
// increasing order.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace diphone {

struct PitchMark {
    std::uint32_t Position = 0;
    bool Voiced = false;
};

struct Diphone {
    std::vector<std::int16_t> Samples;
    std::uint32_t Begin = 0;    // the middle of the first phoneme
    std::uint32_t Boundary = 0; // first sample of the second phoneme
    std::uint32_t End = 0;      // the middle of the second phoneme
    std::vector<PitchMark> Marks;
};

using DiphoneKey = std::pair<std::string, std::string>;

struct DiphoneInventory {
    int Rate = 0;
    int NaturalPitch = 0;
    std::map<DiphoneKey, Diphone> Diphones;

    const Diphone* Find(const std::string& first, const std::string& second) const;
};

inline constexpr const char* kSilence = "_";
inline constexpr int kMinInventoryRate = 8000;
inline constexpr int kMaxInventoryRate = 96000;

// The file image of an inventory.
std::string WriteInventory(const DiphoneInventory& inventory);
// Reads an image; false with a message naming what is wrong when the image is
// not a whole, consistent inventory.
bool ReadInventory(const std::string& image, DiphoneInventory& inventory, std::string& error);
// Reads a file the same way.
bool LoadInventoryFile(const std::string& path, DiphoneInventory& inventory, std::string& error);

} // namespace diphone
