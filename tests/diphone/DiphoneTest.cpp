// The diphone synthesiser over a synthetic inventory whose sounds are known:
// the .pho reader, the inventory file, the overlap-add output measured
// sample by sample, and the MBROLA-style interface on the null device.

#include "AudioLayer.h"
#include "DiphoneInventory.h"
#include "DiphoneSynth.h"
#include "EventLoop.h"
#include "PhoText.h"
#include "Psola.h"
#include "SyntheticDiphones.h"
#include "TempHome.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

using diphone::PhoItem;

// --- The .pho reader ---

struct PhoCase {
    const char* text;
    std::vector<std::string> names; // phonemes and tags in order
    std::vector<double> values;     // their durations, or the ratios
    // The number of lines ParsePho rejects; blank lines, plain comments and the T=zero and T=-1
    // ratio lines are not counted.
    int skipped;
};

TEST(PhoTextTest, ReadsPhonemesMarksAndRatiosAndSkipsGarbageLineByLine) {
    // A line is a name, a duration and then percent/Hz pairs; ";; T=" and ";; F=" become unnamed
    // items valued by their ratio, and ";TAG" an item named by its argument with value 0. A
    // missing or negative duration, an odd pitch count, NaN, an overflowing number, a negative Hz,
    // an overlong name or a word among the numbers each drop their line.
    const PhoCase cases[] = {
        {"a 100\r\nb 50 50 120\r\n", {"a", "b"}, {100, 50}, 0},
        {"a 80.5 0 100 100 200", {"a"}, {80.5}, 0},
        {";; T=0.9\n;; F=1.12\n;TAG 170\n; a comment\n", {"", "", "170"}, {0.9, 1.12, 0}, 0},
        {"a 100\nrubbish\nb 50", {"a", "b"}, {100, 50}, 1},
        {"a\na -5\na 10 50\na nan\na 1e999\na 10 50 -3\nverylongname 10", {}, {}, 7},
        {"a 10 x 100\nb 20", {"b"}, {20}, 1},
        {"", {}, {}, 0},
        {"\n\n  \t\n", {}, {}, 0},
        {";; T=zero\n;; T=-1", {}, {}, 0},
    };
    for (const PhoCase& c : cases) {
        SCOPED_TRACE(c.text);
        const diphone::PhoText pho = diphone::ParsePho(c.text);
        // Asserting the size first stops a row before indexing past its expected names.
        ASSERT_EQ(pho.Items.size(), c.names.size());
        for (std::size_t k = 0; k < pho.Items.size(); ++k) {
            EXPECT_EQ(pho.Items[k].Name, c.names[k]);
            EXPECT_DOUBLE_EQ(pho.Items[k].Value, c.values[k]);
        }
        EXPECT_EQ(pho.SkippedLines, c.skipped);
    }
}

TEST(PhoTextTest, PitchPointsAreSortedAndHostileValuesClamped) {
    // The duration is cut to kMaxPhonemeMs, and the pairs (150, 5), (-10, 99999), (50, 120) are
    // sorted by percent and clamped: -10 becomes 0% at the maximum pitch, and 150 becomes 100% at
    // the minimum.
    const diphone::PhoText pho = diphone::ParsePho("a 999999 150 5 -10 99999 50 120");
    ASSERT_EQ(pho.Items.size(), 1u);
    const PhoItem& a = pho.Items[0];
    EXPECT_EQ(a.Value, diphone::kMaxPhonemeMs);
    ASSERT_EQ(a.Pitch.size(), 3u);
    EXPECT_EQ(a.Pitch[0].Percent, 0);
    EXPECT_EQ(a.Pitch[0].Hz, diphone::kMaxPitchHz);
    EXPECT_EQ(a.Pitch[1].Percent, 50);
    EXPECT_EQ(a.Pitch[2].Percent, 100);
    EXPECT_EQ(a.Pitch[2].Hz, diphone::kMinPitchHz);
}

// --- The inventory file ---

