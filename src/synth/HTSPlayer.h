#pragma once
// The player of the parametric voices: full-context label text (see
// HTSGenLab.h) becomes a WAV image through the parametric synthesis library
// (QorTTS.h), is scaled to a set loudness and played through the player's own
// TBassPlay, or written to a file. The owner hears of the end of each
// utterance through OnFinish, raised from a short timer on the event loop.
//
// Text given to Speak waits in Pending until the feed timer's next tick (every
// 200 ms), so a text that arrives while another plays replaces it then. The
// library blocks the loop while it synthesises. So that speech starts soon,
// an utterance is synthesised in two parts: its first word (played at once,
// without the leading pause's silence), then, while that word sounds, the
// rest, which follows it at the join.
//
// A voice that cannot be opened is reported once through ShowMessage; the
// player then stays silent, but every utterance still ends with OnFinish so
// that its owner never waits for ever.

#include "AnsiText.h"
#include "BassPlay.h"
#include "QorTTS.h"
#include "Timer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class THTSPlayer {
public:
    explicit THTSPlayer(const AnsiString& VoiceFile);
    virtual ~THTSPlayer();
    THTSPlayer(const THTSPlayer&) = delete;
    THTSPlayer& operator=(const THTSPlayer&) = delete;

    // Text := Labels; the labels wait for the feed timer, or are written to
    // OutFile at once when it is not empty.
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
    bool OpenVoice(const AnsiString& path);
    // The image of one text, loudness scaled; empty when nothing came of it.
    std::string Synthesise(const AnsiString& labels);
    void PlayPending();
    void PrepareRest();
    void DropRest();
    bool PlayImage(const std::string& image);
    void FeedTick();
    void JoinHandler();
    void EndTick();

    bool FHasVoice = false;
    AnsiString FRest;       // labels of the utterance after its first word
    std::string FRestImage; // ...synthesised, waiting for the join
    EventLoop::TimerId FPrepare = EventLoop::kNoTimer;
};

// Label text cut after the labels of its first word: the lines before the
// first label of word 2 and the rest (empty for a text of one word).
std::pair<AnsiString, AnsiString> SplitAfterFirstWord(const AnsiString& labels);

// Drops the silence before the first audible sample of a 16-bit image but
// for marginMs.
void TrimLeadingSilence(std::string& image, int marginMs);

// The loudest sample of a 16-bit image (after its 44-byte header) is made
// volume x 32512; an image of silence stays as it is.
void NormalizeWave(std::string& image, double volume);

// The "HLChars" setting as break characters: the Farsi question mark and comma
// made ASCII, characters 0..32 (blanks included) removed.
AnsiString BreakCharsFromSetting(const AnsiString& setting);
