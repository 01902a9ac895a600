/*
 * Each tick runs Execute, then clears FInStep, which RunStep set, so every later tick may run its
 * step again.
 */
#include "TimerThread.h"

TTimerThread::TTimerThread(bool createSuspended, EventLoop& loop) : TTimer(loop) {
    SetEnabled(!createSuspended);
    SetInterval(kTickMs);
}

void TTimerThread::Terminate() {
    Terminated = true;
    SetEnabled(false);
    if (OnTerminate)
        OnTerminate(this);
    // Deleting comes last, since nothing may touch the object afterwards.
    if (FreeOnTerminate)
        delete this;
}

void TTimerThread::RunStep(const std::function<void()>& step) {
    FInStep = false;
    step();
    FInStep = true;
}

void TTimerThread::Timer() {
    Execute();
    FInStep = false;
}
