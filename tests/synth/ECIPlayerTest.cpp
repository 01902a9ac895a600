// The Latin voice: the text it hands to the engine, its end report on the
// virtual clock, WAV output, and bad input.

#include "ECIPlayer.h"

#include "AudioLayer.h"
#include "EciRecorder.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using testing::ElementsAre;

namespace {

// One table row: the input text, whether it goes to a file, the speed with -1 meaning none, the
// exact text expected to reach the engine, and the speed annotation expected to be kept back for
// the next utterance.
struct PrepareCase {
    const char* name;
    AnsiString text;
    bool toFile;
    int speed;
    AnsiString sent;
    AnsiString capturedPrefix;
};

// Rows read as worked examples. "x\ty" at speed 50 becomes "x\t `vs50 y ", with the speed placed
// after the first tab and a blank closing the text. "`v1 `l abc" for a file keeps no closing blank
// and joins the spelled word as "`labc".
TEST(PrepareEciText, SaysPunctuationKeysCapitalsAndAddsAnnotations) {
    const std::vector<PrepareCase> cases = {
        {"lone dash", "-", false, -1, " dash  ", ""},
        {"run of dots", "...", false, -1, " dot  ", ""},
        {"run with Latin marks", ":\x01!", false, -1, " kolon  ", ""},
        {"lone letter", "x", false, -1, "x ", ""},
        {"dash inside text", "a-b", false, -1, "a-b ", ""},
        {"key names", "Pg Dn and pg up", false, -1, "Page Down and Page Up ", ""},
        {"key names are exact", "PG dn", false, -1, "PG dn ", ""},
        {"spelled capital", "`v4 A", false, -1, "`v4  `vb80 A ", ""},
        {"spelled capital with speed", "`v4 A", false, 70, "`v4  `vb80  `vs70 A ", ""},
        {"small letter is not raised", "`v4 a", false, -1, "`v4 a ", ""},
        {"spelling joins the next word", "`v1 `l abc", true, -1, "`v1 `labc", ""},
        {"speed after the first tab", "x\ty", false, 50, "x\t `vs50 y ", ""},
        {"speed after a three-digit pitch", "`vb100 hi", false, 50, "`vb100  `vs50 hi ", ""},
        {"speed after a two-digit pitch", "`vb80 hi", false, 50, "`vb80  `vs50 hi ", ""},
        {"speed before the blank of voice 1", "`v1 hi", false, 50, "`v1 `vs50  hi ", ""},
        {"speed after voice 7", "`v7 hi", false, 50, "`v7  `vs50 hi ", ""},
        {"speed at the start", "hi", false, 0, " `vs0 hi ", ""},
        {"negative speed is none", "hi", false, -6, "hi ", ""},
        {"speed annotation is captured", "`v4 `vs70 hi", false, -1, "`v4 `vs70 hi", "`vs70 "},
        {"captured without what follows it", "`vs7x", false, -1, "`vs7x", "`vs7 "},
        {"nothing captured for a file", "`v4 `vs70 hi", true, -1, "`v4 `vs70 hi", ""},
        {"empty text", "", false, -1, " ", ""},
    };
    // Each expectation carries the row name, so a failure names its row while the other rows still
    // run.
    for (const auto& c : cases) {
        const TEciPreparedText prepared = PrepareEciText(c.text, c.toFile, c.speed);
        EXPECT_EQ(prepared.Text, c.sent) << c.name;
        EXPECT_EQ(prepared.CapturedSpeedPrefix, c.capturedPrefix) << c.name;
    }
}

// Members are built in declaration order. So the virtual loop exists and is installed by scope
// before the player is constructed, and the player is destroyed before the loop.
class ECIPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", "null", 1);
        audio::Free();
        // The recorder lambda captures this, which is why TearDown removes the recorder before the
        // fixture goes away.
        EciSetCallRecorder([this](const std::string& call) { calls.push_back(call); });
        ASSERT_TRUE(player.Started());
        player.OnFinish = [this](TECIPlayer& sender) {
            EXPECT_EQ(&sender, &player);
            finishedAt.push_back(loop.NowMs());
        };
        // Drops any calls logged while SetUp ran, so each test sees only the calls its own actions
        // cause.
        calls.clear();
    }
    void TearDown() override {
        EciSetCallRecorder(nullptr);
        audio::Free();
    }

    // The texts handed to the engine since the last call.
    std::vector<std::string> TakeTexts() {
        // Keeps only the argument. 11 is the length of "eciAddText(", and the extra 1 removes the
        // closing parenthesis, so "eciAddText(two )" yields "two ".
        std::vector<std::string> texts;
        for (const std::string& call : calls)
            if (call.starts_with("eciAddText("))
                texts.push_back(call.substr(11, call.size() - 12));
        // Clearing here means the next call returns only texts added after this one.
        calls.clear();
        return texts;
    }

    // Runs the clock until the player reported count ends, waiting for the
    // engine's thread at most limitMs of real time.
    void RunUntilFinished(std::size_t count = 1, int limitMs = 60000) {
        // The engine works on its own thread, so the limit is in real time while the virtual clock
        // moves kStepMs per pass. WaitForPost(1) gives that thread a moment to post its reports
        // into the loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (finishedAt.size() < count && std::chrono::steady_clock::now() < deadline) {
            loop.Advance(kStepMs);
            loop.WaitForPost(1);
        }
    }

    static constexpr int kStepMs = 10;
    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    std::vector<std::string> calls;
    TECIPlayer player;
    std::vector<std::int64_t> finishedAt;
};

