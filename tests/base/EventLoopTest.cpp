/*
 * Checks the virtual event loop and TTimer: time moves only through Advance, which fires due
 * timers and one-shot calls in due order with NowMs set to each due time, and work posted from
 * another thread waits for RunPending on the loop's thread.
 */
#include "EventLoop.h"

#include "Timer.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(VirtualEventLoop, FiresTimersInDueOrderAtTheirDueTime) {
    VirtualEventLoop loop;
    std::string log;
    loop.StartTimer(50, [&] { log += "a" + std::to_string(loop.NowMs()) + " "; });
    loop.CallLater(75, [&] { log += "b" + std::to_string(loop.NowMs()) + " "; });
    loop.CallLater(0, [&] { log += "c" + std::to_string(loop.NowMs()) + " "; });
    // At 149 ms the 50 ms timer has fired at 50 and 100 but not at 150, and the zero-delay call
    // ran first, at 0.
    loop.Advance(149);
    EXPECT_EQ(log, "c0 a50 b75 a100 ");
    EXPECT_EQ(loop.NowMs(), 149);
}

TEST(VirtualEventLoop, ATaskMayStopItsOwnTimerAndStartAnother) {
    VirtualEventLoop loop;
    int ticks = 0;
    int later = 0;
    EventLoop::TimerId id = 0;
    id = loop.StartTimer(10, [&] {
        ++ticks;
        // Stopping its own timer inside the tick leaves a single tick, while the call it schedules
        // still fires, at 15.
        loop.StopTimer(id);
        loop.CallLater(5, [&] { ++later; });
    });
    loop.Advance(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(loop.HasTimers());
}

TEST(VirtualEventLoop, WorkPostedFromAnotherThreadRunsOnTheLoop) {
    VirtualEventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] { loop.Post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    loop.RunPending();
    EXPECT_EQ(ranOn, loopThread);
}

TEST(TTimer, IntervalZeroOrDisabledStopsTicking) {
    VirtualEventLoop loop;
    TTimer timer(loop);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(50);
    loop.Advance(200);
    // There are four ticks in 200 ms at 50. Interval 0 or a disabled timer stops them, and
    // re-enabling at 100 gives one more tick in 100 ms.
    EXPECT_EQ(ticks, 4);
    timer.SetInterval(0);
    loop.Advance(200);
    EXPECT_EQ(ticks, 4);
    timer.SetInterval(100);
    timer.SetEnabled(false);
    loop.Advance(200);
    EXPECT_EQ(ticks, 4);
    timer.SetEnabled(true);
    loop.Advance(100);
    EXPECT_EQ(ticks, 5);
}
