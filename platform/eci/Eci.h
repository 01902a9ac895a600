#pragma once
// An ECI-shaped English speech engine over eSpeak NG.
//
// The mixed reader feeds its Latin runs to an engine with the classic ECI
// interface: text is added piece by piece, index marks are inserted between
// pieces, and synthesis is started; the engine reports each index back through
// the registered callback (message eciIndexReply, parameter the index value)
// in order, when the audio reaches it. Here the engine is eSpeak NG with its
// English voice, playing into a push stream of the audio layer, so that a stop
// silences at once and the positions are the mixer's.
//
// Threads: synthesis runs on one engine thread shared by every instance (eSpeak
// NG is one engine per process). Callbacks always run on the user-interface
// thread: they are posted to EventLoop::Main().
//
// Text is cp1256 (the program's code page). With the input type parameter
// (eciInputType) set to 1, back-quote annotations in the text are honoured:
//   `v1 .. `v9  voice variant (nine distinct English voices; `v1 the default)
//   `vs<N>      speaking rate: eSpeak's words a minute = 175 * N / 60, kept in
//               80..450; `vs60 is eSpeak's normal rate of 175 words a minute
//   `vb<N>      pitch baseline: eSpeak's pitch N (0..100, 50 its default)
//   `l          spells the word that follows letter by letter
//   `p0         no sentence pause after the text: what follows it (the next
//               words of the same line, in another engine) comes at once
//   `[...]      a Farsi word in phoneme letters, syllable by syllable, spoken
//               by eSpeak's Farsi voice as phoneme input (EciAnnotations.h)
// The voice, rate and pitch set by an annotation stay for later texts of the
// same instance. An unknown annotation is dropped silently; an annotation only
// text produces no sound.
//
// With eciWantPhonemeIndices set to 1, the end of each synthesis is reported as
// eciPhonemeIndexReply whose parameter points at the byte 0xA4, the end-of-text
// phoneme, when the audio reaches it (at once for a silent text); the other
// phonemes are not reported.

#include <cstdint>

struct EciInstance;
using ECIHand = EciInstance*;
inline constexpr ECIHand NULL_ECI_HAND = nullptr;

using ECIInputText = const void*;
using Boolean = bool;

enum ECIParam {
    eciSynthMode = 0,
    eciInputType = 1,
    eciTextMode = 2,
    eciDictionary = 3,
    eciSampleRate = 5,
    eciWantPhonemeIndices = 7,
    eciRealWorldUnits = 8,
    eciLanguageDialect = 9,
    eciNumberMode = 10,
    eciWantWordIndex = 12,
    eciNumParams = 17,
};

enum ECIMessage {
    eciWaveformBuffer = 0,
    eciPhonemeBuffer = 1,
    eciIndexReply = 2,
    eciPhonemeIndexReply = 3,
    eciWordIndexReply = 4,
};

enum ECICallbackReturn {
    eciDataNotProcessed = 0,
    eciDataProcessed = 1,
    eciDataAbort = 2,
};

using ECICallback = ECICallbackReturn (*)(ECIHand hEngine, ECIMessage Msg, long lParam,
                                          void* pData);

// A new instance, or NULL_ECI_HAND when eSpeak NG cannot start.
ECIHand eciNew();
// Stops and releases the instance; pending callbacks are dropped. Returns
// NULL_ECI_HAND on success, the handle itself otherwise.
ECIHand eciDelete(ECIHand hEngine);
// Appends text (zero-terminated cp1256) to the input buffer.
Boolean eciAddText(ECIHand hEngine, ECIInputText pText);
// Places an index mark (a non-negative value) after the text added so far.
Boolean eciInsertIndex(ECIHand hEngine, int iIndex);
// Hands the input buffer to the engine; returns at once.
Boolean eciSynthesize(ECIHand hEngine);
// Discards everything not yet spoken and silences the instance; no index
// reply of the discarded text follows.
Boolean eciStop(ECIHand hEngine);
// True while text is waiting, being synthesised or sounding.
Boolean eciSpeaking(ECIHand hEngine);
// Blocks until all text handed over has been synthesised: written to the
// output file, or handed to the audio layer (where it may still be sounding).
Boolean eciSynchronize(ECIHand hEngine);
// Sets a parameter; returns its previous value, or -1 for an unknown parameter
// or a bad handle.
int eciSetParam(ECIHand hEngine, ECIParam Param, int iValue);
int eciGetParam(ECIHand hEngine, ECIParam Param);
// The callback and its data; a null callback unregisters.
void eciRegisterCallback(ECIHand hEngine, ECICallback Callback, void* pData);
// Later synthesis is written to this WAV file (16-bit mono; 11025 Hz, or 22050
// Hz with eciSampleRate 2) instead of being played; index replies come as the synthesis passes
// them. The file is complete after each synthesis and closed when the name changes or the instance
// is deleted. A null or empty name returns to playing. False when the file cannot be made.
Boolean eciSetOutputFilename(ECIHand hEngine, const void* pFilename);

// Not of the ECI interface: the rate of the sound the engine plays (eSpeak
// NG's), 0 when the engine cannot start.
int EciPlaybackRate();
