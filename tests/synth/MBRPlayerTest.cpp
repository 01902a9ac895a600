// The diphone player on the null device and the virtual clock, over a
// synthetic voice whose phonemes sound exactly as long as the text says:
// what is heard, for how long, and when the end is reported.

#include "MBRPlayer.h"

#include "AudioLayer.h"
#include "DiphoneInventory.h"
#include "SyntheticDiphones.h"
#include "TempHome.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

constexpr float kAudible = 0.01f;

class MBRPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        std::ofstream(home.Path() + "ir1", std::ios::binary)
            << diphone::WriteInventory(synthetic::Inventory());
        Settings("PlayWithBass=0");
        // Counts the mixer's periods (10 ms each) in which something is audible.
        audio::SetOutputTap([this](const float* stereo, int frames) {
            for (int k = 0; k < frames; ++k)
                if (std::abs(stereo[2 * k]) > kAudible) {
                    heardFrames += frames;
                    return;
                }
        });
    }
    void TearDown() override {
        audio::SetOutputTap(nullptr);
        diphone::MBR_Stop();
        audio::Free();
    }

    void Settings(const std::string& speech) {
        std::ofstream(home.Path() + "Zozevar.ini") << "[Speech]\n" << speech << "\n";
    }

    // Runs the clock in steps of 1 ms, letting the synthesiser finish what
    // the feed timer handed it, until the player reports the end or ms pass.
    void RunFor(TMBRPlayer& player, int ms) {
        player.OnFinish = [this](TMBRPlayer*) { finishedAt = loop.NowMs(); };
        for (int k = 0; k < ms && finishedAt < 0; ++k) {
            diphone::MBR_WaitForEnd();
            loop.Advance(1);
        }
    }

    double HeardMs() const {
        return 1000.0 * static_cast<double>(heardFrames.load()) / audio::DeviceRate();
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    std::atomic<long> heardFrames{0};
    std::int64_t finishedAt = -1;
};

TEST_F(MBRPlayerTest, SpeedAndFrequencyAreTakenOnlyInTheirRange) {
    TMBRPlayer player;
    const struct {
        double value;
        double speed, frequency; // what the player holds afterwards
    } cases[] = {{3.0, 1, 1},     {0, 1, 1},       {-1, 1, 1},
                 {2.99, 2.99, 1}, {2.0, 2.0, 2.0}, {2.01, 2.01, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        player.SetSpeed(c.value);
        player.SetFrequency(c.value);
        EXPECT_EQ(player.Speed, c.speed);
        EXPECT_EQ(player.Frequency, c.frequency);
    }
}

TEST_F(MBRPlayerTest, TheTextStartsWithTheRatiosInTheirShortestForm) {
    TMBRPlayer player;
    EXPECT_EQ(player.PhoText("a 100\r\n"), ";; T=1\r\n;; F=1\r\na 100\r\n");
    player.SetSpeed(player.Speed - 0.1);
    player.SetFrequency(1.12);
    EXPECT_EQ(player.PhoText(""), ";; T=0.9\r\n;; F=1.12\r\n");
}

TEST_F(MBRPlayerTest, AFileIsCompleteWhenSpeakReturnsAndTheEndFollowsTenMsLater) {
    TMBRPlayer player;
    player.SetSpeed(2);
    const std::string wave = home.Path() + "out.wav";
    player.OnFinish = [this](TMBRPlayer*) { finishedAt = loop.NowMs(); };
    player.Speak("a 100\r\ns 150\r\n;TAG 170\r\n", wave);
    SF_INFO info{};
    SNDFILE* file = sf_open(wave.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.frames, synthetic::kRate / 2); // 250 ms at half speed
    loop.Advance(9);
    EXPECT_LT(finishedAt, 0);
    loop.Advance(1);
    EXPECT_EQ(finishedAt, 10);
    EXPECT_EQ(HeardMs(), 0); // nothing on the sound card
}

TEST_F(MBRPlayerTest, DirectModeSpeaksTheTextAtOnceAndReportsTheEndWhenTheTagIsHeard) {
    TMBRPlayer player;
    player.Speak("a 300\r\n;TAG 170\r\n", "");
    RunFor(player, 30);
    EXPECT_GT(HeardMs(), 0) << "a quiet player does not wait for its feed timer";
    RunFor(player, 3000);
    // Heard for 300 ms from the start, the end timer 10 ms later.
    EXPECT_GE(finishedAt, 300);
    EXPECT_LE(finishedAt, 340);
    EXPECT_NEAR(HeardMs(), 300, 20);
    EXPECT_FALSE(player.IsBusy()); // the long silence after the tag was stopped
}

// Of texts given within one feed period only the last is heard to its end:
// given in the same turn of the loop, the first is never heard; given a
// moment later, it is cut off as the second comes.
TEST_F(MBRPlayerTest, ASecondTextWithinOneFeedPeriodReplacesTheFirstAtOnce) {
    const struct {
        int gapMs;
        double heardMs;
    } cases[] = {{0, 200}, {50, 250}, {150, 350}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapMs);
        heardFrames = 0;
        finishedAt = -1;
        TMBRPlayer player;
        player.Speak("a 1000\r\n;TAG 170\r\n", "");
        loop.RunPending();
        for (int k = 0; k < c.gapMs; ++k) {
            diphone::MBR_WaitForEnd();
            loop.Advance(1);
        }
        const std::int64_t secondAt = loop.NowMs();
        player.Speak("a 200\r\n;TAG 170\r\n", "");
        RunFor(player, 3000);
        EXPECT_NEAR(HeardMs(), c.heardMs, 20);
        EXPECT_LE(finishedAt - secondAt, 240);
        player.Stop();
    }
}

