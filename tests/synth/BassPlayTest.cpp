// The two players on the null device and the virtual clock: near-end events,
// tempo, thresholds, gaps, ezafe pieces and the release of played pieces.

#include "BassPlay.h"

#include "BassStream.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using Samples = std::vector<std::int16_t>;

std::string ToneWave(int frames, int rate) {
    // A constant level of 6000, mono 16-bit, so a frame is 2 bytes and 44100 frames at 44100 Hz
    // last one second.
    return MakeWave(1, rate, 16, SamplesToBytes(Samples(static_cast<std::size_t>(frames), 6000)));
}

// Each test runs on the null device with a virtual clock and its own folder holding the settings
// file.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        // Starts each test from an empty [Speech] section, so settings from an earlier test do not
        // carry over.
        Settings("");
    }
    void TearDown() override { audio::Free(); }

    void Settings(const std::string& speech) {
        // The stream is a temporary, so the file is written and closed before the settings are
        // reloaded.
        std::ofstream(home.Path() + "Zozevar.ini") << "[Speech]\n" << speech;
        ReloadBassStreamSettings();
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
};

using BassPlayTest = PlayerTest;

TEST_F(BassPlayTest, EmptyOrBadSoundLoadsNothingAndPlayIsANoOp) {
    TBassPlay player;
    const std::string good = ToneWave(4410, 44100);
    // A good sound is loaded first, so each failing load must also drop it: the handle goes back
    // to 0.
    ASSERT_TRUE(player.LoadSound(good, true));
    for (const std::string& bad :
         {std::string(), std::string("RIFF junk"), good.substr(0, 30), std::string(300, '\x07')}) {
        SCOPED_TRACE(bad.size());
        EXPECT_FALSE(player.LoadSound(bad, true));
        EXPECT_EQ(player.Handle(), 0u);
        player.Play();
        EXPECT_EQ(player.Timer().Interval(), 0);
        EXPECT_FALSE(player.IsPlaying());
    }
    // A null buffer, a zero length and a file that does not exist all fail.
    EXPECT_FALSE(player.LoadBuffer(nullptr, 100, true));
    EXPECT_FALSE(player.LoadBuffer(good.data(), 0, true));
    EXPECT_FALSE(player.LoadSound(home.Path() + "missing.wav", false));
}

TEST_F(BassPlayTest, LoadSoundPlaysItsOwnCopy) {
    TBassPlay player;
    std::int64_t heard = 0;
    audio::SetOutputTap([&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames; ++i)
            heard += stereo[i] != 0.0f;
    });
    {
        std::string wave = ToneWave(4410, 44100);
        ASSERT_TRUE(player.LoadSound(wave, true));
        // Overwritten with zeros and then destroyed before Play, so only a copy made by LoadSound
        // can still sound.
        wave.assign(wave.size(), '\0'); // the caller reuses its string, then drops it
    }
    player.Play();
    loop.Advance(200);
    audio::SetOutputTap(nullptr);
    // 4410 frames of stereo is 8820 non-zero values; more than 8000 means the tone was heard as
    // loaded.
    EXPECT_GT(heard, 2 * 4000) << "the tone as it was loaded";
}

TEST_F(BassPlayTest, OnJoinFiresOnceAtLengthMinusJoinSound) {
    struct Case {
        bool useTempo;
        std::uint32_t joinSound;
        int expectedMs; // of a 500 ms sound: when the position passes the mark
    };
    // With tempo the positions count float bytes (4 per sample), without it 16-bit ones.
    const std::vector<Case> cases = {
        {true, 0, 500}, {true, 7000, 460}, {false, 0, 500}, {false, 7000, 420}};
    for (const Case& c : cases) {
        TBassPlay player;
        player.SetUseTempo(c.useTempo);
        player.JoinSound = c.joinSound;
        int joins = 0;
        std::int64_t joinedAt = -1;
        player.OnJoin = [&](TBassPlay* sender) {
            EXPECT_EQ(sender, &player);
            ++joins;
            joinedAt = loop.NowMs();
        };
        const std::string wave = ToneWave(22050, 44100);
        ASSERT_TRUE(player.LoadSound(wave, true));
        const std::int64_t start = loop.NowMs();
        player.Play();
        EXPECT_TRUE(player.IsPlaying() || loop.NowMs() == start);
        loop.Advance(1000);
        EXPECT_EQ(joins, 1) << c.useTempo << " " << c.joinSound;
        // Polled every 10 ms, and the position moves in periods of 10 ms.
        EXPECT_NEAR(joinedAt - start, c.expectedMs, 20) << c.useTempo << " " << c.joinSound;
        // Once the sound has ended the polling timer is stopped.
        EXPECT_EQ(player.Timer().Interval(), 0);
        EXPECT_FALSE(player.IsPlaying());
        // A second Play of the ended sound gives at most one more event.
        player.Play();
        loop.Advance(100);
        EXPECT_LE(joins, 2);
    }
}

