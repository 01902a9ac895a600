/*
 * Drives the speech manager through its text collection, character maps, speech types, settings
 * loading and held speed keys, on a virtual event loop so timed key polling moves only when a test
 * calls Advance. Each test writes the settings file first and then calls Make, since a manager
 * takes what the file holds when it is made. KeyState is outside the fixture, so TearDown destroys
 * the manager and then releases every key before the next test.
 */
#include "StrMan.h"

#include "EventLoop.h"
#include "FarsiLatinTTS.h"
#include "KeyState.h"
#include "ReadString.h"
#include "SpeechDatabaseFormat.h"
#include "TTS.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A speech manager on the virtual clock over a fresh instance folder whose
// settings file holds `settings`.
class StrManFixture : public testing::Test {
protected:
    void WriteSettings(const std::string& settings) {
        std::ofstream(home_.Path() + "Zozevar.ini") << settings;
    }
    // The new manager is built before the unique_ptr releases the old one, so both exist briefly;
    // tests that call Make twice depend on the old manager being destroyed here.
    TStrMan& Make() {
        strMan_ = std::make_unique<TStrMan>(loop_);
        return *strMan_;
    }
    void TearDown() override {
        strMan_.reset();
        KeyState::ReleaseAll();
    }

    TempHome home_;
    VirtualEventLoop loop_;
    ScopedMainLoop main_{loop_};
    std::unique_ptr<TStrMan> strMan_;
};

// Speak splits its text at carriage returns and appends each piece after a tab, with no empty
// trailing piece: "second\r" adds "\tsecond" and "a\rb" adds "\ta\tb".
TEST_F(StrManFixture, SpokenTextCollectsEveryTextUntilStop) {
    TStrMan& strMan = Make();
    strMan.Speak("first", false);
    strMan.Speak("second\r", false);
    EXPECT_EQ(strMan.SpokenText, "\tfirst\tsecond");
    strMan.Speak("a\rb", false);
    EXPECT_EQ(strMan.SpokenText, "\tfirst\tsecond\ta\tb");
    strMan.Stop();
    EXPECT_EQ(strMan.SpokenText, "");
    EXPECT_EQ(strMan.SpokenPos, 0);
}

// The caret is stored as given minus one, unclamped: 2 becomes 1 and -1 becomes -2.
TEST_F(StrManFixture, DisplayCaretIsSentOneLess) {
    TStrMan& strMan = Make();
    strMan.SendToDisplay("abc", 2);
    EXPECT_EQ(strMan.DisplayText, "abc");
    EXPECT_EQ(strMan.DisplayCaret, 1);
    strMan.SendToDisplay("abc", -1);
    EXPECT_EQ(strMan.DisplayCaret, -2);
}

TEST_F(StrManFixture, CharacterMapsApplyInOrder) {
    // A [XPSpeech] key may be a character code or the character itself, and the maps chain;
    // [XPOutPut] changes only the display, which the speech map leaves alone.
    WriteSettings("[XPSpeech]\n97=98\nb=c\n[XPOutPut]\nx=y\n");
    TStrMan& strMan = Make();
    strMan.Speak("abx", false);
    EXPECT_EQ(strMan.SpokenText, "\tccx"); // a->b, then b->c
    strMan.SendToDisplay("abx", 0);
    EXPECT_EQ(strMan.DisplayText, "aby");
}

TEST_F(StrManFixture, OtherSpeechTypesAreSilent) {
    WriteSettings("[Speech]\nSpeechType=2\n");
    TStrMan& strMan = Make();
    EXPECT_EQ(strMan.SpeechType(), 2);
    strMan.Speak("hello", false);
    strMan.Stop();
    loop_.Advance(200);
    EXPECT_TRUE(strMan.Reader()->Runs().empty());
}

