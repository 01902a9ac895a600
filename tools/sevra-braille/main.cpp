// sevra-braille: the reader bridge. Started by the organizer when it is not
// running; ends with the organizer that registered with it, when its socket
// is removed, or on SIGTERM or SIGINT. See ReaderBridge.h.

#include "BrlapiDisplay.h"
#include "ReaderBridge.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/types.h>

namespace {

constexpr int kDefaultRetryMs = 3000;
// The output flag changes without a message; it is looked at this often.
constexpr int kFlagCheckMs = 500;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// SEVRA_BRAILLE_RETRY_MS shortens the wait between tries (for tests).
int RetryMs() {
    const char* value = std::getenv("SEVRA_BRAILLE_RETRY_MS");
    const int ms = value ? std::atoi(value) : 0;
    return ms > 0 ? ms : kDefaultRetryMs;
}

void Serve(TReaderBridge& bridge, TBrlapiDisplay& display) {
    while (!stopRequested) {
        if (display.Connect(NowMs()))
            bridge.Refresh();
        pollfd watched[2] = {{bridge.SocketDescriptor(), POLLIN, 0},
                             {display.Descriptor(), POLLIN, 0}};
        const int count = display.Connected() ? 2 : 1;
        const int untilTry = display.MsToNextTry(NowMs());
        const int timeout = untilTry < 0 ? kFlagCheckMs : std::min(untilTry, kFlagCheckMs);
        const int ready = poll(watched, static_cast<nfds_t>(count), timeout);
        if (ready < 0)
            continue; // a signal: the loop's condition decides
        if (watched[0].revents & POLLIN)
            bridge.ReceivePending();
        if (count == 2 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            for (auto pan = display.ReadPan(); pan != TBrlapiDisplay::TPan::None;
                 pan = display.ReadPan())
                pan == TBrlapiDisplay::TPan::Left ? bridge.PanLeft() : bridge.PanRight();
        }
        if (ready == 0) {
            if (!bridge.StillNeeded())
                return;
            bridge.Refresh();
        }
    }
}

// "--organizer PID": the organizer that started the bridge.
pid_t OrganizerArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--organizer")
            return static_cast<pid_t>(std::atoi(argv[i + 1]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);
    TBrlapiDisplay display(RetryMs());
    TReaderBridge bridge(display);
    bridge.SetOrganizer(OrganizerArgument(argc, argv));
    std::string error;
    if (!bridge.Open(error)) {
        std::fprintf(stderr, "sevra-braille: %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    Serve(bridge, display);
    return EXIT_SUCCESS;
}
