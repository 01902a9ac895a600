// Latin runs through the ECI engine: what the engine is sent, and how its
// index replies become the mixed reader's progress and end reports.

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EciRecorder.h"
#include "EciTTS.h"
#include "EventLoop.h"
#include "FarsiLatinTTS.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Installs the call recorder for its own lifetime, so each case's scope collects only its own
// calls.
class RecordedCalls {
public:
    RecordedCalls() {
        EciSetCallRecorder([this](const std::string& call) { calls.push_back(call); });
    }
    ~RecordedCalls() { EciSetCallRecorder(nullptr); }
    std::vector<std::string> calls;
};

TEST(LatinRun, SendsLinesIndexesAndBrackets) {
    struct Case {
        AnsiString text;
        bool continuesLine; // the next run goes on with the last line
        std::vector<std::string> calls;
    };
    // Tabs split the text into lines. Each line except the last is followed by index 1000000 plus
    // its number, and the last line gets 1010000. Continuing the line adds `p0 to the last line. A
    // lone "," or "x" is put in brackets, but "7" is not. Empty text sends nothing.
    const Case cases[] = {
        {"A\tB",
         false,
         {"eciAddText(A)", "eciInsertIndex(1000000)", "eciAddText(B)", "eciInsertIndex(1010000)",
          "eciSynthesize()"}},
        {"A\tB",
         true,
         {"eciAddText(A)", "eciInsertIndex(1000000)", "eciAddText(B`p0)", "eciInsertIndex(1010000)",
          "eciSynthesize()"}},
        {",", false, {"eciAddText([,])", "eciInsertIndex(1010000)", "eciSynthesize()"}},
        {"x Deleted",
         false,
         {"eciAddText([x] Deleted)", "eciInsertIndex(1010000)", "eciSynthesize()"}},
        {"Hello world",
         false,
         {"eciAddText(Hello world)", "eciInsertIndex(1010000)", "eciSynthesize()"}},
        {"a\tb\tc",
         false,
         {"eciAddText(a)", "eciInsertIndex(1000000)", "eciAddText(b)", "eciInsertIndex(1000001)",
          "eciAddText(c)", "eciInsertIndex(1010000)", "eciSynthesize()"}},
        {"7", false, {"eciAddText(7)", "eciInsertIndex(1010000)", "eciSynthesize()"}},
        {"", true, {}},
    };
    ECIHand handle = eciNew();
    ASSERT_NE(handle, NULL_ECI_HAND);
    TEciTTS eci(handle);
    for (const Case& c : cases) {
        RecordedCalls recorded;
        // The return tells whether the run will report an end; here that is exactly when the text
        // is not empty.
        EXPECT_EQ(SpeakLatinRun(eci, c.text, c.continuesLine), !c.text.empty())
            << "whether an end will be reported";
        // Stopping clears the queued speech before the next case; the recorded stop is then
        // removed from the list.
        eciStop(handle);
        recorded.calls.pop_back(); // the stop
        EXPECT_EQ(recorded.calls, c.calls) << c.text;
    }
    eciDelete(handle);
}

TEST(LatinRun, OnlyIndexRepliesOfTheRunAreReported) {
    // Only index replies are decoded. The run-end index reports RunEnd, anything from the line
    // base up to it reports Progress, and everything else reports None.
    EXPECT_EQ(DecodeEciMessage(eciIndexReply, kEciRunEndIndex), TEciReport::RunEnd);
    EXPECT_EQ(DecodeEciMessage(eciIndexReply, kEciLineIndexBase), TEciReport::Progress);
    EXPECT_EQ(DecodeEciMessage(eciIndexReply, kEciRunEndIndex - 1), TEciReport::Progress);
    EXPECT_EQ(DecodeEciMessage(eciIndexReply, kEciLineIndexBase - 1), TEciReport::None);
    EXPECT_EQ(DecodeEciMessage(eciIndexReply, kEciRunEndIndex + 1), TEciReport::None);
    EXPECT_EQ(DecodeEciMessage(eciWordIndexReply, kEciRunEndIndex), TEciReport::None);
}

// The mixed reader on the virtual clock, its owner answering each run end.
class MixedReaderLatin : public testing::Test {
protected:
    void TearDown() override {
        // The reader is destroyed before the audio layer it plays through is freed.
        reader.reset();
        audio::Free();
    }