// Voices 10 and 0 are rejected and leave voice 4. VoiceAnnotation is read without a player, so it
// is shared by all players, and constructing fresh resets it.
TEST_F(ECIPlayerTest, DefaultsAndVoiceAnnotation) {
    EXPECT_EQ(player.Speed(), -1);
    EXPECT_EQ(player.Voice(), 4);
    EXPECT_EQ(VoiceAnnotation, "`v4 ");
    player.SetVoice(10);
    player.SetVoice(0);
    EXPECT_EQ(player.Voice(), 4);
    EXPECT_EQ(VoiceAnnotation, "`v4 ");
    player.SetSpeed(0);
    EXPECT_EQ(VoiceAnnotation, "`v4 ");
    player.SetSpeed(70);
    EXPECT_EQ(VoiceAnnotation, "`v4 `vs70 ");
    player.SetVoice(2);
    EXPECT_EQ(VoiceAnnotation, "`v2 ") << "a new voice drops the speed part";
    EXPECT_EQ(player.Speed(), 70);
    TECIPlayer fresh;
    EXPECT_EQ(VoiceAnnotation, "`v4 ") << "a new player starts from the defaults";
}

// Speed 70 with a spelled capital gives the text traced in the PrepareEciText table. It is sent
// between an output filename call with no argument and the synthesis call.
TEST_F(ECIPlayerTest, SpeaksAndReportsTheEndOnceAfterTheSound) {
    player.SetSpeed(70);
    calls.clear();
    player.Speak("`v4 A");
    EXPECT_THAT(calls, ElementsAre("eciSetOutputFilename()", "eciAddText(`v4  `vb80  `vs70 A )",
                                   "eciSynthesize()"));
    loop.Advance(50);
    EXPECT_TRUE(finishedAt.empty()) << "the letter takes longer than that to say";
    RunUntilFinished();
    ASSERT_EQ(finishedAt.size(), 1u);
    // Ends are stamped in virtual milliseconds, so the bound is exact. The later 1000 ms advance
    // checks that no second end follows.
    EXPECT_GT(finishedAt[0], 150) << "the sound, then the end timer's 100 ms";
    loop.Advance(1000);
    EXPECT_EQ(finishedAt.size(), 1u);
}

TEST_F(ECIPlayerTest, SilentTextEndsOneEndDelayAfterTheEngineReportedIt) {
    player.Speak("");
    // RunPending handles the engine's end report. From then the end timer needs exactly
    // kEndDelayMs: one millisecond short gives nothing, and the last millisecond gives the single
    // end.
    ASSERT_TRUE(loop.WaitForPost(5000)) << "the engine reports the end of a silent text at once";
    loop.RunPending();
    loop.Advance(TECIPlayer::kEndDelayMs - 1);
    EXPECT_TRUE(finishedAt.empty());
    loop.Advance(1);
    EXPECT_EQ(finishedAt.size(), 1u);
}

