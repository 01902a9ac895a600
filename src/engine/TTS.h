#pragma once
// The full Farsi text-to-speech engine as one object. It queues texts, cuts
// them into sentences, has each sentence's words analysed, turns the analysed
// words into units for the chosen back end and drives that back end sentence
// by sentence until the queue is empty.
//
// Back ends: 0 and 1 play recordings (whole words from the recorded-speech
// database, else syllable sounds from the syllable lexicon); 3 speaks the
// syllables' phonetic forms through the Latin voice; 2 speaks the syllables'
// diphone lines (.pho text, with the phrase contours) through the diphone
// voice; 4 speaks full-context labels through the parametric voices. A voice
// whose file cannot be loaded says so once and back end 3 speaks instead.
//
// Every wait (between recorded sentences, pause units) is a timed
// continuation on the event loop; Stop cancels them. The sentence after the
// one sounding is analysed while it sounds, one step per turn of the loop.

#include "AnsiText.h"
#include "BassPlay.h"
#include "EventLoop.h"
#include "SentencePasses.h"
#include "Timer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class TSpeechStream;
// The lexicons and symbol names, shared by the engines of one process.
struct TTTSSharedData;
class TECIPlayer;
class TMBRPlayer;
class THTSPlayer;

// The engine cannot start: a data file is missing or damaged.
class TTTSError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The switches of section "Setting" (or the section ReloadSettings names).
struct TTTSSettings {
    AnsiString Erab_NotSylab;
    AnsiString Erab_NotFound;
    bool Read_Symbol = false;
    bool AddKasreVowel = false;
    bool Tabdil_Hamze = false;
    bool Analyse_Kasre = false;
    bool Tabdil_Abbreviation = false;
    bool Tabdil_Ebarat = false;
    bool Tabdil_Va_O = false;
    int Delay1 = 0, Delay2 = 0, Delay3 = 0;
    bool Read_Book = false;
};

// Where the engine's data lives: the folder of the lexicons and Symbols.dat,
// and the recorded-speech database.
struct TTTSPaths {
    std::string DataPath;   // ends with "/"
    std::string StreamFile; // Data.stm
};
// The paths the settings file names ("NewData", "Data"), with the program
// folder's "Data/" when the folder named does not exist.
TTTSPaths DefaultTTSPaths();

class TTTS {
public:
    static constexpr int kKeyIntervalMs = 20;
    static constexpr int kJoinBytes = 7000;
    static constexpr int kSentenceGapMs = 200;
    static constexpr int kLatinSpeedStep = 5;

    // Loads Symbols.dat, the lexicons (once per process and folder) and opens
    // the recorded-speech database; throws TTTSError naming what is missing.
    explicit TTTS(const TTTSPaths& paths = DefaultTTSPaths(), EventLoop& loop = EventLoop::Main());
    ~TTTS();
    TTTS(const TTTS&) = delete;
    TTTS& operator=(const TTTS&) = delete;

    // Queues a text (cp1256); Flush first silences and forgets everything.
    void Speak(const AnsiString& Text, bool Flush, const AnsiString& OutFile = {});
    // Silences every back end, cancels every wait and empties every queue.
    void Stop();
    void SetBackEnd(std::uint8_t Kind);
    void SetLatinRate(int Rate);
    void SetDiphoneSpeed(float Factor);
    void SpeedUp();
    void SpeedDown();
    void LoadVoiceSettings(const std::string& Section);
    void ReloadSettings(const std::string& Section);

    // The recorded-speech player's near-end event, and the end of a text in a
    // synthesising back end.
    void NextUnit();
    void NextSentence();

