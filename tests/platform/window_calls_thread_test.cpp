// Window calls made on a worker thread (the script, effect, sound, input and
// watcher threads make them) reach the window system on the main thread: a
// driver that records the thread of each of its calls stands for it, while
// the test's thread serves the window as the main thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/config.h"
#include "platform/plat_clock.h"
#include "platform/plat_display.h"
#include "platform/plat_driver.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "script/jumps.h"
#include "script/script_context.h"
#include "tests/support/test_window.h"

namespace {

// One recorded driver call. OnMain is sampled inside the driver function itself, so it tells which
// thread ran the call, not which thread asked for it.
struct DriverCall {
    std::string Name;
    bool OnMain;
};
// Guards g_Calls. A call that wrongly ran on the worker would append while the test's thread may
// be reading, and the test has to report that case rather than race on the vector.
std::mutex g_CallsLock;
std::vector<DriverCall> g_Calls;

void Record(const char* name)
{
    std::lock_guard<std::mutex> lock(g_CallsLock);
    g_Calls.push_back(DriverCall{name, PlatOnMainThread()});
}

// Swapping with an empty vector hands over the calls and clears the list under one lock, so no
// call is lost or counted twice between the two.
std::vector<DriverCall> TakeCalls()
{
    std::lock_guard<std::mutex> lock(g_CallsLock);
    std::vector<DriverCall> calls;
    calls.swap(g_Calls);
    return calls;
}

// Each entry records its name before returning. The queries give fixed answers: a 1920 x 1080
// monitor whose work area is 40 pixels shorter, 1040 high.
const PlatVideoDriver kRecordingDriver = {
    .Name = "recording",
    .ApplyWindow = [](const PlatWindowState&) { Record("ApplyWindow"); },
    .SetTitle = [](const char*) { Record("SetTitle"); },
    .DesktopMode = [] { Record("DesktopMode"); return PlatDisplayModeSize{1920, 1080}; },
    .DisplayModes = [] {
        Record("DisplayModes");
        return std::vector<PlatDisplayModeSize>{{1024, 768}, {1920, 1080}};
    },
    .MonitorRect = [] { Record("MonitorRect"); return Rect{0, 0, 1920, 1080}; },
    .WorkArea = [] { Record("WorkArea"); return Rect{0, 0, 1920, 1040}; },
    .SetCursorVisible = [](bool) { Record("SetCursorVisible"); },
    .CaptureMouse = [](bool) { Record("CaptureMouse"); },
    .WarpMouse = [](i32, i32) { Record("WarpMouse"); },
    .SetCursorImage = [](const PlatImage*, Point) { Record("SetCursorImage"); },
    .SetTextInput = [](bool) { Record("SetTextInput"); },
    .SetClipboard = [](const char*) { Record("SetClipboard"); },
};

} // namespace

TEST(WindowCalls, AWorkerThreadsCallsReachTheWindowSystemOnTheMainThread)
{
    // The first case's lambda holds this by reference and reads it on the worker, so it must
    // outlive the join of that case.
    ProcRecord rec;
    rec.Seen = 12;
    rec.DebugMarker = -1;
    struct Case {
        const char* Name;
        std::function<void()> Call; // made on a worker thread
        const char* Reaches;        // the driver's call it comes to
    } cases[] = {
        {"the script's debug title", [&] { SetDebugSeenTitle(rec); }, "SetTitle"},
        {"the cursor hidden", [] { PlatShowCursor(false); }, "SetCursorVisible"},
        {"the mouse captured", [] { PlatCaptureMouse(true); }, "CaptureMouse"},
        {"the pointer moved", [] { PlatWarpMouse(Point{10, 10}); }, "WarpMouse"},
        {"the cursor's shape", [] { PlatSetCursorShape(nullptr, Point{}, ""); }, "SetCursorImage"},
        {"the input method's text input", [] { PlatSetTextInput(true); }, "SetTextInput"},
        {"the clipboard", [] { PlatSetClipboardText("text"); }, "SetClipboard"},
        {"the window shown", [] { PlatShowMainWindow(PlatShow::Show); }, "ApplyWindow"},
        {"the window made topmost", [] { PlatSetTopmost(true); }, "ApplyWindow"},
        {"the window moved", [] { PlatSetWindowPos(40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, "ApplyWindow"},
        {"the window maximised", [] { PlatShowMainWindow(PlatShow::Maximize); }, "WorkArea"},
        {"the window restored", [] { PlatShowMainWindow(PlatShow::Restore); }, "ApplyWindow"},
        {"the window's placement", [] { PlatSetWindowPlacement(PlatPlacement{SW_SHOWNORMAL, Rect{0, 0, 320, 240}}); },
         "ApplyWindow"},
        {"a display mode", [] { PlatChangeDisplayMode(1024, 768); }, "MonitorRect"},
        {"the desktop's mode again", [] { PlatRestoreDisplayMode(); }, "MonitorRect"},
    };
    TestWindow w(320, 240, 1, &kRecordingDriver);
    for (const Case& c : cases) {
        // Serves whatever the window's creation or the previous case left pending, then drops
        // those records, so that only this case's calls are judged.
        w.Pump();
        TakeCalls();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            c.Call();
            done = true;
        });
        // The main thread serves the window meanwhile, and takes what the
        // worker posted.
        u64 end = PlatRealMs() + 10000;
        // Pumping goes on while the worker runs, since a call that waits for the main thread could
        // not return otherwise. After ten seconds the loop gives up.
        while (!done.load() && PlatRealMs() < end) {
            w.Pump();
            PlatSleepMs(1);
        }
        // The worker uses done and c by reference, and a std::thread destroyed while still
        // joinable ends the program.
        worker.join();
        // The worker can post its call and set done after the loop's last Pump, so one more is
        // needed to deliver it.
        w.Pump();
        std::vector<DriverCall> calls = TakeCalls();
        bool reached = false;
        for (const DriverCall& d : calls) {
            // The expected call may stand anywhere among the others. Extra calls are accepted, but
            // each one must have run on the main thread.
            reached = reached || d.Name == c.Reaches;
            EXPECT_TRUE(d.OnMain) << c.Name << ": " << d.Name << " on the worker thread";
        }
        EXPECT_TRUE(reached) << c.Name << ": no " << c.Reaches;
    }
    // The second case hid the cursor, so it is shown again before the test ends.
    PlatShowCursor(true);
}
