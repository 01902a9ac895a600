/*
 * Wraps a libsndfile handle opened to write 16-bit PCM WAV at the given rate and channel count;
 * when opening fails the handle stays null and each method does nothing, and the destructor's
 * close finalises the file.
 */
#include "WaveFileWriter.h"

namespace audio {

WaveFileWriter::WaveFileWriter(const std::string& path, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
}

WaveFileWriter::~WaveFileWriter() {
    if (file_ != nullptr)
        sf_close(file_);
}

void WaveFileWriter::Write(const short* samples, long count) {
    if (file_ != nullptr)
        sf_write_short(file_, samples, count);
}

void WaveFileWriter::Complete() {
    if (file_ != nullptr)
        sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

} // namespace audio