// Each held interval raises the rate by 5 from 60 to a cap of 100, and "Faster" is announced only
// on the eight ticks that changed it; Stop clears SpokenText so each comparison sees one tick's
// announcement.
TEST_F(StrManFixture, HoldingCtrlAltPageUpRaisesTheLatinRateToItsTop) {
    TStrMan& strMan = Make();
    ASSERT_EQ(strMan.LatinRate(), 60);
    for (int key : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_PageUp})
        KeyState::SetDown(key, true);
    int faster = 0;
    std::vector<int> rates;
    for (int tick = 0; tick < 12; ++tick) {
        strMan.Stop();
        loop_.Advance(TStrMan::kSpeedKeyIntervalMs);
        rates.push_back(strMan.LatinRate());
        faster += strMan.SpokenText == "\tFaster";
    }
    EXPECT_EQ(rates, (std::vector<int>{65, 70, 75, 80, 85, 90, 95, 100, 100, 100, 100, 100}));
    EXPECT_EQ(faster, 8);
    KeyState::SetDown(Qt::Key_PageUp, false);
    KeyState::SetDown(Qt::Key_PageDown, true);
    strMan.Stop();
    loop_.Advance(TStrMan::kSpeedKeyIntervalMs);
    EXPECT_EQ(strMan.LatinRate(), 95);
    EXPECT_EQ(strMan.SpokenText, "\tSlower");
}

TEST_F(StrManFixture, AMissingVoiceDatabaseEndsTheStart) {
    WriteSettings("[Speech]\nData=/nowhere/Data.stm\n");
    try {
        LoadTactileSettings();
        FAIL() << "no error";
    } catch (const TTactileError& error) {
        EXPECT_STREQ(error.what(), "Data.STM Not Find!!!");
        EXPECT_EQ(error.Path(), "/nowhere/Data.stm");
    }
    std::filesystem::create_directories(home_.Path() + "database");
    std::ofstream(home_.Path() + "database/data.stm") << "x";
    EXPECT_EQ(LoadTactileSettings().DataPath, home_.Path() + "database/data.stm");
}

// An empty file, no Data key, an empty Data value and unreadable bytes all fall back to
// Data/Data.stm in the instance folder.
TEST_F(StrManFixture, SettingsWithoutAVoiceTakeTheInstalledOne) {
    std::filesystem::create_directories(home_.Path() + "Data");
    std::ofstream(home_.Path() + "Data/Data.stm") << "x";
    std::string garbage = "\x89PNG\r\n\x1A\n";
    garbage += '\0';
    garbage += "\xFF[Speech\nData\xFE=\x01\n=\n[]\n";
    for (const std::string& settings : {std::string(), std::string("[Speech]\nSpeechType=0\n"),
                                        std::string("[Speech]\nData=\n"), garbage}) {
        WriteSettings(settings);
        EXPECT_EQ(LoadTactileSettings().DataPath, home_.Path() + "Data/Data.stm") << settings;
    }
}

// One tick from EngSpeechSpeed=0 gives rate 65 and reader Latin speed 5; a fresh manager keeps 65
// while the file says 0, but writing 10 starts the next at 70.
TEST_F(StrManFixture, AManagerMadeAnewKeepsTheChosenRateUntilTheSettingChanges) {
    WriteSettings("[Speech]\nEngSpeechSpeed=0\n");
    Make();
    for (int key : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_PageUp})
        KeyState::SetDown(key, true);
    loop_.Advance(TStrMan::kSpeedKeyIntervalMs);
    KeyState::ReleaseAll();
    ASSERT_EQ(strMan_->LatinRate(), 65);
    EXPECT_EQ(Make().LatinRate(), 65);
    EXPECT_EQ(strMan_->Reader()->LatinSpeed(), 5);
    WriteSettings("[Speech]\nEngSpeechSpeed=10\n");
    EXPECT_EQ(Make().LatinRate(), 70) << "a new setting wins over the old choice";
}

// Making a second manager must stop the first one's reading and playing at once, with nothing
// resuming 2000 ms later.
TEST_F(StrManFixture, AManagerMadeAnewSilencesTheFarsiRunOfTheOldOne) {
    const AnsiString word = Utf8ToAnsi("سلام");
    const std::vector<std::int16_t> samples(16000, 8000); // a second of sound
    const AnsiString piece = MakeWave(1, 16000, 16, SamplesToBytes(samples));
    const auto image = SpeechDb::BuildDatabaseImage({{" ", piece, 0, 0}, {word, piece, 0, 0}}, {});
    ASSERT_TRUE(image.Error.empty()) << image.Error;
    const std::string dataPath = home_.Path() + "Data.stm";
    std::ofstream(dataPath, std::ios::binary) << image.Bytes;
    ASSERT_EQ(ReaderInit(dataPath), kReaderOk);
    Make().Speak(word, true);
    loop_.Advance(100);
    ASSERT_TRUE(Reader()->Playing());
    Make();
    EXPECT_FALSE(Reader()->Playing());
    EXPECT_FALSE(Reader()->Reading());
    loop_.Advance(2000);
    EXPECT_FALSE(Reader()->Reading());
    strMan_.reset();
    ReaderDone();
}

