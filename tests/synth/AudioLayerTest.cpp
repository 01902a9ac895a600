// The audio layer on the null device and the virtual clock: decoding, timing
// of playback, tempo, push streams, the system sound player, the WAV capture.

#include "AudioLayer.h"

#include "EventLoop.h"
#include "OggHeader.h"
#include "OutputDevice.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

using Samples = std::vector<std::int16_t>;
// The rate every fixture asks Init for and most test sounds are written at, so each 10 ms step of
// the virtual clock moves 441 frames.
constexpr int kRate = 44100;

// A steady tone, loud enough to be told from silence from the first sample.
Samples Tone(int frames, int channels = 1) {
    // Samples are interleaved, frame by frame, so the vector holds frames times channels values.
    Samples samples(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[f * channels + c] = static_cast<std::int16_t>(8000 + (f * 37 + c * 11) % 4000);
    return samples;
}

// Each test gets a virtual clock made the main loop and the null device opened at kRate, so
// playback time passes only when a test advances the loop.
class AudioLayerTest : public ::testing::Test {
protected:
    void SetUp() override { Open("null"); }
    // The card opener is cleared as well, so a fake opener from one test is never used by the next
    // test's Init.
    void TearDown() override {
        audio::Free();
        audio::SetCardOpener(nullptr);
    }

    // Frees first so the device can be opened again under another SEVRA_AUDIO value; the ASSERT
    // returns only from this helper, not from the calling test.
    void Open(const std::string& device) {
        audio::Free();
        setenv("SEVRA_AUDIO", device.c_str(), 1);
        ASSERT_TRUE(audio::Init(audio::kDefaultDevice, kRate));
    }

    // Advances the clock in steps until the stream stops (or the limit).
    std::int64_t RunUntilStopped(audio::AudioHandle stream, int limitMs) {
        // Steps of 10 ms, checked before each step, so the result is a multiple of 10 that stops
        // at the first step reaching limitMs; a stream that is already stopped gives 0.
        const std::int64_t start = loop.NowMs();
        while (audio::ChannelIsActive(stream) != audio::ChannelState::Stopped &&
               loop.NowMs() - start < limitMs)
            loop.Advance(10);
        return loop.NowMs() - start;
    }

    VirtualEventLoop loop;
    // Declared after loop, so the loop exists before the scope takes it and outlives it on
    // destruction.
    ScopedMainLoop scope{loop};
};

TEST_F(AudioLayerTest, BadImagesAndFilesFailToOpen) {
    const std::string wave = MakeWave(1, kRate, 16, SamplesToBytes(Tone(100)));
    // An empty image, a bare magic, the first 30 bytes of a good image, a run of 0xff bytes and
    // plain text; each must be refused with a format error.
    const std::vector<std::string> images = {"", "RIFF", wave.substr(0, 30),
                                             std::string(512, '\xff'), "not a sound"};
    for (const std::string& image : images) {
        EXPECT_EQ(audio::StreamCreateMemory(image.data(), image.size(), audio::kDecode), 0u);
        EXPECT_EQ(audio::LastError(), image.empty() ? audio::Error::Format : audio::Error::Format);
    }
    // A missing file is told apart from a bad one by its error code.
    EXPECT_EQ(audio::StreamCreateFile("/no/such/sound.wav", audio::kDecode), 0u);
    EXPECT_EQ(audio::LastError(), audio::Error::FileOpen);
    // Operations on no stream fail quietly.
    EXPECT_FALSE(audio::ChannelPlay(0, false));
    EXPECT_EQ(audio::ChannelGetPosition(12345), -1);
    EXPECT_EQ(audio::ChannelIsActive(0), audio::ChannelState::Stopped);
}

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed before the next statement reads the
    // file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An Ogg Vorbis sound as libsndfile writes it: a first page of 58 bytes with
// the identification header, then the comment and setup headers, then sound.
std::string OggVorbis(const std::string& path) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    // The path is written first and read back, so the caller gets the file's exact bytes and the
    // file is left in place.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    const Samples tone = Tone(4000);
    // sf_writef_short counts frames; with one channel that is the number of samples.
    sf_writef_short(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
    return ReadBytes(path);
}

// A damaged Ogg Vorbis sound is refused before the decoder sees it, which
// would otherwise leak the state it allocated (LeakSanitizer checks at exit).
TEST_F(AudioLayerTest, DamagedOggVorbisSoundsAreRefusedWithoutALeak) {
    TempHome home;
    const std::string path = home.Path() + "sound.ogg";
    const std::string whole = OggVorbis(path);
    ASSERT_GT(whole.size(), 200u);
    std::string wrongSetup = whole;
    // Flips bits of byte 120, past the 58-byte first page, so a later header is damaged while the
    // size stays the same.
    wrongSetup[120] = static_cast<char>(wrongSetup[120] ^ 0x5A);
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"only the identification page", whole.substr(0, 58)},
        {"cut in the comment header", whole.substr(0, 90)},
        {"cut in the setup header", whole.substr(0, 200)},
        {"a damaged page", wrongSetup},
    };
    // Each damaged image must fail both from memory and from a file, since the two go through
    // different open calls.
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(audio::StreamCreateMemory(c.bytes.data(), c.bytes.size(), audio::kDecode), 0u);
        WriteBytes(path, c.bytes);
        EXPECT_EQ(audio::StreamCreateFile(path, audio::kDecode), 0u);
    }
    // CheckOggImage sorts images three ways; cutting at 40 bytes falls inside the 58-byte first
    // page.
    const struct {
        const char* what;
        std::string bytes;
        audio::OggCheck check;
    } checks[] = {
        {"a whole Ogg Vorbis sound", whole, audio::OggCheck::Complete},
        {"a cut first page", whole.substr(0, 40), audio::OggCheck::Damaged},
        {"only the identification page", whole.substr(0, 58), audio::OggCheck::Damaged},
        {"a WAV image", MakeWave(1, kRate, 16, SamplesToBytes(Tone(10))), audio::OggCheck::NotOgg},
    };
    for (const auto& c : checks)
        EXPECT_EQ(audio::CheckOggImage(c.bytes.data(), c.bytes.size()), c.check) << c.what;
    // The whole sound must still open both ways, and reading some data shows the decoder really
    // took it.
    WriteBytes(path, whole);
    for (const audio::AudioHandle stream :
         {audio::StreamCreateMemory(whole.data(), whole.size(), audio::kDecode),
          audio::StreamCreateFile(path, audio::kDecode)}) {
        ASSERT_NE(stream, 0u);
        char buffer[4096];
        EXPECT_GT(audio::ChannelGetData(stream, buffer, sizeof buffer), 0);
        audio::StreamFree(stream);
    }
}

