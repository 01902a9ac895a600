// The parametric voices' player on the null device and the virtual clock:
// settings, loudness, the feed and end timers, output files, and voice files
// that are missing or damaged.

#include "HTSPlayer.h"

#include "HTSGenLab.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string DataFile(const std::string& name) {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return dir == nullptr ? name : std::string(dir) + "/" + name;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Peak(const std::string& image) {
    int peak = 0;
    for (std::int16_t s : BytesToSamples(std::string_view(image).substr(kWaveHeaderSize)))
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

class HTSPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        std::ofstream(home.Path() + "Zozevar.ini") << "[Speech]\n";
        THTSPlayer::ShowMessage = [this](const std::string& message) {
            messages.push_back(message);
        };
    }
    void TearDown() override {
        audio::Free();
        SetLabelPhoneTable({});
        THTSPlayer::ShowMessage = [](const std::string&) {};
    }

    // Runs the loop until the player reports the end (at most limitMs).
    int RunToEnd(THTSPlayer& player, int limitMs = 10000) {
        int finished = 0;
        player.OnFinish = [&](THTSPlayer* sender) {
            EXPECT_EQ(sender, &player);
            ++finished;
        };
        for (int t = 0; t < limitMs && finished == 0; t += 10)
            Step(player, 10);
        Step(player, 100);
        return finished;
    }

    // Moves the clock once the player's thread has made what it was given.
    void Step(THTSPlayer& player, int ms) {
        player.WaitForSynthesis();
        loop.Advance(ms);
    }

    // Counts the samples that leave the mixer with sound.
    void CountHeard() {
        heard = 0;
        audio::SetOutputTap([this](const float* stereo, int frames) {
            for (int i = 0; i < 2 * frames; ++i)
                heard += stereo[i] != 0.0f;
        });
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    std::vector<std::string> messages;
    std::atomic<std::int64_t> heard{0};
    const AnsiString labels = MakeLabels("salAm", "");
    const AnsiString longLabels = MakeLabels("salAm dustAn, emruz havA xub ast", ",");
};

TEST(HTSPlayerHelpersTest, LoudnessAndBreakCharacters) {
    for (std::int16_t peak : {100, 20000, -32768}) {
        std::string image =
            MakeWave(1, 16000, 16, SamplesToBytes(std::vector<std::int16_t>{0, peak, 50}));
        NormalizeWave(image, 0.5);
        EXPECT_EQ(Peak(image), 16256) << peak;
    }
    std::string silence =
        MakeWave(1, 16000, 16, SamplesToBytes(std::vector<std::int16_t>{0, 0, 0}));
    const std::string before = silence;
    NormalizeWave(silence, 0.5);
    EXPECT_EQ(silence, before);
    std::string headerOnly = MakeWave(1, 16000, 16, "");
    NormalizeWave(headerOnly, 1.0);
    EXPECT_EQ(headerOnly.size(), kWaveHeaderSize);
    // A later piece of an utterance is scaled no more than its first piece.
    std::string later =
        MakeWave(1, 16000, 16, SamplesToBytes(std::vector<std::int16_t>{0, 1000, -50}));
    EXPECT_DOUBLE_EQ(NormalizeWave(later, 0.5, 2.0), 2.0);
    EXPECT_EQ(Peak(later), 2000);
    EXPECT_DOUBLE_EQ(NormalizeWave(silence, 0.5, 2.0), 2.0) << "silence sets no scale";

    EXPECT_EQ(BreakCharsFromSetting("\xBF \xA1"), "?,");
    EXPECT_EQ(BreakCharsFromSetting("\x01?\t.!"), "?.!");
}

