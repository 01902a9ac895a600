// The parametric synthesis library over the HTS Engine API with the voices the
// build makes: parameter blocks, the images it returns, damaged voice files,
// garbage label lines, and the second voice's lower pitch.

#include "QorTTS.h"

#include "HTSGenLab.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace qortts;

std::string DataFile(const std::string& name) {
    // Without SEVRA_DATA_DIR the bare name is returned and resolved against the working directory.
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return dir == nullptr ? name : std::string(dir) + "/" + name;
}

std::vector<std::uint8_t> Open(const std::string& path) {
    // A null block from init becomes an empty vector, which the tests read as a refused voice;
    // otherwise kParamBlockSize bytes are copied so that each test alters its own copy.
    const std::uint8_t* block = init(path.c_str(), static_cast<int>(path.size()));
    return block == nullptr ? std::vector<std::uint8_t>{}
                            : std::vector<std::uint8_t>(block, block + kParamBlockSize);
}

std::string Synthesise(std::vector<std::uint8_t>& block, const std::string& labels) {
    // Starts at -1 so that a call which never writes the size cannot pass for an empty result.
    std::int32_t size = -1;
    const std::uint8_t* data = PlayGetData(block.data(), 1, labels.c_str(), &size);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

double Seconds(const std::string& image) {
    TWaveHeader header;
    EXPECT_TRUE(ReadWaveHeader(image, header));
    // The data bytes are halved for 16-bit samples and divided by the rate, which assumes one
    // channel: 32000 data bytes at 16000 Hz give 1.0 s.
    return static_cast<double>(image.size() - kWaveHeaderSize) / 2 / header.SampleRate;
}

// Median pitch of the loud 30 ms frames, by autocorrelation (70..400 Hz).
double MedianPitch(const std::string& image, int rate) {
    const std::vector<std::int16_t> samples =
        BytesToSamples(std::string_view(image).substr(kWaveHeaderSize));
    // A 30 ms frame at 16000 Hz is 480 samples, and the hop of frame/2 makes frames overlap by
    // half.
    const int frame = rate * 30 / 1000;
    std::vector<double> pitches;
    for (std::size_t start = 0; start + frame < samples.size(); start += frame / 2) {
        const auto at = [&](int i) { return static_cast<double>(samples[start + i]); };
        double energy = 0;
        for (int i = 0; i < frame; ++i)
            energy += at(i) * at(i);
        // Frames whose RMS is below 1000 are skipped as too quiet to carry a pitch.
        if (std::sqrt(energy / frame) < 1000)
            continue;
        int best = 0;
        double bestScore = 0;
        // At 16000 Hz the lags run from 40 (400 Hz) to 228 (about 70 Hz).
        for (int lag = rate / 400; lag <= rate / 70; ++lag) {
            double score = 0;
            for (int i = 0; i + lag < frame; ++i)
                score += at(i) * at(i + lag);
            if (score > bestScore) {
                bestScore = score;
                best = lag;
            }
        }
        // A lag counts only if its correlation exceeds 0.4 of the frame's energy, so weakly
        // periodic frames are dropped; lag 160 at 16000 Hz gives 100 Hz.
        if (best > 0 && bestScore > 0.4 * energy)
            pitches.push_back(static_cast<double>(rate) / best);
    }
    // Zero means no voiced frame was found; the pitch test asserts against it.
    if (pitches.empty())
        return 0;
    // nth_element puts only the middle value in place; with an even count it takes the upper of
    // the two middle values.
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

class QorTTSTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The phone table is loaded before the voice is opened, and TearDown clears it with an
        // empty set so the next test starts without it.
        ASSERT_TRUE(LoadLabelPhoneTable(DataFile("Tags.Dat.phones")));
        block = Open(DataFile("Tags.Dat"));
        ASSERT_EQ(block.size(), kParamBlockSize) << "the build installs the voice";
    }
    void TearDown() override { SetLabelPhoneTable({}); }

    std::string labels = MakeLabels("salAm dustAn", "");
    std::vector<std::uint8_t> block;
};

