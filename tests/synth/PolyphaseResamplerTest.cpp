// The audio layer's polyphase rate converter: its frequency response on sine
// tones, its alignment and length, output that does not depend on how the
// input is cut into pieces, and the render device converting through it.

#include "PolyphaseResampler.h"

#include "AudioLayer.h"
#include "EventLoop.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace {

using Samples = std::vector<float>;
constexpr int kEspeakRate = 22050;
constexpr int kVoiceRate = 16000;
constexpr float kToneAmplitude = 0.5f;

Samples Sine(int rate, double hz, int frames) {
    Samples samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[i] =
            kToneAmplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    return samples;
}

// Converts the input written in pieces of `piece` frames, reading after
// each piece in reads of `read` frames, to the end.
Samples Convert(const Samples& input, int inRate, int outRate, int piece, int read) {
    audio::PolyphaseResampler converter(inRate, outRate, 1);
    Samples output;
    Samples buffer(static_cast<std::size_t>(read));
    auto drain = [&] {
        while (const std::int64_t got = converter.Read(buffer.data(), read))
            output.insert(output.end(), buffer.begin(), buffer.begin() + got);
    };
    for (std::size_t start = 0; start < input.size(); start += piece) {
        const std::size_t count = std::min<std::size_t>(piece, input.size() - start);
        converter.Write(input.data() + start, static_cast<std::int64_t>(count));
        drain();
    }
    converter.End();
    drain();
    EXPECT_TRUE(converter.Drained());
    return output;
}

// The tone's amplitude at `hz` over the middle half of the samples, where the
// ends of the filter do not reach.
double ToneAmplitude(const Samples& samples, int rate, double hz) {
    const std::size_t begin = samples.size() / 4;
    const std::size_t end = 3 * samples.size() / 4;
    double inPhase = 0;
    double quadrature = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double angle = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        inPhase += samples[i] * std::cos(angle);
        quadrature += samples[i] * std::sin(angle);
    }
    return 2 * std::hypot(inPhase, quadrature) / static_cast<double>(end - begin);
}

// Everything left over the middle half, against a full-scale tone of the
// input's amplitude, in dB.
double LevelDb(const Samples& samples) {
    const std::size_t begin = samples.size() / 4;
    const std::size_t end = 3 * samples.size() / 4;
    double energy = 0;
    for (std::size_t i = begin; i < end; ++i)
        energy += static_cast<double>(samples[i]) * samples[i];
    const double rms = std::sqrt(energy / static_cast<double>(end - begin));
    return 20 * std::log10(rms / (kToneAmplitude / std::numbers::sqrt2) + 1e-30);
}

TEST(PolyphaseResamplerTest, PassbandTonesKeepTheirLevelAndTonesAboveNyquistVanish) {
    struct Case {
        int inRate;
        int outRate;
        double hz;
    };
    const std::vector<Case> passband = {
        {kEspeakRate, kVoiceRate, 50},   {kEspeakRate, kVoiceRate, 440},
        {kEspeakRate, kVoiceRate, 1000}, {kEspeakRate, kVoiceRate, 3150},
        {kEspeakRate, kVoiceRate, 4500}, {kEspeakRate, kVoiceRate, 5280},
        {44100, kVoiceRate, 1000},       {44100, kVoiceRate, 5280},
        {48000, 44100, 14553},
    };
    for (const Case& c : passband) {
        const Samples out = Convert(Sine(c.inRate, c.hz, c.inRate), c.inRate, c.outRate, 1000, 333);
        const double gainDb = 20 * std::log10(ToneAmplitude(out, c.outRate, c.hz) / kToneAmplitude);
        EXPECT_LE(std::fabs(gainDb), audio::PolyphaseResampler::kPassbandRippleDb)
            << c.inRate << " -> " << c.outRate << " at " << c.hz << " Hz";
    }
    // Tones from the output's Nyquist frequency up would fold back into the
    // band as other tones: they must be gone.
    const std::vector<Case> stopband = {
        {kEspeakRate, kVoiceRate, 8000},
        {kEspeakRate, kVoiceRate, 8100},
        {kEspeakRate, kVoiceRate, 9000},
        {kEspeakRate, kVoiceRate, 10000},
        {kEspeakRate, kVoiceRate, 11000},
        {44100, kVoiceRate, 8000},
        {44100, kVoiceRate, 15000},
        {44100, kVoiceRate, 21000},
        {48000, 44100, 22050},
    };
    for (const Case& c : stopband) {
        const Samples out = Convert(Sine(c.inRate, c.hz, c.inRate), c.inRate, c.outRate, 1000, 333);
        EXPECT_LE(LevelDb(out), -audio::PolyphaseResampler::kStopbandDb)
            << c.inRate << " -> " << c.outRate << " at " << c.hz << " Hz";
    }
}

