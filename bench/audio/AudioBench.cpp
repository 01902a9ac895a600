// The audio layer on the null device, driven by the virtual clock so that a
// minute of sound is mixed as fast as the processor allows:
// - PlayToFirstSound: time from Play to the first non-silent sample leaving
//   the mixer, in milliseconds of sound time (counter latency_ms), with the
//   processor time the start costs;
// - MinuteOfSpeechWithTempo: processor time of mixing one minute of a
//   speech-like signal at 22050 Hz through a tempo change of +20 % onto the
//   44100 Hz device, as a fraction of the time it sounds (counter cpu_fraction).

#include "AudioLayer.h"
#include "BassPlay.h"
#include "EventLoop.h"
#include "WaveUtils.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr int kSpeechRate = 22050;
constexpr int kDeviceRate = 44100;

// Voiced syllables: a 120 Hz buzz with a few formants, swelling and fading
// four times a second, with short pauses, as speech does.
std::string SpeechLikeWave(int seconds) {
    const int frames = seconds * kSpeechRate;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSpeechRate;
        const double envelope = std::max(0.0, std::sin(2 * std::numbers::pi * 4 * t));
        double voice = 0;
        for (const double formant : {120.0, 700.0, 1220.0, 2600.0})
            voice += std::sin(2 * std::numbers::pi * formant * t) / (1 + formant / 800);
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(9000 * envelope * voice);
    }
    return MakeWave(1, kSpeechRate, 16, SamplesToBytes(samples));
}

class NullDeviceFixture {
public:
    NullDeviceFixture() {
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        audio::Init(audio::kDefaultDevice, kDeviceRate);
    }
    ~NullDeviceFixture() { audio::Free(); }
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
};

void PlayToFirstSound(benchmark::State& state) {
    NullDeviceFixture device;
    const std::string wave = SpeechLikeWave(1);
    TBassPlay player;
    player.Tempo = 2; // through the tempo processor, as recorded speech plays
    double latencyMs = 0;
    for (auto _ : state) {
        player.LoadSound(wave, true);
        int firstSound = -1;
        int rendered = 0;
        audio::SetOutputTap([&](const float* stereo, int frames) {
            for (int f = 0; f < frames && firstSound < 0; ++f)
                if (stereo[2 * f] != 0.0f)
                    firstSound = rendered + f;
            rendered += frames;
        });
        const std::int64_t start = device.loop.NowMs();
        player.Play();
        while (firstSound < 0 && device.loop.NowMs() - start < 1000)
            device.loop.Advance(audio::DevicePeriodFrames() * 1000 / kDeviceRate);
        // The sample leaves the mixer with the period that carries it.
        latencyMs = static_cast<double>(device.loop.NowMs() - start);
        audio::SetOutputTap(nullptr);
        player.FreeSound();
    }
    state.counters["latency_ms"] = latencyMs;
    state.counters["period_ms"] = 1000.0 * audio::DevicePeriodFrames() / kDeviceRate;
}
BENCHMARK(PlayToFirstSound)->Unit(benchmark::kMicrosecond);

void MinuteOfSpeechWithTempo(benchmark::State& state) {
    NullDeviceFixture device;
    const std::string wave = SpeechLikeWave(60);
    TBassPlay player;
    player.Tempo = 2; // +20 %
    std::int64_t soundMs = 0;
    for (auto _ : state) {
        player.LoadSound(wave, true);
        const std::int64_t start = device.loop.NowMs();
        player.Play();
        while (audio::ChannelIsActive(player.Handle()) != audio::ChannelState::Stopped)
            device.loop.Advance(100);
        soundMs = device.loop.NowMs() - start;
        player.FreeSound();
    }
    state.counters["sound_ms"] = static_cast<double>(soundMs);
    state.counters["cpu_fraction"] = benchmark::Counter(
        static_cast<double>(soundMs) / 1000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MinuteOfSpeechWithTempo)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
