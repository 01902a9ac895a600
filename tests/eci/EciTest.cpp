/*
 * Tests the ECI speech API in two parts. The first part checks ParseText, which cuts back-quote
 * annotated text into pieces that each carry a voice. The second part runs a live instance on a
 * virtual event loop, whose index replies are stamped with the loop's clock. SetUp opens the
 * instance with input type 1 and a callback that logs index replies; TearDown deletes it and frees
 * the audio layer. Tests call eciSynthesize and eciSynchronize, then drive time with loop.Advance,
 * so a reply comes only when played audio reaches its index.
 */
#include "Eci.h"

#include "AudioLayer.h"
#include "EciAnnotations.h"
#include "EciRecorder.h"
#include "EventLoop.h"
#include "OutputDevice.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

using testing::ElementsAre;

namespace {

// One input text and the pieces expected from it, each written the way Describe renders a piece;
// an empty list means nothing is spoken.
struct AnnotationCase {
    const char* text;
    std::vector<std::string> pieces; // "text|variant|wpm|pitch|spell"
};

// Joins text, variant, rate and pitch with bars, adding "|spell" only when Spell is set and "|no
// pause" only when EndPause is false, so an ordinary piece reads like "Hello|1|175|50".
std::string Describe(const eci::SpeechPiece& piece) {
    return piece.Text + "|" + std::to_string(piece.Voice.Variant) + "|" +
           std::to_string(piece.Voice.WordsPerMinute) + "|" + std::to_string(piece.Voice.Pitch) +
           (piece.Spell ? "|spell" : "") + (piece.EndPause ? "" : "|no pause");
}

TEST(EciAnnotations, CutTextIntoPiecesWithTheirVoice) {
    // The expected rates follow 175 × n / 60 for `vsn: 120 gives 350, 30 gives 87.5 cut to 87, and
    // 999 is held at 450. `v0 leaves the voice at 9, so " nine " and " same" stay one piece.
    const std::vector<AnnotationCase> cases = {
        {"Hello", {"Hello|1|175|50"}},
        {"`vs60", {}}, // a rate change alone says nothing
        {"`vs120 fast `vs30 slow", {" fast |1|350|50", " slow|1|87|50"}},
        {"`vs999 top", {" top|1|450|50"}},
        {"`vb80 high", {" high|1|175|80"}},
        {"`v2 two `v9 nine `v0 same", {" two |2|175|50", " nine  same|9|175|50"}},
        {"say `l abc now", {"say |1|175|50", "abc|1|175|50|spell", " now|1|175|50"}},
        {"`zz5 odd", {" odd|1|175|50"}}, // unknown annotations are dropped
        {"trailing `", {"trailing |1|175|50"}},
        // `p0 takes the pause off the last piece only, wherever it stands
        {"one `v2 two`p0", {"one |1|175|50", " two|2|175|50|no pause"}},
        {"`p0 say `l ab", {" say |1|175|50", "ab|1|175|50|spell|no pause"}},
        {"`p1 kept", {" kept|1|175|50"}},
    };
    // Each case starts from a fresh VoiceSettings, because ParseText carries the voice over into
    // later calls.
    for (const auto& c : cases) {
        eci::VoiceSettings voice;
        std::vector<std::string> got;
        // The true argument makes annotations be read; with false the back-quotes stay in the
        // text.
        for (const auto& piece : eci::ParseText(c.text, true, voice))
            got.push_back(Describe(piece));
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(EciAnnotations, PhoneticRunsBecomeFarsiPhonemeInput) {
    // Each `[ ] run becomes [[...]] input. .1 marks the syllable with ' and .2 with a comma, while
    // .0 adds nothing. Runs with only blanks between them join into one piece separated by spaces,
    // and plain words between runs split them into separate pieces.
    const std::vector<AnnotationCase> cases = {
        {"`v4 `[.1ke.0tA.0be] ", {"[['ketAbe]]|4|175|50"}},
        {"`[.1CAy] `[.0jA.2ru] `[.0qand]", {"[['tSAj dZA,Ru q1and]]|1|175|50"}},
        {"`[.1xA.0ha.0rem] is `[.1wA.0Zir]",
         {"[['xAhaRem]]|1|175|50", " is |1|175|50", "[['?AZiR]]|1|175|50"}},
        {"`[.1k<e>`! 9]", {"[['ke]]|1|175|50"}}, // bytes that are not phonemes are left out
        {"`[.1ke", {"[['ke]]|1|175|50"}},        // an unclosed run ends with the text
        {"`[] `[.0.1]", {}},
        {"`[.1ke] `vs120 `[.1ke]", {"[['ke]]|1|175|50", "[['ke]]|1|350|50"}},
    };
    for (const auto& c : cases) {
        eci::VoiceSettings voice;
        std::vector<std::string> got;
        for (const auto& piece : eci::ParseText(c.text, true, voice)) {
            got.push_back(Describe(piece));
            // Phoneme pieces must get a voice name starting with "fa"; all other pieces get one
            // starting with "en".
            EXPECT_EQ(eci::PieceVoiceName(piece).substr(0, 2), piece.Phonemes ? "fa" : "en");
        }
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(EciAnnotations, VoiceCarriesOnAndPlainInputKeepsBackQuotes) {
    eci::VoiceSettings voice;
    // An annotation alone yields no pieces, but it still changes the voice that was passed in.
    eci::ParseText("`vs120", true, voice);
    ASSERT_EQ(eci::ParseText("later", true, voice).at(0).Voice.WordsPerMinute, 350);
    // With annotations off, the back-quoted text is spoken as written.
    EXPECT_EQ(eci::ParseText("`vs30 x", false, voice).at(0).Text, "`vs30 x");
    std::set<std::string> names;
    // Variants 1 to 9 must each map to a different voice name.
    for (int v = 1; v <= 9; ++v)
        names.insert(eci::VariantVoiceName(v));
    EXPECT_EQ(names.size(), 9u);
}

// A virtual clock as the program's loop and the null device on it.
class EciEngine : public testing::Test {
protected:
    void SetUp() override {
        handle = eciNew();
        ASSERT_NE(handle, NULL_ECI_HAND);
        // Input type 1 makes the instance read annotations, which the annotation-only test below
        // depends on.
        eciSetParam(handle, eciInputType, 1);
        // this is passed as the callback data, so the static Callback can reach the loop and the
        // replies.
        eciRegisterCallback(handle, &EciEngine::Callback, this);
    }
    void TearDown() override {
        // A successful delete returns NULL_ECI_HAND; a handle it does not know is handed back
        // instead.
        EXPECT_EQ(eciDelete(handle), NULL_ECI_HAND);
        // Freeing the audio layer means the next test starts with no device open; the file-output
        // test checks this.
        audio::Free();
    }

    // Logs only index replies, each with the loop's time at that moment, and reports every message
    // as processed.
    static ECICallbackReturn Callback(ECIHand, ECIMessage msg, long param, void* data) {
        auto* self = static_cast<EciEngine*>(data);
        if (msg == eciIndexReply)
            self->replies.push_back({param, self->loop.NowMs()});
        return eciDataProcessed;
    }

    // Runs the clock until the instance is silent (at most limitMs).
    void RunUntilSilent(int limitMs = 20000) {
        // Waits for synthesis to finish first, so the clock only plays audio already made; then
        // steps 10 ms at a time, at most 2000 steps with the default limit.
        eciSynchronize(handle);
        for (int t = 0; t < limitMs && eciSpeaking(handle); t += 10)
            loop.Advance(10);
    }

    // Reply numbers in the order they arrived, without their times.
    std::vector<long> Values() const {
        std::vector<long> values;
        for (const auto& reply : replies)
            values.push_back(reply.first);
        return values;
    }

    VirtualEventLoop loop;
    // Installs loop as the main loop for the fixture's lifetime; declared after loop, it is
    // destroyed before it.
    ScopedMainLoop scoped{loop};
    ECIHand handle = NULL_ECI_HAND;
    // Index value and the virtual-clock millisecond at which it arrived.
    std::vector<std::pair<long, std::int64_t>> replies;
};

TEST_F(EciEngine, IndexRepliesComeInOrderWhenTheAudioReachesThem) {
    eciAddText(handle, "Hello there.");
    eciInsertIndex(handle, 1);
    eciAddText(handle, "General Kenobi, you are a bold one.");
    eciInsertIndex(handle, 2);
    eciSynthesize(handle);
    eciSynchronize(handle);
    // RunPending runs queued work without moving the clock, so an empty list here shows replies
    // follow playback, not synthesis.
    loop.RunPending();
    EXPECT_TRUE(replies.empty()) << "no reply before the audio has played";
    RunUntilSilent();
    ASSERT_THAT(Values(), ElementsAre(1, 2));
    // The first sentence takes well over half a second to say, the second longer.
    EXPECT_GT(replies[0].second, 500);
    EXPECT_GT(replies[1].second - replies[0].second, 1000);
    EXPECT_FALSE(eciSpeaking(handle));
}

TEST_F(EciEngine, StopSilencesAtOnceAndDropsLaterReplies) {
    eciAddText(handle, "This sentence is long enough to be cut in the middle of its words.");
    eciInsertIndex(handle, 7);
    eciSynthesize(handle);
    eciSynchronize(handle);
    // 200 ms in, the sentence is partly played.
    loop.Advance(200);
    ASSERT_TRUE(eciSpeaking(handle));
    eciStop(handle);
    EXPECT_FALSE(eciSpeaking(handle));
    // Five more seconds pass, and index 7 never fires after the stop.
    loop.Advance(5000);
    EXPECT_TRUE(replies.empty());
    // The instance speaks again after a stop.
    eciAddText(handle, "Again.");
    eciInsertIndex(handle, 8);
    eciSynthesize(handle);
    RunUntilSilent();
    // Only 8 arrives, so nothing of the stopped text leaked into the new one.
    EXPECT_THAT(Values(), ElementsAre(8));
}

// A short word typed while the engine thread is busy: the device finds the
// word's stream dry, then all of its samples come at once. They are heard, and
// its reply waits for them.
TEST_F(EciEngine, ATextWhoseSoundAllComesAfterTheDeviceFoundItDryIsHeard) {
    // The reply for "A." must come after this much played time, showing it waited for the samples.
    constexpr int kShortestWordMs = 100;
    constexpr int kBusySentences = 20;
    QTemporaryDir dir;
    // A second instance writing 20 sentences to a file keeps the engine thread busy, so the word's
    // samples arrive late.
    const ECIHand busy = eciNew();
    ASSERT_TRUE(eciSetOutputFilename(busy, (dir.path().toStdString() + "/busy.wav").c_str()));
    for (int i = 0; i < kBusySentences; ++i)
        eciAddText(busy, "A sentence that keeps the engine busy for a while. ");
    eciSynthesize(busy);
    bool heard = false;
    // The tap receives each rendered period as 2 × frames interleaved floats; one nonzero sample
    // is enough.
    audio::SetOutputTap([&heard](const float* stereo, int frames) {
        heard = heard || std::any_of(stereo, stereo + 2 * frames, [](float s) { return s != 0; });
    });
    eciAddText(handle, "A.");
    eciInsertIndex(handle, 4);
    eciSynthesize(handle);
    // One device period passes while the word's stream is still empty.
    loop.Advance(audio::kPeriodMs); // a device turn before the word's first sample
    RunUntilSilent();
    audio::SetOutputTap(nullptr);
    // The busy instance is not covered by TearDown, so it is deleted here.
    eciDelete(busy);
    EXPECT_TRUE(heard);
    ASSERT_THAT(Values(), ElementsAre(4));
    EXPECT_GT(replies[0].second, kShortestWordMs);
}

TEST_F(EciEngine, AnnotationOnlyTextIsSilentAndRepliesAtOnce) {
    eciAddText(handle, "`vs80");
    eciInsertIndex(handle, 3);
    eciSynthesize(handle);
    eciSynchronize(handle);
    // With file output, the reply arrives on the first loop run without any clock time passing.
    loop.RunPending();
    EXPECT_THAT(Values(), ElementsAre(3));
    EXPECT_FALSE(eciSpeaking(handle));
}

TEST_F(EciEngine, OutputFileReceivesTheSpeechInsteadOfTheDevice) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/out.wav";
    ASSERT_TRUE(eciSetOutputFilename(handle, path.c_str()));
    eciAddText(handle, "Written to a file.");
    eciInsertIndex(handle, 5);
    eciSynthesize(handle);
    eciSynchronize(handle);
    loop.RunPending();
    EXPECT_THAT(Values(), ElementsAre(5));
    // Speech written to the file never opens the audio device.
    EXPECT_FALSE(audio::IsInitialised());
    // An empty name closes the file so it can be read back.
    ASSERT_TRUE(eciSetOutputFilename(handle, ""));
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.channels, 1);
    // More frames than half a second at the file's own rate.
    EXPECT_GT(info.frames, info.samplerate / 2);
    // A path that cannot be opened makes the call return false.
    EXPECT_FALSE(eciSetOutputFilename(handle, "/nonexistent-folder/x.wav"));
}

// Milliseconds of quiet after the last sound of a text spoken into a file.
int TrailingQuietMs(ECIHand handle, const char* text) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/out.wav";
    if (!eciSetOutputFilename(handle, path.c_str()))
        return -1;
    eciAddText(handle, text);
    eciSynthesize(handle);
    eciSynchronize(handle);
    // Closing the output before reading makes the file complete.
    eciSetOutputFilename(handle, "");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    constexpr int kQuiet = 100; // of 32767
    const auto lastSound = std::find_if(samples.rbegin(), samples.rend(),
                                        [](short s) { return std::abs(s) > kQuiet; });
    return static_cast<int>(lastSound - samples.rbegin()) * 1000 / info.samplerate;
}

// A line ends with a sentence's pause; a text whose line goes on elsewhere
// (`p0) ends at its last sound.
TEST_F(EciEngine, OnlyATextThatEndsItsLineEndsWithAPause) {
    // "Email" ends its line and keeps a pause of over 150 ms; with `p0 it ends within 60 ms of its
    // last sound.
    EXPECT_GT(TrailingQuietMs(handle, "Email"), 150);
    EXPECT_LT(TrailingQuietMs(handle, "Email`p0"), 60);
}

TEST_F(EciEngine, PhoneticInputIsSpokenByTheFarsiVoice) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/ketAbe.wav";
    // The same phonemes as letters, read by the English voice, for comparison.
    const std::vector<std::string> texts = {"`v4 `[.1ke.0tA.0be] ", "`v4 [.1ke.0tA.0be] "};
    std::vector<sf_count_t> frames;
    for (const std::string& text : texts) {
        ASSERT_TRUE(eciSetOutputFilename(handle, path.c_str()));
        eciAddText(handle, text.c_str());
        eciSynthesize(handle);
        eciSynchronize(handle);
        // nullptr closes the file the same way an empty name does.
        ASSERT_TRUE(eciSetOutputFilename(handle, nullptr));
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> samples(static_cast<std::size_t>(info.frames));
        sf_read_short(file, samples.data(), info.frames);
        sf_close(file);
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](short s) {
            return std::abs(s) > 1000;
        })) << text;
        frames.push_back(info.frames);
    }
    // Three syllables take about half a second; spelled as English, far longer.
    EXPECT_GT(frames[0], 11025 / 4);
    EXPECT_LT(frames[0], 11025 * 3 / 2);
    EXPECT_GT(frames[1], 2 * frames[0]);
}

TEST_F(EciEngine, RecorderSeesEveryCallWithItsArguments) {
    std::vector<std::string> calls;
    // Each call is logged as its name with its arguments until the recorder is cleared.
    EciSetCallRecorder([&](const std::string& call) { calls.push_back(call); });
    eciAddText(handle, "A");
    eciInsertIndex(handle, 1000000);
    eciSynthesize(handle);
    eciStop(handle);
    EciSetCallRecorder(nullptr);
    eciAddText(handle, "not recorded");
    EXPECT_THAT(calls, ElementsAre("eciAddText(A)", "eciInsertIndex(1000000)", "eciSynthesize()",
                                   "eciStop()"));
}

TEST(EciHandles, BadHandlesFailHarmlessly) {
    // A pointer that never came from eciNew: calls return false or -1, and delete returns it
    // unchanged.
    auto* bogus = reinterpret_cast<ECIHand>(0x10);
    EXPECT_FALSE(eciAddText(bogus, "x"));
    EXPECT_FALSE(eciSynthesize(NULL_ECI_HAND));
    EXPECT_EQ(eciSetParam(bogus, eciInputType, 1), -1);
    EXPECT_EQ(eciDelete(bogus), bogus);
}

} // namespace
