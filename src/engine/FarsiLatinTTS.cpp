/*
 * Splits text into alternating Latin and Farsi runs and speaks them one at a time on the event
 * loop. SplitRuns cuts the text with NextRun and tags each run with F or E. Speak appends the runs
 * to FRuns, and StartNextRun sends the run at FRunIndex either to the ECI engine or to the
 * recorded-speech reader, setting FBusy. Each engine reports back through EciCallback or the
 * reader relays into ReportProgress and ReportRunEnd. The owner must answer each end with RunDone,
 * which advances FRunIndex, clears FBusy and schedules the next start.
 */
#include "FarsiLatinTTS.h"

#include "ReadString.h"
#include "TextBits.h"

#include <string>

namespace {

const AnsiString kFarsiKind = "Farsi";
const AnsiString kLatinKind = "Latin";
constexpr char kFarsiPrefix = 'F';
constexpr char kLatinPrefix = 'E';
// `vs<kNormalLatinSpeed + N> sets the English engine's rate.
constexpr int kNormalLatinSpeed = 60;

enum class RunState { None, Latin, Farsi };

using textbits::IsLatinLetter;

bool IsFarsiByte(unsigned char c) {
    return c >= 127;
}

} // namespace

TFarsiLatinTTS::TFarsiLatinTTS(ECIHand EciHandle, TRunEndEvent OnRunEnd_,
                               TProgressEvent OnProgress_, EventLoop& loop)
    : TTimerThread(false, loop), OnProgress(std::move(OnProgress_)), OnRunEnd(std::move(OnRunEnd_)),
      FAlive(std::make_shared<TFarsiLatinTTS*>(this)) {
    FEciHandle = EciHandle;
    // The all-ones sentinel from NewEciInstance asks for a private instance, and FOwnsEci then
    // makes the destructor delete it.
    if (EciHandle == NewEciInstance()) {
        FEciHandle = eciNew();
        FOwnsEci = true;
    }
    FEci = std::make_unique<TEciTTS>(FEciHandle);
    FEci->SetParam(eciInputType, 1);
    FEci->RegisterCallback(&TFarsiLatinTTS::EciCallback, this);
}

TFarsiLatinTTS::~TFarsiLatinTTS() {
    Loop().StopTimer(FSoon);
    // An owned instance is deleted outright; a borrowed one only loses the callback, so the engine
    // no longer passes this object's pointer to EciCallback.
    if (FOwnsEci)
        eciDelete(FEciHandle);
    else
        FEci->RegisterCallback(nullptr, nullptr);
}

bool TFarsiLatinTTS::NextRun(AnsiString& Text, AnsiString& Run, bool& Latin) {
    Text = textbits::TrimBlanks(Text);
    if (Text.empty())
        return false;
    // Example: "salam سلام" becomes "salam سلام " here. The blank before the first Farsi byte
    // stays in the Latin run "salam " and Text keeps "سلام ". The next call returns that as a
    // Farsi run, and the call after trims to nothing and returns false.
    Text += ' ';
    RunState state = RunState::None;
    // Latin starts true, so a run of only digits and signs is sent as Latin.
    Latin = true;
    std::size_t end = 0;
    for (; end < Text.size(); ++end) {
        const auto c = static_cast<unsigned char>(Text[end]);
        if (IsLatinLetter(c)) {
            if (state == RunState::Farsi)
                break;
            state = RunState::Latin;
            Latin = true;
        } else if (IsFarsiByte(c)) {
            if (state == RunState::Latin)
                break;
            state = RunState::Farsi;
            Latin = false;
        }
    }
    Run = Text.substr(0, end);
    Text.erase(0, end);
    // A TAB that ends a run belongs to the next one, which starts the new line.
    if (!Text.empty() && !Run.empty() && Run.back() == '\t') {
        Run.pop_back();
        Text.insert(0, 1, '\t');
    }
    return true;
}

std::vector<AnsiString> TFarsiLatinTTS::SplitRuns(AnsiString Text) {
    std::vector<AnsiString> runs;
    AnsiString run;
    bool latin = true;
    while (NextRun(Text, run, latin))
        runs.push_back((latin ? kLatinPrefix : kFarsiPrefix) + run);
    return runs;
}

void TFarsiLatinTTS::Speak(const AnsiString& Text, bool Flush) {
    if (Flush) {
        FRuns.clear();
        // Clearing FBusy lets StartNextRun below begin the new first run without waiting for an
        // end report.
        FBusy = false;
        FRunIndex = 0;
    }
    FHold = false;
    for (AnsiString& run : SplitRuns(Text))
        FRuns.push_back(std::move(run));
    // An idle reader starts at once (no run reports anything before the next
    // turn of the loop).
    StartNextRun();
}

void TFarsiLatinTTS::Stop() {
    Loop().StopTimer(FSoon);
    FSoon = EventLoop::kNoTimer;
    // Only the engine of the current run is silenced.
    if (FCurrentIsFarsi)
        ReaderStop();
    else
        FEci->Stop();
    FRuns.clear();
    FBusy = false;
    FRunIndex = 0;
}