TEST(HTSPlayerHelpersTest, AnUtteranceIsCutIntoPiecesThatGrow) {
    const auto lineCounts = [](const std::vector<AnsiString>& chunks) {
        std::vector<long> counts;
        for (const AnsiString& chunk : chunks)
            counts.push_back(std::count(chunk.begin(), chunk.end(), '\n'));
        return counts;
    };
    EXPECT_TRUE(SplitIntoChunks("").empty());
    const AnsiString pauseOnly = MakeLabels("", "");
    EXPECT_EQ(SplitIntoChunks(pauseOnly), std::vector<AnsiString>{pauseOnly})
        << "without words: one piece";
    const AnsiString word = MakeLabels("salAm", "");
    const std::vector<AnsiString> wordChunks = SplitIntoChunks(word);
    // "sa" and "lAm" with the closing lines; the opening pause is left out.
    EXPECT_EQ(lineCounts(wordChunks), (std::vector<long>{2, 3 + 3}));
    EXPECT_EQ(word.substr(word.find('\n') + 1), wordChunks[0] + wordChunks[1]);

    const AnsiString labels = MakeLabels("salAm dustAn, emruz havA xeyli xub ast", ",");
    const std::vector<AnsiString> chunks = SplitIntoChunks(labels);
    // sa | lAm | dustAn and the break's three lines | emruz havA xeyli (as many
    // phones as the pieces before it) | xub ast and the closing lines.
    EXPECT_EQ(lineCounts(chunks), (std::vector<long>{2, 3, 6 + 3, 5 + 4 + 5, 3 + 3 + 4}));
    AnsiString joined;
    for (const AnsiString& chunk : chunks)
        joined += chunk;
    EXPECT_EQ(labels.substr(labels.find('\n') + 1), joined);
    EXPECT_EQ(chunks[3].substr(0, chunks[3].find('/')), "@^n-e+m=r@1_2");
}

TEST(HTSPlayerHelpersTest, LeadingSilenceIsTrimmedToAMargin) {
    std::vector<std::int16_t> samples(1600, 20); // 100 ms of near silence at 16 kHz
    samples.insert(samples.end(), {5000, -5000, 0});
    std::string image = MakeWave(1, 16000, 16, SamplesToBytes(samples));
    TrimLeadingSilence(image, 10);
    const std::vector<std::int16_t> kept = BytesToSamples(image.substr(kWaveHeaderSize));
    ASSERT_EQ(kept.size(), 160u + 3u);
    EXPECT_EQ(kept[160], 5000);
    TWaveHeader header;
    ASSERT_TRUE(ReadWaveHeader(image, header));
    EXPECT_EQ(header.DataSize, image.size() - kWaveHeaderSize);
    std::string quiet = MakeWave(1, 16000, 16, SamplesToBytes(std::vector<std::int16_t>(10, 0)));
    TrimLeadingSilence(quiet, 10);
    EXPECT_EQ(quiet.size(), kWaveHeaderSize + 20) << "all silence within the margin stays";
}

TEST_F(HTSPlayerTest, SettersKeepTheirRangesAndFillTheBlock) {
    THTSPlayer player(DataFile("Tags.Dat"));
    ASSERT_TRUE(player.HasVoice());
    EXPECT_EQ(player.Speed, 80);
    EXPECT_EQ(player.Frequency, 16000);
    EXPECT_DOUBLE_EQ(player.Volume, 0.7);
    player.SetSpeed(150);
    player.SetSpeed(0);
    EXPECT_EQ(player.Speed, 80);
    player.SetSpeed(149);
    EXPECT_EQ(qortts::GetParam<std::int32_t>(player.Params.data(), qortts::kSpeedOffset), 149);
    player.SetPitch(3.0);
    EXPECT_DOUBLE_EQ(player.Pitch, 0.42);
    player.SetPitch(-2.99);
    EXPECT_DOUBLE_EQ(qortts::GetParam<double>(player.Params.data(), qortts::kPitchOffset), -2.99);
    player.SetFrequency(22050);
    EXPECT_EQ(qortts::GetParam<std::int32_t>(player.Params.data(), qortts::kFrequencyOffset),
              22050);
    player.SetVolume(5);
    EXPECT_DOUBLE_EQ(player.Volume, 1.0);
    player.SetVolume(0.05);
    EXPECT_DOUBLE_EQ(player.Volume, 0.1);
}

