// Locks, the timer under concurrent readers, and the quit protocol. The quit
// tests end the engine's threads for good, so each runs in a child process
// (a death test) and reports through its exit code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "base/locks.h"
#include "base/messages.h"
#include "base/threads.h"
#include "base/timer.h"
#include "app/workers.h"
#include "tests/support/fake_clock.h"

TEST(CsLock, LeaveByANonOwnerDoesNothing)
{
    CsLock lock;
    CsLockLeave(lock); // unmatched: nothing
    CsLockEnter(lock);
    CsLockEnter(lock); // re-entrant
    bool otherLeft = false;
    std::thread other([&] {
        CsLockLeave(lock); // not the owner: must not release our entries
        otherLeft = true;
    });
    other.join();
    EXPECT_TRUE(otherLeft);
    EXPECT_TRUE(CsLockHeldByMe(lock));
    EXPECT_EQ(lock.Count, 2u);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        CsLockEnter(lock);
        acquired = true;
        CsLockLeave(lock);
    });
    PlatSleepMs(20);
    EXPECT_FALSE(acquired.load()); // still ours
    CsLockLeave(lock);
    CsLockLeave(lock);
    CsLockLeave(lock); // one too many: harmless
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_FALSE(CsLockHeldByMe(lock));
}

TEST(Timer, ConcurrentReadersNeverCountAGapTwice)
{
    FakeClock clock;
    SetUseWindowsTimer(0);
    GameSpeedLevel = 0;
    Timer t;
    TimerStart(t, 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) TimerGetMs(t);
        });
    for (int ms = 0; ms < 500; ++ms) {
        clock.AdvanceMs(1);
        TimerGetMs(t);
    }
    stop = true;
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(TimerGetMs(t), 500u);
    TimerStop(t);
}

namespace {

std::atomic<int> g_WorkerPasses{0};

void CountingWorker()
{
    while (!QuitThreads.load()) {
        ++g_WorkerPasses;
        WorkerSleep(1);
    }
}

void IdleWorker() { WorkerIdleLoop(); }

void SlowWorker()
{
    WorkerIdleLoop();
    // Ends once the waiting title shows (100 polls of the quit wait, however
    // long a loaded machine takes for them), within the wait's 500 polls.
    for (int i = 0; i < 5000 && PlatMainWindowTitle() != MsgShutdownWaitTitle.Cp(); ++i) PlatSleepMs(1);
}

void StuckWorker()
{
    for (;;) PlatSleepMs(50);
}

} // namespace

TEST(QuitProtocol, JoinsEveryRegisteredThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = StartWorker("CountedA", CountingWorker, true) && StartWorker("CountedB", IdleWorker, true) &&
                      StartWorker("Uncounted", CountingWorker, false);
            while (g_WorkerPasses.load() < 3) PlatSleepMs(1);
            RunQuitProtocol();
            ok = ok && ThreadCount.load() == 0 && PlatRunningThreads() == 0;
            // A worker started after the close ends at once without work.
            int before = g_WorkerPasses.load();
            ok = ok && StartWorker("Late", CountingWorker, true);
            std::vector<std::string> stuck;
            ok = ok && PlatJoinThreads(1000, &stuck) && g_WorkerPasses.load() == before && ThreadCount.load() == 0;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(QuitProtocol, ShowsTheWaitingTitleWhileAWorkerLingers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatCreateMainWindow("game", 0, 0, 0, 64, 48, nullptr);
            bool ok = StartWorker("Slow", SlowWorker, true);
            RunQuitProtocol();
            ok = ok && PlatMainWindowTitle() == MsgShutdownWaitTitle.Cp() && PlatRunningThreads() == 0;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(QuitProtocol, NamesAStuckThreadAndStillEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartWorker("StuckWorker", StuckWorker, true);
            StartWorker("GoodWorker", IdleWorker, true);
            RunQuitProtocol();
            _exit(9); // not reached: the protocol ends the process
        },
        ::testing::ExitedWithCode(0), "threads still running at shut-down: StuckWorker");
}