TEST(PolyphaseResamplerTest, OutputIsAlignedWithTheInputAndAsLong) {
    // A click at 0.1 s stays at 0.1 s.
    Samples click(kEspeakRate / 2, 0.0f);
    click[kEspeakRate / 10] = 1.0f;
    const Samples out = Convert(click, kEspeakRate, kVoiceRate, 4096, 4096);
    const auto loudest = std::max_element(
        out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(loudest - out.begin(), kVoiceRate / 10);
    // Every output instant within the input, none beyond: ceil(frames * 320 / 441).
    for (int frames : {1, 440, 441, 442, kEspeakRate / 2}) {
        const Samples converted = Convert(Samples(static_cast<std::size_t>(frames), 0.25f),
                                          kEspeakRate, kVoiceRate, 1000, 1000);
        EXPECT_EQ(converted.size(), static_cast<std::size_t>((frames * 320 + 440) / 441)) << frames;
    }
    // A steady level stays that level, once the filter is inside the input.
    const Samples level = Convert(Samples(kEspeakRate, 0.25f), kEspeakRate, kVoiceRate, 700, 50);
    EXPECT_NEAR(level[level.size() / 2], 0.25f, 1e-6f);
}

TEST(PolyphaseResamplerTest, SameInputGivesTheSameSamplesWhateverThePieces) {
    std::mt19937 random(17);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    Samples input(kEspeakRate * 2);
    for (float& sample : input)
        sample = noise(random);
    const Samples whole = Convert(input, kEspeakRate, kVoiceRate, kEspeakRate * 2, kVoiceRate * 2);
    for (auto [piece, read] : {std::pair{1, 1}, {160, 7}, {1024, 160}, {3001, 10000}})
        EXPECT_EQ(Convert(input, kEspeakRate, kVoiceRate, piece, read), whole)
            << piece << " / " << read;
}

TEST(PolyphaseResamplerTest, ChannelsAreConvertedApartAndResetStartsAfresh) {
    const Samples left = Sine(kEspeakRate, 1000, kEspeakRate / 4);
    const Samples right = Sine(kEspeakRate, 9000, kEspeakRate / 4);
    Samples stereo;
    for (std::size_t i = 0; i < left.size(); ++i)
        stereo.insert(stereo.end(), {left[i], right[i]});
    audio::PolyphaseResampler converter(kEspeakRate, kVoiceRate, 2);
    converter.Write(Samples(1000, 1.0f).data(), 500);
    converter.Reset();
    converter.Write(stereo.data(), static_cast<std::int64_t>(left.size()));
    converter.End();
    Samples out(stereo.size());
    const std::int64_t frames = converter.Read(out.data(), static_cast<std::int64_t>(left.size()));
    out.resize(static_cast<std::size_t>(2 * frames));
    Samples outLeft, outRight;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        outLeft.push_back(out[i]);
        outRight.push_back(out[i + 1]);
    }
    EXPECT_EQ(outLeft, Convert(left, kEspeakRate, kVoiceRate, 1000, 1000));
    EXPECT_LE(LevelDb(outRight), -audio::PolyphaseResampler::kStopbandDb);
}

TEST(PolyphaseResamplerTest, OnlyDownwardRatiosOfAFewPhasesAreTaken) {
    struct Case {
        int inRate;
        int outRate;
        bool supported;
    };
    const std::vector<Case> cases = {
        {kEspeakRate, kVoiceRate, true},
        {44100, kVoiceRate, true},
        {48000, 44100, true},
        {kVoiceRate, kEspeakRate, false}, // upwards
        {kVoiceRate, kVoiceRate, false},
        {0, kVoiceRate, false},
        {kEspeakRate, -1, false},
        {44100, 44099, false}, // 44,099 phases
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio::PolyphaseResampler::Supports(c.inRate, c.outRate), c.supported)
            << c.inRate << " -> " << c.outRate;
}

// What a file rendered at the voice's rate gets from the Latin voice's
// 22,050 Hz push stream: the whole second, tones in the band at their level,
// tones above 8 kHz gone; the position (which the players' marks follow)
// moves with the mix.
TEST(PolyphaseResamplerTest, TheRenderDeviceConvertsAPushStreamThroughIt) {
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    ASSERT_TRUE(audio::Init(audio::kRenderDevice, kVoiceRate));
    for (double hz : {1000.0, 5000.0, 9000.0}) {
        const audio::AudioHandle push = audio::StreamCreatePush(kEspeakRate, 1, audio::kFloat);
        const Samples tone = Sine(kEspeakRate, hz, kEspeakRate);
        ASSERT_TRUE(audio::PushData(push, tone.data(), tone.size() * sizeof(float)));
        ASSERT_TRUE(audio::PushEnd(push));
        Samples rendered;
        audio::SetOutputTap([&rendered](const float* stereo, int frames) {
            for (int frame = 0; frame < frames; ++frame)
                rendered.push_back(stereo[2 * frame]);
        });
        audio::ChannelPlay(push, false);
        loop.Advance(500);
        const double half = static_cast<double>(audio::ChannelGetPosition(push)) /
                            static_cast<double>(audio::ChannelGetLength(push));
        EXPECT_NEAR(half, 0.5, 0.02) << "the position follows what has been mixed";
        for (int ms = 0; ms < 2000 && audio::ChannelIsActive(push) != audio::ChannelState::Stopped;
             ms += 10)
            loop.Advance(10);
        audio::SetOutputTap(nullptr);
        EXPECT_EQ(rendered.size(), static_cast<std::size_t>(kVoiceRate)) << hz;
        if (hz < kVoiceRate / 2) {
            const double gainDb =
                20 * std::log10(ToneAmplitude(rendered, kVoiceRate, hz) / kToneAmplitude);
            EXPECT_LE(std::fabs(gainDb), audio::PolyphaseResampler::kPassbandRippleDb) << hz;
        } else {
            EXPECT_LE(LevelDb(rendered), -audio::PolyphaseResampler::kStopbandDb) << hz;
        }
        audio::StreamFree(push);
    }
    audio::Free();
}

} // namespace