TEST_F(BassPlayTest, SpeedSettingBecomesATempoInPercent) {
    // Positive settings scale by 10 and negative ones by 5: 2 gives 20 percent, -2 gives -10, -0.5
    // gives -2.5.
    const std::vector<std::pair<float, float>> cases = {
        {0, 0}, {2.0f, 20}, {-2.0f, -10}, {0.5f, 5}, {-0.5f, -2.5f}};
    TBassPlay player;
    const std::string wave = ToneWave(4410, 44100);
    for (const auto& [setting, percent] : cases) {
        ASSERT_TRUE(player.LoadSound(wave, true));
        player.Tempo = setting;
        player.Play();
        float tempo = 0, rate = 0, pitch = 0;
        // TempoGet succeeding shows the player's handle is a tempo stream; the rate reported is
        // the sound's own 44100.
        ASSERT_TRUE(audio::TempoGet(player.Handle(), &tempo, &rate, &pitch));
        EXPECT_FLOAT_EQ(tempo, percent);
        EXPECT_EQ(rate, 44100);
        EXPECT_EQ(pitch, audio::kPitchUnchanged);
    }
}

TEST_F(BassPlayTest, StopKeepsTheSoundAndStopAndPlayStartsOnTheNextTurn) {
    TBassPlay player;
    const std::string wave = ToneWave(44100, 44100);
    ASSERT_TRUE(player.LoadSound(wave, true));
    player.Play();
    loop.Advance(100);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Timer().Interval(), 0);
    // StopAndPlay does not start at once; playing begins only when the loop runs its pending work.
    player.StopAndPlay();
    EXPECT_FALSE(player.IsPlaying());
    loop.RunPending();
    EXPECT_TRUE(player.IsPlaying());
    player.FreeSound();
    EXPECT_EQ(player.Handle(), 0u);
}

TEST_F(BassPlayTest, NegativeJoinSoundSettingCountsAsZero) {
    // A negative setting is read as 0 by a newly built player.
    Settings("JoinSound=-200\n");
    TBassPlay player;
    EXPECT_EQ(player.JoinSound, 0u);
    Settings("JoinSound=300\n");
    // A player built after the reload sees the new value, so players read the setting when
    // constructed.
    EXPECT_EQ(TBassPlay().JoinSound, 300u);
}

class BassStreamTest : public PlayerTest {
protected:
    // Plays the pieces as the text reader does: each next piece from the end event.
    std::vector<std::int64_t> PlayChain(const std::vector<std::string>& pieces, double tempo = 0) {
        std::vector<std::int64_t> ends;
        std::size_t next = 0;
        // The next piece is loaded and played from inside the end notification, while the previous
        // one may still sound.
        stream().SetOnEnd([&](TBassStream* sender) {
            EXPECT_EQ(sender, &stream());
            ends.push_back(loop.NowMs());
            if (next < pieces.size()) {
                stream().Load(pieces[next++]);
                stream().Play(tempo);
            }
        });
        stream().Load(pieces[next++]);
        stream().Play(tempo);
        for (int step = 0; step < 400 && ends.size() < pieces.size(); ++step)
            loop.Advance(10);
        return ends;
    }

    void SetUp() override {
        PlayerTest::SetUp();
        // Built after the settings of SetUp are loaded, and destroyed before the audio layer is
        // freed in TearDown.
        owned = std::make_unique<TBassStream>();
    }
    void TearDown() override {
        owned.reset();
        PlayerTest::TearDown();
    }

    std::unique_ptr<TBassStream> owned;
    TBassStream& stream() { return *owned; }
};

TEST_F(BassStreamTest, ShortPieceGetsTwoThirdsAsThreshold) {
    Settings("TimerJoinSound=10\n");
    // 300 bytes at 2000 Hz: 75 ms; the threshold of 200 bytes comes at 50 ms.
    const std::string piece = ToneWave(150, 2000);
    // Two pieces, so an end before 75 ms shows the second started while the first still sounded.
    const std::vector<std::int64_t> ends = PlayChain({piece, piece});
    EXPECT_EQ(stream().Threshold, 200u);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0], 50, 10);
    EXPECT_LT(ends[0], 75) << "the next piece starts while this one still sounds";
}

TEST_F(BassStreamTest, LongPieceStartsTheNextOneJoinSoundBytesBeforeItsEnd) {
    Settings("TimerJoinSound=10\nJoinSound=2000\n");
    // 4000 frames of 2 bytes; the threshold is 8000 - 2000 = 6000 bytes, reached at 6000 / 16 =
    // 375 ms.
    const std::string piece = ToneWave(4000, 8000); // 8000 bytes, 500 ms
    const std::vector<std::int64_t> ends = PlayChain({piece});
    EXPECT_EQ(stream().Threshold, 6000u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 375, 20);
}

