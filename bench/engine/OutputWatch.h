// What leaves the mixer, watched from its output tap (called on the audio
// thread): when the first period came, when the first period with sound came,
// and how many periods with sound followed a Stop. Shared by the readers'
// and the full engine's benchmarks.
#pragma once

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>

namespace outputwatch {

using Clock = std::chrono::steady_clock;

inline constexpr float kSoundLevel = 1e-4f;

inline std::atomic<bool> heardSound{false};
inline std::atomic<bool> stopIssued{false};
inline std::atomic<int> periodsAfterStop{0};
inline std::atomic<long long> heardAtNs{0};
inline std::atomic<long long> firstPeriodNs{0};

inline void Tap(const float* stereo, int frames) {
    long long none = 0;
    firstPeriodNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    bool sound = false;
    for (int i = 0; i < 2 * frames && !sound; ++i)
        sound = std::fabs(stereo[i]) > kSoundLevel;
    if (!sound)
        return;
    if (!heardSound.exchange(true))
        heardAtNs = Clock::now().time_since_epoch().count();
    if (stopIssued)
        ++periodsAfterStop;
}

// Forgets what was heard, before the next text.
inline void Reset() {
    firstPeriodNs = 0;
    heardSound = false;
    stopIssued = false;
    periodsAfterStop = 0;
}

// Runs the event loop for ms milliseconds of wall time.
inline void SpinFor(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

inline constexpr int kStopWatchMs = 100; // how long sound is watched for after Stop
inline constexpr int kSettleMs = 300;    // between measurements: the previous sound dies away

// Lets the sound run for speakMs, stops it, and gives the periods with sound
// that left the mixer after the stop; then waits for the sound to die away.
inline int PeriodsAfterStop(int speakMs, const std::function<void()>& stop) {
    SpinFor(speakMs);
    stopIssued = true;
    stop();
    SpinFor(kStopWatchMs);
    const int periods = periodsAfterStop;
    SpinFor(kSettleMs);
    return periods;
}

} // namespace outputwatch