TEST_F(QorTTSTest, InitGivesABlockWithTheVoiceSettings) {
    // A fresh block holds the voice's own rate of 32000 and neutral speed and pitch at their fixed
    // offsets.
    EXPECT_EQ(GetParam<std::int32_t>(block.data(), kFrequencyOffset), 32000) << "the voice's rate";
    EXPECT_EQ(GetParam<std::int32_t>(block.data(), kSpeedOffset), kNeutralSpeed);
    EXPECT_EQ(GetParam<double>(block.data(), kPitchOffset), kNeutralPitch);
    // Opening the same file again gives an identical block, while the second voice file gives a
    // different one.
    EXPECT_EQ(Open(DataFile("Tags.Dat")), block) << "one file, one loaded voice";
    EXPECT_NE(Open(DataFile("Tags1.dat")), block);
}

TEST_F(QorTTSTest, TheImageIsSpeechAtTheBlocksRateAndSpeed) {
    // The output rate is written into the block before synthesis, and the header must then show
    // it, with mono 16-bit data and a data size that matches the image.
    SetParam<std::int32_t>(block.data(), kFrequencyOffset, 16000);
    const std::string normal = Synthesise(block, labels);
    TWaveHeader header;
    ASSERT_TRUE(ReadWaveHeader(normal, header));
    EXPECT_EQ(header.SampleRate, 16000u);
    EXPECT_EQ(header.Channels, 1);
    EXPECT_EQ(header.BitsPerSample, 16);
    EXPECT_EQ(header.DataSize, normal.size() - kWaveHeaderSize);
    EXPECT_GT(Seconds(normal), 0.5);
    EXPECT_LT(Seconds(normal), 3.0);
    const std::vector<std::int16_t> samples = BytesToSamples(normal.substr(kWaveHeaderSize));
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 3000) << "audible";

    SetParam<std::int32_t>(block.data(), kFrequencyOffset, 22050);
    // At 22050 Hz the length stays within 10 ms of the 16000 Hz one, so the rate changes only the
    // sample count, not the timing.
    EXPECT_NEAR(Seconds(Synthesise(block, labels)), Seconds(normal), 0.01);
    SetParam<std::int32_t>(block.data(), kFrequencyOffset, 16000);
    // Halving the speed value roughly halves the length (ratio 0.5 within 0.1).
    SetParam<std::int32_t>(block.data(), kSpeedOffset, kNeutralSpeed / 2);
    EXPECT_NEAR(Seconds(Synthesise(block, labels)) / Seconds(normal), 0.5, 0.1) << "shorter frames";
}