// Speech type 1 over the built engine data.
class FullEngineFixture : public StrManFixture {
protected:
    // Returns SEVRA_DATA_DIR with a trailing slash, or an empty string when the variable is unset.
    static std::string BuiltData() {
        const char* dir = std::getenv("SEVRA_DATA_DIR");
        return dir == nullptr ? std::string() : std::string(dir) + "/";
    }
    void WriteEngineSettings(const std::string& dataFolder) {
        WriteSettings("[Speech]\nSpeechType=1\nSpeechFlag=0\nNewData=" + dataFolder +
                      "\nData=" + BuiltData() + "Data.stm\n");
    }
};

TEST_F(FullEngineFixture, SpeechTypeOneSpeaksThroughTheEngine) {
    ASSERT_FALSE(BuiltData().empty());
    WriteEngineSettings(BuiltData());
    TStrMan& strMan = Make();
    ASSERT_NE(strMan.Tts(), nullptr);
    EXPECT_EQ(strMan.SpeechType(), 1);
    EXPECT_EQ(strMan.Tts()->BackEnd(), 0);
    EXPECT_FALSE(strMan.Tts()->FSpeedKeys);
    strMan.Speak(Utf8ToAnsi("سلام"), false);
    EXPECT_TRUE(strMan.Tts()->Speaking());
    EXPECT_TRUE(strMan.Reader()->Runs().empty()); // the mixed reader stays out of it
    strMan.Stop();
    EXPECT_FALSE(strMan.Tts()->Speaking());
}

// An engine folder without data leaves Tts null, drops the speech type to 0 and speaks a notice at
// construction.
TEST_F(FullEngineFixture, WithoutEngineDataTheMixedReaderSpeaksAndSaysSo) {
    std::filesystem::create_directories(home_.Path() + "empty");
    WriteEngineSettings(home_.Path() + "empty/");
    TStrMan& strMan = Make();
    EXPECT_EQ(strMan.Tts(), nullptr);
    EXPECT_EQ(strMan.SpeechType(), 0);
    EXPECT_NE(strMan.SpokenText.find("Farsi speech engine data not found"), AnsiString::npos);
    strMan.Speak("hello", false);
    EXPECT_FALSE(strMan.Reader()->Runs().empty());
}

TEST_F(FullEngineFixture, ShiftSpeedKeysStepTheEngineWithinBounds) {
    WriteEngineSettings(BuiltData());
    TStrMan& strMan = Make();
    ASSERT_NE(strMan.Tts(), nullptr);
    const int rate = strMan.Tts()->LatinRate();
    for (int key : {Qt::Key_Control, Qt::Key_Alt, Qt::Key_Shift, Qt::Key_PageUp})
        KeyState::SetDown(key, true);
    std::vector<float> factors;
    for (int tick = 0; tick < 20; ++tick) {
        loop_.Advance(TStrMan::kSpeedKeyIntervalMs);
        factors.push_back(strMan.Tts()->DiphoneSpeed());
    }
    // 1.0 down in steps of 0.05 while the result stays above 0.2, the
    // engine's rate up by 5 with each step.
    EXPECT_NEAR(factors.front(), 0.95F, 1e-4);
    const float lowest = factors.back();
    EXPECT_GT(lowest, TStrMan::kMinDiphoneSpeed);
    EXPECT_LT(lowest, TStrMan::kMinDiphoneSpeed + TStrMan::kDiphoneSpeedStep + 1e-4);
    // Each tick before the factor settled had a higher factor, plus one for the tick that reached
    // it: if the lowest first appears on tick 15, fourteen factors exceed it and steps is 15.
    const auto steps =
        std::count_if(factors.begin(), factors.end(), [&](float f) { return f > lowest; }) + 1;
    EXPECT_EQ(strMan.Tts()->LatinRate(), rate + steps * TTTS::kLatinSpeedStep);
    EXPECT_EQ(strMan.LatinRate(), 60); // the English rate of the mixed reader stays
    KeyState::SetDown(Qt::Key_PageUp, false);
    KeyState::SetDown(Qt::Key_PageDown, true);
    loop_.Advance(TStrMan::kSpeedKeyIntervalMs);
    EXPECT_NEAR(strMan.Tts()->DiphoneSpeed(), lowest + TStrMan::kDiphoneSpeedStep, 1e-4);
}

} // namespace