TEST_F(HTSPlayerTest, AQuietPlayerStartsTheLastTextAtOnceAndReportsTheEndOnce) {
    THTSPlayer player(DataFile("Tags.Dat"));
    CountHeard();
    player.Speak(MakeLabels("dustAn", ""), "");
    player.Speak(labels, "");
    EXPECT_EQ(player.Text, labels);
    loop.RunPending();
    EXPECT_TRUE(player.Bass.IsPlaying()) << "no wait for the feed timer";
    EXPECT_EQ(RunToEnd(player), 1);
    EXPECT_GT(heard, 0);
    EXPECT_TRUE(player.Pending.empty());
    const std::int64_t heardBoth = heard;

    // The same text alone sounds as long: the first text was never synthesised.
    THTSPlayer alone(DataFile("Tags.Dat"));
    CountHeard();
    alone.Speak(labels, "");
    EXPECT_EQ(RunToEnd(alone), 1);
    audio::SetOutputTap(nullptr);
    EXPECT_EQ(heard, heardBoth);
}

// Pieces made on the player's thread follow each other to the end of the
// utterance: it ends as late as its pieces, each made alone, last together.
TEST_F(HTSPlayerTest, EveryPieceOfAnUtteranceIsHeardInTurn) {
    THTSPlayer player(DataFile("Tags.Dat"));
    std::int64_t piecesMs = 0;
    for (const AnsiString& chunk : SplitIntoChunks(longLabels)) {
        const std::string out = home.Path() + "piece.wav";
        player.Speak(chunk, out);
        TWaveHeader header;
        const std::string image = ReadFile(out);
        ASSERT_TRUE(ReadWaveHeader(image, header));
        piecesMs += 1000 * header.DataSize / 2 / header.SampleRate;
    }
    std::int64_t endedAt = -1;
    player.OnFinish = [&](THTSPlayer*) { endedAt = loop.NowMs(); };
    player.Speak(longLabels, "");
    for (int t = 0; t < 10000 && endedAt < 0; ++t)
        Step(player, 1);
    // Less the first piece's opening silence; each join may wait a device period.
    EXPECT_GT(endedAt, piecesMs - 150);
    EXPECT_LT(endedAt, piecesMs + 100);
}

// A piece made only after the one before it has ended is played when it comes,
// in full, and so are those after it: what is heard is what a player whose
// thread is always ahead lets out.
TEST_F(HTSPlayerTest, APieceMadeLateIsPlayedWhenItComes) {
    THTSPlayer ahead(DataFile("Tags.Dat"));
    CountHeard();
    ahead.Speak(longLabels, "");
    ASSERT_EQ(RunToEnd(ahead), 1);
    const std::int64_t heardAhead = heard;

    THTSPlayer late(DataFile("Tags.Dat"));
    late.WaitForSynthesis();
    CountHeard();
    late.Speak(longLabels, "");
    loop.RunPending();
    loop.Advance(1000); // the first piece ends before the thread has made the next
    EXPECT_EQ(RunToEnd(late), 1);
    audio::SetOutputTap(nullptr);
    EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(heardAhead), heardAhead / 50.0);
}

// A text given within one feed period after a text was started replaces it
// at once; one given later, while the first still sounds, waits for the
// feed timer's next tick (at 400 ms).
TEST_F(HTSPlayerTest, ASecondTextReplacesTheFirstAtOnceOnlyWithinOneFeedPeriod) {
    const auto endOfSecond = [this](int gapMs) {
        THTSPlayer player(DataFile("Tags.Dat"));
        std::int64_t endedAt = -1;
        player.OnFinish = [&](THTSPlayer*) { endedAt = loop.NowMs(); };
        const std::int64_t start = loop.NowMs();
        if (gapMs >= 0) {
            player.Speak(longLabels, "");
            for (int t = 0; t < gapMs; ++t)
                Step(player, 1);
            EXPECT_TRUE(player.Bass.IsPlaying());
        }
        player.Speak(labels, "");
        for (int t = 0; t < 5000 && endedAt < 0; ++t)
            Step(player, 1);
        EXPECT_EQ(RunToEnd(player, 0), 0) << "one end, for the second text";
        return endedAt - start;
    };
    const std::int64_t alone = endOfSecond(-1);
    constexpr int kDevicePeriodMs = 10; // joins wait for the device's next period
    EXPECT_NEAR(endOfSecond(50), 50 + alone, kDevicePeriodMs);
    EXPECT_NEAR(endOfSecond(250), 400 + alone, kDevicePeriodMs);
}

