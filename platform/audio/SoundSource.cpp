/*
 * Opens sounds for reading through libsndfile, from a path or from a memory image served by
 * virtual I/O callbacks over MemoryImage. Both paths first run the Ogg header check and refuse a
 * Damaged result before libsndfile is called. Accept then keeps only handles whose channel count
 * and rate lie within the limits, wrapping them in SndfileSource, which reads float frames and
 * learns a sound's true length once the data runs out. PushSource is a queue of interleaved
 * samples filled by Push and drained in whole frames by Read.
 */
#include "SoundSource.h"

#include "OggHeader.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace audio {
namespace {

// A memory image seen by libsndfile as a read-only file.
struct MemoryImage {
    const unsigned char* data = nullptr;
    sf_count_t length = 0;
    sf_count_t offset = 0;
};

sf_count_t ImageLength(void* user) {
    return static_cast<MemoryImage*>(user)->length;
}

// SEEK_SET keeps base 0. A target outside [0, length] fails with -1 and leaves the offset as it
// was; for example, length 100 with SEEK_END and -10 moves to 90.
sf_count_t ImageSeek(sf_count_t offset, int whence, void* user) {
    auto* image = static_cast<MemoryImage*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = image->offset;
    else if (whence == SEEK_END)
        base = image->length;
    const sf_count_t target = base + offset;
    if (target < 0 || target > image->length)
        return -1;
    image->offset = target;
    return image->offset;
}

// Copies at most what remains, so a read at or past the end returns 0, which libsndfile takes as
// the end of the data.
sf_count_t ImageRead(void* out, sf_count_t count, void* user) {
    auto* image = static_cast<MemoryImage*>(user);
    const sf_count_t available = std::max<sf_count_t>(0, image->length - image->offset);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    if (n > 0)
        std::memcpy(out, image->data + image->offset, static_cast<std::size_t>(n));
    image->offset += n;
    return n;
}

// Images are only ever opened with SFM_READ, so writes report nothing written.
sf_count_t ImageWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t ImageTell(void* user) {
    return static_cast<MemoryImage*>(user)->offset;
}

// The callbacks are listed in SF_VIRTUAL_IO's field order: length, seek, read, write, tell.
SF_VIRTUAL_IO memoryIo = {ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};

bool ShapeAccepted(const SF_INFO& info) {
    return info.channels >= 1 && info.channels <= kMaxChannels && info.samplerate >= kMinRate &&
           info.samplerate <= kMaxRate;
}

class SndfileSource final : public SoundSource {
public:
    // image is null for a file.
    SndfileSource(SNDFILE* file, const SF_INFO& info, std::unique_ptr<MemoryImage> image)
        : file_(file), image_(std::move(image)) {
        rate_ = info.samplerate;
        channels_ = info.channels;
        // Some formats (MP3 without a frame count) only estimate their length;
        // the true length is learned when the data runs out.
        if (info.frames > 0 && info.frames < SF_COUNT_MAX)
            totalFrames_ = info.frames;
    }
    ~SndfileSource() override { sf_close(file_); }

    std::int64_t TotalFrames() const override { return totalFrames_; }

    std::int64_t Read(float* out, std::int64_t frames) override {
        if (exhausted_ || frames <= 0)
            return 0;
        const sf_count_t n = sf_readf_float(file_, out, frames);
        const std::int64_t got = n > 0 ? n : 0;
        read_ += got;
        // A short read ends the source. Reaching the stated length also ends it when the probe
        // finds nothing more. With 1000 frames stated, reads of 600 then 400 exhaust the source on
        // the second call instead of waiting for a later call that returns 0.
        if (got < frames || (read_ == totalFrames_ && AtEnd()))
            Exhaust();
        return got;
    }

    bool Exhausted() const override { return exhausted_; }

    // Only the read position and the exhaustion flag reset; a length learned from an earlier pass
    // stays in totalFrames_.
    bool Rewind() override {
        if (sf_seek(file_, 0, SEEK_SET) == -1)
            return false;
        read_ = 0;
        exhausted_ = false;
        return true;
    }

private:
    // The stated length was reached: the end is known at once when nothing
    // follows, so that a sound ending on a period's edge ends in that period.
    bool AtEnd() {
        // The probe consumes one frame when there is one, hence the seek back to read_ so that
        // frame is read again.
        std::vector<float> probe(static_cast<std::size_t>(channels_));
        if (sf_readf_float(file_, probe.data(), 1) == 0)
            return true;
        sf_seek(file_, read_, SEEK_SET); // more data than stated: read on
        return false;
    }
    void Exhaust() {
        exhausted_ = true;
        totalFrames_ = read_;
    }

    SNDFILE* file_;
    // Members are destroyed after the destructor body, so the image is still alive while sf_close
    // runs.
    std::unique_ptr<MemoryImage> image_;
    std::int64_t totalFrames_ = 0;
    std::int64_t read_ = 0;
    bool exhausted_ = false;
};

// A handle whose shape is refused is closed here, and the image is freed with it.
std::unique_ptr<SoundSource> Accept(SNDFILE* file, const SF_INFO& info,
                                    std::unique_ptr<MemoryImage> image) {
    if (file == nullptr)
        return nullptr;
    if (!ShapeAccepted(info)) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndfileSource>(file, info, std::move(image));
}

} // namespace

std::unique_ptr<SoundSource> OpenSoundFile(const std::string& path, bool& fileMissing) {
    fileMissing = false;
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        fileMissing = true;
        return nullptr;
    }
    // The probe handle serves only the check. NotOgg and Complete both go on to sf_open.
    const OggCheck ogg = CheckOggFile(probe);
    std::fclose(probe);
    if (ogg == OggCheck::Damaged)
        return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    return Accept(file, info, nullptr);
}

std::unique_ptr<SoundSource> OpenSoundMemory(const void* data, std::size_t length) {
    if (data == nullptr || length == 0 || CheckOggImage(data, length) == OggCheck::Damaged)
        return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->data = static_cast<const unsigned char*>(data);
    image->length = static_cast<sf_count_t>(length);
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&memoryIo, SFM_READ, &info, image.get());
    return Accept(file, info, std::move(image));
}

PushSource::PushSource(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
}

std::int64_t PushSource::TotalFrames() const {
    // Reports -1 while ended_ is false.
    return ended_ ? pushedFrames_ : -1;
}

void PushSource::Push(const float* samples, std::size_t count) {
    queued_.insert(queued_.end(), samples, samples + count);
    // count is in samples; with 2 channels and 5 samples, 2 frames are counted and the odd sample
    // waits for the next push.
    pushedFrames_ += static_cast<std::int64_t>(count) / channels_;
}

std::int64_t PushSource::Read(float* out, std::int64_t frames) {
    // Only whole frames are read, so a partial frame stays queued.
    const auto available = static_cast<std::int64_t>(queued_.size()) / channels_;
    const std::int64_t n = std::min(frames, available);
    const auto samples = static_cast<std::ptrdiff_t>(n * channels_);
    std::copy(queued_.begin(), queued_.begin() + samples, out);
    queued_.erase(queued_.begin(), queued_.begin() + samples);
    return n;
}

} // namespace audio
