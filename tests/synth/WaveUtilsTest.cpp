// The WAV image utilities: exact bytes of what they make, and bad input.

#include "WaveUtils.h"

#include "BassStream.h"
#include "TempHome.h"
#include "WaveFileWriter.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>

namespace {

using Samples = std::vector<std::int16_t>;

// Builds a 16-bit mono image at the given rate, 11025 Hz unless another rate is given.
std::string MonoWave(const Samples& samples, int rate = 11025) {
    return MakeWave(1, rate, 16, SamplesToBytes(samples));
}

// Assumes the samples start right after the fixed-size header.
Samples DataOf(const std::string& image) {
    return BytesToSamples(std::string_view(image).substr(kWaveHeaderSize));
}

// A parse failure is recorded as a test failure, but the header is still returned so the caller's
// checks run on.
TWaveHeader HeaderOf(const std::string& image) {
    TWaveHeader header;
    EXPECT_TRUE(ReadWaveHeader(image, header));
    return header;
}

// The RIFF size counts everything after the first 8 bytes and the data size everything after the
// header; the 46-byte probe gives 38 and 2.
void ExpectSizesPatched(const std::string& image) {
    const TWaveHeader header = HeaderOf(image);
    EXPECT_EQ(header.RiffSize, image.size() - 8);
    EXPECT_EQ(header.DataSize, image.size() - kWaveHeaderSize);
}

// Images that no decoder accepts.
std::vector<std::string> BadImages() {
    // Pseudo-random bytes derived from the index, so a failing run gets the same input every time.
    std::string random(3000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string wave = MonoWave(Samples(500, 1000));
    // Empty, a single byte, the tag alone, a header cut off at 20 bytes, an all-zero header, text
    // and noise.
    return {"",
            "x",
            "RIFF",
            wave.substr(0, 20),
            std::string(kWaveHeaderSize, '\0'),
            "plain words, not a sound at all",
            random};
}

TEST(WaveImage, SilentWaveIsTheFixed46ByteProbe) {
    std::string image;
    SilentWave(image);
    // The length is given explicitly because the literal contains zero bytes, which would
    // otherwise end the string.
    const std::string expected(
        "RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0"
        "\x02\0\x10\0data\x02\0\0\0\0\0",
        46);
    EXPECT_EQ(image, expected);
}

TEST(WaveImage, HeaderRoundTripsEveryField) {
    // 2 channels of 16 bits give a block align of 4, 22050 × 4 = 88200 bytes per second, and a
    // RIFF size of 400 + 36 = 436.
    const TWaveHeader header = PcmWaveHeader(2, 22050, 16, 400);
    EXPECT_EQ(header.BlockAlign, 4);
    EXPECT_EQ(header.BytesPerSecond, 88200u);
    EXPECT_EQ(header.RiffSize, 436u);
    const std::string bytes = WaveHeaderBytes(header);
    ASSERT_EQ(bytes.size(), kWaveHeaderSize);
    const TWaveHeader back = HeaderOf(bytes);
    EXPECT_EQ(back.Channels, 2);
    EXPECT_EQ(back.SampleRate, 22050u);
    EXPECT_EQ(back.DataSize, 400u);
    TWaveHeader ignored;
    // A header one byte short must be rejected.
    EXPECT_FALSE(ReadWaveHeader(bytes.substr(0, 43), ignored));
}

// A file written a period at a time is the image of all its samples at once.
TEST(WaveFileWriter, WritesTheImageOfEverySampleAppended) {
    TempHome home;
    const std::string path = home.Path() + "out.wav";
    std::vector<std::int16_t> all;
    {
        TWaveFileWriter file(path);
        ASSERT_TRUE(file.IsOpen());
        for (int period = 0; period < 5; ++period) {
            // Five periods of 64 to 68 samples, each counting up from -300 times the period
            // number.
            std::vector<std::int16_t> samples(static_cast<std::size_t>(64 + period));
            std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(-300 * period));
            file.Append(samples);
            all.insert(all.end(), samples.begin(), samples.end());
        }
        // DataBytes counts 2 bytes for each 16-bit sample appended so far.
        EXPECT_EQ(file.DataBytes(), 2 * all.size());
        EXPECT_TRUE(file.Finish(2, 22050));
    }
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, MakeWave(2, 22050, 16, SamplesToBytes(all)));
    // A path in a missing folder gives a writer that reports it is not open.
    EXPECT_FALSE(TWaveFileWriter(home.Path() + "missing/out.wav").IsOpen());
}

