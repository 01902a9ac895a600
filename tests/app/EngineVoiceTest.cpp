// The organizer with speech type 1, heard through the WAV capture device on the
// virtual clock: its announcements reach the sound through the full engine.

#include "AudioLayer.h"
#include "DiphoneSynth.h"
#include "ECIPlayer.h"
#include "EditReader.h"
#include "FirstStart.h"
#include "HTSPlayer.h"
#include "MainForm.h"
#include "TTS.h"
#include "TempHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sndfile.h>
#include <sstream>

namespace {

constexpr float kSoundLevel = 1e-3f;

// Seconds of sound in a capture.
double SoundingSeconds(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    long sounding = 0;
    for (long frame = 0; frame < info.frames; ++frame)
        sounding += std::fabs(samples[static_cast<size_t>(frame * info.channels)]) > kSoundLevel;
    return static_cast<double>(sounding) / info.samplerate;
}

void UseFullEngine(const std::string& settingsFile, int backEnd) {
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    settings.replace(settings.find("SpeechType=0"), 12, "SpeechType=1");
    settings.replace(settings.find("SpeechFlag=0"), 12, "SpeechFlag=" + std::to_string(backEnd));
    std::ofstream(settingsFile) << settings;
}

// The window active with the phone book's grid focused, as at start.
void ShowWithGridFocused(TfrmMain& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    form.GridTel->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
}

// Every unit or text the engine hands to its back ends, in order.
void CollectHandedUnits(TTTS& tts, std::vector<AnsiString>& handed) {
    tts.OnHandOver = [&handed](TTTS*, std::uint8_t, const std::vector<AnsiString>& units) {
        handed.insert(handed.end(), units.begin(), units.end());
    };
}

// The organizer's program folder seeded for the full engine on the recorded
// voice, its sound captured to a WAV file.
class OrganizerEngineVoice : public testing::Test {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", ("wav:" + capture).c_str(), 1);
        SeedProgramFolder();
        UseFullEngine(home.Path() + "Zozevar.ini", 1);
    }

    QTemporaryDir captureFolder;
    const std::string capture = captureFolder.filePath("capture.wav").toStdString();
    TempHome home;
    const std::string database = home.Path() + "Database/Pravate.db";
};

TEST_F(OrganizerEngineVoice, PagesAreSpokenThroughTheFullEngine) {
    {
        TOrganizerDatabase db(database);
        QSqlQuery(db.CnMain).exec(
            QStringLiteral(u"INSERT INTO PrivTel (UserID, Name) VALUES (1, 'علی')"));
    }
    VirtualEventLoop loop;
    ScopedMainLoop main(loop);
    std::vector<AnsiString> handed;
    {
        TfrmMain form(database);
        ShowWithGridFocused(form);
        ASSERT_NE(form.StrMan().Tts(), nullptr);
        EXPECT_EQ(form.StrMan().Tts()->BackEnd(), 1);
        CollectHandedUnits(*form.StrMan().Tts(), handed);
        const ECIHand latin = form.StrMan().Tts()->Eci().Handle();
        for (int ms = 0; ms < 4000; ms += 10) {
            eciSynchronize(latin);
            loop.Advance(10);
        }
        // Down to the page's grid row: the name column and the name, in Farsi.
        form.Pages->setCurrentIndex(1);
        QApplication::processEvents();
        for (int ms = 0; ms < 4000; ms += 10) {
            eciSynchronize(latin);
            loop.Advance(10);
        }
        EXPECT_FALSE(handed.empty());
    }
    audio::Free(); // finishes the capture file
    EXPECT_GT(SoundingSeconds(capture), 0.5);
}

