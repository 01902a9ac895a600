#pragma once
// WAV images: every sound of the program travels as a complete RIFF/WAVE file
// image (a 44-byte PCM header, then the samples) held in a byte string. These
// functions build, read and reshape such images.
//
// The header is always the fixed 44-byte layout below; no other chunk is
// recognised, and the samples are taken as starting at byte 44.
//   0 "RIFF" | 4 size-8 | 8 "WAVE" | 12 "fmt " | 16 16 | 20 1 (PCM)
//   22 channels | 24 rate | 28 bytes/s | 32 block align | 34 bits
//   36 "data" | 40 size-44

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kWaveHeaderSize = 44;

struct TWaveHeader {
    std::uint16_t Channels = 1;
    std::uint32_t SampleRate = 0;
    std::uint32_t BytesPerSecond = 0;
    std::uint16_t BlockAlign = 2;
    std::uint16_t BitsPerSample = 16;
    std::uint32_t DataSize = 0;
    std::uint32_t RiffSize = 36; // DataSize + 36 for a well-formed image
};

// A header for PCM data of the given shape and size (block align, bytes per
// second and both sizes derived).
TWaveHeader PcmWaveHeader(int channels, int sampleRate, int bitsPerSample, std::uint32_t dataSize);
// The 44 header bytes, every field written as it stands.
std::string WaveHeaderBytes(const TWaveHeader& header);
// Reads the fields of the first 44 bytes; false when the image is shorter.
// The tags ("RIFF", "WAVE"...) are not checked, as the players never did.
bool ReadWaveHeader(std::string_view image, TWaveHeader& header);
// Sets the RIFF size (length - 8) and the data size (length - 44) of an image
// of at least 44 bytes.
void PatchWaveSizes(std::string& image);
// 16-bit samples as little-endian bytes, and back (an odd last byte is dropped).
std::string SamplesToBytes(std::span<const std::int16_t> samples);
std::vector<std::int16_t> BytesToSamples(std::string_view bytes);

// Header + data: a complete PCM image.
std::string MakeWave(int channels, int sampleRate, int bitsPerSample, std::string_view data);

// Decodes any sound the audio layer reads (a file name, or a whole sound file
// image when fromMemory) into a 16-bit PCM image; the data is written in
// blocks of 10240 bytes, the last one padded with zeros. A source that cannot
// be decoded gives a header-only image.
std::string DecodeToWave(const std::string& source, bool fromMemory);

// Resamples a 16-bit image (taken as 4-byte units, two samples each) from
// sourceRate to targetRate, trimming units with quiet samples at both ends.
void ResampleWave(std::string_view source, std::string& target, int sourceRate, int targetRate);

// Turns every two 16-bit samples a, b into a, (a+b)/2, b (a last lone sample
// into three copies) and labels the image 16000 Hz. Always true.
bool StretchWave(std::string_view source, std::string& target);

// True for -99..99.
bool IsQuietSample(std::int16_t value);

// Decodes a sound file image to a mono image, silenced when silence is set and
// normalised when the "Normalize" setting is on. A source that cannot be
// decoded gives a header-only image.
void SoundToWave(std::string_view source, bool silence, std::string& image);

// The 46-byte silent image (8000 Hz mono 16-bit, one zero sample) that probes
// whether the system sound player is free.
void SilentWave(std::string& image);
