#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal)
// end the organizer the way closing its window does: on the event loop, so
// that the database is closed and the sound capture completed on the normal
// way out, never cut off inside a write.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    // onSignal runs on the event loop once per signal received.
    explicit TTerminationSignals(std::function<void()> onSignal);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
