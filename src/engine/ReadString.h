#pragma once
// The recorded-speech reader: turns a Farsi run into words, looks each word up
// in the recorded-speech database and plays the recordings one after another
// through the chained player, reporting line starts ("~NewLine~") and the end
// of the run ("~ENDLINE~"). One reader per process, reached through the Reader
// functions below; everything runs on the user-interface thread.

#include "AnsiText.h"
#include "BassStream.h"
#include "EventLoop.h"
#include "SpeechStream.h"
#include "TimerThread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Markers in the word list and the play queue.
inline const AnsiString kNewLineMarker = "~NewLine~";
inline const AnsiString kEndLineMarker = "~ENDLINE~";
// The byte that marks a piece ending in a kasra (an ezafe piece).
inline constexpr char kKasreMark = '\x07';

class TReadString : public TTimerThread {
public:
    using TNotify = std::function<void()>;

    // Opens the database at dataPath; created suspended and resumed by the caller.
    TReadString(const std::string& dataPath, EventLoop& loop = EventLoop::Main());
    ~TReadString() override;

    // Starts reading Text (any earlier run is replaced); its first word starts
    // before this returns, and no event fires before the next turn of the loop.
    void Speak(const AnsiString& Text);
    // Stops the sound and forgets the run.
    void StopReading();

    int FSpeed = 0;
    TNotify OnNewLine;
    TNotify OnEnd;

    const AnsiString& Text() const { return FText; }
    const std::vector<AnsiString>& Words() const { return FWords; }
    const std::vector<AnsiString>& Queue() const { return FQueue; }
    bool Reading() const { return FReading; }
    bool Playing() const { return FPlaying; }
    TSpeechStream& Stream() { return *FStream; }

protected:
    void Execute() override;

private:
    void Tick();
    void QueueWord(const AnsiString& Word, bool NextIsKasre);
    void QueueEntry(const AnsiString& Entry);
    AnsiString PlayableSound(const AnsiString& Piece);
    void PlayHead();
    void PlayMarker(const AnsiString& Marker);
    void Report(const AnsiString& Marker);
    void Fire(const AnsiString& Marker);
    void DropHeldEvents();
    void LookUpWords();
    void PieceEnded();
    void TickSoon();

    AnsiString FText;
    std::size_t FWordIndex = 0;
    std::vector<AnsiString> FSourceWords;
    std::vector<AnsiString> FWords;
    std::vector<AnsiString> FQueue;
    std::unique_ptr<TSpeechStream> FStream;
    std::unique_ptr<TBassStream> FPlayer;
    bool FPlaying = false;
    bool FReading = false;
    bool FInTick = false;
    // While Speak runs, marker events are held until the next turn of the loop.
    bool FHoldEvents = false;
    std::vector<AnsiString> FHeldMarkers;
    EventLoop::TimerId FHeldTimer = EventLoop::kNoTimer;
    EventLoop::TimerId FSoon = EventLoop::kNoTimer;
};

// --- Text preparation of the reader (exposed for tests) ---

// With the "Kasre" setting on: a kasra that ends a word moves, with the letter
// before it, into a piece of its own marked by kKasreMark.
AnsiString SplitKasre(const AnsiString& Text);
// CR/LF to blanks, blanks trimmed and single, "((" / "))" halved, the verb
// prefixes "مي " and "نمي " joined to the next word.
AnsiString CleanReaderText(const AnsiString& Text);
// Tokens by character kind (TAB alone, digits, Latin letters, bytes 127-255,
// other characters; a blank ends a token), digit runs read as numbers.
std::vector<AnsiString> TokenizeReaderText(const AnsiString& Text);
// A digit run as the reader says it: number words with the units left as
// digits ("1000" gives "1 هزار "). Runs longer than twelve digits are
// read digit by digit.
AnsiString ReadNumber(const AnsiString& Digits);

// --- Settings ---

// The "Kasre" key of section "Speech" in the program folder's Zozevar.ini,
// read once on first use.
bool KasreSplitting();
void SetKasreSplitting(bool on);
// The speech manager's "FarsiMute": silences the reader except one-letter runs.
bool FarsiMute();
void SetFarsiMute(bool on);

// --- Reader functions over the one process-wide reader ---

inline constexpr int kReaderOk = 0;
inline constexpr int kReaderExists = 254;
inline constexpr int kReaderMissing = 255;
inline constexpr int kReaderNotReady = -1;

// 0: reader created; 254: it already exists.
int ReaderInit(const std::string& dataPath);
// 0; 255 before ReaderInit.
int ReaderSpeak(const AnsiString& Text);
// 0; -1 before ReaderInit.
int ReaderStop();
// 0; -1 before ReaderInit. Either handler may be empty.
int ReaderSetEvents(TReadString::TNotify OnEnd, TReadString::TNotify OnNewLine);
// Stores and returns the speed.
int ReaderSetSpeed(int Speed);
// Frees the reader (before the event loop it runs on goes away); 0, or -1
// when there is none.
int ReaderDone();
// The reader, or null before ReaderInit.
TReadString* Reader();
