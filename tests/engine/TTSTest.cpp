// The full engine on the built lexicons and recorded voice: what each
// sentence hands to its back end, the waits on the virtual clock, Stop in
// every state and the voice keys.

#include "TTS.h"

#include "AudioLayer.h"
#include "Contour.h"
#include "DiphoneSynth.h"
#include "ECIPlayer.h"
#include "HTSGenLab.h"
#include "HTSPlayer.h"
#include "KeyState.h"
#include "MBRPlayer.h"
#include "TempHome.h"
#include "WaveUtils.h"

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>

using testing::ElementsAre;

namespace {

AnsiString A(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

std::string BuiltData() {
    const char* dir = std::getenv("SEVRA_DATA_DIR");
    return dir == nullptr ? std::string() : std::string(dir) + "/";
}

struct THandOver {
    std::int64_t AtMs;
    int BackEnd;
    std::vector<AnsiString> Units;
};

class TTSTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuiltData().empty()) << "SEVRA_DATA_DIR is not set";
        audio::SetOutputTap([this](const float* stereo, int frames) {
            std::lock_guard lock(heardMutex);
            for (int i = 0; i < frames; ++i)
                heard.push_back({loop.NowMs(), stereo[2 * i] != 0.0F});
        });
    }
    void TearDown() override {
        tts.reset();
        KeyState::ReleaseAll();
        audio::SetOutputTap(nullptr);
        audio::Free();
    }

    void Make(const std::string& settings = "", const std::string& data = BuiltData()) {
        std::ofstream(home.Path() + "Zozevar.ini") << settings;
        tts = std::make_unique<TTTS>(TTTSPaths{data, BuiltData() + "Data.stm"}, loop);
        tts->OnHandOver = [this](TTTS*, std::uint8_t backEnd,
                                 const std::vector<AnsiString>& units) {
            handOvers.push_back({loop.NowMs(), backEnd, units});
        };
        tts->OnDone = [this](TTTS*, bool finished) { done.push_back(finished); };
    }

    // Runs the loop in device periods, letting the Latin, diphone and
    // parametric voices' threads catch up: the virtual clock moves on only once
    // what they were handed has been made, however slowly their threads run.
    void RunFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            eciSynchronize(tts->Eci().Handle());
            diphone::MBR_WaitForEnd();
            tts->Hts().WaitForSynthesis();
            loop.Advance(10);
            loop.WaitForPost(1);
        }
    }

    // Seconds of sound the mixer let out after `from` (ms).
    double SoundAfter(std::int64_t from) {
        std::lock_guard lock(heardMutex);
        const auto frames = std::count_if(heard.begin(), heard.end(), [from](const auto& frame) {
            return frame.first >= from && frame.second;
        });
        return static_cast<double>(frames) / audio::DeviceRate();
    }

    // The last moment at which the mixer let out sound, or -1.
    std::int64_t LastSoundAt() {
        std::lock_guard lock(heardMutex);
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->second)
                return it->first;
        return -1;
    }

    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope{loop};
    std::unique_ptr<TTTS> tts;
    std::vector<THandOver> handOvers;
    std::vector<bool> done;
    std::mutex heardMutex;
    std::vector<std::pair<std::int64_t, bool>> heard;
};

bool Contains(const std::vector<AnsiString>& units, const std::vector<AnsiString>& run) {
    return std::search(units.begin(), units.end(), run.begin(), run.end()) != units.end();
}

constexpr int kDevicePeriodMs = 10;
const char* const kSentence = "کتاب‌های خواهرم روی میز است.";

// What the first sentence hands over, per back end: the recorded voices take
// whole recorded words and the syllables of the others, each word closed by
// its pause unit and an empty item; the phonetic voice one text with each
// word's syllables, the ezafe of "کتاب‌های" heard as "ye".
TEST_F(TTSTest, SentenceHandsItsUnitsToTheChosenBackEnd) {
    Make();
    const AnsiString pause1 = AnsiString(3, '\x01') + "1";
    for (std::uint8_t backEnd : {0, 1}) {
        tts->Stop();
        tts->SetBackEnd(backEnd);
        tts->Speak(A(kSentence), false);
        ASSERT_EQ(handOvers.size(), 1U);
        EXPECT_EQ(handOvers[0].BackEnd, backEnd);
        EXPECT_TRUE(Contains(handOvers[0].Units, {"ke", "tAb", "hA", "ye", pause1, ""}));
        EXPECT_TRUE(Contains(handOvers[0].Units, {A("خواهرم"), pause1, ""}));
        handOvers.clear();
    }
    tts->Stop();
    tts->SetBackEnd(3);
    tts->Speak(A(kSentence), false);
    ASSERT_EQ(handOvers.size(), 1U);
    ASSERT_EQ(handOvers[0].Units.size(), 1U);
    const AnsiString& phonetic = handOvers[0].Units[0];
    EXPECT_TRUE(phonetic.starts_with(VoiceAnnotation + "`[.1ke.0tAb.0hA.0ye] `[.1xA.0ha.0ram] "))
        << phonetic;
}

