#pragma once
// A timer in the manner of the classic component: an interval in milliseconds,
// an Enabled switch and an OnTimer handler. Interval 0 means off. Runs on an
// EventLoop, so tests drive it on the virtual clock.

#include "EventLoop.h"

#include <functional>

class TTimer {
public:
    explicit TTimer(EventLoop& loop = EventLoop::Main());
    virtual ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;

protected:
    // One tick; calls OnTimer. Derived workers run their step here.
    virtual void Timer();
    EventLoop& Loop() const { return loop_; }

private:
    void Restart();

    EventLoop& loop_;
    int interval_ = 1000;
    bool enabled_ = true;
    EventLoop::TimerId id_ = EventLoop::kNoTimer;
};