// Each voice key, Ctrl+Alt+Shift+1 to 7, pressed as a user presses it: the
// voice it chooses, whatever was chosen before (7 renews the Latin voice and
// keeps the choice), then says the page the user moves to, and the capture
// grows by that speech.
TEST_F(OrganizerEngineVoice, EveryVoiceKeySpeaksThroughItsVoice) {
    { TOrganizerDatabase db(database); }
    VirtualEventLoop loop;
    ScopedMainLoop main(loop);
    std::vector<int> handedTo;
    {
        TfrmMain form(database);
        form.show();
        QApplication::setActiveWindow(&form);
        form.GridTel->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        TTTS* tts = form.StrMan().Tts();
        ASSERT_NE(tts, nullptr);
        tts->OnHandOver = [&](TTTS*, std::uint8_t backEnd, const std::vector<AnsiString>&) {
            handedTo.push_back(backEnd);
        };
        const auto run = [&](int ms) {
            for (int t = 0; t < ms; t += 10) {
                eciSynchronize(form.StrMan().Tts()->Eci().Handle());
                diphone::MBR_WaitForEnd();
                form.StrMan().Tts()->Hts().WaitForSynthesis();
                loop.Advance(10);
            }
        };
        // Each key on the keyboard has its own scan code, as X numbers them.
        const auto send = [](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                             unsigned scanCode) {
            QKeyEvent event(type, key, modifiers, scanCode, 0, 0);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        };
        run(3000); // the start announcement
        const Qt::KeyboardModifiers held =
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // Shifted, a digit is pressed as its symbol; the modifiers are let go
        // first, so it is released as the digit. A voice chosen before must
        // not come back when a lower key is pressed later.
        const struct {
            int Key;
            int Digit;
            int BackEnd;
        } keys[] = {{Qt::Key_Percent, 5, 4},    {Qt::Key_Exclam, 1, 0},
                    {Qt::Key_Dollar, 4, 3},     {Qt::Key_At, 2, 1},
                    {Qt::Key_NumberSign, 3, 2}, {Qt::Key_AsciiCircum, 6, 4},
                    {Qt::Key_Ampersand, 7, 4}};
        const struct {
            int Key;
            unsigned ScanCode;
        } modifiers[] = {{Qt::Key_Control, 37}, {Qt::Key_Alt, 64}, {Qt::Key_Shift, 50}};
        const unsigned kScanCodeOfOne = 10;
        int page = 0;
        for (const auto& key : keys) {
            SCOPED_TRACE(key.Key);
            const unsigned digitScanCode = kScanCodeOfOne + static_cast<unsigned>(key.Digit) - 1;
            for (const auto& modifier : modifiers)
                send(QEvent::KeyPress, modifier.Key, held, modifier.ScanCode);
            send(QEvent::KeyPress, key.Key, held, digitScanCode);
            run(TTTS::kKeyIntervalMs);
            for (const auto& modifier : modifiers)
                send(QEvent::KeyRelease, modifier.Key, Qt::NoModifier, modifier.ScanCode);
            send(QEvent::KeyRelease, Qt::Key_0 + key.Digit, Qt::NoModifier, digitScanCode);
            EXPECT_EQ(tts->BackEnd(), key.BackEnd);
            run(3000);
            handedTo.clear();
            const double before = SoundingSeconds(capture);
            page = 1 - page;
            form.Pages->setCurrentIndex(page);
            QApplication::processEvents();
            run(4000);
            EXPECT_NE(std::find(handedTo.begin(), handedTo.end(), key.BackEnd), handedTo.end());
            EXPECT_GT(SoundingSeconds(capture) - before, 0.3);
        }
    }
    audio::Free();
}

// Typing in the phone book's name field with the full engine: the letters
// reach the speech manager and are heard, whether they come as a whole word
// that the letter rules give no vowel (typed faster than the edit reader
// looks) or one at a time, on the recorded-word and the phonetic voice.
class OrganizerEngineTyping : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        setenv("SEVRA_AUDIO", "null", 1);
        SeedProgramFolder();
        UseFullEngine(home.Path() + "Zozevar.ini", GetParam());
        audio::SetOutputTap([this](const float* stereo, int frames) {
            std::lock_guard lock(heardMutex);
            for (int i = 0; i < frames; ++i)
                if (stereo[2 * i] != 0.0F)
                    lastSoundAt = loop.NowMs();
        });
    }
    void TearDown() override {
        audio::SetOutputTap(nullptr);
        audio::Free();
    }
    void RunFor(TfrmMain& form, int ms) {
        const ECIHand latin = form.StrMan().Tts()->Eci().Handle();
        for (int t = 0; t < ms; t += kStepMs) {
            eciSynchronize(latin);
            loop.Advance(kStepMs);
        }
    }
    std::int64_t LastSoundAt() {
        std::lock_guard lock(heardMutex);
        return lastSoundAt;
    }

    static constexpr int kStepMs = 10;
    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop main{loop};
    std::mutex heardMutex;
    std::int64_t lastSoundAt = -1;
};

TEST_P(OrganizerEngineTyping, TypedLettersAreHeard) {
    std::vector<AnsiString> handed;
    const std::string database = home.Path() + "Database/Pravate.db";
    TfrmMain form(database);
    ShowWithGridFocused(form);
    ASSERT_NE(form.StrMan().Tts(), nullptr);
    CollectHandedUnits(*form.StrMan().Tts(), handed);
    form.InsertCommand(0);
    form.EName->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    RunFor(form, 3000);

    const bool phonetic = GetParam() == 3;
    struct TTyped {
        const char* keys;      // on the Latin keyboard, typed in one look of the reader
        const char* farsi;     // what the field then holds at its end
        const char* heardUnit; // recorded unit or phonetic word
    };
    const TTyped typed[] = {
        {"ali", "شمه", phonetic ? "`[.1Se.0meh]" : "Se"},
        {"a", "ش", phonetic ? "`[.1Sin]" : "ش"},
    };
    for (const TTyped& t : typed) {
        handed.clear();
        form.StrMan().Stop();
        const std::int64_t start = loop.NowMs();
        QTest::keyClicks(form.EName, t.keys);
        loop.Advance(TEditReader::kIntervalMs);
        EXPECT_TRUE(form.StrMan().SpokenText.ends_with("\t" + Utf8ToAnsi(t.farsi) + " ")) << t.keys;
        RunFor(form, 2000);
        const bool found = std::any_of(handed.begin(), handed.end(), [&](const AnsiString& unit) {
            return unit.find(Utf8ToAnsi(t.heardUnit)) != AnsiString::npos;
        });
        EXPECT_TRUE(found) << t.keys << ": " << testing::PrintToString(handed);
        EXPECT_GT(LastSoundAt(), start) << t.keys;
    }
}

INSTANTIATE_TEST_SUITE_P(RecordedAndPhoneticVoices, OrganizerEngineTyping, testing::Values(1, 3));

} // namespace