// The diphone text: each word's syllable lines and its pause line, the word
// before the full stop with the statement contour, the end tag last.
TEST_F(TTSTest, DiphoneVoiceGetsEachWordsLinesWithTheContourAndTheEndTag) {
    Make("[Speech]\nSpeechFlag=2\n[Setting]\nAnalyse_Kasre=1\nDelay1=40\nDelay3=300\n");
    ASSERT_EQ(tts->BackEnd(), 2);
    tts->Speak(A("خواهرم روی میز است."), false);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_EQ(handOvers[0].BackEnd, 2);
    const TLexicons& lexicons = tts->Lexicons();
    const auto lines = [&](std::initializer_list<const char*> syllables) {
        AnsiString text;
        for (const char* syllable : syllables)
            text += lexicons.SyllablePhoLines(syllable);
        return text;
    };
    const AnsiString pause1 = "_ 40 500 500\r\n";
    const AnsiString expected = lines({"xA", "ha", "ram"}) + pause1 + "\r\n" + lines({"ru", "ye"}) +
                                pause1 + "\r\n" + lines({"miz"}) + pause1 + "\r\n" +
                                ApplyContour(lines({"wast"}), kStatementContour, {"wast"}) +
                                pause1 + "\r\n" + "_ 300 500 500\r\n\r\n" +
                                "\r\n? 0\r\n;TAG 170\r\n? 0\r\n";
    ASSERT_NE(lines({"wast"}), ApplyContour(lines({"wast"}), kStatementContour, {"wast"}));
    ASSERT_EQ(handOvers[0].Units.size(), 1U);
    EXPECT_EQ(handOvers[0].Units[0], expected);
}

// The label text: the words' phonemes as label letters, the full stop silent.
TEST_F(TTSTest, ParametricVoiceGetsTheSentencesLabels) {
    Make("[Speech]\nSpeechFlag=4\n[Setting]\nAnalyse_Kasre=1\n");
    ASSERT_EQ(tts->BackEnd(), 4);
    tts->Speak(A(kSentence), false);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_EQ(handOvers[0].BackEnd, 4);
    ASSERT_EQ(handOvers[0].Units.size(), 1U);
    EXPECT_EQ(handOvers[0].Units[0],
              MakeLabels(ToLabelLetters("ketAbhAye xAharam ruye miz wast"), ""));
}

// Both synthesising voices are heard, go on to the next sentence when they
// end, fall idle after the last, and Stop silences them within a period.
TEST_F(TTSTest, DiphoneAndParametricVoicesSpeakSentenceAfterSentence) {
    for (const char* mode : {"PlayWithBass=0", "PlayWithBass=1"}) {
        Make(std::string("[Speech]\n") + mode + "\n");
        for (std::uint8_t backEnd : {2, 4}) {
            SCOPED_TRACE(std::string(mode) + " back end " + std::to_string(backEnd));
            tts->SetBackEnd(backEnd);
            ASSERT_EQ(tts->BackEnd(), backEnd);
            handOvers.clear();
            done.clear();
            const std::int64_t start = loop.NowMs();
            tts->Speak(A("سلام. خداحافظ."), false);
            RunFor(8000);
            ASSERT_EQ(handOvers.size(), 2U);
            EXPECT_THAT(done, ElementsAre(false, true));
            EXPECT_GT(SoundAfter(start), 0.3);
            EXPECT_GT(LastSoundAt(), handOvers[1].AtMs);

            handOvers.clear();
            done.clear();
            const std::int64_t spokenAt = loop.NowMs();
            tts->Speak(A("سلام. خداحافظ."), false);
            for (int t = 0; t < 1000 && LastSoundAt() < spokenAt; t += 10)
                RunFor(10);
            RunFor(50); // within the first sentence
            tts->Stop();
            const std::int64_t stoppedAt = loop.NowMs();
            RunFor(3000);
            EXPECT_EQ(handOvers.size(), 1U);
            EXPECT_TRUE(done.empty());
            EXPECT_LE(LastSoundAt(), stoppedAt + kDevicePeriodMs);
            EXPECT_GT(LastSoundAt(), stoppedAt - 300); // it was sounding

            // Stopped in the turn it was given: the text never starts.
            tts->Speak(A("سلام. خداحافظ."), false);
            tts->Stop();
            const std::int64_t quietFrom = loop.NowMs();
            RunFor(1000);
            EXPECT_LT(LastSoundAt(), quietFrom + kDevicePeriodMs);
        }
    }
}