TEST_F(MBRPlayerTest, ANewTextInterruptsTheOneBeingSpoken) {
    TMBRPlayer player;
    player.Speak("a 2000\r\n;TAG 170\r\n", "");
    RunFor(player, 400);
    player.Speak("s 100\r\na 100\r\n;TAG 170\r\n", "");
    RunFor(player, 3000);
    // The long text sounds from 0 ms until the feed timer stops it at 600 ms
    // (the new text came after the long one's first feed period); the new
    // one starts at the next tick, 800 ms, and lasts 200 ms.
    EXPECT_NEAR(HeardMs(), 800, 30);
    EXPECT_GE(finishedAt, 1000);
    EXPECT_GT(finishedAt, 0);
}

TEST_F(MBRPlayerTest, WithoutTheEndTagTheTextIsSpokenButNoEndIsReported) {
    TMBRPlayer player;
    player.Speak("a 200\r\n", "");
    RunFor(player, 2000);
    EXPECT_LT(finishedAt, 0);
    EXPECT_NEAR(HeardMs(), 200, 20);
    EXPECT_TRUE(player.IsBusy()); // still in the long silence after the text
}

// Stop silences the voice for good: a text still waiting to start, and an end already reached but
// not yet reported, would otherwise make the engine speak or move on after it was told to stop.
TEST_F(MBRPlayerTest, StopDropsAWaitingTextAndAnUnreportedEnd) {
    TMBRPlayer player;
    player.Speak("a 300\r\n;TAG 170\r\n", "");
    player.Stop();
    RunFor(player, 1000);
    EXPECT_EQ(HeardMs(), 0);
    EXPECT_LT(finishedAt, 0);

    player.Speak("a 100\r\n;TAG 170\r\n", "");
    player.OnFinish = [this](TMBRPlayer*) { finishedAt = loop.NowMs(); };
    for (int k = 0; k < 1000 && !player.EndTimer.Enabled(); ++k) {
        diphone::MBR_WaitForEnd();
        loop.Advance(1);
    }
    ASSERT_TRUE(player.EndTimer.Enabled());
    player.Stop();
    loop.Advance(100);
    EXPECT_LT(finishedAt, 0);
}

TEST_F(MBRPlayerTest, ThroughTheSoundFileTheTextAndItsShortTailAreHeard) {
    Settings("PlayWithBass=1");
    TMBRPlayer player;
    ASSERT_TRUE(player.PlayWithBass);
    player.Speak("s 100\r\na 200\r\n;TAG 170\r\n", "");
    RunFor(player, 3000);
    // Written at once, played 100 ms later: 300 ms of speech and the 400 ms tail.
    EXPECT_GE(finishedAt, 800);
    EXPECT_LE(finishedAt, 880);
    EXPECT_NEAR(HeardMs(), 300, 20);
}

TEST_F(MBRPlayerTest, AMissingVoiceIsReportedOnceAndLeavesThePlayerSilent) {
    std::remove((home.Path() + "ir1").c_str());
    const char* data = std::getenv("SEVRA_DATA_DIR");
    const std::string saved = data ? data : "";
    setenv("SEVRA_DATA_DIR", home.Path().c_str(), 1);
    testing::internal::CaptureStderr();
    {
        TMBRPlayer first;
        TMBRPlayer second;
        EXPECT_FALSE(second.Available());
        second.Speak("a 100\r\n;TAG 170\r\n", "");
        second.Speak("a 100\r\n;TAG 170\r\n", home.Path() + "out.wav");
        RunFor(second, 500);
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    if (data)
        setenv("SEVRA_DATA_DIR", saved.c_str(), 1);
    else
        unsetenv("SEVRA_DATA_DIR");
    EXPECT_EQ(HeardMs(), 0);
    const std::string message = "Voice1 Engine File Not Load";
    const std::size_t first = messages.find(message);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(messages.find(message, first + 1), std::string::npos);
}

} // namespace
