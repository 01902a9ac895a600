#pragma once
// Where a stream's samples come from: a sound file decoded by libsndfile (from
// a file or a memory image) or samples pushed by a producer. Every source
// yields interleaved float frames at its own rate and channel count.
// Sources are not thread-safe: the audio layer serialises access.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// The channel counts and rates a stream accepts (what the tempo processor and
// the mixer can handle).
inline constexpr int kMaxChannels = 16;
inline constexpr int kMinRate = 1;
inline constexpr int kMaxRate = 768000;

class SoundSource {
public:
    virtual ~SoundSource() = default;
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Frames in the whole sound; -1 while unknown (a push stream not ended).
    virtual std::int64_t TotalFrames() const = 0;
    // Reads up to `frames` frames; fewer (or 0) when no more are available now.
    virtual std::int64_t Read(float* out, std::int64_t frames) = 0;
    // No frame will ever come any more.
    virtual bool Exhausted() const = 0;
    // Back to the first frame; false when the source cannot go back.
    virtual bool Rewind() = 0;

protected:
    int rate_ = 0;
    int channels_ = 0;
};

// Opens a sound file or a memory image (read in place, not copied); nullptr
// when libsndfile cannot decode it or its shape is out of range. fileMissing
// tells a file that could not be opened from one that is not a sound.
std::unique_ptr<SoundSource> OpenSoundFile(const std::string& path, bool& fileMissing);
std::unique_ptr<SoundSource> OpenSoundMemory(const void* data, std::size_t length);

// Samples handed over by a producer. Push and End are called under the audio
// layer's lock, like Read.
class PushSource final : public SoundSource {
public:
    PushSource(int rate, int channels);
    std::int64_t TotalFrames() const override;
    std::int64_t Read(float* out, std::int64_t frames) override;
    bool Exhausted() const override { return ended_ && queued_.empty(); }
    bool Rewind() override { return false; }
    void Push(const float* samples, std::size_t count);
    void End() { ended_ = true; }
    bool Ended() const { return ended_; }

private:
    std::deque<float> queued_;
    std::int64_t pushedFrames_ = 0;
    bool ended_ = false;
};

} // namespace audio