TEST_F(AudioLayerTest, DecodeStreamReadsExactSamplesInBytes) {
    // 3000 stereo frames of 16 bits: 3000 × 2 × 2 = 12000 bytes, the length checked below.
    const Samples tone = Tone(3000, 2);
    const std::string wave = MakeWave(2, 22050, 16, SamplesToBytes(tone));
    const audio::AudioHandle decoder =
        audio::StreamCreateMemory(wave.data(), wave.size(), audio::kDecode);
    ASSERT_NE(decoder, 0u);
    EXPECT_EQ(audio::ChannelGetLength(decoder), 3000 * 4);
    std::string bytes;
    char buffer[1000];
    // Reads in 1000-byte pieces until a call gives zero or less; the last call leaves Ended as the
    // error.
    for (std::int64_t got; (got = audio::ChannelGetData(decoder, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(audio::LastError(), audio::Error::Ended);
    EXPECT_EQ(BytesToSamples(bytes), tone);
    // After the last byte the position equals the length, and a decode-only stream reports
    // Stopped.
    EXPECT_EQ(audio::ChannelGetPosition(decoder), 3000 * 4);
    EXPECT_EQ(audio::ChannelIsActive(decoder), audio::ChannelState::Stopped);
    EXPECT_FALSE(audio::ChannelPlay(decoder, false)) << "decode-only streams never play";
    EXPECT_TRUE(audio::StreamFree(decoder));
}

TEST_F(AudioLayerTest, NullDeviceConsumesInRealTimeAndNotifiesTheEndOnce) {
    // One second of mono 16-bit sound at kRate: 88200 bytes.
    const std::string wave = MakeWave(1, kRate, 16, SamplesToBytes(Tone(kRate)));
    const audio::AudioHandle stream = audio::StreamCreateMemory(wave.data(), wave.size(), 0);
    int ends = 0;
    // Counts only calls for this handle, so a notification for another stream would not pass.
    audio::ChannelSetEndSync(stream, [&](audio::AudioHandle h) { ends += h == stream; });
    int firstSound = -1;
    int renderedFrames = 0;
    // The tap sees each rendered period as stereo floats; firstSound keeps the index of the first
    // frame whose left value is non-zero.
    audio::SetOutputTap([&](const float* stereo, int frames) {
        for (int f = 0; f < frames && firstSound < 0; ++f)
            if (stereo[2 * f] != 0.0f)
                firstSound = renderedFrames + f;
        renderedFrames += frames;
    });
    ASSERT_TRUE(audio::ChannelPlay(stream, false));
    loop.Advance(500);
    audio::SetOutputTap(nullptr);
    EXPECT_EQ(firstSound, 0) << "the first period carries the first sample";
    EXPECT_EQ(audio::ChannelIsActive(stream), audio::ChannelState::Playing);
    // 500 ms at 44.1 frames per ms is 22050 frames, times 2 bytes is 44100 bytes, half of the
    // 88200-byte length.
    EXPECT_EQ(audio::ChannelGetPosition(stream), 500 * 441 / 10 * 2);
    EXPECT_EQ(ends, 0);
    const std::int64_t rest = RunUntilStopped(stream, 2000);
    // The remaining half second takes exactly 500 ms of virtual time.
    EXPECT_EQ(rest, 500);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(audio::ChannelGetPosition(stream), audio::ChannelGetLength(stream));
    // Running on after the end must not raise the end notification a second time.
    loop.Advance(200);
    EXPECT_EQ(ends, 1);
}

TEST_F(AudioLayerTest, StopKeepsThePositionAndPlayContinues) {
    // Half a second of sound; after 100 ms played and a stop, 400 ms remain when play resumes.
    const std::string wave = MakeWave(1, kRate, 16, SamplesToBytes(Tone(kRate / 2)));
    const audio::AudioHandle stream = audio::StreamCreateMemory(wave.data(), wave.size(), 0);
    audio::ChannelPlay(stream, false);
    loop.Advance(100);
    audio::ChannelStop(stream);
    const std::int64_t stoppedAt = audio::ChannelGetPosition(stream);
    // While stopped the clock runs on but the position does not move.
    loop.Advance(300);
    EXPECT_EQ(audio::ChannelGetPosition(stream), stoppedAt);
    audio::ChannelPlay(stream, false);
    EXPECT_EQ(RunUntilStopped(stream, 1000), 400);
}

TEST_F(AudioLayerTest, TempoChangesDurationButPositionsStayInSourceBytes) {
    struct Case {
        float tempo;
        float rate;
        int sourceRate;
        int expectedMs;
    };
    // Tempo is in percent: +100 halves a one-second sound to 500 ms and -50 doubles it to 2000 ms;
    // a rate of twice the source rate also gives 500 ms.
    const std::vector<Case> cases = {
        {0, audio::kRateUnchanged, 22050, 1000}, // converted to the device's rate only
        {100, audio::kRateUnchanged, kRate, 500},
        {-50, audio::kRateUnchanged, kRate, 2000},
        {0, 2 * 22050.0f, 22050, 500}, // a faster playback rate
    };
    for (const Case& c : cases) {
        // One second of sound at the source rate; decoded as floats it is sourceRate × 4 bytes,
        // the length checked below.
        const std::string wave = MakeWave(1, c.sourceRate, 16, SamplesToBytes(Tone(c.sourceRate)));
        const audio::AudioHandle decoder = audio::StreamCreateMemory(
            wave.data(), wave.size(), audio::kDecode | audio::kFloat | audio::kAutoFree);
        // With kFreeSource the tempo stream owns its decoder, so freeing the tempo stream frees
        // the decoder too.
        const audio::AudioHandle tempo = audio::TempoCreate(decoder, audio::kFreeSource);
        ASSERT_NE(tempo, 0u);
        float t = 1, rate = 0, pitch = 0;
        ASSERT_TRUE(audio::TempoGet(tempo, &t, &rate, &pitch));
        // Before any setting, the rate reported is the source's own.
        EXPECT_EQ(rate, c.sourceRate);
        ASSERT_TRUE(audio::TempoSet(tempo, c.tempo, c.rate, audio::kPitchUnchanged));
        EXPECT_EQ(audio::ChannelGetLength(tempo), c.sourceRate * 4);
        audio::ChannelPlay(tempo, false);
        // Halfway through the expected time the position is within 5% of half the source length,
        // whatever the tempo.
        loop.Advance(c.expectedMs / 2);
        const double half =
            static_cast<double>(audio::ChannelGetPosition(tempo)) / audio::ChannelGetLength(tempo);
        EXPECT_NEAR(half, 0.5, 0.05) << c.tempo;
        // Total playing time within 40 ms of the expected one.
        EXPECT_NEAR(RunUntilStopped(tempo, 5000) + c.expectedMs / 2, c.expectedMs, 40) << c.tempo;
        EXPECT_EQ(audio::ChannelGetPosition(tempo), audio::ChannelGetLength(tempo));
        EXPECT_TRUE(audio::StreamFree(tempo));
        EXPECT_FALSE(audio::StreamFree(decoder)) << "the tempo stream freed its source";
    }
}

TEST_F(AudioLayerTest, TempoRejectsOutOfRangeSettings) {
    const std::string wave = MakeWave(1, kRate, 16, SamplesToBytes(Tone(100)));
    const audio::AudioHandle decoder =
        audio::StreamCreateMemory(wave.data(), wave.size(), audio::kDecode);
    const audio::AudioHandle tempo = audio::TempoCreate(decoder, audio::kFreeSource);
    // A tempo of -100, a negative rate and a pitch of 99 are refused; the accepted call shows a
    // rate of 0 is allowed.
    EXPECT_FALSE(audio::TempoSet(tempo, -100, 0, audio::kPitchUnchanged));
    EXPECT_FALSE(audio::TempoSet(tempo, 0, -5, audio::kPitchUnchanged));
    EXPECT_FALSE(audio::TempoSet(tempo, 0, 0, 99));
    EXPECT_TRUE(audio::TempoSet(tempo, 20, 0, 3));
    const audio::AudioHandle playable = audio::StreamCreateMemory(wave.data(), wave.size(), 0);
    // A stream opened without kDecode cannot be wrapped.
    EXPECT_EQ(audio::TempoCreate(playable, 0), 0u) << "only decode streams can be wrapped";
}

TEST_F(AudioLayerTest, PushStreamStallsWhenDryAndEndsAfterItsLastSample) {
    // A mono push stream at 22050 Hz with no data yet.
    const audio::AudioHandle push = audio::StreamCreatePush(22050, 1, 0);
    ASSERT_NE(push, 0u);
    int ends = 0;
    audio::ChannelSetEndSync(push, [&](audio::AudioHandle) { ++ends; });
    const Samples chunk = Tone(2205); // 100 ms
    // The length is in bytes: 2205 samples of 2 bytes each.
    ASSERT_TRUE(audio::PushData(push, chunk.data(), chunk.size() * 2));
    audio::ChannelPlay(push, false);
    // After 200 ms only 100 ms of data has been given, so the stream waits for more rather than
    // stopping.
    loop.Advance(200);
    EXPECT_EQ(audio::ChannelIsActive(push), audio::ChannelState::Stalled);
    // All but the few frames the rate converter holds back until more come.
    EXPECT_NEAR(audio::ChannelGetPosition(push), 2205 * 2, 100);
    ASSERT_TRUE(audio::PushData(push, chunk.data(), chunk.size() * 2));
    // A producer that has pushed its last samples and asks whether they have
    // played must not be told so before the mixer's next turn.
    EXPECT_EQ(audio::ChannelIsActive(push), audio::ChannelState::Playing);
    ASSERT_TRUE(audio::PushEnd(push));
    // After PushEnd any further data is refused.
    EXPECT_FALSE(audio::PushData(push, chunk.data(), 2)) << "no data after the end";
    // The second 100 ms chunk plays out and the stream stops, with one end notification.
    EXPECT_NEAR(RunUntilStopped(push, 1000), 100, 20);
    EXPECT_EQ(ends, 1);
    // Both chunks count toward the length: 2 × 2205 × 2 = 8820 bytes.
    EXPECT_EQ(audio::ChannelGetLength(push), 2 * 2205 * 2);
}

TEST_F(AudioLayerTest, FreeingAPlayingPushStreamSilencesItAtOnce) {
    const audio::AudioHandle push = audio::StreamCreatePush(kRate, 1, 0);
    const Samples chunk = Tone(kRate);
    audio::PushData(push, chunk.data(), chunk.size() * 2);
    audio::ChannelPlay(push, false);
    loop.Advance(50);
    bool sounded = false;
    // The tap flags any call, silent or not, so the check passes only if no period reaches the tap
    // after the free.
    audio::SetOutputTap([&](const float*, int) { sounded = true; });
    EXPECT_TRUE(audio::StreamFree(push));
    loop.Advance(100);
    audio::SetOutputTap(nullptr);
    EXPECT_FALSE(sounded);
}

TEST_F(AudioLayerTest, SystemSoundPlayerTellsWhetherItIsFree) {
    std::string probe;
    SilentWave(probe);
    // 800 frames at 8000 Hz, 100 ms, longer than the probe.
    const std::string longer = MakeWave(1, 8000, 16, SamplesToBytes(Tone(800))); // 100 ms
    ASSERT_TRUE(audio::PlaySystemSound(longer.data(), longer.size(), true));
    EXPECT_TRUE(audio::SystemSoundBusy());
    // With its last argument true, a second sound is refused while one is still playing.
    EXPECT_FALSE(audio::PlaySystemSound(probe.data(), probe.size(), true));
    loop.Advance(200);
    // After 200 ms the 100 ms sound has finished and the player is free.
    EXPECT_FALSE(audio::SystemSoundBusy());
    EXPECT_TRUE(audio::PlaySystemSound(probe.data(), probe.size(), true));
    // Stopping frees the player at once, without waiting for the clock.
    audio::StopSystemSound();
    EXPECT_FALSE(audio::SystemSoundBusy());
    // Four bytes that are no sound image are refused.
    EXPECT_FALSE(audio::PlaySystemSound("junk", 4, false));
}

TEST_F(AudioLayerTest, WavDeviceCapturesWhatIsPlayedSampleForSample) {
    TempHome home;
    const std::string source = home.Path() + "tone.wav";
    const std::string capture = home.Path() + "capture.wav";
    // 11148 frames, not a whole number of 441-frame periods, so the last period is partly padding.
    const Samples tone = Tone(kRate / 4 + 123);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(source.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    sf_writef_short(out, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(out);

    // Reopens with the WAV device writing everything played into the capture file.
    Open("wav:" + capture);
    const audio::AudioHandle decoder =
        audio::StreamCreateFile(source, audio::kDecode | audio::kFloat | audio::kAutoFree);
    const audio::AudioHandle tempo = audio::TempoCreate(decoder, audio::kFreeSource);
    // Tempo 0 with rate and pitch unchanged, so the samples reach the output as they are.
    audio::TempoSet(tempo, 0, audio::kRateUnchanged, audio::kPitchUnchanged);
    audio::ChannelPlay(tempo, false);
    RunUntilStopped(tempo, 2000);
    // Freeing the audio layer closes the capture file before it is read back.
    audio::Free();

    SF_INFO captured{};
    SNDFILE* in = sf_open(capture.c_str(), SFM_READ, &captured);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(captured.channels, 2);
    EXPECT_EQ(captured.samplerate, kRate);
    // 441 frames, the 10 ms period: the capture may run at most one period past the tone, e.g.
    // 11148 frames become 26 periods, 11466 frames.
    const int period = kRate / 100;
    EXPECT_GE(captured.frames, static_cast<sf_count_t>(tone.size()));
    EXPECT_LT(captured.frames, static_cast<sf_count_t>(tone.size()) + period);
    Samples stereo(static_cast<std::size_t>(captured.frames * 2));
    sf_readf_short(in, stereo.data(), captured.frames);
    sf_close(in);
    // Both channels carry the mono tone sample for sample.
    for (std::size_t f = 0; f < tone.size(); ++f) {
        ASSERT_EQ(stereo[2 * f], tone[f]) << f;
        ASSERT_EQ(stereo[2 * f + 1], tone[f]) << f;
    }
    // Whatever follows the tone in the last period is silence.
    for (std::size_t f = tone.size(); f < stereo.size() / 2; ++f)
        ASSERT_EQ(stereo[2 * f], 0);
}

// A sound card that takes the first rate it is asked for; the test pulls its
// periods through the mixer's render procedure.
class FakeCard final : public audio::OutputDevice {
public:
    // Takes whatever rate it is given and derives its period from it, e.g. kPeriodMs of a 44100 Hz
    // card.
    FakeCard(int rate, audio::RenderProc render) : render_(std::move(render)) {
        rate_ = rate;
        periodFrames_ = rate * audio::kPeriodMs / 1000;
        name_ = "fake";
    }
    void Wake() override {}
    // Renders the given number of stereo frames by calling the mixer's procedure directly, as a
    // card's callback would.
    std::vector<float> Pull(int frames) {
        std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
        render_(stereo.data(), frames);
        return stereo;
    }

private:
    audio::RenderProc render_;
};

TEST_F(AudioLayerTest, ACardRunsAtAFullRateWhateverRateItIsFirstAskedFor) {
    FakeCard* card = nullptr;
    // The opener gets a list of rates and the fake takes the first one; card keeps a pointer to it
    // so the test can pull periods.
    audio::SetCardOpener([&card](const std::vector<int>& rates, audio::RenderProc render) {
        auto fake = std::make_unique<FakeCard>(rates.front(), std::move(render));
        card = fake.get();
        return fake;
    });
    // A 10 kHz tone: above what a card opened at the recorded voice's 11,025 Hz could carry.
    constexpr int kToneHz = 10000;
    // 4410 samples at 16000 of 32768: about 0.49 at peak.
    std::vector<std::int16_t> samples(kRate / 10);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * kToneHz * i / kRate));
    const std::string image = MakeWave(1, kRate, 16, SamplesToBytes(samples));
    for (int firstRate : {11025, 8000, 22050, 44100, 48000, 96000}) {
        SCOPED_TRACE(firstRate);
        audio::Free();
        // The check that card is set confirms Init went through the fake opener.
        setenv("SEVRA_AUDIO", "auto", 1);
        ASSERT_TRUE(audio::Init(audio::kDefaultDevice, firstRate));
        ASSERT_NE(card, nullptr);
        EXPECT_GE(audio::DeviceRate(), 44100);
        // Below 44100 the device runs at 44100, at or above it keeps the rate asked for: 11025
        // gives 44100, 96000 gives 96000.
        EXPECT_EQ(audio::DeviceRate(), firstRate >= 44100 ? firstRate : 44100);
        const audio::AudioHandle stream = audio::StreamCreateMemory(image.data(), image.size(), 0);
        ASSERT_TRUE(audio::ChannelPlay(stream, false));
        // DeviceRate / 20 frames is 50 ms of output.
        const std::vector<float> out = card->Pull(audio::DeviceRate() / 20);
        double energy = 0;
        // Every second value from the middle of the buffer: one channel over the second half, past
        // the start of playback.
        for (std::size_t i = out.size() / 2; i < out.size(); i += 2)
            energy += out[i] * out[i];
        // out.size() / 4 is the number of values summed; a tone lost to a low card rate would
        // leave far less than 0.25.
        const double rms = std::sqrt(energy / static_cast<double>(out.size() / 4));
        EXPECT_GT(rms, 0.25) << "the tone's level is 0.49 peak, 0.35 rms";
        audio::Free();
        // Reset so the next rate's assertion shows the opener ran again.
        card = nullptr;
    }
}

} // namespace
