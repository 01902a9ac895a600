#pragma once
// The diphone voice's player: takes the engine's phoneme text (.pho lines),
// has the diphone synthesiser speak it, straight to the sound card or through
// a sound file played by a TBassPlay, and reports the end of each utterance
// through OnFinish, raised by a short timer on the event loop.
//
// A text given to a quiet player starts at once (on the next turn of the
// loop), and so does a text given within one feed period after a text was
// started: it replaces that one, so of several texts given in quick
// succession only the last is heard to its end. A text given while an older
// utterance sounds waits for the feed timer, which then interrupts it.
//
// The engine ends every utterance with a ";TAG 170" line; in direct mode the
// synthesiser reports it when the sound reaches it, and the player then stops
// the long silence that follows (EndDelay, there only to keep the output open
// until the tag is heard).

#include "AnsiText.h"
#include "BassPlay.h"
#include "DiphoneSynth.h"
#include "EventLoop.h"
#include "Timer.h"

#include <cstdint>
#include <functional>

class TMBRPlayer {
public:
    static constexpr int kFeedInterval = 200;
    static constexpr int kEndInterval = 10;
    static constexpr const char* kDefaultEndDelay = "_ 10000 15000 10000";
    static constexpr const char* kVoiceDatabase = "ir1";

    // Loads the voice; a voice that cannot be loaded is reported once (on
    // stderr) and the player stays silent (Available() is false).
    explicit TMBRPlayer(EventLoop& loop = EventLoop::Main());
    virtual ~TMBRPlayer();
    TMBRPlayer(const TMBRPlayer&) = delete;
    TMBRPlayer& operator=(const TMBRPlayer&) = delete;

    // With an output file the utterance is written there before this
    // returns; otherwise it waits in Pending, replacing any text still
    // waiting, until it starts (see above).
    void Speak(const AnsiString& Pho, const AnsiString& OutFile);
    // Silences the utterance and drops what waits to be spoken and a finish
    // report not yet raised.
    void Stop();
    bool IsBusy() const;
    // Taken only when 0 < Value < 3.
    void SetSpeed(double Value);
    // Taken only when 0 < Value <= 2.
    void SetFrequency(double Value);
    void SetVolume(double Value);

    bool Available() const { return FAvailable; }
    // The phoneme text as handed to the synthesiser (ratio lines, text, tail).
    AnsiString PhoText(const AnsiString& Pho) const;

    TTimer FeedTimer;
    TTimer EndTimer;
    std::function<void(TMBRPlayer* Sender)> OnFinish;
    AnsiString EndDelay;
    double Speed = 1;
    double Volume = 1;
    double Frequency = 1;
    AnsiString Pending;
    std::int32_t LastMessage = 0;
    bool PlayWithBass = true;
    TBassPlay Bass;

    // The temporary sound file of the PlayWithBass mode.
    const std::string& PorSynFile() const { return FPorSynFile; }

private:
    void FeedTick();
    bool StartsAtOnce() const;
    void StartPendingNow();
    AnsiString TakePending();
    void FeedDirect();
    void FeedThroughBass();
    void PlaySoundFile();
    void JoinHandler();
    void EndTick();
    void StopSynthesis();
    void CancelPendingLoad();
    static int Callback(std::uint32_t message, std::uintptr_t wParam,
                        const diphone::MbrMessageRecord* record);

    EventLoop& FLoop;
    std::string FPorSynFile;
    bool FAvailable = false;
    EventLoop::TimerId FPendingLoad = EventLoop::kNoTimer;
    EventLoop::TimerId FStartSoon = EventLoop::kNoTimer;
    // When the last text was started, on the loop's clock.
    std::int64_t FStartedAt = kNeverStarted;
    static constexpr std::int64_t kNeverStarted = -(std::int64_t{1} << 40);
};
