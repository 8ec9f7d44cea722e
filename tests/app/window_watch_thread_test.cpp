// The window watcher, the menu-bar hover thread and the input thread as
// threads, with the test's thread as the main thread answering their
// requests. Each case ends the engine's threads, so it runs in a child
// process and reports through its exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "gfx/present.h"
#include "platform/plat_clock.h"
#include "platform/plat_display.h"
#include "platform/plat_menu.h"
#include "platform/plat_thread.h"
#include "platform/plat_timerqueue.h"
#include "app/display_mode.h"
#include "app/input_thread.h"
#include "base/input.h"
#include "base/threads.h"
#include "base/timer.h"
#include "app/window.h"
#include "app/window_watch.h"
#include "tests/support/test_window.h"

namespace {

// Bounds each wait in PumpUntil, in real milliseconds, so that a thread that never answers fails
// the test instead of hanging it.
constexpr u64 kBoundMs = 5000;

// Pumps the window until done() holds; false after the bound.
bool PumpUntil(TestWindow& w, const std::function<bool()>& done)
{
    // Real time is used because the clock of TestWindow moves only when a test advances it.
    u64 end = PlatRealMs() + kBoundMs;
    while (!done()) {
        if (PlatRealMs() > end) return false;
        // The pump is what answers requests from the worker threads; sleeping alone could leave a
        // thread waiting for its reply until the bound.
        w.Pump();
        PlatSleepMs(1);
    }
    return true;
}

} // namespace

TEST(WindowWatch, TheDeferredRepaintComesAfter300Ms)
{
    // In this style the child runs the test binary anew instead of going on from a fork, so the
    // threads begin in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Results are gathered in ok, because a failed expectation in the child would not reach the
    // parent; only the exit code does. At 299 ms drawing must still be suspended, and 2 ms later,
    // at 301, the repaint is due. EndWorkerThreads stands before ok in its expression so that it
    // runs even after a failure.
    EXPECT_EXIT(
        {
            TestWindow w(64, 48, 1);
            bool ok = StartWorker("WindowWatchThread", WindowWatchThread, true);
            SuspendDrawing();
            w.Clock.AdvanceMs(299);
            WakeWindowWatch();
            PlatSleepMs(50); // several watcher passes
            ok = ok && D3dPresenter.SkipDrawing.load() == 1;
            w.Clock.AdvanceMs(2);
            ok = ok && PumpUntil(w, [] { return D3dPresenter.SkipDrawing.load() == 0; });
            ok = ok && RepaintDueTime.load() == 0;
            ok = EndWorkerThreads() && ok;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WindowWatch, ADisplayChangeRefitsTheWindowLater)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The refit must not come at once: at least 500 ms of real time have to pass. The window, 656
    // x 519 outside, is then centred in the new work area, at (1280 - 656) / 2 = 312 and (984 -
    // 519) / 2 = 232.
    EXPECT_EXIT(
        {
            TestWindow w(640, 480, 1);
            bool ok = StartWorker("WindowWatchThread", WindowWatchThread, true);
            u64 start = PlatRealMs();
            PlatHeadlessSetDisplay(1280, 1024, Rect{0, 0, 1280, 984}, {});
            ok = ok && PumpUntil(w, [] { return DisplayChanged.load() == 0 && PlatGetWindowRect().right < 1280; });
            ok = ok && PlatRealMs() - start >= 500;
            Rect r = PlatGetWindowRect();
            ok = ok && r.left == (1280 - (r.right - r.left)) / 2 && r.top == (984 - (r.bottom - r.top)) / 2;
            ok = EndWorkerThreads() && ok;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MenuBarHover, TheTopOfTheStretchedScreenShowsTheTitleStrip)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pointer at y = 5 brings the strip, y = 300 takes it away, and y = 5 brings it back, each
    // after a wait for the thread. Leaving the stretched screen removes the strip directly, so
    // that is checked without pumping.
    EXPECT_EXIT(
        {
            TestWindow w(640, 480, 1);
            bool ok = StartWorker("MenuBarHoverThread", MenuBarHoverThread, true);
            PlatSendMessage(WM_SYSCOMMAND, kMenuFullScreen, 0);
            w.Mouse(PlatEventKind::MouseMove, 0, 500, 5);
            ok = ok && PumpUntil(w, [] { return PlatStripExists(); });
            w.Mouse(PlatEventKind::MouseMove, 0, 500, 300);
            ok = ok && PumpUntil(w, [] { return !PlatStripExists(); });
            w.Mouse(PlatEventKind::MouseMove, 0, 500, 5);
            ok = ok && PumpUntil(w, [] { return PlatStripExists(); });
            LeaveStretchScreen();
            ok = ok && !PlatStripExists();
            ok = EndWorkerThreads() && ok;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InputThread, WaitsWhileIdleAndWakesForInput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three ways of waking the thread are tried: a key event, an explicit WakeInputThread after
    // SkipStopGuard is set directly, and a mouse move. The click flags are cleared in between so
    // that the key's click does not linger. Client turns game point 10, 10 into client
    // coordinates, and the thread must map it back to 10.
    EXPECT_EXIT(
        {
            TestWindow w(64, 48, 1);
            bool ok = StartWorker("InputThread", InputThread, true);
            Point p = w.Client(10, 10);
            w.Key("Return", true);
            ok = ok && PumpUntil(w, [] { return ClickSignal.load() == 1; });
            w.Key("Return", false);
            ok = ok && PumpUntil(w, [] { return KeyState[VK_RETURN].load() == 0; });
            ClickSignal = 0;
            ClickByKey = 0;
            // A guard set while the thread waits is counted down pass by pass.
            SkipStopGuard = 30;
            WakeInputThread();
            ok = ok && PumpUntil(w, [] { return SkipStopGuard.load() == 0; });
            w.Mouse(PlatEventKind::MouseMove, 0, p.x, p.y);
            ok = ok && PumpUntil(w, [] { return MouseGamePos[0].load() == 10; });
            ok = EndWorkerThreads() && ok;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
