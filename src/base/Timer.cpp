/*
 * Keeps at most one loop timer per object: a change of interval or enabled state stops the old one
 * and, only when enabled with a positive interval, starts another whose ticks call Timer.
 */
#include "Timer.h"

TTimer::TTimer(EventLoop& loop) : loop_(loop) {
    Restart();
}

TTimer::~TTimer() {
    loop_.StopTimer(id_);
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::Timer() {
    if (OnTimer)
        OnTimer();
}

void TTimer::Restart() {
    loop_.StopTimer(id_);
    id_ = EventLoop::kNoTimer;
    if (enabled_ && interval_ > 0)
        id_ = loop_.StartTimer(interval_, [this] { Timer(); });
}
