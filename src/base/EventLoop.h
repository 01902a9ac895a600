#pragma once
// The one loop on which every step of the program runs.
//
// Timers, timed continuations (the waits of the speech code, which must not
// block the keyboard) and work handed over from foreign threads all go through
// this interface. The program runs on `QtEventLoop`; tests run on
// `VirtualEventLoop`, whose clock moves only when the test advances it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

class EventLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;
    static constexpr TimerId kNoTimer = 0;

    virtual ~EventLoop() = default;

    // Runs onTick every intervalMs (> 0) until StopTimer.
    virtual TimerId StartTimer(int intervalMs, Task onTick) = 0;
    // Runs task once after delayMs (0: on the next turn of the loop).
    virtual TimerId CallLater(int delayMs, Task task) = 0;
    // Cancels a timer or a pending continuation; unknown ids are ignored.
    virtual void StopTimer(TimerId id) = 0;
    // Thread-safe: runs task on the loop's thread as soon as possible.
    virtual void Post(Task task) = 0;
    // Milliseconds on this loop's clock.
    virtual std::int64_t NowMs() const = 0;

    // The loop of this process: the one installed last, else a Qt-backed one.
    static EventLoop& Main();
    // Installs loop as the process's loop (nullptr returns to the Qt-backed one).
    static void SetMain(EventLoop* loop);
};

// Backed by Qt's event loop and its monotonic clock.
class QtEventLoop final : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    TimerId StartTimer(int intervalMs, Task onTick) override;
    TimerId CallLater(int delayMs, Task task) override;
    void StopTimer(TimerId id) override;
    void Post(Task task) override;
    std::int64_t NowMs() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loop on a virtual clock. Nothing runs until the test calls Advance or
// RunPending; due timers then fire in order of their due time (ties in the
// order they were started), with the clock set to each one's due time.
class VirtualEventLoop final : public EventLoop {
public:
    VirtualEventLoop() = default;

    TimerId StartTimer(int intervalMs, Task onTick) override;
    TimerId CallLater(int delayMs, Task task) override;
    void StopTimer(TimerId id) override;
    void Post(Task task) override;
    std::int64_t NowMs() const override { return now_; }

    // Moves the clock ms forward, running posted work and every timer due.
    void Advance(std::int64_t ms);
    // Runs posted work and timers due now, without moving the clock.
    void RunPending() { Advance(0); }
    // Blocks (in real time, at most timeoutMs) until another thread posts work.
    // For tests whose work is finished by a foreign thread such as the audio callback.
    bool WaitForPost(int timeoutMs);
    bool HasTimers() const { return !timers_.empty(); }

private:
    struct Timer {
        std::int64_t due = 0;
        int interval = 0; // 0: runs once
        std::shared_ptr<Task> task;
    };
    TimerId Add(int delayMs, int intervalMs, Task task);
    bool RunPosted();
    bool NextDue(std::int64_t until, TimerId& id) const;

    std::int64_t now_ = 0;
    TimerId nextId_ = 1;
    std::map<TimerId, Timer> timers_;
    std::mutex postMutex_;
    std::condition_variable posted_;
    std::vector<Task> postedTasks_;
};

// Installs a loop as the process's loop for the lifetime of this object.
class ScopedMainLoop {
public:
    explicit ScopedMainLoop(EventLoop& loop) { EventLoop::SetMain(&loop); }
    ~ScopedMainLoop() { EventLoop::SetMain(nullptr); }
    ScopedMainLoop(const ScopedMainLoop&) = delete;
    ScopedMainLoop& operator=(const ScopedMainLoop&) = delete;
};