// The first Speak leaves "`vs70 " captured. The next Speak sends it alone and synthesises it
// before the output filename and the new text, yet only two ends are counted in all.
TEST_F(ECIPlayerTest, CapturedSpeedGoesFirstAsItsOwnSynthesisAndOneEndIsReported) {
    player.Speak("`v4 `vs70 one");
    RunUntilFinished();
    calls.clear();
    player.Speak("two");
    EXPECT_THAT(calls,
                ElementsAre("eciAddText(`vs70 )", "eciSynthesize()", "eciSetOutputFilename()",
                            "eciAddText(two )", "eciSynthesize()"));
    RunUntilFinished(2);
    loop.Advance(1000);
    EXPECT_EQ(finishedAt.size(), 2u) << "the speed alone is not the end of the utterance";
    EXPECT_EQ(player.SpeedPrefix(), "`vs70 ");
}

// After 300 virtual ms the sentence is still sounding. Stop must cancel both the sound and its end
// report, and the next Speak must work as before.
TEST_F(ECIPlayerTest, StopSilencesAndNoEndFollows) {
    player.Speak("This sentence is long enough to be cut in the middle of its words.");
    loop.Advance(300);
    player.Stop();
    loop.Advance(5000);
    EXPECT_TRUE(finishedAt.empty());
    player.Speak("Again.");
    RunUntilFinished();
    EXPECT_EQ(finishedAt.size(), 1u) << "the player speaks again after a stop";
}

TEST_F(ECIPlayerTest, WritesA16000HzWaveFileAndReportsTheEnd) {
    const std::string path = home.Path() + "out.wav";
    player.Speak("Written to a file.", path);
    // Text bound for a file reaches the engine unchanged, as in the table rows with toFile set.
    EXPECT_THAT(TakeTexts(), ElementsAre("Written to a file.")) << "no blank added for a file";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string image = bytes.str();
    TWaveHeader header;
    ASSERT_TRUE(ReadWaveHeader(image, header));
    EXPECT_EQ(header.SampleRate, 16000u);
    // The header's data size must equal the bytes that follow the header, so the file is complete.
    EXPECT_EQ(header.DataSize, image.size() - kWaveHeaderSize);
    EXPECT_GT(header.DataSize, 16000u) << "over half a second of speech";
    EXPECT_FALSE(audio::IsInitialised()) << "nothing went to the sound card";
    RunUntilFinished();
    EXPECT_EQ(finishedAt.size(), 1u);
}

TEST_F(ECIPlayerTest, AFileThatCannotBeMadeIsSilentButStillEnds) {
    player.Speak("Nowhere.", home.Path() + "missing-folder/out.wav");
    // When the file cannot be created, the engine gets an empty text, and the player still reports
    // one end.
    EXPECT_THAT(TakeTexts(), ElementsAre(""));
    RunUntilFinished();
    EXPECT_EQ(finishedAt.size(), 1u);
}

// Each of these is sent once to a file and then, cut to 40 characters, aloud: every byte from 1 to
// 255, a long run of backquotes, bare annotation starts, symbols, and embedded NULs.
TEST_F(ECIPlayerTest, AnyTextEndsInBoundedTime) {
    std::string binary;
    for (int c = 1; c < 256; ++c)
        binary += static_cast<char>(c);
    const std::vector<std::string> texts = {binary, std::string(2000, '`'), "`vs`vb`v`l`",
                                            "~!@#$%^&*()_+{}|<>?", std::string(3, '\0')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 10));
        player.Speak(text, home.Path() + "bad.wav");
        // Waiting for one more end than already counted ties each wait to this Speak. The final
        // check expects exactly two ends per text.
        RunUntilFinished(finishedAt.size() + 1);
        player.Speak(text.substr(0, 40));
        RunUntilFinished(finishedAt.size() + 1);
    }
    EXPECT_EQ(finishedAt.size(), 2 * texts.size());
}

} // namespace
