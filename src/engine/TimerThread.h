#pragma once
// The cooperative "thread" of the speech code: a timer that runs one step of
// its worker per tick on the user-interface thread. Workers (the mixed reader,
// the recorded-speech reader, the edit reader) override Execute and call
// RunStep from it, which runs their step exactly once per tick.

#include "EventLoop.h"
#include "Timer.h"

#include <functional>

class TTimerThread : public TTimer {
public:
    static constexpr int kTickMs = 50;

    // Enabled unless createSuspended; ticks every kTickMs.
    explicit TTimerThread(bool createSuspended, EventLoop& loop = EventLoop::Main());
    ~TTimerThread() override = default;

    // Sets Terminated, disables the timer, fires OnTerminate and, with
    // FreeOnTerminate, deletes the object (which must then live on the heap).
    void Terminate();
    void Resume() { SetEnabled(true); }

    bool Terminated = false;
    bool FreeOnTerminate = false;
    std::function<void(TTimerThread* Sender)> OnTerminate;

protected:
    // The worker's step; called on every tick.
    virtual void Execute() = 0;
    // Runs step once: clears FInStep, runs it, sets FInStep (cleared again
    // after the tick's Execute returns).
    void RunStep(const std::function<void()>& step);
    // Execute's usual body: the step, unless terminated or already run.
    void RunStepOnce(const std::function<void()>& step) {
        if (!Terminated && !FInStep)
            RunStep(step);
    }

    bool FInStep = false;

private:
    void Timer() final;
};
