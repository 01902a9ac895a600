#pragma once
// Sample-rate conversion downwards by a fixed rational ratio, such as eSpeak
// NG's 22,050 Hz onto the recorded voice's 16,000 Hz (320/441): a
// Kaiser-windowed sinc filter split into one set of taps per output phase, so
// that each output sample costs one short dot product.
//
// Response (relative to the output rate): flat within kPassbandRippleDb up to
// kPassbandEdge of it (5.28 kHz at 16 kHz), at least kStopbandDb down from half
// of it on (8 kHz at 16 kHz), so nothing above the output's Nyquist frequency
// folds back audibly. In between it falls as libsamplerate's SINC_FASTEST
// converter does (within 0.7 dB down to -15 dB at 7 kHz), so that speech sounds
// as it did through that converter. The output is aligned with the input (no
// delay) and is the same whatever the sizes of the pieces the input arrives in.

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {

class PolyphaseResampler {
public:
    static constexpr double kPassbandEdge = 0.33;
    static constexpr double kPassbandRippleDb = 0.01;
    static constexpr double kStopbandDb = 100.0;

    // Downsampling whose reduced ratio has few enough phases for a table.
    static bool Supports(int inRate, int outRate);

    // For rates that Supports accepts; `channels` interleaved channels.
    PolyphaseResampler(int inRate, int outRate, int channels);

    // Output frames per input frame.
    double Ratio() const;
    // Appends input frames.
    void Write(const float* frames, std::int64_t count);
    // No more input: the rest of the output follows as if silence came after.
    void End();
    // Up to `count` output frames; fewer when more input (or End) is needed.
    std::int64_t Read(float* frames, std::int64_t count);
    // End has been called and every output frame has been read.
    bool Drained() const;
    // Back to the state of a new converter.
    void Reset();

    struct Filter;

private:
    bool HasNextFrame() const;

    std::shared_ptr<const Filter> filter_;
    int channels_;
    // Per channel, the input from history index `dropped_` on; index 0 is
    // preceded by half a filter of silence so that output 0 sits on input 0.
    std::vector<std::vector<float>> history_;
    std::int64_t dropped_ = 0;
    std::int64_t inputFrames_ = 0;
    bool ended_ = false;
    // The next output frame lies at input frame inputIndex_ + phase_ / phases.
    std::int64_t inputIndex_ = 0;
    int phase_ = 0;
};

} // namespace audio