TEST_F(QorTTSTest, GarbageLinesAreSkippedOneByOne) {
    const std::string clean = Synthesise(block, labels);
    std::string dirty;
    // The loop walks each CRLF-ended label line and after it adds a line of control bytes, a
    // 5000-character line and two empty lines; the output must still equal the clean image byte
    // for byte.
    for (std::size_t start = 0, end; (end = labels.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        dirty += labels.substr(start, end - start) + "\r\n\x01\xFF garbage\r\n" +
                 std::string(5000, 'a') + "\n\n";
    EXPECT_EQ(Synthesise(block, dirty), clean);
    // Empty labels, or lines of only control bytes and blanks, give the bare header and no
    // samples.
    EXPECT_EQ(Synthesise(block, "").size(), kWaveHeaderSize) << "no label: no samples";
    EXPECT_EQ(Synthesise(block, "\x02\x03\n \n").size(), kWaveHeaderSize);
}

TEST_F(QorTTSTest, ABlockNotMadeByInitGivesNothing) {
    // Neither an all-zero block nor a copy of a real one with 1000 written at offset 4 is
    // accepted: each gives null and sets size to 0.
    std::vector<std::uint8_t> zeros(kParamBlockSize, 0);
    std::vector<std::uint8_t> badSlot = block;
    SetParam<std::int32_t>(badSlot.data(), 4, 1000);
    for (auto* params : {&zeros, &badSlot}) {
        std::int32_t size = -1;
        EXPECT_EQ(PlayGetData(params->data(), 1, labels.c_str(), &size), nullptr);
        EXPECT_EQ(size, 0);
    }
    // Null labels with a null size pointer give null as well.
    EXPECT_EQ(PlayGetData(block.data(), 1, nullptr, nullptr), nullptr);
}

// Threads synthesise side by side, each on its own engine: what each makes
// with the same voice is what one thread alone makes.
TEST_F(QorTTSTest, ThreadsSynthesiseSideBySideAsTheyWouldAlone) {
    const std::string longer = MakeLabels("emruz havA xeyli xub ast", "");
    const std::string aloneShort = Synthesise(block, labels);
    const std::string aloneLong = Synthesise(block, longer);
    // The short image must hold samples, else the comparisons below would only match empty images.
    ASSERT_GT(aloneShort.size(), kWaveHeaderSize);
    constexpr int kRounds = 3;
    std::vector<std::string> fromThread;
    // The other thread synthesises the longer text on the same block while this one does the
    // shorter; fromThread is read only after join.
    std::thread other([&] {
        for (int k = 0; k < kRounds; ++k)
            fromThread.push_back(SynthesiseImage(block.data(), longer.c_str()));
    });
    for (int k = 0; k < kRounds; ++k)
        EXPECT_EQ(SynthesiseImage(block.data(), labels.c_str()), aloneShort);
    other.join();
    EXPECT_EQ(fromThread, std::vector<std::string>(kRounds, aloneLong));
    // Null labels give an empty image here too.
    EXPECT_TRUE(SynthesiseImage(block.data(), nullptr).empty());
}

TEST_F(QorTTSTest, MissingAndDamagedVoiceFilesAreRefused) {
    TempHome home;
    std::ifstream in(DataFile("Tags.Dat"), std::ios::binary);
    const std::string voice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The data part runs from "[DATA]" to the end, and the "no-header" file keeps only that.
    const std::string data = voice.substr(voice.find("[DATA]"));
    std::string wrongPositions = voice;
    // The 15 characters "DURATION_PDF:0-" are replaced by a same-length text, so only the position
    // value changes.
    wrongPositions.replace(wrongPositions.find("DURATION_PDF:0-"), 15, "DURATION_PDF:9-");
    std::string shuffledData = voice;
    // Every 97th byte, starting 100 bytes into the data part, is XORed with 0x5A, leaving the
    // header intact.
    for (std::size_t i = voice.find("[DATA]") + 100; i < shuffledData.size(); i += 97)
        shuffledData[i] = static_cast<char>(shuffledData[i] ^ 0x5A);
    const std::vector<std::pair<std::string, std::string>> files{
        {"cut", voice.substr(0, voice.size() / 2)},
        {"header-only", voice.substr(0, voice.find("[DATA]"))},
        {"no-header", data},
        {"empty", ""},
        {"text", "[GLOBAL]\nnot a voice\n[DATA]\n"},
        {"positions", wrongPositions}};
    for (const auto& [name, content] : files) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // Open reads it.
        std::ofstream(home.Path() + name, std::ios::binary) << content;
        EXPECT_TRUE(Open(home.Path() + name).empty()) << name;
    }
    EXPECT_TRUE(Open(home.Path() + "missing").empty());
    // A null path and a zero length are both refused.
    EXPECT_EQ(init(nullptr, 3), nullptr);
    EXPECT_EQ(init("x", 0), nullptr);
    // Spoiled bytes overrun the engine's buffers: the trial load refuses the file.
    std::ofstream(home.Path() + "spoiled", std::ios::binary) << shuffledData;
    EXPECT_TRUE(Open(home.Path() + "spoiled").empty());
}

TEST_F(QorTTSTest, TheSecondVoiceIsLower) {
    std::vector<std::uint8_t> second = Open(DataFile("Tags1.dat"));
    ASSERT_FALSE(second.empty());
    for (auto* params : {&block, &second})
        SetParam<std::int32_t>(params->data(), kFrequencyOffset, 16000);
    const std::string text = MakeLabels("salAm dustAn, emruz havA xeyli xub Ast", ",");
    const double first = MedianPitch(Synthesise(block, text), 16000);
    const double lower = MedianPitch(Synthesise(second, text), 16000);
    ASSERT_GT(first, 0);
    // 2^(-4/12) is about 0.794, four semitones down, allowed within 0.06.
    EXPECT_NEAR(lower / first, std::pow(2.0, -4.0 / 12), 0.06)
        << first << " Hz, " << lower << " Hz";
}

} // namespace
