#pragma once
// The thin wrapper around one ECI instance through which the mixed reader
// speaks its Latin runs, and the way a run is fed to the engine: its lines
// with index marks between them, and a final mark that reports the run's end.

#include "AnsiText.h"
#include "Eci.h"

// Index marks in the text stream.
inline constexpr int kEciLineIndexBase = 1000000; // + k: end of line k (a TAB followed it)
inline constexpr int kEciRunEndIndex = 1010000;   // end of the run

// Forwards each operation to the ECI function of the same role; does not own
// the instance.
class TEciTTS {
public:
    explicit TEciTTS(ECIHand Handle) : FHandle(Handle) {}
    ~TEciTTS() { FHandle = NULL_ECI_HAND; }
    TEciTTS(const TEciTTS&) = delete;
    TEciTTS& operator=(const TEciTTS&) = delete;

    void AddText(const AnsiString& Text);
    void SetParam(ECIParam Param, int Value);
    void Stop();
    // False when the engine did not take the text (it never started).
    bool Synthesize();
    void RegisterCallback(ECICallback Callback, void* Data);
    void InsertIndex(int Index);
    ECIHand Handle() const { return FHandle; }

private:
    ECIHand FHandle;
};

// Speaks a Latin run (without its "E" prefix): each TAB-separated line is sent
// (lone punctuation bracketed, the edit reader's "x Deleted" bracketed), a TAB
// after a line adds its line index, and the run ends with kEciRunEndIndex and
// a synthesis. An empty run sends nothing. True when the engine took the run,
// so that its end will be reported; false for an empty run or an engine that
// never started. A run whose line goes on in the next run (the Farsi words of
// the same phrase) ends without the sentence pause a line ends with.
bool SpeakLatinRun(TEciTTS& Eci, const AnsiString& Text, bool ContinuesLine = false);

// What an ECI callback message means for the mixed reader.
enum class TEciReport { None, Progress, RunEnd };
TEciReport DecodeEciMessage(ECIMessage Msg, long Param);
