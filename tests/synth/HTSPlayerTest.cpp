// The parametric voices' player on the null device and the virtual clock:
// settings, loudness, the feed and end timers, output files, and voice files
// that are missing or damaged.

#include "HTSPlayer.h"

#include "HTSGenLab.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <algorithm>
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
            loop.Advance(10);
        loop.Advance(100);
        return finished;
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    std::vector<std::string> messages;
    const AnsiString labels = MakeLabels("salAm", "");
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

    EXPECT_EQ(BreakCharsFromSetting("\xBF \xA1"), "?,");
    EXPECT_EQ(BreakCharsFromSetting("\x01?\t.!"), "?.!");
}

TEST(HTSPlayerHelpersTest, AnUtteranceIsCutAfterItsFirstWord) {
    const std::vector<std::string> oneWord{"salAm", "st", ""};
    for (const std::string& text : oneWord) {
        const AnsiString labels = MakeLabels(text, "");
        EXPECT_EQ(SplitAfterFirstWord(labels), std::make_pair(labels, AnsiString())) << text;
    }
    const AnsiString labels = MakeLabels("salAm, xub", ",");
    const auto [first, rest] = SplitAfterFirstWord(labels);
    EXPECT_EQ(first + rest, labels);
    // The pause, the five phones of salAm and the break's three lines.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1 + 5 + 3);
    EXPECT_EQ(rest.substr(0, rest.find('/')), "@^m-th+u=b@1_3");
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

TEST_F(HTSPlayerTest, TheFeedTimerPlaysTheLastTextAndTheEndIsReportedOnce) {
    THTSPlayer player(DataFile("Tags.Dat"));
    std::int64_t heard = 0;
    audio::SetOutputTap([&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames; ++i)
            heard += stereo[i] != 0.0f;
    });
    player.Speak(MakeLabels("dustAn", ""), "");
    player.Speak(labels, "");
    EXPECT_EQ(player.Text, labels);
    loop.Advance(150);
    EXPECT_FALSE(player.Bass.IsPlaying()) << "nothing before the feed tick";
    EXPECT_EQ(RunToEnd(player), 1);
    audio::SetOutputTap(nullptr);
    EXPECT_GT(heard, 0);
    EXPECT_TRUE(player.Pending.empty());
    const std::int64_t played = player.Bass.Length();

    // The same text alone plays as long: the first text was never synthesised.
    THTSPlayer alone(DataFile("Tags.Dat"));
    alone.Speak(labels, "");
    EXPECT_EQ(RunToEnd(alone), 1);
    EXPECT_EQ(alone.Bass.Length(), played);
}

TEST_F(HTSPlayerTest, StopSilencesTheRestOfTheUtterance) {
    THTSPlayer player(DataFile("Tags.Dat"));
    player.Speak(MakeLabels("salAm dustAn, emruz havA xub ast", ","), "");
    loop.Advance(250); // the first word plays, the rest is being prepared
    EXPECT_TRUE(player.Bass.IsPlaying());
    player.Stop();
    std::int64_t heard = 0;
    audio::SetOutputTap([&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames; ++i)
            heard += stereo[i] != 0.0f;
    });
    EXPECT_EQ(RunToEnd(player, 3000), 0) << "a stopped utterance does not end";
    audio::SetOutputTap(nullptr);
    EXPECT_EQ(heard, 0);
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
