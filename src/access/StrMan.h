#pragma once
// The one object through which the user interface talks. Every announcement
// reaches speech through Speak and the braille display through SendToDisplay.
// The speech path is chosen once, from the setting SpeechType:
//   0  the mixed reader: Farsi runs from recordings, Latin runs through the
//      English engine;
//   1  the full Farsi engine; when its data cannot be loaded the manager says
//      so once and uses path 0;
//   other values: no speech.
// Outgoing texts pass through the character maps of the settings file.

#include "AnsiText.h"
#include "Eci.h"
#include "Timer.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TFarsiLatinTTS;
class TTTS;

// The settings shared by the speech and braille code.
struct TTactileSettings {
    int FarsiAnalizeTimeout = 1; // seconds for cutting unknown words; 0 or less: 15
    bool FarsiMute = false;
    std::string DataPath; // the recorded-speech database in use
};

// Start-up cannot go on: the message is shown and the program ends. Path is
// the voice file looked for.
class TTactileError : public std::runtime_error {
public:
    TTactileError(const std::string& message, std::string path)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Reads the settings above from Zozevar.ini. When neither the "Data" path nor
// ProgramFolder() + "DataBase/Data.STM" nor the installed voice that
// ProgramFolder() + "Data/Data.stm" links to (any case) names a file, throws
// TTactileError("Data.STM Not Find!!!") with the "Data" path, or the
// installed voice's when the settings name none.
TTactileSettings LoadTactileSettings();

// Ordered (from, to) byte pairs; each pair replaces every `from` in the text.
using TCharMap = std::vector<std::pair<char, char>>;
TCharMap ReadCharMap(const std::string& iniFile, const std::string& section);
void ApplyCharMap(const TCharMap& map, AnsiString& text);

class TStrMan {
public:
    static constexpr int kSpeedKeyIntervalMs = 50;
    static constexpr int kMaxLatinRate = 100;
    static constexpr int kMinLatinRate = 20;
    static constexpr int kLatinRateStep = 5;
    // The full engine's diphone speed factor moves in these steps within these bounds.
    static constexpr float kDiphoneSpeedStep = 0.05F;
    static constexpr float kMinDiphoneSpeed = 0.2F;
    static constexpr float kMaxDiphoneSpeed = 1.6F;

    // With a new English engine instance.
    explicit TStrMan(EventLoop& loop = EventLoop::Main());
    // With an existing English engine instance handed to the mixed reader.
    TStrMan(ECIHand eciHandle, EventLoop& loop = EventLoop::Main());
    // Silences what it was saying.
    ~TStrMan();
    TStrMan(const TStrMan&) = delete;
    TStrMan& operator=(const TStrMan&) = delete;

    // Queues text (cp1256) on the current path. CR becomes TAB and one trailing
    // TAB is dropped. With flush the queued texts are forgotten; a text already
    // sounding is not cut (call Stop for that).
    void Speak(const AnsiString& text, bool flush);
    // Silences speech at once and forgets everything queued.
    void Stop();
    // Shows text on the braille display with the caret at caretPos (1-based; 0 or less: none).
    void SendToDisplay(const AnsiString& text, int caretPos);

    // The current utterance: TAB + text for every Speak since the last Stop.
    AnsiString SpokenText;
    int SpokenPos = 0;

    // Optional hooks: a run reported a new line; a run ended (Finished: it was the last).
    std::function<void(TStrMan* sender, const AnsiString& text, int pos)> OnSpeechProgress;
    std::function<void(TStrMan* sender, bool finished)> OnSpeechEnd;
    // When assigned, progress reports show SpokenText through it.
    std::function<void(const AnsiString& text)> TextControl;

    int SpeechType() const { return speechType_; }
    int SpeechFlag() const { return speechFlag_; }
    // The speaking rate of the English engine, changed by Ctrl+Alt+PageUp/PageDown;
    // a speech manager made anew keeps the rate so chosen.
    int LatinRate() const { return latinRate_; }
    TFarsiLatinTTS* Reader() const { return FReader.get(); }
    // The full engine of speech type 1; null on the other paths.
    TTTS* Tts() const { return FTts.get(); }

    // The last line handed to the display and its caret as sent (caretPos - 1).
    AnsiString DisplayText;
    int DisplayCaret = -1;

private:
    void ReadSettings();
    void CreateEngine(EventLoop& loop);
    bool ChangeEngineSpeed(bool faster);
    void SpeedKeyTimerTimer();
    bool ChangeLatinRate(int step, const AnsiString& confirmation);

    TTimer SpeedKeyTimer;
    std::unique_ptr<TTTS> FTts;
    std::unique_ptr<TFarsiLatinTTS> FReader;
    TCharMap speechMap_;
    TCharMap displayMap_;
    int speechType_ = 0;
    int speechFlag_ = 0;
    int latinSetting_ = 0; // "EngSpeechSpeed" as read
    int latinRate_ = 0;
};