TEST(IsQuietSample, BoundsAreInclusive) {
    // Quiet means -99 through 99; ±100 and -32768 are outside.
    const std::vector<std::pair<std::int16_t, bool>> cases = {
        {-100, false}, {-99, true}, {0, true}, {99, true}, {100, false}, {-32768, false}};
    for (const auto& [value, quiet] : cases)
        EXPECT_EQ(IsQuietSample(value), quiet) << value;
}

TEST(StretchWave, TurnsPairsIntoTriplesAt16000Hz) {
    // Each pair a, b becomes a, its midpoint and b: 10, 20 gives 10, 15, 20, and 1, -4 gives 1,
    // -1, -4 with the midpoint rounded toward zero. A lone last sample is repeated three times,
    // and 32767, 32767 shows the midpoint does not overflow.
    const std::vector<std::pair<Samples, Samples>> cases = {
        {{10, 20, -3}, {10, 15, 20, -3, -3, -3}},
        {{1, -4}, {1, -1, -4}},
        {{}, {}},
        {{32767, 32767}, {32767, 32767, 32767}},
    };
    for (const auto& [in, out] : cases) {
        std::string target;
        EXPECT_TRUE(StretchWave(MonoWave(in), target));
        EXPECT_EQ(DataOf(target), out);
        EXPECT_EQ(HeaderOf(target).SampleRate, 16000u);
        EXPECT_EQ(HeaderOf(target).BytesPerSecond, 32000u);
        ExpectSizesPatched(target);
    }
}

TEST(StretchWave, ShortSourceStillSucceedsWithEmptyTarget) {
    std::string target = "old";
    // A source too short for a header still reports success and clears the target.
    EXPECT_TRUE(StretchWave("RIFF", target));
    EXPECT_TRUE(target.empty());
}

TEST(ResampleWave, HalvingKeepsEveryOtherUnit) {
    // Sixteen samples treated as eight units of two; halving keeps units 0, 2, 4 and 6.
    Samples source;
    for (int unit = 0; unit < 8; ++unit) {
        source.push_back(static_cast<std::int16_t>(1000 + unit));
        source.push_back(static_cast<std::int16_t>(-1000 - unit));
    }
    std::string target;
    ResampleWave(MonoWave(source, 22050), target, 22050, 11025);
    EXPECT_EQ(DataOf(target), (Samples{1000, -1000, 1002, -1002, 1004, -1004, 1006, -1006}));
    EXPECT_EQ(HeaderOf(target).SampleRate, 11025u);
    EXPECT_EQ(HeaderOf(target).BytesPerSecond, 22050u);
    ExpectSizesPatched(target);
}

TEST(ResampleWave, TrimsQuietEnds) {
    // Leading units go while both values are quiet; trailing ones while either is.
    const Samples source = {0, 5, 0, 500, 700, 800, 900, 40, 0, 0};
    std::string target;
    ResampleWave(MonoWave(source), target, 11025, 11025);
    EXPECT_EQ(DataOf(target), (Samples{0, 500, 700, 800}));
}

TEST(ResampleWave, AllQuietOrBrokenSourceGivesEmptyImage) {
    // A source that is all 50s is wholly quiet, and "RIFF" cannot be read; both give a bare
    // header.
    for (const std::string& source : {MonoWave(Samples(64, 50)), std::string("RIFF")}) {
        std::string target;
        ResampleWave(source, target, 22050, 11025);
        ASSERT_EQ(target.size(), kWaveHeaderSize);
        EXPECT_EQ(HeaderOf(target).DataSize, 0u);
    }
    std::string target;
    // A source rate of 0 also gives a bare header.
    ResampleWave(MonoWave(Samples(64, 5000)), target, 0, 11025);
    EXPECT_EQ(target.size(), kWaveHeaderSize);
}

