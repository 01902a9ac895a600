#pragma once
// A 16-bit PCM WAV file written as its samples arrive, so that memory stays
// bounded whatever the length of the sound. The header goes first with the
// sizes left open, and Finish fills them in. A sound too long for the
// header's 32-bit sizes keeps every sample; its sizes then read as the
// largest value, which common readers take as "to the end of the file".

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

class TWaveFileWriter {
public:
    // Creates (or empties) the file; IsOpen tells whether that worked.
    explicit TWaveFileWriter(const std::string& path);
    ~TWaveFileWriter();
    TWaveFileWriter(const TWaveFileWriter&) = delete;
    TWaveFileWriter& operator=(const TWaveFileWriter&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Interleaved samples, in the order they are to sound.
    void Append(std::span<const std::int16_t> samples);
    // Writes the header for the shape of the samples and closes the file;
    // false when any write failed.
    bool Finish(int channels, int sampleRate);
    std::uint64_t DataBytes() const { return dataBytes_; }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
};