    // Each end is logged as "end kind", with " last" when finished, and RunDone is called to let
    // the next run start. Each line is logged with its kind and run number.
    void Make(ECIHand handle = TFarsiLatinTTS::NewEciInstance()) {
        reader = std::make_unique<TFarsiLatinTTS>(
            handle,
            [this](TFarsiLatinTTS* sender, bool finished, const AnsiString& kind) {
                events.push_back("end " + kind + (finished ? " last" : ""));
                sender->RunDone();
            },
            [this](TFarsiLatinTTS*, int run, const AnsiString& kind,
                   const std::vector<AnsiString>&) {
                events.push_back("line " + kind + " " + std::to_string(run));
            });
    }

    void RunUntilQuiet(int limitMs = 20000) {
        // Keeps stepping while the engine speaks or the reader still has work, synchronizing
        // before each step.
        for (int t = 0; t < limitMs && (eciSpeaking(reader->EciHandle()) || reader->Busy());
             t += 10) {
            eciSynchronize(reader->EciHandle());
            loop.Advance(10);
        }
    }

    VirtualEventLoop loop;
    ScopedMainLoop scoped{loop};
    std::unique_ptr<TFarsiLatinTTS> reader;
    std::vector<std::string> events;
};

TEST_F(MixedReaderLatin, SetsUpTheEngineAndReportsLinesAndTheEnd) {
    RecordedCalls recorded;
    Make();
    reader->SetLatinSpeed(10);
    // Construction sets input type 1; speed 10 is sent as its own synthesized `vs70 text.
    EXPECT_THAT(recorded.calls,
                ElementsAre("eciSetParam(1,1)", "eciAddText(`vs70)", "eciSynthesize()"));
    reader->Speak("\tOne\tTwo", false);
    loop.RunPending();
    EXPECT_TRUE(reader->Busy()) << "work starts without waiting for a tick";
    RunUntilQuiet();
    // The leading tab and the tab between the words each give a line report on run 0, then the run
    // ends as the last one.
    EXPECT_THAT(events, ElementsAre("line Latin 0", "line Latin 0", "end Latin last"));
    EXPECT_EQ(reader->RunIndex(), 1);
    EXPECT_FALSE(reader->Busy());
}

TEST_F(MixedReaderLatin, StopSilencesAndForgetsEveryRun) {
    Make();
    reader->Speak("First sentence here.", false);
    reader->Speak("Second.", false);
    loop.RunPending();
    eciSynchronize(reader->EciHandle());
    loop.Advance(100);
    reader->Stop();
    EXPECT_FALSE(eciSpeaking(reader->EciHandle()));
    EXPECT_TRUE(reader->Runs().empty());
    loop.Advance(5000);
    EXPECT_TRUE(events.empty()) << "a stopped run reports no end";
    // Flush keeps nothing of what was queued.
    reader->Speak("Third.", false);
    reader->Speak("Fourth.", true);
    // Speaking with true flushes the queue, so only "Fourth." is kept, stored as E, the text and a
    // blank.
    EXPECT_THAT(reader->Runs(), ElementsAre("EFourth. "));
}

// An English word inside a Farsi phrase is followed at once by the phrase's
// next words; a line or an announcement of its own keeps its closing pause.
TEST_F(MixedReaderLatin, OnlyARunWhoseLineGoesOnLosesItsPause) {
    struct Case {
        const char* utf8;
        const char* sentText; // what the engine is given for the first Latin run
    };
    const Case cases[] = {
        {"Email دوست شما", "eciAddText(Email `p0)"},
        {"Email\tدوست", "eciAddText(Email)"},
        {"Organizer", "eciAddText(Organizer )"},
    };
    // Each case makes a fresh reader and stops it at once; only the first call sent is compared.
    for (const Case& c : cases) {
        Make();
        RecordedCalls recorded;
        reader->Speak(Utf8ToAnsi(c.utf8), true);
        reader->Stop();
        ASSERT_FALSE(recorded.calls.empty()) << c.utf8;
        EXPECT_EQ(recorded.calls.front(), c.sentText) << c.utf8;
        reader.reset();
    }
}

TEST_F(MixedReaderLatin, RunsOfAnEngineThatNeverStartedStillEnd) {
    // With no engine instance, both runs still report their end on the first 10 ms step.
    Make(NULL_ECI_HAND);
    reader->Speak("One", false);
    reader->Speak("Two", false);
    loop.Advance(10);
    EXPECT_THAT(events, ElementsAre("end Latin", "end Latin last"))
        << "a later announcement is not held up by a run that can never sound";
    EXPECT_FALSE(reader->Busy());
}

} // namespace
