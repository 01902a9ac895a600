#pragma once
// The parametric synthesis library: full-context label text in, a 16-bit PCM
// WAV image out, over the HTS Engine API and HTS voice files (.htsvoice).
//
// A voice is opened with `init`, which returns a 264-byte parameter block for
// it; the caller keeps its own copy, may change the three settings below in
// it, and passes the copy to `PlayGetData` with each text.
//
// Parameter block (little-endian, as in memory):
//   0  char[4]  "HTSV": a block made by init
//   4  int32    the voice's slot in this library
//   8  int32    Frequency: sample rate of the image in Hz (8000..96000; the
//               voice is synthesised at its own rate and resampled)
//  12  int32    Speed: frame length in 1/16000 s; 80 (5 ms) is the voice's
//               own pace, lower is faster (the speaking rate is 80 / Speed,
//               kept in 0.25..4)
//  16  double   Pitch: the all-pass (frequency warping) constant at 16 kHz;
//               0.42 leaves the voice's timbre as recorded, higher values
//               lower the formants (a larger, darker voice), lower values
//               raise them. Applied as an offset to the voice's own constant,
//               kept where the filter stays stable.
//  24..263      zero
//
// Threads: everything on the caller's thread; PlayGetData blocks while it
// synthesises. init and PlayGetData share static results: call them from one
// thread. SynthesiseImage may be called from any thread at the same time as
// the others: each thread synthesises on an engine of its own (the voice is
// loaded again the first time a thread uses it).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qortts {

inline constexpr std::size_t kParamBlockSize = 264;
inline constexpr std::size_t kFrequencyOffset = 8;
inline constexpr std::size_t kSpeedOffset = 12;
inline constexpr std::size_t kPitchOffset = 16;
inline constexpr int kNeutralSpeed = 80;
inline constexpr double kNeutralPitch = 0.42;

// A setting of a parameter block (the offsets above), read or written in place.
template <typename T> T GetParam(const std::uint8_t* block, std::size_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}
template <typename T> void SetParam(std::uint8_t* block, std::size_t offset, T value) {
    std::memcpy(block + offset, &value, sizeof value);
}

// Opens the voice file at path (length bytes, no terminator needed) and returns
// its parameter block, valid until the next init. The same file opened twice
// shares one loaded voice. nullptr when the file is missing or is not a voice
// file the engine can load (the reason goes to stderr).
const std::uint8_t* init(const char* path, int length);

// Synthesises label text (zero-terminated, one label a line, CR LF or LF) with
// the voice and settings of params. Lines with bytes outside the printable
// ASCII range, blanks or over 1000 bytes are skipped. Returns a complete WAV
// image and stores its size in *size; the image stays valid until the next
// call. A block not made by init gives nullptr and *size 0; text without a
// label gives a header-only image. mode is kept for the classic signature (1).
const std::uint8_t* PlayGetData(const std::uint8_t* params, int mode, const char* labels,
                                std::int32_t* size);

// PlayGetData's image, returned by value; empty for a block not made by init
// or null labels. Thread-safe (see above).
std::string SynthesiseImage(const std::uint8_t* params, const char* labels);

} // namespace qortts