// Nothing typed or read goes unsaid: a word whose letters give no vowel is
// read with the cluster vowel, a lone letter by its name (the recorded voices
// have the letter's own recording), on every back end, and each is heard.
// A lone letter is the letter, not the abbreviation it stands for in text.
TEST_F(TTSTest, WordsWithoutAVowelAndLoneLettersAreHeard) {
    Make("[Setting]\nTabdil_Abbreviation=1\n");
    struct TCase {
        const char* text;
        std::uint8_t backEnd;
        std::vector<AnsiString> run;
    };
    const TCase cases[] = {
        {"شمه است.", 0, {"Se", "me"}},
        {"شمه است.", 1, {"Se", "me"}},
        {"شمه", 3, {"`[.1Se.0meh] "}},
        {"ش", 0, {A("ش")}},
        {"ش", 1, {A("ش")}},
        {"م", 3, {"`[.1mim] "}},
        {"ش", 3, {"`[.1Sin] "}},
    };
    for (const TCase& c : cases) {
        tts->Stop();
        tts->SetBackEnd(c.backEnd);
        handOvers.clear();
        const std::int64_t start = loop.NowMs();
        tts->Speak(A(c.text), false);
        ASSERT_EQ(handOvers.size(), 1U) << c.text;
        const std::vector<AnsiString>& units = handOvers[0].Units;
        if (c.backEnd == 3)
            EXPECT_TRUE(units[0].ends_with(c.run[0])) << c.text << ": " << units[0];
        else
            EXPECT_TRUE(Contains(units, c.run)) << c.text << " on " << int(c.backEnd);
        RunFor(1500);
        EXPECT_GT(LastSoundAt(), start) << c.text << " on " << int(c.backEnd);
    }
}

// With characters spoken by name, a letter whose name has no recording of
// its own is said from the letter's recording.
TEST_F(TTSTest, CharactersSpokenByNameAreHeard) {
    Make("[Speech]\nSpeechFlag=3\nSpeakCharWithVoice=1\n");
    for (const char* letter : {"پ", "چ", "ة", "ش"}) {
        const std::int64_t start = loop.NowMs();
        tts->Speak(A(letter), true);
        RunFor(1000);
        EXPECT_GT(LastSoundAt(), start) << letter;
        EXPECT_TRUE(handOvers.empty()); // said by name, not read as a word
    }
}

TEST_F(TTSTest, LatinTextGoesToTheLatinVoiceAsOneSentence) {
    Make("[Speech]\nSpeechFlag=0\n");
    tts->Speak("Hello World", false);
    tts->Speak(",", false);
    // The parametric voice's escaped comma and question mark are read by name.
    tts->Speak("Why\x16 not\x15 so", false);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_THAT(handOvers[0].Units, ElementsAre(" `v1 Hello World"));
    RunFor(8000);
    ASSERT_EQ(handOvers.size(), 3U);
    EXPECT_THAT(handOvers[1].Units, ElementsAre(" `v1 kAmA"));
    EXPECT_THAT(handOvers[2].Units, ElementsAre(" `v1 Why question  not kAmA  so"));
    EXPECT_THAT(done, ElementsAre(false, false, false, true));
}

// Two recorded sentences: the second starts 200 ms after the first one's
// last unit is under way; the number is read as a word.
TEST_F(TTSTest, RecordedSentencesFollowEachOtherAndTheEngineFallsIdle) {
    Make("[Speech]\nSpeechFlag=0\n");
    tts->SetBackEnd(0);
    tts->Speak(A("سلام. ساعت 10 است."), false);
    EXPECT_TRUE(tts->Speaking());
    RunFor(8000);
    ASSERT_EQ(handOvers.size(), 2U);
    EXPECT_TRUE(Contains(handOvers[1].Units, {A("ده")}));
    EXPECT_GE(handOvers[1].AtMs, TTTS::kSentenceGapMs);
    EXPECT_THAT(done, ElementsAre(false, true));
    EXPECT_FALSE(tts->Speaking());
    EXPECT_GT(LastSoundAt(), handOvers[1].AtMs); // the second sentence sounded
}

