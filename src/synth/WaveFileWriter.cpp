/*
 * Streams 16-bit samples to a WAV file. The constructor writes a placeholder header, Append writes
 * samples right after it and counts their bytes, and Finish seeks back to rewrite the header with
 * the real shape and size before closing. Any failed write sticks in failed_, which Finish
 * reports.
 */
#include "WaveFileWriter.h"

#include "WaveUtils.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {

constexpr int kBitsPerSample = 16;

// The data size as the header's field holds it.
std::uint32_t HeaderDataSize(std::uint64_t dataBytes) {
    // Caps the data size so that the RIFF size, which PcmWaveHeader derives as this plus the
    // header less 8, still fits in 32 bits instead of wrapping round.
    const std::uint64_t room = std::numeric_limits<std::uint32_t>::max() - kWaveHeaderSize + 8;
    return static_cast<std::uint32_t>(std::min(dataBytes, room));
}

} // namespace

TWaveFileWriter::TWaveFileWriter(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return;
    const std::string header = WaveHeaderBytes(PcmWaveHeader(2, 0, kBitsPerSample, 0));
    failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
}

TWaveFileWriter::~TWaveFileWriter() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void TWaveFileWriter::Append(std::span<const std::int16_t> samples) {
    if (file_ == nullptr || samples.empty())
        return;
    // The file's samples are little-endian: on such a machine they are written
    // as they are held.
    if constexpr (std::endian::native == std::endian::little) {
        const std::size_t written =
            std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_);
        failed_ = failed_ || written != samples.size();
    } else {
        const std::string bytes = SamplesToBytes(samples);
        failed_ = failed_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
    }
    dataBytes_ += samples.size_bytes();
}

bool TWaveFileWriter::Finish(int channels, int sampleRate) {
    if (file_ == nullptr)
        return false;
    const std::string header = WaveHeaderBytes(
        PcmWaveHeader(channels, sampleRate, kBitsPerSample, HeaderDataSize(dataBytes_)));
    failed_ = failed_ || std::fseek(file_, 0, SEEK_SET) != 0 ||
              std::fwrite(header.data(), 1, header.size(), file_) != header.size();
    // fclose comes first so the file is closed even when an earlier write already failed. Clearing
    // file_ then keeps the destructor from closing it again and makes a second Finish return
    // false.
    failed_ = std::fclose(file_) != 0 || failed_;
    file_ = nullptr;
    return !failed_;
}
