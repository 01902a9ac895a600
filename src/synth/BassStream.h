#pragma once
// The chained player of the text reader: plays sound pieces one after another,
// each next piece starting a set number of bytes before the current one ends
// (an overlap) or a set time after it (a gap). A piece whose image begins with
// byte 7 is an ezafe vowel piece: it has its own overlap and a short wait
// before its end event. Every piece's stream is released by its end
// notification, on the audio thread.

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "Timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The settings of the chained player, from the "Speech" section of the
// program folder's Zozevar.ini. A join offset below zero is an overlap of that
// many bytes; above zero, a gap of that many milliseconds.
struct TBassStreamSettings {
    int JoinOffset = -500;      // minus "JoinSound"
    int KasreJoinOffset = -500; // minus "JoinKasreSound"
    int TimerJoinSound = 10;    // ms between position checks while a piece plays
    float SampleRate = 0;       // added to the tempo stream's sample rate
    float Pitch = -100;         // pitch of the tempo stream (-100: unchanged)
    bool Normalize = true;      // SoundToWave normalises the pieces it decodes
    int KasreSleep = 100;       // ms after an ezafe piece before its end event
};

// Read once, on first use.
const TBassStreamSettings& BassStreamSettings();
// Reads the settings again (the program folder changed, as in tests).
void ReloadBassStreamSettings();

// Handles whose release failed in an end notification, as decimal text, to be
// retried by the next Play. Guarded: the audio thread appends to it.
std::vector<std::string> PendingFreeSnapshot();

class TBassStream {
public:
    TBassStream();
    virtual ~TBassStream();
    TBassStream(const TBassStream&) = delete;
    TBassStream& operator=(const TBassStream&) = delete;

    void SetOnEnd(std::function<void(TBassStream* Sender)> handler) { OnEnd = std::move(handler); }
    // Data: a WAV image, optionally preceded by byte 7 (an ezafe piece). An
    // empty Data ends the (absent) piece at once.
    void Load(const AnsiString& Data);
    // Plays the loaded piece with a speed setting on TBassPlay's scale.
    void Play(double Tempo);
    // Stops the channel and drops the pending waits of a finishing piece; a
    // stopped piece reports no end.
    void Stop();

    std::uint32_t Threshold = 0;
    bool Kasre = false;
    audio::AudioHandle Handle = 0;
    AnsiString Data;
    std::int64_t LastPosition = 0;
    std::uint8_t StallCount = 0;
    std::function<void(TBassStream* Sender)> OnEnd;
    const TTimer& Timer() const { return FTimer; }

private:
    int JoinOffset() const;
    void TimerTick();
    void FireEnd();
    void After(int delayMs, std::function<void()> step);
    void CancelWaits();
    void ReleaseStopped();

    EventLoop& FLoop = EventLoop::Main();
    TTimer FTimer{FLoop};
    EventLoop::TimerId FWait = EventLoop::kNoTimer;
    // The position last seen to change, and when.
    std::int64_t FMovedPosition = 0;
    std::int64_t FMovedAtMs = 0;
};
