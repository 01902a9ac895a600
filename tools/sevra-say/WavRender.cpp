#include "WavRender.h"

#include "AudioLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMono = 1;
constexpr int kPcm16Limit = 32767;
constexpr float kPcm16Scale = kPcm16Limit;

// Rounds half away from zero. The mixer's samples lie within [-1, 1], so the
// product is far inside an int; the limits are applied to the whole number.
// No library call and no branch: the loop over a period runs in vector
// instructions.
std::int16_t ToPcm16(float sample) {
    const float scaled = sample * kPcm16Scale;
    const int rounded = static_cast<int>(scaled + std::copysign(0.5f, scaled));
    return static_cast<std::int16_t>(std::clamp(rounded, -kPcm16Limit, kPcm16Limit));
}

} // namespace

TWavRender::TWavRender(const std::string& path, int rate) : path_(path), file_(path), rate_(rate) {
    if (!file_.IsOpen()) {
        std::fprintf(stderr, "sevra-say: cannot write %s\n", path.c_str());
        return;
    }
    audio::Init(audio::kRenderDevice, rate);
    // The render device mixes on the loop's own thread, as does this tap.
    audio::SetOutputTap([this](const float* stereo, int frames) { Append(stereo, frames); });
}

TWavRender::~TWavRender() {
    audio::SetOutputTap(nullptr);
}

// The voices are mono: both channels of the mix hold the same samples, and
// their mean keeps a stereo sound whole.
void TWavRender::Append(const float* stereo, int frames) {
    samples_.resize(static_cast<std::size_t>(frames));
    for (int frame = 0; frame < frames; ++frame)
        samples_[frame] = ToPcm16((stereo[2 * frame] + stereo[2 * frame + 1]) / 2);
    file_.Append(samples_);
}

bool TWavRender::Finish() {
    audio::Free();
    audio::SetOutputTap(nullptr);
    if (file_.Finish(kMono, rate_))
        return true;
    std::fprintf(stderr, "sevra-say: cannot write %s\n", path_.c_str());
    return false;
}