TEST_F(BassStreamTest, NegativeJoinSoundMakesAGapAfterTheStall) {
    Settings("TimerJoinSound=100\nJoinSound=-200\n"); // ticks every 100 ms
    const std::string piece = ToneWave(1100, 11025);  // 100 ms
    const std::vector<std::int64_t> ends = PlayChain({piece});
    // Beyond the piece's 2200 bytes, so the position alone never reaches it and the stall rule
    // must end the piece.
    EXPECT_GT(stream().Threshold, 2200u);
    ASSERT_EQ(ends.size(), 1u);
    // The tick at 100 ms still sees it playing (its last period leaves at
    // 110 ms); the stalled ticks at 200, 300 and 400 ms finish it; then the gap.
    EXPECT_EQ(ends[0], 400 + 200);
}

TEST_F(BassStreamTest, EzafePieceUsesItsOwnOffsetAndWaitsBeforeItsEnd) {
    Settings("TimerJoinSound=10\nJoinKasreSound=1000\nKasreSleep=100\n");
    const std::string piece = ToneWave(4000, 8000); // 8000 bytes
    // A leading 0x07 byte marks the ezafe piece; the threshold uses the ezafe offset: 8000 - 1000
    // = 7000 bytes, about 440 ms, then 100 ms more.
    const std::vector<std::int64_t> ends = PlayChain({std::string(1, '\x07') + piece});
    EXPECT_TRUE(stream().Kasre);
    EXPECT_EQ(stream().Data, piece) << "the mark is not played";
    EXPECT_EQ(stream().Threshold, 7000u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 440 + 100, 20);
}

TEST_F(BassStreamTest, BadAndEmptyPiecesKeepTheChainGoing) {
    Settings("TimerJoinSound=10\n");
    const std::string good = ToneWave(800, 8000);
    // Garbage, empty, a good piece and a lone mark: every one still raises an end, so the chain
    // reaches all four.
    const std::vector<std::int64_t> ends =
        PlayChain({std::string("garbage"), std::string(), good, std::string(1, '\x07')});
    EXPECT_EQ(ends.size(), 4u);
}

TEST_F(BassStreamTest, PlayedPiecesAreReleasedAndTempoApplies) {
    Settings("TimerJoinSound=10\n");
    const std::string piece = ToneWave(1600, 8000); // 200 ms
    std::vector<audio::AudioHandle> handles;
    stream().SetOnEnd([&](TBassStream*) {});
    stream().Load(piece);
    handles.push_back(stream().Handle);
    stream().Play(2.0);
    float tempo = 0;
    ASSERT_TRUE(audio::TempoGet(stream().Handle, &tempo, nullptr, nullptr));
    // A speed of 2.0 becomes 20 percent, as for the single player.
    EXPECT_FLOAT_EQ(tempo, 20);
    loop.Advance(500);
    // 500 ms is well past the 200 ms piece; a freed handle reports a length of -1.
    EXPECT_EQ(audio::ChannelGetLength(handles[0]), -1) << "released by its end notification";
    EXPECT_TRUE(PendingFreeSnapshot().empty());
}

TEST_F(BassStreamTest, StopCancelsTheWaitOfAFinishingPiece) {
    Settings("TimerJoinSound=10\nJoinSound=-300\n");
    int ends = 0;
    stream().SetOnEnd([&](TBassStream*) { ++ends; });
    // 80 frames at 8000 Hz, 10 ms, so by 100 ms the piece is finished and only the gap remains.
    stream().Load(ToneWave(80, 8000));
    stream().Play(0);
    loop.Advance(100); // finished by the stall rule, now waiting out the gap
    stream().Stop();
    loop.Advance(1000);
    EXPECT_EQ(ends, 0);
}

TEST_F(BassStreamTest, AStalledPieceEndsWithinASecond) {
    // Runs once with the default tick and once with a 100 ms tick; both must end the stalled piece
    // within 1.1 s.
    for (const char* settings : {"", "TimerJoinSound=100\n"}) {
        Settings(settings);
        int ends = 0;
        stream().SetOnEnd([&](TBassStream*) { ++ends; });
        stream().Load(ToneWave(20000, 8000)); // 2.5 s
        stream().Play(0);
        loop.Advance(100);
        ASSERT_EQ(ends, 0);
        // Stops the channel behind the stream's back, so its position stops moving as if the
        // output took no more sound.
        audio::ChannelStop(stream().Handle); // the output stops taking its sound
        loop.Advance(1100);
        EXPECT_EQ(ends, 1) << settings;
        audio::StreamFree(stream().Handle);
    }
}

TEST_F(BassStreamTest, ThePositionIsCheckedEveryPeriodByDefault) {
    EXPECT_EQ(BassStreamSettings().TimerJoinSound, 10);
    // 7500 bytes at 16 bytes per ms is 468.75 ms, checked within 15 ms.
    const std::string piece = ToneWave(4000, 8000); // 500 ms, threshold at 7500 bytes
    const std::vector<std::int64_t> ends = PlayChain({piece});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 469, 15);
}

} // namespace