void TFarsiLatinTTS::RunDone() {
    // The index stops at the queue's size, so an extra RunDone cannot move past the end.
    if (FRunIndex < static_cast<int>(FRuns.size()) && !FHold)
        ++FRunIndex;
    FBusy = false;
    // The start is deferred to the loop's next turn, and FSoon makes repeated calls schedule a
    // single start.
    StartSoon();
}

void TFarsiLatinTTS::SetFarsiSpeed(int N) {
    FFarsiSpeed = N;
    ReaderSetSpeed(N);
}

void TFarsiLatinTTS::SetLatinSpeed(int N) {
    FLatinSpeed = N;
    // For N = 10 this sends "`vs70", followed by Synthesize as with a spoken run.
    FEci->AddText("`vs" + std::to_string(kNormalLatinSpeed + N));
    FEci->Synthesize();
}

void TFarsiLatinTTS::Execute() {
    // Each tick retries StartNextRun, which does nothing while a run is busy or the queue is used
    // up.
    RunStepOnce([this] { StartNextRun(); });
}

void TFarsiLatinTTS::StartSoon() {
    if (FSoon != EventLoop::kNoTimer)
        return;
    FSoon = Loop().CallLater(0, [this] {
        FSoon = EventLoop::kNoTimer;
        StartNextRun();
    });
}

void TFarsiLatinTTS::StartNextRun() {
    // Only one run sounds at a time: FBusy stays set until RunDone, Speak with Flush, or Stop
    // clears it.
    if (FRunIndex >= static_cast<int>(FRuns.size()) || FBusy)
        return;
    FBusy = true;
    AnsiString run = FRuns[static_cast<std::size_t>(FRunIndex)];
    FCurrentIsFarsi = !run.empty() && run[0] == kFarsiPrefix;
    run.erase(0, 1);
    // A run that can never end (no English engine, no reader) reports its
    // end at once, so that the runs after it are still spoken.
    if (!FCurrentIsFarsi) {
        if (!SpeakLatinRun(*FEci, run, NextRunContinuesLine()))
            EndRunSoon(kLatinKind);
        return;
    }
    std::weak_ptr<TFarsiLatinTTS*> alive = FAlive;
    ReaderSetEvents(
        [alive] {
            if (auto self = alive.lock())
                (*self)->FarsiEnd();
        },
        [alive] {
            if (auto self = alive.lock())
                (*self)->FarsiNewLine();
        });
    if (ReaderSpeak(run) != kReaderOk)
        EndRunSoon(kFarsiKind);
}

// True when the run after the current one goes on with the same line: it
// does not start a new line with a TAB (a new announcement always does).
bool TFarsiLatinTTS::NextRunContinuesLine() const {
    const auto next = static_cast<std::size_t>(FRunIndex) + 1;
    // Index 1 is the first character after the F or E prefix, and the size check guarantees it
    // exists. When there is no next run, the line ends with its pause.
    return next < FRuns.size() && FRuns[next].size() > 1 && FRuns[next][1] != '\t';
}

void TFarsiLatinTTS::EndRunSoon(const AnsiString& Kind) {
    std::weak_ptr<TFarsiLatinTTS*> alive = FAlive;
    Loop().CallLater(0, [alive, Kind] {
        if (auto self = alive.lock())
            (*self)->ReportRunEnd(Kind);
    });
}

void TFarsiLatinTTS::FarsiNewLine() {
    ReportProgress(kFarsiKind);
}

void TFarsiLatinTTS::FarsiEnd() {
    ReportRunEnd(kFarsiKind);
}

void TFarsiLatinTTS::ReportProgress(const AnsiString& Kind) {
    if (OnProgress)
        OnProgress(this, FRunIndex, Kind, FRuns);
}

void TFarsiLatinTTS::ReportRunEnd(const AnsiString& Kind) {
    // Finished holds for the last run or beyond. With three runs, index 2 gives 2 >= 2; an empty
    // queue gives 0 >= -1.
    if (OnRunEnd)
        OnRunEnd(this, FRunIndex >= static_cast<int>(FRuns.size()) - 1, Kind);
}

ECICallbackReturn TFarsiLatinTTS::EciCallback(ECIHand, ECIMessage Msg, long lParam, void* pData) {
    // The destructor registers a null data pointer on a borrowed instance, so such messages are
    // only acknowledged.
    if (pData == nullptr)
        return eciDataProcessed;
    auto* self = static_cast<TFarsiLatinTTS*>(pData);
    switch (DecodeEciMessage(Msg, lParam)) {
    case TEciReport::Progress:
        self->ReportProgress(kLatinKind);
        break;
    case TEciReport::RunEnd:
        self->ReportRunEnd(kLatinKind);
        break;
    case TEciReport::None:
        break;
    }
    return eciDataProcessed;
}