// Stop in each state leaves silence within one device period, starts no
// later sentence and reports no end.
TEST_F(TTSTest, StopSilencesEveryState) {
    Make("[Speech]\nSpeechFlag=0\n");
    tts->Stop(); // idle
    tts->SetBackEnd(0);
    tts->Speak(A("سلام. ساعت ده است."), false);
    RunFor(8000);
    ASSERT_EQ(handOvers.size(), 2U);
    const std::int64_t secondAt = handOvers[1].AtMs;

    for (const std::int64_t stopAt : {std::int64_t{200}, secondAt - TTTS::kSentenceGapMs / 2}) {
        handOvers.clear();
        done.clear();
        const std::int64_t start = loop.NowMs();
        tts->Speak(A("سلام. ساعت ده است."), false);
        RunFor(static_cast<int>(stopAt));
        tts->Stop();
        const std::int64_t stoppedAt = loop.NowMs();
        EXPECT_FALSE(tts->Busy());
        RunFor(3000);
        EXPECT_EQ(handOvers.size(), 1U) << "stopped at " << stopAt;
        EXPECT_TRUE(done.empty());
        EXPECT_LE(LastSoundAt(), stoppedAt + kDevicePeriodMs) << "stopped at " << stopAt;
        EXPECT_GT(LastSoundAt(), start);
    }
}

TEST_F(TTSTest, FlushWhileSoundingStartsTheNewTextAtOnce) {
    Make("[Speech]\nSpeechFlag=0\n");
    tts->SetBackEnd(0);
    tts->Speak(A("سلام. ساعت ده است."), false);
    RunFor(300);
    tts->Speak(A("خداحافظ"), true);
    ASSERT_EQ(handOvers.size(), 2U);
    EXPECT_EQ(handOvers[1].AtMs, handOvers[0].AtMs + 300);
    RunFor(5000);
    EXPECT_EQ(handOvers.size(), 2U); // the first text's second sentence never comes
    EXPECT_THAT(done, ElementsAre(false, true));
}

TEST_F(TTSTest, PhoneticVoiceStopsAndMovesOnWhenTheLatinVoiceEnds) {
    Make("[Speech]\nSpeechFlag=3\n");
    tts->Speak(A("سلام. خداحافظ."), false);
    RunFor(8000);
    ASSERT_EQ(handOvers.size(), 2U);
    EXPECT_THAT(done, ElementsAre(false, true));
    handOvers.clear();
    tts->Speak(A("سلام. خداحافظ."), false);
    RunFor(50);
    tts->Stop();
    const std::int64_t stoppedAt = loop.NowMs();
    RunFor(3000);
    EXPECT_EQ(handOvers.size(), 1U);
    EXPECT_LE(LastSoundAt(), stoppedAt + kDevicePeriodMs);
}

// The bytes of samples in a WAV file, whose header must tell its true sizes.
std::size_t WaveDataSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image(std::istreambuf_iterator<char>(in), {});
    TWaveHeader header;
    EXPECT_TRUE(ReadWaveHeader(image, header)) << path;
    EXPECT_EQ(header.DataSize + kWaveHeaderSize, image.size()) << path;
    EXPECT_EQ(header.RiffSize + 8, image.size()) << path;
    return header.DataSize;
}

// A text written to a file keeps every sentence, whichever part of the Latin
// voice says it: the file is as long as its sentences written one by one (the
// voice's breath noise moves their lengths by a few samples). A file given
// again once the engine is idle starts anew, and no other file is left.
TEST_F(TTSTest, EverySentenceOfATextLandsInItsFile) {
    Make("[Speech]\nSpeechFlag=3\n");
    const std::vector<const char*> sentences = {"سلام.", "Good morning.", "خداحافظ."};
    double sentencesBytes = 0;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const std::string path = home.Path() + "sentence" + std::to_string(i) + ".wav";
        tts->Speak(A(sentences[i]), false, path);
        RunFor(2000);
        sentencesBytes += static_cast<double>(WaveDataSize(path));
    }
    EXPECT_GT(sentencesBytes, 32000) << "a second of speech";
    const std::string whole = home.Path() + "whole.wav";
    for (int time = 1; time <= 2; ++time) {
        handOvers.clear();
        tts->Speak(A("سلام. Good morning. خداحافظ."), false, whole);
        RunFor(5000);
        EXPECT_EQ(handOvers.size(), sentences.size());
        EXPECT_NEAR(static_cast<double>(WaveDataSize(whole)), sentencesBytes, sentencesBytes / 100)
            << "written " << time << " times";
    }
    const auto files = std::distance(std::filesystem::directory_iterator(home.Path()), {});
    EXPECT_EQ(files, static_cast<long>(sentences.size()) + 2) << "the sentences, whole, settings";
}

