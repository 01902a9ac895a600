#pragma once
// The main of the organizer's benchmarks: the benchmarks inside a
// QApplication on the offscreen platform. `beforeExit` runs while the
// application still lives (it frees what needs the event loop).

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int RunBenchmarksInApplication(int argc, char** argv,
                                      const std::function<void()>& beforeExit = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}