TEST(DiphoneInventoryTest, ReadsBackWhatWasWritten) {
    const diphone::DiphoneInventory written = synthetic::Inventory();
    diphone::DiphoneInventory read;
    std::string error;
    // Round trip through the byte image; the a-s diphone must keep its samples, its boundary at
    // kHalf and the voiced flags of its first and last marks, and an absent pair gives null.
    ASSERT_TRUE(diphone::ReadInventory(diphone::WriteInventory(written), read, error)) << error;
    EXPECT_EQ(read.Rate, written.Rate);
    EXPECT_EQ(read.NaturalPitch, written.NaturalPitch);
    ASSERT_EQ(read.Diphones.size(), written.Diphones.size());
    const diphone::Diphone* as = read.Find("a", "s");
    ASSERT_NE(as, nullptr);
    EXPECT_EQ(as->Samples, written.Find("a", "s")->Samples);
    EXPECT_EQ(as->Boundary, static_cast<std::uint32_t>(synthetic::kHalf));
    ASSERT_EQ(as->Marks.size(), written.Find("a", "s")->Marks.size());
    EXPECT_TRUE(as->Marks.front().Voiced);
    EXPECT_FALSE(as->Marks.back().Voiced);
    EXPECT_EQ(read.Find("a", "x"), nullptr);
}