TEST_F(TTSTest, VoiceKeysChooseTheBackEndAndSpeed) {
    Make("[Speech]\nSpeechFlag=1\n");
    const auto press = [](std::initializer_list<int> keys) {
        KeyState::ReleaseAll();
        for (int key : {int(Qt::Key_Control), int(Qt::Key_Alt)})
            KeyState::SetDown(key, true);
        for (int key : keys)
            KeyState::SetDown(key, true);
    };
    press({Qt::Key_Exclam}); // no Shift: nothing
    loop.Advance(TTTS::kKeyIntervalMs);
    EXPECT_EQ(tts->BackEnd(), 1);
    EXPECT_TRUE(handOvers.empty());

    press({Qt::Key_Shift, Qt::Key_Exclam});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->BackEnd(), 0);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_EQ(handOvers[0].BackEnd, 0);

    press({Qt::Key_Shift, Qt::Key_PageUp});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_FLOAT_EQ(tts->Player().Tempo, 0.5F);

    press({Qt::Key_Shift, Qt::Key_Dollar});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->BackEnd(), 3);
    EXPECT_THAT(handOvers.back().Units, ElementsAre(" `v1 Eloquence"));

    const int rate = tts->LatinRate();
    press({Qt::Key_Shift, Qt::Key_PageDown});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->LatinRate(), rate - 1);

    // The diphone voice says its name; up makes it faster: a smaller time ratio.
    handOvers.clear();
    press({Qt::Key_Shift, Qt::Key_NumberSign});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->BackEnd(), 2);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_EQ(handOvers[0].BackEnd, 2);
    press({Qt::Key_Shift, Qt::Key_PageUp});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_DOUBLE_EQ(tts->Diphone().Speed, 0.9);

    // Key 5 while the first parametric voice is in use changes only the back
    // end, silently; key 6 takes the second voice and names it, key 5 the
    // first again. Up makes the voice faster: a shorter frame.
    const auto voiceKey = [&](int key) {
        handOvers.clear();
        press({Qt::Key_Shift, key});
        loop.Advance(TTTS::kKeyIntervalMs);
        KeyState::ReleaseAll();
        EXPECT_EQ(tts->BackEnd(), 4);
        return handOvers.size();
    };
    EXPECT_EQ(voiceKey(Qt::Key_Percent), 0U);
    EXPECT_EQ(voiceKey(Qt::Key_AsciiCircum), 1U);
    EXPECT_TRUE(tts->Hts().VoiceFile.ends_with("Tags1.dat"));
    EXPECT_EQ(handOvers[0].BackEnd, 4);
    const int parametricSpeed = tts->Hts().Speed;
    press({Qt::Key_Shift, Qt::Key_PageUp});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->Hts().Speed, parametricSpeed - 5);
    EXPECT_EQ(voiceKey(Qt::Key_5), 1U);
    EXPECT_TRUE(tts->Hts().VoiceFile.ends_with("Tags.dat"));

    tts->FSpeedKeys = false;
    press({Qt::Key_Shift, Qt::Key_PageDown});
    loop.Advance(TTTS::kKeyIntervalMs);
    KeyState::ReleaseAll();
    EXPECT_EQ(tts->LatinRate(), rate - 1);
}

// Texts of every shape are taken without harm: they speak or stay silent,
// and Stop brings the engine back to idle.
TEST_F(TTSTest, AnyTextIsTakenAndStopped) {
    Make("[Speech]\nSpeechFlag=0\n");
    const std::vector<AnsiString> texts = {AnsiString(10000, '7'),
                                           AnsiString("!?.,;:-()[]{}"),
                                           AnsiString("\x01\x02\x03\x07\x1F"),
                                           A("سلام") + AnsiString(3000, '\xC8'),
                                           A("سلام Hello 12 دنیا! ok."),
                                           AnsiString(5000, '\x9D')};
    for (std::uint8_t backEnd : {0, 1, 2, 3, 4}) {
        tts->SetBackEnd(backEnd);
        for (const AnsiString& text : texts) {
            tts->Speak(text, true);
            RunFor(300);
            tts->Stop();
            const std::int64_t stoppedAt = loop.NowMs();
            RunFor(100);
            EXPECT_FALSE(tts->Busy() || tts->Active()) << int(backEnd) << " " << text.substr(0, 20);
            EXPECT_LE(LastSoundAt(), stoppedAt + kDevicePeriodMs);
        }
    }
}

