#pragma once
// A 16-bit PCM WAV file written piece by piece by a synthesiser; its header
// is complete when the writer is released (or after Complete).

#include <sndfile.h>
#include <string>

namespace audio {

class WaveFileWriter {
public:
    WaveFileWriter(const std::string& path, int rate, int channels);
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // False when the file could not be made; the other operations then do nothing.
    bool IsOpen() const { return file_ != nullptr; }
    // Appends count samples (whole frames, interleaved).
    void Write(const short* samples, long count);
    // Brings the header up to date with what has been written so far.
    void Complete();

private:
    SNDFILE* file_ = nullptr;
};

} // namespace audio
