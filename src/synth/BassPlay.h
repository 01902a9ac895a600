#pragma once
// The player of recorded speech and of the synthesisers' output: one sound at
// a time (a sound file image in memory, or a file), played with an optional
// tempo change, with one near-end event `OnJoin` fired when playback comes
// within `JoinSound` bytes of the end, so that the owner can start the next
// piece while this one still sounds.
//
// LoadSound keeps its own copy of a memory image; LoadBuffer plays the
// caller's bytes in place, and the caller keeps them unchanged until the next
// load or FreeSound.

#include "AnsiText.h"
#include "AudioLayer.h"
#include "EventLoop.h"
#include "Timer.h"

#include <cstdint>
#include <functional>

class TBassPlay {
public:
    TBassPlay();
    virtual ~TBassPlay();
    TBassPlay(const TBassPlay&) = delete;
    TBassPlay& operator=(const TBassPlay&) = delete;

    // Data is a whole sound file image (fromMemory) or a file name. Replaces
    // the loaded sound; true when a stream was created.
    bool LoadSound(const AnsiString& Data, bool FromMemory);
    // The same with a raw buffer (a file name of Size bytes when !FromMemory).
    bool LoadBuffer(const void* Buffer, int Size, bool FromMemory);
    // Plays the loaded sound from its current position; nothing when empty.
    void Play();
    // Stop, then Play on the next turn of the loop (pending events run first).
    void StopAndPlay();
    // Switches the timer off and stops the channel; the sound stays loaded.
    void Stop();
    // Stop, then release the stream.
    void FreeSound();
    // True exactly while the channel plays (not stalled, paused or stopped).
    bool IsPlaying() const;

    bool UseTempo() const { return FUseTempo; }
    void SetUseTempo(bool value) { FUseTempo = value; }
    std::int64_t Position() const { return FPosition; }
    std::int64_t Length() const { return FLength; }
    audio::AudioHandle Handle() const { return FHandle; }
    const TTimer& Timer() const { return FTimer; }

    // Output rate asked of the device.
    static constexpr int kFreq = 44100;
    int Freq = kFreq;
    // Bytes before the end at which OnJoin fires.
    std::uint32_t JoinSound = 0;
    // Pitch handed to the tempo stream (-100: unchanged).
    float Pitch = audio::kPitchUnchanged;
    // Speed setting: 0 normal; +1 is +10 %, -1 is -5 %.
    float Tempo = 0;
    std::function<void(TBassPlay* Sender)> OnJoin;

private:
    bool Load(const void* data, std::size_t size, bool fromMemory);
    void StartPlaying();
    void TimerTick();
    void CancelPendingPlay();

    audio::AudioHandle FHandle = 0;
    AnsiString FImage; // the image LoadSound plays
    std::int64_t FLength = 0;
    std::int64_t FPosition = 0;
    bool FUseTempo = true;
    EventLoop& FLoop = EventLoop::Main();
    TTimer FTimer{FLoop};
    EventLoop::TimerId FPendingPlay = EventLoop::kNoTimer;
};

// Tempo change in percent for a speed setting: Tempo x 10 upwards, x 5 downwards.
float TempoPercent(double tempo);
