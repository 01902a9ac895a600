#pragma once
// The output behind the mixer, chosen by SEVRA_AUDIO: a sound card through
// PortAudio, the null device that consumes sound in (real or virtual) time on
// the event loop, optionally with a WAV capture of everything that sounded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Fills `frames` interleaved stereo float frames; returns whether any channel
// was playing (a period in which nothing played is not captured).
using RenderProc = std::function<bool(float* stereo, int frames)>;

inline constexpr int kPeriodMs = 10;
inline constexpr int kMinOutputRate = 44100;

class OutputDevice {
public:
    virtual ~OutputDevice() = default;
    int Rate() const { return rate_; }
    int PeriodFrames() const { return periodFrames_; }
    const std::string& Name() const { return name_; }
    // A channel started: the device must be consuming sound. Thread-safe.
    virtual void Wake() = 0;

protected:
    int rate_ = 0;
    int periodFrames_ = 0;
    std::string name_;
};

// Never fails: without a card the null device is used (one line on stderr when
// SEVRA_AUDIO asked for a card implicitly through "auto"). Whatever rate the
// first user asks for, the output runs at 44.1 kHz or more, so that sounds of
// any rate opened later keep their high frequencies (every stream is
// resampled to the output's rate).
std::unique_ptr<OutputDevice> OpenOutputDevice(int rate, RenderProc render);
// The null device at exactly `rate`: nothing opened later plays through it
// at a higher rate, so it suits rendering into a file at its sounds' own rate.
std::unique_ptr<OutputDevice> OpenRenderDevice(int rate, RenderProc render);

// The rates a card is asked for, best first; kCardOwnRate stands for the
// rate the card itself prefers.
inline constexpr int kCardOwnRate = 0;
std::vector<int> CardRates(int askedRate);

// Opens the sound card at the first of `rates` that it takes, or gives null.
using CardOpener =
    std::function<std::unique_ptr<OutputDevice>(const std::vector<int>& rates, RenderProc)>;
// Replaces the PortAudio card (tests use a fake card); empty restores it.
void SetCardOpener(CardOpener opener);

} // namespace audio