TEST_F(HTSPlayerTest, StopSilencesTheRestOfTheUtterance) {
    THTSPlayer player(DataFile("Tags.Dat"));
    player.Speak(longLabels, "");
    for (int t = 0; t < 250; t += 10)
        Step(player, 10); // pieces after the first play, others are being made
    EXPECT_TRUE(player.Bass.IsPlaying());
    player.Stop();
    CountHeard();
    EXPECT_EQ(RunToEnd(player, 3000), 0) << "a stopped utterance does not end";
    audio::SetOutputTap(nullptr);
    EXPECT_EQ(heard, 0);

    // A text stopped before it started is kept for the feed timer.
    player.Speak(labels, "");
    player.Stop();
    loop.RunPending();
    EXPECT_FALSE(player.Bass.IsPlaying());
    EXPECT_EQ(RunToEnd(player), 1);
}

TEST_F(HTSPlayerTest, AnOutputFileIsWrittenAtOnceAtTheSetLoudness) {
    THTSPlayer player(DataFile("Tags.Dat"));
    player.SetVolume(0.5);
    int finished = 0;
    player.OnFinish = [&](THTSPlayer*) { ++finished; };
    const std::string out = home.Path() + "out.wav";
    player.Speak(labels, out);
    EXPECT_EQ(finished, 1);
    const std::string image = ReadFile(out);
    TWaveHeader header;
    ASSERT_TRUE(ReadWaveHeader(image, header));
    EXPECT_EQ(header.SampleRate, 16000u);
    EXPECT_GT(image.size(), 16000u);
    EXPECT_EQ(Peak(image), 16256);
    player.SaveToFile(out + "2");
    EXPECT_FALSE(std::filesystem::exists(out + "2")) << "nothing pending, nothing written";
    loop.Advance(1000);
    EXPECT_EQ(finished, 1);
}

TEST_F(HTSPlayerTest, ChangeVoiceTakesItsSettingsOrKeepsTheOldVoice) {
    std::ofstream(home.Path() + "Zozevar.ini")
        << "[Speech]\nV4Pitch=0.5\nV4Speed=60\nV4Frequency=22050\nV4Volume=5\n";
    THTSPlayer player(DataFile("Tags.Dat"));
    // Spelled as the engine spells it; the file on disk is "Tags1.dat".
    player.ChangeVoice(DataFile("TAGS1.DAT"), 4);
    EXPECT_EQ(player.VoiceFile, DataFile("TAGS1.DAT"));
    EXPECT_DOUBLE_EQ(player.Pitch, 0.5);
    EXPECT_EQ(player.Speed, 60);
    EXPECT_EQ(player.Frequency, 22050);
    EXPECT_DOUBLE_EQ(player.Volume, 0.5);
    EXPECT_TRUE(player.FeedTimer.Enabled());
    player.ChangeVoice(DataFile("Tags.Dat"), 3);
    EXPECT_EQ(player.Speed, 70) << "the default of voices other than 4";
    EXPECT_TRUE(messages.empty());

    player.ChangeVoice(home.Path() + "missing.dat", 4);
    std::ofstream(home.Path() + "damaged.dat") << "[GLOBAL]\nnothing\n[DATA]\n";
    player.ChangeVoice(home.Path() + "damaged.dat", 4);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"DB File Not Find!!!", "Voice2 HT Engine File Not Load"}));
    EXPECT_EQ(player.VoiceFile, DataFile("Tags.Dat"));
    EXPECT_TRUE(player.FeedTimer.Enabled());
    player.Speak(labels, home.Path() + "still.wav");
    EXPECT_GT(ReadFile(home.Path() + "still.wav").size(), kWaveHeaderSize)
        << "the old voice speaks";
}

TEST_F(HTSPlayerTest, WithoutAVoiceTheUtteranceStillEnds) {
    THTSPlayer player(home.Path() + "Tags.Dat");
    EXPECT_FALSE(player.HasVoice());
    EXPECT_EQ(messages, std::vector<std::string>{"Voice2 HT Engine File Not Load"});
    player.Speak(labels, "");
    EXPECT_EQ(RunToEnd(player, 1000), 1);
    EXPECT_FALSE(player.Bass.IsPlaying());
    EXPECT_EQ(messages.size(), 1u) << "reported once";
}

} // namespace