    std::uint8_t BackEnd() const { return FBackEnd; }
    int LatinRate() const { return FLatinRate; }
    float DiphoneSpeed() const { return FDiphoneSpeed; }
    bool Speaking() const { return FSpeaking; }
    bool Active() const { return FActive; }
    bool Busy() const { return FBusy; }
    const TTTSSettings& Settings() const { return FSettings; }
    const std::deque<AnsiString>& Sentences() const { return FSentences; }
    TBassPlay& Player() { return FPlayer; }
    TECIPlayer& Eci() { return *FEci; }
    TMBRPlayer& Diphone() { return *FDiphone; }
    THTSPlayer& Hts() { return *FHts; }
    const TLexicons& Lexicons() const;
    // The spoken name of a symbol from Symbols.dat, empty when it has none.
    AnsiString SymbolName(const AnsiString& symbol) const;

    // When true (after construction) the voice keys also handle PageUp and
    // PageDown; the speech manager takes those over.
    bool FSpeedKeys = true;

    std::function<void(TTTS* Sender)> OnWordsAnalysed;
    std::function<void(TTTS* Sender, bool Finished)> OnDone;
    // What a sentence hands to its back end: the unit list of the recorded
    // voices, or the text of the other voices (.pho text, label text).
    std::function<void(TTTS* Sender, std::uint8_t BackEnd, const std::vector<AnsiString>& Units)>
        OnHandOver;

private:
    void ReadSettings(const std::string& section);
    void ProcessNextText();
    void CutSentences(const AnsiString& text);
    void AnalyseHead();
    void AnalyseAhead();
    TWordList Analyse(const AnsiString& sentence);
    void SpeakSentence();
    void SpeakLatinSentence();
    void BuildUnits();
    void HandOverRecorded();
    void HandOverPhonetic();
    void SpeakLatin(const AnsiString& text);
    void HandOverDiphone();
    void HandOverParametric();
    AnsiString ParametricText() const;
    std::uint8_t AvailableBackEnd(std::uint8_t kind) const;
    int PauseDelay(char digit) const;
    void AfterSentence();
    void ContinueUnits();
    bool PlayHeadUnit();
    std::string UnitSound(const AnsiString& unit);
    bool SpeakSingleChar();
    void Finish(bool Finished);
    void KeyTimerTimer();
    void VoiceKey(std::uint8_t kind, const char* spokenUtf8);
    void ParametricVoiceKey(const char* file, int voice, const char* spokenUtf8);
    void SpeedKey(bool up);
    void NewEciPlayer();
    void Wait(int ms, std::function<void()> then);
    void CancelWaits();

    EventLoop& FLoop;
    std::string FDataPath;
    std::shared_ptr<TTTSSharedData> FData;
    std::unique_ptr<TSpeechStream> FStream;
    TBassPlay FPlayer;
    std::unique_ptr<TECIPlayer> FEci;
    std::unique_ptr<TMBRPlayer> FDiphone;
    std::unique_ptr<THTSPlayer> FHts;
    TTimer FKeyTimer;

    TTTSSettings FSettings;
    bool FSpeakCharWithVoice = false;
    int FMaxWords = 20;
    std::uint8_t FBackEnd = 2;
    bool FSavedAnalyseKasre = false;
    int FLatinRate = 0;
    float FDiphoneSpeed = 1.0F;

    AnsiString FText;
    AnsiString FOutFile;
    bool FOutFileBegun = false; // a sentence has been written to FOutFile
    std::deque<AnsiString> FTexts;
    std::deque<AnsiString> FSentences;
    std::vector<AnsiString> FWords;
    TWordList FRecords;
    // The next sentence, analysed while the current one sounds.
    std::optional<std::pair<AnsiString, TWordList>> FAhead;
    std::deque<AnsiString> FUnits;
    TContextCues FCues;
    bool FStopped = false;
    bool FBusy = false;
    bool FSpeaking = false;
    bool FActive = false;
    bool FSingleChar = false;
    bool FTextIsLatin = false;
    std::int64_t FStartTime = 0;
    std::set<EventLoop::TimerId> FWaits;
    EventLoop::TimerId FNotice = EventLoop::kNoTimer;
};
