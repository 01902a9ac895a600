#pragma once
// The mixed reader, speech path 0 of the speech manager: cuts each text into
// Farsi runs and Latin runs and speaks them one after another, Farsi runs
// through the recorded-speech reader (ReadString.h) and Latin runs through the
// English ECI engine. Each run reports its lines (OnProgress) and its end
// (OnRunEnd); the owner answers an end with RunDone, which moves to the next
// run.
//
// Runs on the user-interface thread; a tick every 50 ms starts the next run.
// Speak starts an idle reader at once, and RunDone starts the next run on the
// next turn of the loop, without waiting for a tick.

#include "AnsiText.h"
#include "Eci.h"
#include "EciTTS.h"
#include "EventLoop.h"
#include "TimerThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFarsiLatinTTS : public TTimerThread {
public:
    // Sender, index of the run, "Farsi" or "Latin", the runs.
    using TProgressEvent =
        std::function<void(TFarsiLatinTTS* Sender, int RunIndex, const AnsiString& Kind,
                           const std::vector<AnsiString>& Runs)>;
    // Sender, whether this was the last run, "Farsi" or "Latin".
    using TRunEndEvent =
        std::function<void(TFarsiLatinTTS* Sender, bool Finished, const AnsiString& Kind)>;

    // The handle value that asks the reader to make (and own) its ECI instance.
    static ECIHand NewEciInstance() { return reinterpret_cast<ECIHand>(~std::uintptr_t{0}); }

    // EciHandle: an instance to use, or NewEciInstance(). Sets the instance's
    // input type to 1 (annotations honoured) and registers the index callback.
    TFarsiLatinTTS(ECIHand EciHandle, TRunEndEvent OnRunEnd, TProgressEvent OnProgress,
                   EventLoop& loop = EventLoop::Main());
    ~TFarsiLatinTTS() override;

    // Cuts Text into runs and appends them; Flush first forgets every queued
    // run (a run already sounding goes on).
    void Speak(const AnsiString& Text, bool Flush);
    // Silences the run being spoken and forgets all runs.
    void Stop();
    // The owner's answer to OnRunEnd: moves to the next run.
    void RunDone();
    // Speed of the recorded-speech reader.
    void SetFarsiSpeed(int N);
    // Speaking rate of the English engine: sends the annotation `vs<60+N>.
    void SetLatinSpeed(int N);

    // Cuts the next run from the front of Text: Latin letters and bytes
    // 127-255 decide its kind, everything else joins the run in progress.
    // Returns false when Text holds nothing but blanks.
    static bool NextRun(AnsiString& Text, AnsiString& Run, bool& Latin);
    // Every run of Text, each prefixed with "F" or "E".
    static std::vector<AnsiString> SplitRuns(AnsiString Text);

    TProgressEvent OnProgress;
    TRunEndEvent OnRunEnd;

    const std::vector<AnsiString>& Runs() const { return FRuns; }
    int RunIndex() const { return FRunIndex; }
    bool Busy() const { return FBusy; }
    ECIHand EciHandle() const { return FEciHandle; }
    int FarsiSpeed() const { return FFarsiSpeed; }
    int LatinSpeed() const { return FLatinSpeed; }

protected:
    void Execute() override;

private:
    static ECICallbackReturn EciCallback(ECIHand hEngine, ECIMessage Msg, long lParam, void* pData);
    void StartNextRun();
    void StartSoon();
    void FarsiNewLine();
    void FarsiEnd();
    void ReportProgress(const AnsiString& Kind);
    void ReportRunEnd(const AnsiString& Kind);
    void EndRunSoon(const AnsiString& Kind);
    bool NextRunContinuesLine() const;

    ECIHand FEciHandle = NULL_ECI_HAND;
    bool FOwnsEci = false;
    std::vector<AnsiString> FRuns;
    bool FBusy = false;
    std::unique_ptr<TEciTTS> FEci;
    int FFarsiSpeed = 0;
    int FLatinSpeed = 0;
    bool FCurrentIsFarsi = false;
    int FRunIndex = 0;
    bool FHold = false;
    EventLoop::TimerId FSoon = EventLoop::kNoTimer;
    // Relays handed to the reader carry this token, so that a reader event
    // that outlives this object is dropped.
    std::shared_ptr<TFarsiLatinTTS*> FAlive;
};