TEST(DiphoneInventoryTest, DamagedImagesAreRefusedWithAReason) {
    const std::string good = diphone::WriteInventory(synthetic::Inventory());
    std::string badMark = good;
    // The first diphone's second mark (after the 8+12 header bytes, two
    // one-letter names and five counts) set before the first one.
    const std::size_t firstMarks = 8 + 12 + 4 + 20;
    // Four zero bytes over the second mark put it at position 0, before the first.
    badMark.replace(firstMarks + 4, 4, std::string(4, '\0'));
    std::string badRange = good;
    badRange[8 + 12 + 4 + 4 + 1] = '\x7F'; // the first diphone's begin after its boundary
    std::string badRate = good;
    // The four bytes after the first eight are zeroed, making the rate 0.
    badRate[8] = badRate[9] = badRate[10] = badRate[11] = '\0';
    // Truncations at several depths, one stray trailing byte, a wrong magic, a reversed mark and a
    // zero rate; each must fail with a message and leave the inventory empty.
    const std::string cases[] = {
        good.substr(0, 5),
        good.substr(0, 20),
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        good + "x",
        "NOTDIPHxxxxxxxxxxxxxxxxx",
        badMark,
        badRate,
    };
    for (const std::string& image : cases) {
        SCOPED_TRACE(image.size());
        diphone::DiphoneInventory inventory;
        std::string error;
        EXPECT_FALSE(diphone::ReadInventory(image, inventory, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(inventory.Diphones.empty());
    }
}

// --- Overlap-add, measured on the output ---

struct Output {
    std::vector<float> Samples;
    std::vector<diphone::TagPosition> Tags;
    // The number of non-empty chunks Next handed out, used to show that sound comes out in parts.
    int Chunks = 0;
    // Diphones the synthesiser could not find for the text.
    int Missing = 0;
};

// Pulls chunks from Next until it returns false, counting non-empty ones and appending every
// sample; the inventory is built once and shared by all calls, and the sample total must equal
// TotalSamples.
Output Synthesise(const std::string& text, const diphone::SynthSettings& settings = {}) {
    static const diphone::DiphoneInventory inventory = synthetic::Inventory();
    diphone::PsolaSynthesiser synth(inventory, diphone::ParsePho(text), settings);
    Output out;
    std::vector<float> chunk;
    while (synth.Next(chunk)) {
        out.Chunks += chunk.empty() ? 0 : 1;
        out.Samples.insert(out.Samples.end(), chunk.begin(), chunk.end());
        chunk.clear();
    }
    EXPECT_EQ(static_cast<std::int64_t>(out.Samples.size()), synth.TotalSamples());
    out.Tags = synth.Tags();
    out.Missing = synth.MissingDiphones();
    return out;
}

// Converts a sample count to milliseconds at the synthetic inventory's rate.
double Ms(std::int64_t samples) {
    return 1000.0 * static_cast<double>(samples) / synthetic::kRate;
}

// Where sound starts after each silence: the onsets of the sounding phonemes, in ms.
std::vector<double> Onsets(const std::vector<float>& samples) {
    // An onset is a sample above kLoud whose last loud sample lies more than 20 ms back; lastLoud
    // starts far in the past, so the first loud sample always counts.
    constexpr float kLoud = 0.02f;
    constexpr double kQuietMs = 20; // a silence at least this long ends a sound
    std::vector<double> onsets;
    std::int64_t lastLoud = -1000000;
    for (std::size_t k = 0; k < samples.size(); ++k)
        if (std::abs(samples[k]) > kLoud) {
            if (Ms(static_cast<std::int64_t>(k) - lastLoud) > kQuietMs)
                onsets.push_back(Ms(static_cast<std::int64_t>(k)));
            lastLoud = static_cast<std::int64_t>(k);
        }
    return onsets;
}

TEST(PsolaTest, EveryPhonemeStartsWhereItsDurationsPutItWithinTwoAndAHalfMs) {
    // Each start is the sum of the durations before it: 37, 37+41+53 = 131, 131+67+29 = 227. T=1.5
    // scales 100 and 280 to 150 and 420, and TimeRatio 0.5 halves them to 50 and 140.
    const struct {
        const char* text;
        double ratio;
        std::vector<double> starts; // of the sounding phonemes, in ms of the text
    } cases[] = {
        {"_ 100\na 120\n_ 60\ns 90\n_ 70\na 150\n_ 50", 1, {100, 280, 440}},
        {"_ 37\ns 41\n_ 53\na 67\n_ 29\na 200 0 80 100 220\n_ 10", 1, {37, 131, 227}},
        {";; T=1.5\n_ 100\na 120\n_ 60\ns 90\n_ 50", 1, {150, 420}},
        {"_ 100\na 120\n_ 60\ns 90\n_ 50", 0.5, {50, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        diphone::SynthSettings settings;
        settings.TimeRatio = c.ratio;
        const std::vector<double> onsets = Onsets(Synthesise(c.text, settings).Samples);
        ASSERT_EQ(onsets.size(), c.starts.size());
        for (std::size_t k = 0; k < onsets.size(); ++k)
            EXPECT_NEAR(onsets[k], c.starts[k], 2.5) << "phoneme " << k;
    }
}

TEST(PsolaTest, OutputLastsExactlyTheSumOfTheDurations) {
    // Zero durations, the fractional 55.5 ms, a line with pitch points and an empty text must all
    // come out at the summed length, within 0.1 ms.
    for (const char* text : {"a 100\ns 55.5\na 3", "_ 0\na 0\n_ 10", "a 1000 50 150", ""}) {
        SCOPED_TRACE(text);
        double sum = 0;
        for (const PhoItem& item : diphone::ParsePho(text).Items)
            sum += item.Value;
        EXPECT_NEAR(Ms(static_cast<std::int64_t>(Synthesise(text).Samples.size())), sum, 0.1);
    }
}

// The pitch of out[from, from + window) by autocorrelation, in Hz.
double PitchAt(const std::vector<float>& out, double fromMs, double windowMs) {
    // The window is measured against lags from rate/400 to rate/60 samples, that is 400 down to 60
    // Hz. Each score divides the cross term by the shifted window's energy alone, and the best lag
    // gives rate/lag. The caller must leave the window plus the longest lag inside out, because
    // out[k + lag] is read directly.
    const auto from = static_cast<std::size_t>(fromMs * synthetic::kRate / 1000);
    const auto length = static_cast<std::size_t>(windowMs * synthetic::kRate / 1000);
    double best = -1;
    int bestLag = 0;
    for (int lag = synthetic::kRate / 400; lag <= synthetic::kRate / 60; ++lag) {
        double cross = 0, energy = 0;
        for (std::size_t k = from; k < from + length; ++k) {
            cross += out[k] * out[k + lag];
            energy += out[k + lag] * out[k + lag];
        }
        const double score = cross / std::sqrt(energy + 1e-9);
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return static_cast<double>(synthetic::kRate) / bestLag;
}

TEST(PsolaTest, PitchFollowsThePointsTheRatiosAndTheVoiceWhereNoneIsGiven) {
    const struct {
        const char* text;
        double pitchRatio;
        double startHz, endHz;
    } cases[] = {
        {"a 600 0 100 100 200", 1, 100, 200},
        {"a 300 0 180\na 300 100 120", 1, 180, 120},
        {";; F=1.5\na 600 0 100 100 200", 1, 150, 300},
        {"a 600 0 100 100 200", 0.8, 80, 160},
        {"a 600", 1, synthetic::kPitchHz, synthetic::kPitchHz},
    };
    // Pitch glides linearly from startHz to endHz over the 600 ms text; F=1.5 and PitchRatio 0.8
    // scale both ends, and a phoneme with no points takes the voice's own pitch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        diphone::SynthSettings settings;
        settings.PitchRatio = c.pitchRatio;
        const std::vector<float> out = Synthesise(c.text, settings).Samples;
        // Each measurement window's middle: 35 ms and 525 ms of the 600 ms glide.
        for (const double share : {35.0 / 600, 525.0 / 600}) {
            // In the first row, 35/600 of the way from 100 to 200 Hz is about 105.8 Hz, and
            // 525/600 is 187.5 Hz; each may be off by 6%.
            const double expected = c.startHz + share * (c.endHz - c.startHz);
            // The 50 ms window starts 25 ms before its middle, at 10 ms and at 500 ms.
            EXPECT_NEAR(PitchAt(out, share * 600 - 25, 50), expected, expected * 0.06) << share;
        }
    }
}

TEST(PsolaTest, UnknownPhonemesKeepTheirTimeInSilenceAndTagsTheirPlace) {
    // zz has no diphones, so its 100 ms stays silent and a sounds from 50+100 = 150 ms. Tag 7 sits
    // where a begins and tag 170 after a's 100 ms, at 250 ms; "? 0" adds no time.
    const Output out = Synthesise("_ 50\nzz 100\n;TAG 7\na 100\n;TAG 170\n? 0\n_ 30");
    EXPECT_GT(out.Missing, 0);
    const std::vector<double> onsets = Onsets(out.Samples);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(onsets[0], 150, 2.5);
    ASSERT_EQ(out.Tags.size(), 2u);
    EXPECT_EQ(out.Tags[0].Text, "7");
    EXPECT_NEAR(Ms(out.Tags[0].Sample), 150, 0.1);
    EXPECT_EQ(out.Tags[1].Text, "170");
    EXPECT_NEAR(Ms(out.Tags[1].Sample), 250, 0.1);
}

TEST(PsolaTest, SoundComesOutPhonemeByPhonemeAndVolumeScalesIt) {
    const Output normal = Synthesise("a 200\ns 100\na 200\n_ 100");
    EXPECT_GE(normal.Chunks, 3); // the first phonemes can play while the rest is made
    diphone::SynthSettings loud;
    loud.Volume = 2;
    // Volume 2 must double every sample and keep the length; every 97th sample is checked.
    const Output louder = Synthesise("a 200\ns 100\na 200\n_ 100", loud);
    ASSERT_EQ(louder.Samples.size(), normal.Samples.size());
    for (std::size_t k = 0; k < normal.Samples.size(); k += 97)
        EXPECT_NEAR(louder.Samples[k], 2 * normal.Samples[k], 1e-5);
}

// --- The synthesiser's interface ---

std::vector<std::string>& HeardTags() {
    // Kept in a function-local static so the plain-function callback can reach it.
    static std::vector<std::string> tags;
    return tags;
}
// Handed to MBR_Play as the message callback; it records the text of MBR_MSG_TAG messages, ignores
// every other message and always returns 0.
int RecordTag(std::uint32_t message, std::uintptr_t, const diphone::MbrMessageRecord* record) {
    if (message == diphone::MBR_MSG_TAG)
        HeardTags().push_back(record->Text);
    return 0;
}

class DiphoneSynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The null device is chosen through the environment before any audio is used, and audio
        // left by an earlier test is freed; then the synthetic inventory is written as this test's
        // voice and loaded.
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        std::ofstream(Voice(), std::ios::binary) << diphone::WriteInventory(synthetic::Inventory());
        ASSERT_EQ(diphone::MBR_SetDatabase(Voice().c_str()), diphone::MBR_OK);
        HeardTags().clear();
    }
    void TearDown() override {
        // Stops any playing and resets the global duration ratio and voice frequency, since these
        // settings outlive a test; frequency 0 gives the inventory's own rate, as the wave test
        // shows.
        diphone::MBR_Stop();
        diphone::MBR_SetDurationRatio(1);
        diphone::MBR_SetVoiceFreq(0);
        audio::Free();
    }
    std::string Voice() const { return home.Path() + "voice"; }

    // Frames and rate of a WAV file; 0 frames when unreadable.
    static std::pair<sf_count_t, int> WaveShape(const std::string& path) {
        SF_INFO info{};
        // sf_open fills info from the header, so the file can be closed at once.
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr)
            return {0, 0};
        sf_close(file);
        return {info.frames, info.samplerate};
    }

    // A folder of the test's own for the voice and output files.
    TempHome home;
    VirtualEventLoop loop;
    // Installs loop as the main loop for the fixture's life; it must be declared after loop, which
    // it refers to, and the tests move the virtual clock by hand with Advance.
    ScopedMainLoop scope{loop};
};

TEST_F(DiphoneSynthTest, AMissingOrDamagedDatabaseIsReportedAndNothingPlays) {
    // After a failed load no voice is current: playing fails and the default frequency reads 0; a
    // file cut to 1000 bytes is reported as damaged rather than absent.
    EXPECT_EQ(diphone::MBR_SetDatabase((home.Path() + "absent").c_str()), diphone::MBR_ERROR);
    EXPECT_NE(diphone::MBR_LastError().find("absent"), std::string::npos);
    EXPECT_EQ(diphone::MBR_Play("a 100", diphone::MBR_OUT_DEVICE, nullptr, nullptr),
              diphone::MBR_ERROR);
    EXPECT_EQ(diphone::MBR_GetDefaultFreq(), 0);
    std::ofstream(Voice(), std::ios::binary)
        << diphone::WriteInventory(synthetic::Inventory()).substr(0, 1000);
    EXPECT_EQ(diphone::MBR_SetDatabase(Voice().c_str()), diphone::MBR_ERROR);
    EXPECT_NE(diphone::MBR_LastError().find("damaged"), std::string::npos);
}

TEST_F(DiphoneSynthTest, AWaveFileIsCompleteOnReturnAtTheRatesAsked) {
    const std::string wave = home.Path() + "out.wav";
    const struct {
        float duration;
        int freq;
        sf_count_t frames;
        int rate;
    } cases[] = {
        {1, 0, 4800, synthetic::kRate}, {2, 0, 9600, synthetic::kRate}, {1, 8000, 4800, 8000}};
    // The 300 ms text gives 4800 frames at ratio 1 and twice that at ratio 2; frequency 8000
    // changes the rate written to the file while the frame count stays at 4800.
    for (const auto& c : cases) {
        diphone::MBR_SetDurationRatio(c.duration);
        diphone::MBR_SetVoiceFreq(c.freq);
        ASSERT_EQ(diphone::MBR_Play("a 100\ns 100\n_ 100",
                                    diphone::MBR_OUT_WAVE | diphone::MBR_WAIT, wave.c_str(),
                                    nullptr),
                  diphone::MBR_OK);
        EXPECT_EQ(WaveShape(wave), std::make_pair(c.frames, c.rate));
    }
    // Without MBR_WAIT, a wave path in a missing folder still fails at once.
    EXPECT_EQ(diphone::MBR_Play("a 100", diphone::MBR_OUT_WAVE,
                                (home.Path() + "no/such/folder.wav").c_str(), nullptr),
              diphone::MBR_ERROR);
}

TEST_F(DiphoneSynthTest, TagsAreReportedWhenTheSoundReachesThemAndStopDropsThem) {
    ASSERT_EQ(diphone::MBR_Play("a 200\n;TAG 170\n_ 1000",
                                diphone::MBR_OUT_DEVICE | diphone::MBR_TAGS, nullptr, &RecordTag),
              diphone::MBR_OK);
    // After MBR_WaitForEnd the sound is still playing on the virtual clock: the tag after the 200
    // ms phoneme is not heard at 150 ms but is by 250 ms, and Stop ends the playing.
    diphone::MBR_WaitForEnd();
    EXPECT_TRUE(diphone::MBR_IsPlaying());
    loop.Advance(150);
    EXPECT_TRUE(HeardTags().empty());
    loop.Advance(100);
    EXPECT_EQ(HeardTags(), std::vector<std::string>{"170"});
    diphone::MBR_Stop();
    EXPECT_FALSE(diphone::MBR_IsPlaying());

    HeardTags().clear();
    // A tag still pending at Stop is dropped: nothing is reported even when the clock runs past
    // its 100 ms position.
    diphone::MBR_Play("a 100\n;TAG 1", diphone::MBR_OUT_DEVICE | diphone::MBR_TAGS, nullptr,
                      &RecordTag);
    diphone::MBR_WaitForEnd();
    diphone::MBR_Stop();
    loop.Advance(500);
    EXPECT_TRUE(HeardTags().empty());
}

// Stop while a long text is still being made: the synthesiser is free at
// once and speaks the next text (it used to stay busy for ever, and its
// player with it).
TEST_F(DiphoneSynthTest, StopWhileSynthesisingLeavesTheSynthesiserFree) {
    // Five 60-second phonemes keep synthesis busy when Stop comes, so Stop has to free the
    // synthesiser in mid-text for the next Play to succeed and report its tag.
    std::string longText;
    for (int k = 0; k < 5; ++k)
        longText += "a 60000\n";
    ASSERT_EQ(diphone::MBR_Play(longText.c_str(), diphone::MBR_OUT_DEVICE, nullptr, nullptr),
              diphone::MBR_OK);
    diphone::MBR_Stop();
    ASSERT_FALSE(diphone::MBR_IsPlaying());
    ASSERT_EQ(diphone::MBR_Play("a 100\n;TAG 170\n", diphone::MBR_OUT_DEVICE | diphone::MBR_TAGS,
                                nullptr, &RecordTag),
              diphone::MBR_OK);
    diphone::MBR_WaitForEnd();
    loop.Advance(300);
    EXPECT_EQ(HeardTags(), std::vector<std::string>{"170"});
}

TEST_F(DiphoneSynthTest, RatiosAreKeptInTheirRange) {
    // A pitch ratio of 0 is raised to kMinRatio, NaN gives 1, and a volume ratio of 3 is kept;
    // with no frequency set, the voice frequency reads the inventory's rate.
    diphone::MBR_SetPitchRatio(0);
    EXPECT_FLOAT_EQ(diphone::MBR_GetPitchRatio(), static_cast<float>(diphone::kMinRatio));
    diphone::MBR_SetPitchRatio(NAN);
    EXPECT_FLOAT_EQ(diphone::MBR_GetPitchRatio(), 1);
    diphone::MBR_SetVolumeRatio(3);
    EXPECT_FLOAT_EQ(diphone::MBR_GetVolumeRatio(), 3);
    diphone::MBR_SetVolumeRatio(1);
    EXPECT_EQ(diphone::MBR_GetVoiceFreq(), synthetic::kRate);
}

} // namespace