TEST(DecodeToWave, MonoFileGivesPaddedBlocksOf10240) {
    Samples source(6000);
    std::iota(source.begin(), source.end(), std::int16_t{-3000});
    // 6000 samples are 12000 bytes, which is padded with zeros to two blocks of 10240 bytes.
    const std::string image = MonoWave(source, 16000);
    TempHome home;
    const std::string path = home.Path() + "piece.wav";
    std::ofstream(path, std::ios::binary) << image;

    // The flag says whether the argument is the image itself or a path to a file; both must decode
    // alike.
    for (const std::string& decoded : {DecodeToWave(image, true), DecodeToWave(path, false)}) {
        const TWaveHeader header = HeaderOf(decoded);
        EXPECT_EQ(header.Channels, 1);
        EXPECT_EQ(header.BlockAlign, 2);
        EXPECT_EQ(header.BitsPerSample, 16);
        EXPECT_EQ(header.SampleRate, 16000u);
        EXPECT_EQ(header.BytesPerSecond, 32000u);
        EXPECT_EQ(header.DataSize, 2 * 10240u);
        ExpectSizesPatched(decoded);
        Samples data = DataOf(decoded);
        EXPECT_TRUE(std::all_of(data.begin() + 6000, data.end(), [](auto v) { return v == 0; }));
        data.resize(6000);
        EXPECT_EQ(data, source);
    }
}

TEST(DecodeToWave, StereoKeepsTwoChannels) {
    const std::string image = MakeWave(2, 8000, 16, SamplesToBytes(Samples{1, -1, 2, -2}));
    const std::string decoded = DecodeToWave(image, true);
    EXPECT_EQ(HeaderOf(decoded).Channels, 2);
    EXPECT_EQ(HeaderOf(decoded).BlockAlign, 4);
    // Two stereo frames are 8 bytes, which is padded to one block of 10240 bytes.
    EXPECT_EQ(HeaderOf(decoded).DataSize, 10240u);
    Samples data = DataOf(decoded);
    data.resize(4);
    EXPECT_EQ(data, (Samples{1, -1, 2, -2}));
}

TEST(DecodeToWave, UndecodableSourceGivesHeaderOnly) {
    for (const std::string& bad : BadImages()) {
        const std::string decoded = DecodeToWave(bad, true);
        EXPECT_EQ(decoded.size(), kWaveHeaderSize) << bad.size();
    }
    EXPECT_EQ(DecodeToWave("/no/such/file.wav", false).size(), kWaveHeaderSize);
}

class SoundToWaveTest : public ::testing::Test {
protected:
    // Writes the Normalize switch and reloads the settings so that SoundToWave sees the new value.
    void UseNormalize(bool on) {
        std::ofstream(home.Path() + "Zozevar.ini")
            << "[Speech]\nNormalize=" << (on ? 1 : 0) << "\n";
        ReloadBassStreamSettings();
    }
    // Removes the settings and reloads them so the next test starts from the defaults.
    void TearDown() override {
        std::remove((home.Path() + "Zozevar.ini").c_str());
        ReloadBassStreamSettings();
    }
    static std::string Convert(const std::string& source, bool silence = false) {
        std::string image;
        SoundToWave(source, silence, image);
        return image;
    }
    TempHome home;
};

