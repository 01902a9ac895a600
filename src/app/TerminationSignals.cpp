/*
 * Turns termination signals into a call on the event loop. The handler writes one byte into one
 * end of a socket pair, and a QSocketNotifier on the other end wakes the loop. The notifier's slot
 * reads that byte and calls onSignal_.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes a byte to this pair; the event loop reads it.
int signalPipe[2] = {-1, -1};

// write is async-signal-safe, so the handler does nothing else; a handler has no way to report a
// failed write.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[0], &byte, 1);
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return; // the default handlers stay: the program still ends
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (read(signalPipe[1], &byte, 1) == 1 && onSignal_)
            onSignal_();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

// The defaults come back before the sockets are closed, so none of these signals reaches OnSignal
// after its descriptor is gone.
TTerminationSignals::~TTerminationSignals() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    for (int& end : signalPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}
