#pragma once
// The player of the parametric voices: full-context label text (see
// HTSGenLab.h) becomes a WAV image through the parametric synthesis library
// (QorTTS.h), is scaled to a set loudness and played through the player's own
// TBassPlay, or written to a file. The owner hears of the end of each
// utterance through OnFinish, raised from a short timer on the event loop.
//
// A text given to a quiet player starts at once (on the next turn of the
// loop), and so does a text given within one feed period after a text was
// started: it replaces that one, so of several texts given in quick
// succession only the last is heard to its end. A text given while an older
// utterance sounds waits for the feed timer's next tick (every 200 ms).
//
// So that speech starts soon and the loop never waits for the library, an
// utterance is synthesised in pieces (see SplitIntoChunks): its first
// syllable on the loop (a few milliseconds), the others in order on the
// player's own thread while the pieces before them sound; each piece is
// played at the end of the one before it. The first piece sets the loudness
// scale; later pieces are scaled no more than it, so that the utterance keeps
// one loudness.
//
// A voice that cannot be opened is reported once through ShowMessage; the
// player then stays silent, but every utterance still ends with OnFinish so
// that its owner never waits for ever.

#include "AnsiText.h"
#include "BassPlay.h"
#include "EventLoop.h"
#include "QorTTS.h"
#include "Timer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class THTSPlayer {
public:
    explicit THTSPlayer(const AnsiString& VoiceFile);
    virtual ~THTSPlayer();
    THTSPlayer(const THTSPlayer&) = delete;
    THTSPlayer& operator=(const THTSPlayer&) = delete;

    // Text := Labels; the labels wait in Pending until they start (see
    // above), or are written to OutFile at once when it is not empty.
    void Speak(const AnsiString& Labels, const AnsiString& OutFile);
    // Writes the pending utterance's image to OutFile and reports the end.
    void SaveToFile(const AnsiString& OutFile);
    // Silences the player; a pending text stays pending.
    void Stop();
    // 0 < Value < 150, else ignored.
    void SetSpeed(int Value);
    // -3 < Value < 3, else ignored.
    void SetPitch(double Value);
    void SetFrequency(int Value);
    // Kept within 0.1..1.0.
    void SetVolume(double Value);
    // Opens another voice file and applies its settings V<Voice>Pitch, Speed,
    // Frequency and Volume; a missing or unusable file leaves the current voice.
    void ChangeVoice(const AnsiString& VoiceFile, int Voice);
    // True while a voice is open (false after a failed start).
    bool HasVoice() const { return FHasVoice; }
    // Blocks until the player's thread has made every piece handed to it
    // (they reach the loop as posted work): for callers on a virtual clock.
    void WaitForSynthesis();

    // How the player tells the user that a voice file cannot be used; by
    // default written to standard error. The program shows it in a message box.
    static std::function<void(const std::string& Message)> ShowMessage;

    TTimer FeedTimer;
    TTimer EndTimer;
    std::function<void(THTSPlayer* Player)> OnFinish;
    bool Normalize = true;
    int Speed = qortts::kNeutralSpeed;
    double Pitch = qortts::kNeutralPitch;
    int Frequency = kDefaultFrequency;
    AnsiString Pending;
    TBassPlay Bass;
    AnsiString Text;
    double Volume = kDefaultVolume;
    AnsiString VoiceFile;
    AnsiString BreakChars;
    std::array<std::uint8_t, qortts::kParamBlockSize> Params{};

    static constexpr int kDefaultFrequency = 16000;
    static constexpr double kDefaultVolume = 0.7;

private:
    class TWorker;

    bool OpenVoice(const AnsiString& path);
    // The image of one text, loudness scaled (factor: the scale used); empty
    // when nothing came of it.
    std::string Synthesise(const AnsiString& labels, double* factor = nullptr);
    bool StartsAtOnce() const;
    void PlayPending();
    void PlayNextChunk();
    void ChunkReady(std::uint64_t utterance, std::string image);
    void DropUtterance();
    bool PlayImage(const std::string& image);
    void FeedTick();
    void JoinHandler();
    void EndTick();

    EventLoop& FLoop;
    bool FHasVoice = false;
    std::uint64_t FUtterance = 0;   // the utterance whose pieces are played
    std::deque<std::string> FReady; // its pieces made, waiting for their turn
    std::size_t FOutstanding = 0;   // ...and those the thread still makes
    bool FWaitingAtJoin = false;    // the last piece ended before the next was made
    EventLoop::TimerId FStartSoon = EventLoop::kNoTimer;
    std::int64_t FStartedAt = kNeverStarted; // on the loop's clock
    static constexpr std::int64_t kNeverStarted = -(std::int64_t{1} << 40);
    // The player as its thread's posted work sees it: gone once destroyed.
    std::shared_ptr<THTSPlayer*> FSelf;
    std::unique_ptr<TWorker> FWorker;
};

// Label text cut into the pieces it is synthesised in, each a run of whole
// label lines: the first syllable (without the pause lines before it), the
// rest of the first word, then runs of whole words, each with at least as
// many phones as all pieces before it, so that a piece is made while those
// before it sound. A text without word labels is one piece; no text, none.
std::vector<AnsiString> SplitIntoChunks(const AnsiString& labels);

// Drops the silence before the first audible sample of a 16-bit image but
// for marginMs.
void TrimLeadingSilence(std::string& image, int marginMs);

// The loudest sample of a 16-bit image (after its 44-byte header) is made
// volume x 32512, but the samples are scaled by at most maxFactor; an image
// of silence stays as it is. Returns the factor used (maxFactor for silence).
double NormalizeWave(std::string& image, double volume,
                     double maxFactor = std::numeric_limits<double>::infinity());

// The "HLChars" setting as break characters: the Farsi question mark and comma
// made ASCII, characters 0..32 (blanks included) removed.
AnsiString BreakCharsFromSetting(const AnsiString& setting);
