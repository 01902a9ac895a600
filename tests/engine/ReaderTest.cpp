// The recorded-speech reader on a small database, and the mixed reader
// speaking Farsi and English one after the other, heard at the mixer.

#include "AudioLayer.h"
#include "BassStream.h"
#include "EventLoop.h"
#include "FarsiLatinTTS.h"
#include "OutputDevice.h"
#include "ReadString.h"
#include "SpeechDatabaseFormat.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <QFile>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

using testing::ElementsAre;

namespace {

constexpr int kPieceRate = 16000;
constexpr std::int16_t kToneLevel = 8000; // the recordings are a steady level, unlike speech
constexpr float kToneSample = kToneLevel / 32768.0f;

AnsiString A(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

AnsiString SteadyPiece(int ms) {
    const std::vector<std::int16_t> samples(static_cast<std::size_t>(kPieceRate * ms / 1000),
                                            kToneLevel);
    return MakeWave(1, kPieceRate, 16, SamplesToBytes(samples));
}

TEST(ReaderFunctions, DoNothingBeforeReaderInit) {
    ASSERT_EQ(Reader(), nullptr);
    EXPECT_EQ(ReaderSpeak(A("سلام")), kReaderMissing);
    EXPECT_EQ(ReaderStop(), kReaderNotReady);
    EXPECT_EQ(ReaderSetEvents(nullptr, nullptr), kReaderNotReady);
    EXPECT_EQ(ReaderDone(), kReaderNotReady);
    EXPECT_EQ(Reader(), nullptr);
}

// A database of a few recorded words, the reader on the virtual clock, and
// every period the mixer renders.
class ReaderOnDatabase : public testing::Test {
protected:
    void SetUp() override {
        UseNormalize(false); // the tones keep their level, so they are told from other sound
        std::vector<SpeechDb::TPieceImage> pieces = {
            {" ", SteadyPiece(50), 0, 0}, // the first name is never played
            {A("سلام"), SteadyPiece(200), 0, 0x21}, {A("دوست"), SteadyPiece(200), 4, 0x42},
            {A("ب"), SteadyPiece(100), 0, 0x13},    {"1", SteadyPiece(100), 0, 0x13},
            {A("هزار"), SteadyPiece(150), 0, 0x13},
        };
        const auto image = SpeechDb::BuildDatabaseImage(std::move(pieces), {});
        ASSERT_TRUE(image.Error.empty()) << image.Error;
        dataPath = home.Path() + "Data.stm";
        QFile file(QString::fromStdString(dataPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image.Bytes.data(), static_cast<qint64>(image.Bytes.size()));
        file.close();
        audio::SetOutputTap([this](const float* stereo, int frames) {
            std::lock_guard lock(heardMutex);
            heard.insert(heard.end(), stereo, stereo + 2 * frames);
        });
        ASSERT_EQ(ReaderInit(dataPath), kReaderOk);
        ASSERT_EQ(ReaderInit(dataPath), kReaderExists);
        ReaderSetEvents([this] { events.push_back("end"); }, [this] { events.push_back("line"); });
    }
    void TearDown() override {
        SetFarsiMute(false);
        audio::SetOutputTap(nullptr);
        ReaderDone();
        audio::Free();
    }

    void UseNormalize(bool on) {
        std::ofstream(home.Path() + "Zozevar.ini") << "[Speech]\nNormalize=" << on << "\n";
        ReloadBassStreamSettings();
    }

    void RunFor(int ms) {
        for (int t = 0; t < ms; t += 10)
            loop.Advance(10);
    }

    // Left-channel samples the mixer let out.
    std::vector<float> Heard() {
        std::lock_guard lock(heardMutex);
        std::vector<float> left;
        for (std::size_t i = 0; i < heard.size(); i += 2)
            left.push_back(heard[i]);
        return left;
    }

    static bool IsTone(float sample) { return std::fabs(sample - kToneSample) < 0.01f; }

    // Where the first run of `length` samples that pass `test` starts, or -1.
    template <typename Test>
    static long FirstRun(const std::vector<float>& samples, std::size_t from, std::size_t length,
                         Test test) {
        std::size_t count = 0;
        for (std::size_t i = from; i < samples.size(); ++i) {
            count = test(samples[i]) ? count + 1 : 0;
            if (count == length)
                return static_cast<long>(i + 1 - length);
        }
        return -1;
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scoped{loop};
    std::string dataPath;
    std::vector<std::string> events;
    std::mutex heardMutex;
    std::vector<float> heard;
};

TEST_F(ReaderOnDatabase, ReadsWordsNumbersAndLinesThenReportsTheEnd) {
    ReaderSpeak(A("سلام 1000\tسلامدوست ناشناخته"));
    EXPECT_THAT(Reader()->Words(),
                ElementsAre(A("سلام"), "1", A("هزار"), "\t", A("سلام"), A("دوست")))
        << "an unknown word is cut into recorded pieces, or skipped when it has none";
    loop.RunPending();
    EXPECT_TRUE(Reader()->Playing()) << "the first word starts without waiting for a tick";
    RunFor(3000);
    EXPECT_THAT(events, ElementsAre("line", "end"));
    EXPECT_FALSE(Reader()->Reading());
    const auto samples = Heard();
    const auto toneSamples = std::count_if(samples.begin(), samples.end(), IsTone);
    // 850 ms of recordings at the device rate, less the overlaps.
    EXPECT_GT(toneSamples, audio::DeviceRate() * 7 / 10);
    EXPECT_LT(toneSamples, audio::DeviceRate() * 9 / 10);
}

TEST_F(ReaderOnDatabase, TheFirstWordSoundsAtOnceAndEventsWaitForTheLoop) {
    for (const AnsiString& text : {A("\tسلام دوست"), A("سلام"), AnsiString("\t")}) {
        events.clear();
        ReaderSpeak(text);
        EXPECT_EQ(Reader()->Playing(), text.size() > 1) << "before any turn of the loop";
        EXPECT_TRUE(events.empty()) << "no event reaches the owner inside Speak";
        loop.RunPending();
        RunFor(1000);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "end");
    }
}

// A program that ends without unwinding its main (exit() inside a library, as
// when the display connection breaks) while the reader runs on the program's
// own loop: the reader must end before that loop, or its end calls into a
// destroyed loop (the sanitizers then fail the exit).
TEST_F(ReaderOnDatabase, AnExitWithoutUnwindingEndsTheReaderBeforeItsLoop) {
    // A fresh process: a forked copy would lack the audio library's threads
    // and report their memory as leaked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ReaderDone();
    EXPECT_EXIT(
        {
            EventLoop::SetMain(nullptr); // the program's Qt loop, made by the reader
            ReaderInit(dataPath);
            ReaderSpeak(A("سلام دوست"));
            std::filesystem::remove_all(home.Path()); // this process's own folder
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(ReaderOnDatabase, AReaderFreedRightAfterSpeakingFiresNothing) {
    ReaderSpeak(A("\tسلام"));
    ReaderDone();
    loop.Advance(500);
    EXPECT_TRUE(events.empty());
}

TEST_F(ReaderOnDatabase, WordsOfAPhraseFollowWithoutAGap) {
    // When each tone sample left the mixer, on the loop's clock: the device
    // renders nothing at all while no piece plays, so the samples alone
    // would not show a pause between two pieces.
    std::vector<double> toneAtMs;
    ASSERT_TRUE(audio::Init(audio::kDefaultDevice, kPieceRate) || audio::IsInitialised());
    const double rate = audio::DeviceRate(); // the tap runs inside the mixer: no calls there
    audio::SetOutputTap([&](const float* stereo, int frames) {
        const double periodStart = static_cast<double>(loop.NowMs()) - audio::kPeriodMs;
        for (int i = 0; i < frames; ++i)
            if (IsTone(stereo[2 * i]))
                toneAtMs.push_back(periodStart + 1000.0 * i / rate);
    });
    ReaderSpeak(A("سلام دوست سلام ب دوست"));
    RunFor(2000);
    ASSERT_THAT(events, ElementsAre("end"));
    ASSERT_FALSE(toneAtMs.empty());
    double longestGap = 0;
    for (std::size_t i = 1; i < toneAtMs.size(); ++i)
        longestGap = std::max(longestGap, toneAtMs[i] - toneAtMs[i - 1]);
    EXPECT_LT(longestGap, 40) << "ms between two words";
}

TEST_F(ReaderOnDatabase, NormalizeBringsThePiecesToFullScale) {
    for (const bool on : {false, true}) {
        UseNormalize(on);
        {
            std::lock_guard lock(heardMutex);
            heard.clear();
        }
        ReaderSpeak(A("سلام"));
        RunFor(500);
        const float level = on ? 32766.0f / 32768 : kToneSample;
        const auto samples = Heard();
        const auto steady = std::count_if(samples.begin(), samples.end(), [level](float s) {
            return std::fabs(s - level) < 0.01f;
        });
        EXPECT_GT(steady, audio::DeviceRate() / 10) << on; // most of the 200 ms piece
    }
}

TEST_F(ReaderOnDatabase, MutedReaderStillReportsTheEndAndSaysSingleLetters) {
    SetFarsiMute(true);
    ReaderSpeak(A("سلام دوست"));
    RunFor(1000);
    EXPECT_THAT(events, ElementsAre("end"));
    const auto silent = Heard();
    EXPECT_EQ(std::count_if(silent.begin(), silent.end(), IsTone), 0);
    ReaderSpeak(A("ب"));
    RunFor(1000);
    EXPECT_THAT(events, ElementsAre("end", "end"));
    const auto samples = Heard();
    EXPECT_GT(std::count_if(samples.begin(), samples.end(), IsTone), 0)
        << "a one-letter run is spoken";
}

TEST_F(ReaderOnDatabase, StopSilencesAndForgetsTheRun) {
    ReaderSpeak(A("سلام دوست سلام"));
    RunFor(100);
    ASSERT_TRUE(Reader()->Playing());
    EXPECT_EQ(ReaderStop(), kReaderOk);
    const std::size_t before = Heard().size();
    RunFor(1000);
    const auto samples = Heard();
    EXPECT_EQ(std::count_if(samples.begin() + static_cast<long>(before), samples.end(), IsTone), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Reader()->Words().empty());
}

TEST_F(ReaderOnDatabase, ANewRunKeepsNothingOfTheOldOne) {
    // A busy system sound player holds the old run's end marker in the queue.
    const std::vector<std::int16_t> tone(16000, kToneLevel);
    const AnsiString longSound = MakeWave(1, 16000, 16, SamplesToBytes(tone));
    ReaderSpeak(A("ب"));
    RunFor(20);
    ASSERT_TRUE(audio::PlaySystemSound(longSound.data(), longSound.size(), false));
    RunFor(300);
    ASSERT_THAT(Reader()->Queue(), ElementsAre(kEndLineMarker));
    ReaderSpeak(A("سلام"));
    EXPECT_TRUE(Reader()->Playing()) << "the new run starts with its own word";
    EXPECT_THAT(Reader()->Queue(), ElementsAre(kEndLineMarker)) << "its own end, once";
    audio::StopSystemSound();
    RunFor(1000);
    EXPECT_THAT(events, ElementsAre("end"));
}

TEST_F(ReaderOnDatabase, OddTextsAreReadOrSkippedAndStillEnd) {
    const std::vector<AnsiString> texts = {
        AnsiString("\x01\x02\x1b\x7f\x00\x07\r\n", 8),
        AnsiString(10000, '\xC7'), // ten thousand characters without a blank
        A("ِ ً ّ") + " " + A("سلامِ"), // lone diacritics
        AnsiString(40, '9'),       // forty digits
    };
    for (const AnsiString& text : texts) {
        events.clear();
        ASSERT_EQ(ReaderSpeak(text), kReaderOk);
        RunFor(10000);
        EXPECT_THAT(events, ElementsAre("end")) << AnsiToUtf8(text.substr(0, 20));
    }
}

TEST_F(ReaderOnDatabase, FarsiThenEnglishAreHeardInThatOrder) {
    TFarsiLatinTTS mixed(
        TFarsiLatinTTS::NewEciInstance(),
        [&](TFarsiLatinTTS* sender, bool finished, const AnsiString& kind) {
            events.push_back(kind + (finished ? " last" : ""));
            sender->RunDone();
        },
        nullptr);
    mixed.Speak(A("سلام") + " Hello", false);
    EXPECT_TRUE(Reader()->Playing()) << "an idle reader starts without a turn of the loop";
    for (int t = 0; t < 5000 && (mixed.Busy() || mixed.RunIndex() < 2); t += 10) {
        eciSynchronize(mixed.EciHandle());
        loop.Advance(10);
    }
    EXPECT_THAT(events, ElementsAre("Farsi", "Latin last"));
    const auto samples = Heard();
    const std::size_t stretch = static_cast<std::size_t>(audio::DeviceRate() / 100); // 10 ms
    const long farsi = FirstRun(samples, 0, stretch, IsTone);
    const long english =
        FirstRun(samples, 0, stretch, [](float s) { return std::fabs(s) > 1e-4f && !IsTone(s); });
    ASSERT_GE(farsi, 0) << "the recording is heard";
    ASSERT_GE(english, 0) << "the English word is heard";
    EXPECT_LT(farsi, english);
    EXPECT_EQ(FirstRun(samples, static_cast<std::size_t>(english), stretch, IsTone), -1)
        << "no recording after the English word began";
}

} // namespace
