#pragma once
// The Latin voice: English and other Latin-script text, and the annotated
// phonetic text the engine object builds for some Farsi output, spoken by the
// ECI-shaped engine. The player owns one engine instance, prepares each text
// (punctuation words, key names, voice, speed and capital-letter annotations),
// has it spoken on the sound card or written to a WAV file, and reports the end
// of each utterance through OnFinish, 100 ms after the engine reported it.
//
// Annotations begin with a back-quote: `v1..`v9 choose a voice, `vs<N> the
// speed, `vb<N> the pitch baseline, `l spells what follows; each is followed by
// a blank.

#include "AnsiText.h"
#include "Eci.h"
#include "Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The voice annotation the engine object puts in front of the texts it builds:
// "`v" + Voice + " ", and after SetSpeed with a positive value also "`vs" +
// the speed + " ". One per process, as there is one engine object.
extern AnsiString VoiceAnnotation;

// The text Speak hands to the engine (the steps before any engine call), and
// the speed annotation it captures. Pure, so that it can be checked and fuzzed
// on its own.
struct TEciPreparedText {
    AnsiString Text;
    // Set when the text carried a speed annotation and goes to the sound card:
    // that annotation (back-quote, "vs", digits, blank), to be sent before
    // every later text.
    AnsiString CapturedSpeedPrefix;
};
TEciPreparedText PrepareEciText(const AnsiString& Text, bool ToFile, int Speed);

class TECIPlayer {
public:
    static constexpr int kEndDelayMs = 100;
    static constexpr int kNoSpeed = -1;
    static constexpr int kDefaultVoice = 4;

    TECIPlayer();
    virtual ~TECIPlayer();
    TECIPlayer(const TECIPlayer&) = delete;
    TECIPlayer& operator=(const TECIPlayer&) = delete;

    // Speaks Text on the sound card (OutFile empty; OnFinish follows the end),
    // or writes it to OutFile as a 16000 Hz WAV file, returning when the file
    // is complete (OnFinish follows as well). With AppendToFile the sound goes
    // after what OutFile holds already (the next sentence of one text).
    void Speak(const AnsiString& Text, const AnsiString& OutFile = {}, bool AppendToFile = false);
    // Silences the engine and drops what it has not said; no OnFinish follows.
    void Stop();
    // Value > 0: the speed sent with every text; 0: the engine's own speed
    // without a speed part in VoiceAnnotation; negative: none.
    void SetSpeed(int Value);
    // Only 1..9 are voices; other values change nothing.
    void SetVoice(std::uint8_t Value);

    int Speed() const { return FSpeed; }
    int Voice() const { return FVoice; }
    const AnsiString& SpeedPrefix() const { return FSpeedPrefix; }
    bool Started() const { return Engine != NULL_ECI_HAND; }
    // The engine instance, for callers that wait for its synthesis.
    ECIHand Handle() const { return Engine; }

    // The owner is captured by the handler.
    std::function<void(TECIPlayer& Sender)> OnFinish;

private:
    static ECICallbackReturn Callback(ECIHand hEngine, ECIMessage Msg, long lParam, void* pData);
    void Synthesize(const AnsiString& Text);
    void EndTimerTick();

    TTimer EndTimer;
    ECIHand Engine = NULL_ECI_HAND;
    int FSpeed = kNoSpeed;
    AnsiString FSpeedPrefix;
    int FVoice = kDefaultVoice;
    // Syntheses handed over whose end the engine has not yet reported; the
    // utterance has ended when none is left.
    std::atomic<int> FPendingEnds = 0;
};
