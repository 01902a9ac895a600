/*
 * Supplies the program's event loop in two forms. QtEventLoop drives real QTimers.
 * VirtualEventLoop keeps its own clock, which moves only inside Advance, where it runs posted
 * tasks and due timers in order. Main returns whichever loop SetMain installed, or else a Qt loop
 * created on first use.
 */
#include "EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>

namespace {
std::atomic<EventLoop*> installedLoop{nullptr};
} // namespace

EventLoop& EventLoop::Main() {
    if (EventLoop* loop = installedLoop.load())
        return *loop;
    static QtEventLoop qtLoop;
    return qtLoop;
}

void EventLoop::SetMain(EventLoop* loop) {
    installedLoop.store(loop);
}

// ---------------------------------------------------------------------------

struct QtEventLoop::Impl {
    QObject context; // lives on the thread that created the loop
    QElapsedTimer clock;
    TimerId nextId = 1;
    // Maps each id to its QTimer so StopTimer can find it; a one-shot timer leaves the map when it
    // fires.
    std::map<TimerId, QTimer*> timers;
};

QtEventLoop::QtEventLoop() : impl_(std::make_unique<Impl>()) {
    impl_->clock.start();
}

QtEventLoop::~QtEventLoop() = default; // the timers are children of the context

EventLoop::TimerId QtEventLoop::StartTimer(int intervalMs, Task onTick) {
    const TimerId id = impl_->nextId++;
    auto* timer = new QTimer(&impl_->context);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &impl_->context, std::move(onTick));
    timer->start(intervalMs);
    impl_->timers[id] = timer;
    return id;
}

EventLoop::TimerId QtEventLoop::CallLater(int delayMs, Task task) {
    const TimerId id = impl_->nextId++;
    auto* timer = new QTimer(&impl_->context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, &impl_->context, [this, id, task = std::move(task)] {
        StopTimer(id); // forget it first: the task may start new work
        task();
    });
    timer->start(delayMs);
    impl_->timers[id] = timer;
    return id;
}

void QtEventLoop::StopTimer(TimerId id) {
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end())
        return;
    it->second->stop();
    it->second->deleteLater(); // it may be the timer whose signal is running now
    impl_->timers.erase(it);
}

void QtEventLoop::Post(Task task) {
    // Queued, so the task runs on the context's thread at a later turn of the loop, even when Post
    // is called from that same thread.
    QMetaObject::invokeMethod(&impl_->context, std::move(task), Qt::QueuedConnection);
}

std::int64_t QtEventLoop::NowMs() const {
    return impl_->clock.elapsed();
}

// ---------------------------------------------------------------------------

EventLoop::TimerId VirtualEventLoop::Add(int delayMs, int intervalMs, Task task) {
    const TimerId id = nextId_++;
    timers_[id] =
        Timer{now_ + std::max(delayMs, 0), intervalMs, std::make_shared<Task>(std::move(task))};
    return id;
}

EventLoop::TimerId VirtualEventLoop::StartTimer(int intervalMs, Task onTick) {
    // An interval of at least 1 keeps a repeating timer from staying due at one instant, since an
    // interval of 0 marks a one-shot in Add.
    return Add(intervalMs, std::max(intervalMs, 1), std::move(onTick));
}

EventLoop::TimerId VirtualEventLoop::CallLater(int delayMs, Task task) {
    return Add(delayMs, 0, std::move(task));
}

void VirtualEventLoop::StopTimer(TimerId id) {
    timers_.erase(id);
}

void VirtualEventLoop::Post(Task task) {
    {
        std::lock_guard lock(postMutex_);
        postedTasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

bool VirtualEventLoop::WaitForPost(int timeoutMs) {
    std::unique_lock lock(postMutex_);
    return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return !postedTasks_.empty(); });
}

bool VirtualEventLoop::RunPosted() {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(postMutex_);
        tasks.swap(postedTasks_);
    }
    for (Task& task : tasks)
        task();
    return !tasks.empty();
}

bool VirtualEventLoop::NextDue(std::int64_t until, TimerId& id) const {
    bool found = false;
    std::int64_t earliest = until;
    for (const auto& [candidate, timer] : timers_) {
        // Finds the earliest due time not past until. On equal times the first id in the map, the
        // smallest, wins, because only a strictly earlier time replaces it.
        if (timer.due <= earliest && (!found || timer.due < earliest)) {
            earliest = timer.due;
            id = candidate;
            found = true;
        }
    }
    return found;
}

void VirtualEventLoop::Advance(std::int64_t ms) {
    const std::int64_t until = now_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        // Posted tasks run before each timer and again after it, since a timer task may post more.
        if (RunPosted())
            continue;
        TimerId id = kNoTimer;
        if (!NextDue(until, id))
            break;
        Timer& timer = timers_[id];
        now_ = std::max(now_, timer.due);
        // Keep the task alive on its own: it may stop or replace its timer.
        std::shared_ptr<Task> task = timer.task;
        // A repeating timer is rescheduled before its task runs, so a task that stops its own
        // timer removes the new entry. Example: now 0, StartTimer(10), Advance(25) runs it at 10
        // and 20 and leaves it due at 30.
        if (timer.interval > 0)
            timer.due += timer.interval;
        else
            timers_.erase(id);
        (*task)();
    }
    now_ = until;
}