TEST_F(SoundToWaveTest, NormalizesToThePeakFoundFromSample1000On) {
    UseNormalize(true);
    // The peak found from sample 1000 on is 16383, so every sample is doubled; the 300 at index 10
    // lies before sample 1000, plays no part in the peak and becomes 600.
    Samples source(1200, 100);
    source[10] = 300;
    source[1100] = 16383;
    source[1101] = -16383;
    const std::string image = Convert(MonoWave(source));
    const Samples data = DataOf(image);
    ASSERT_EQ(data.size(), source.size());
    EXPECT_EQ(data[0], 200);
    EXPECT_EQ(data[10], 600);
    EXPECT_EQ(data[1100], 32766);
    EXPECT_EQ(data[1101], -32766);
    ExpectSizesPatched(image);
    EXPECT_EQ(HeaderOf(image).Channels, 1);
    EXPECT_EQ(HeaderOf(image).SampleRate, 11025u);
}

TEST_F(SoundToWaveTest, LoudOpeningIsClampedInsteadOfWrapping) {
    UseNormalize(true);
    // From sample 1000 on the peak is only 10, so the gain is huge, and the opening ±30000 would
    // overflow without being clamped.
    Samples source(1100, 10);
    source[0] = 30000;
    source[1] = -30000;
    const Samples data = DataOf(Convert(MonoWave(source)));
    EXPECT_EQ(data[0], 32767);
    EXPECT_EQ(data[1], -32768);
    EXPECT_EQ(data[1050], 32766);
}

TEST_F(SoundToWaveTest, ZeroSilenceAndUnnormalizedCases) {
    UseNormalize(true);
    // An all-zero source stays zero, silence zeroes a loud source, and with Normalize off the
    // samples pass unchanged.
    EXPECT_EQ(DataOf(Convert(MonoWave(Samples(1500, 0)))), Samples(1500, 0));
    EXPECT_EQ(DataOf(Convert(MonoWave(Samples(1500, 7000)), true)), Samples(1500, 0));
    UseNormalize(false);
    EXPECT_EQ(DataOf(Convert(MonoWave(Samples(1500, 7000)))), Samples(1500, 7000));
}

// Decoded pieces are kept for the next time the same piece comes: what comes
// back must still follow the switches and the exact source.
TEST_F(SoundToWaveTest, APieceMadeAgainFollowsTheSwitchesAndTheSource) {
    Samples loud(1200, 8000);
    // quiet has a peak of 16383 at 1100, so normalizing doubles its first sample to 16000, while
    // the all-8000 loud source is raised to 32766.
    Samples quiet = loud;
    quiet[1100] = 16383;
    struct Case {
        const Samples* source;
        bool normalize;
        bool silence;
        std::int16_t first; // the first sample of the image made
    };
    const std::vector<Case> cases = {
        {&loud, true, false, 32766}, {&loud, true, true, 0},       {&loud, false, false, 8000},
        {&loud, false, true, 0},     {&quiet, true, false, 16000}, {&quiet, false, false, 8000},
    };
    // The second round gets pieces made before, which must still match the switches now in force.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            UseNormalize(c.normalize);
            const Samples data = DataOf(Convert(MonoWave(*c.source), c.silence));
            ASSERT_EQ(data.size(), c.source->size());
            EXPECT_EQ(data[0], c.first)
                << "round " << round << ", normalize " << c.normalize << ", silence " << c.silence;
        }
    }
}

TEST_F(SoundToWaveTest, StereoIsMixedToMono) {
    UseNormalize(false);
    // Each frame's two channels are averaged: (1000+3000)/2 = 2000 and (-200-400)/2 = -300.
    const std::string image =
        MakeWave(2, 8000, 16, SamplesToBytes(Samples{1000, 3000, -200, -400}));
    const std::string mono = Convert(image);
    EXPECT_EQ(HeaderOf(mono).Channels, 1);
    EXPECT_EQ(HeaderOf(mono).BlockAlign, 2);
    EXPECT_EQ(DataOf(mono), (Samples{2000, -300}));
}

TEST_F(SoundToWaveTest, UndecodableSourceGivesHeaderOnly) {
    for (const std::string& bad : BadImages())
        EXPECT_EQ(Convert(bad).size(), kWaveHeaderSize) << bad.size();
}

} // namespace