// A damaged diphone voice and a data folder without the parametric voices:
// choosing either voice says once that it is not there, and the phonetic
// voice speaks in its place.
TEST_F(TTSTest, AMissingVoiceIsNamedOnceAndThePhoneticVoiceSpeaks) {
    std::ofstream(home.Path() + "ir1") << "SVDIPHO2 but cut short";
    const std::string data = home.Path() + "Data/";
    std::filesystem::create_directories(data);
    for (const auto& entry : std::filesystem::directory_iterator(BuiltData()))
        if (!entry.path().filename().string().starts_with("Tags"))
            std::filesystem::create_symlink(entry.path(), data + entry.path().filename().string());
    Make("[Speech]\nSpeechFlag=2\n", data);
    EXPECT_EQ(tts->BackEnd(), 3);
    for (std::uint8_t backEnd : {2, 4, 2}) {
        handOvers.clear();
        tts->SetBackEnd(backEnd);
        EXPECT_EQ(tts->BackEnd(), 3);
        RunFor(3000);
        const bool first = handOvers.size() == 1;
        EXPECT_TRUE(first ? handOvers[0].Units[0].find("not available") != AnsiString::npos
                          : handOvers.empty())
            << int(backEnd);
    }
    EXPECT_TRUE(handOvers.empty()); // the second choice of a voice says nothing
    tts->Speak(A("سلام"), false);
    ASSERT_EQ(handOvers.size(), 1U);
    EXPECT_EQ(handOvers[0].BackEnd, 3);
}

// Every analysis switch and delay is read from "Setting", and Ctrl+F9's
// reload reads them from the section it names instead.
TEST_F(TTSTest, SettingsAreReadFromTheirSectionAndReloaded) {
    const std::pair<const char*, bool TTTSSettings::*> switches[] = {
        {"Read_Symbol", &TTTSSettings::Read_Symbol},
        {"AddKasreVowel", &TTTSSettings::AddKasreVowel},
        {"Tabdil_Hamze", &TTTSSettings::Tabdil_Hamze},
        {"Analyse_Kasre", &TTTSSettings::Analyse_Kasre},
        {"Tabdil_Abbreviation", &TTTSSettings::Tabdil_Abbreviation},
        {"Tabdil_Ebarat", &TTTSSettings::Tabdil_Ebarat},
        {"Tabdil_Va_O", &TTTSSettings::Tabdil_Va_O},
    };
    std::string on = "[Setting]\nErab_NotSylab=e\nDelay1=10\nDelay2=20\nDelay3=30\n";
    for (const auto& [key, field] : switches)
        on += std::string(key) + "=1\n";
    Make(on + "[Organizer]\nDelay2=5\n");
    for (const auto& [key, field] : switches)
        EXPECT_TRUE(tts->Settings().*field) << key;
    EXPECT_EQ(tts->Settings().Erab_NotSylab, "e");
    EXPECT_EQ(tts->Settings().Delay1, 10);
    EXPECT_EQ(tts->Settings().Delay2, 20);
    EXPECT_EQ(tts->Settings().Delay3, 30);
    tts->ReloadSettings("Organizer");
    for (const auto& [key, field] : switches)
        EXPECT_FALSE(tts->Settings().*field) << key;
    EXPECT_EQ(tts->Settings().Erab_NotSylab, "");
    EXPECT_EQ(tts->Settings().Delay2, 5);
}

TEST(TTSData, MissingFilesStopTheEngineFromStarting) {
    TempHome home;
    VirtualEventLoop loop;
    ScopedMainLoop scope(loop);
    const std::string folder = home.Path() + "Data/";
    std::filesystem::create_directories(folder);
    EXPECT_THROW(TTTS(TTTSPaths{folder, BuiltData() + "Data.stm"}, loop), TTTSError);
    EXPECT_THROW(TTTS(TTTSPaths{BuiltData(), folder + "Data.stm"}, loop), TTTSError);
}

} // namespace
