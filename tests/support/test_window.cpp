// The in-process game window of the tests.
#include "test_window.h"

#include <gtest/gtest.h>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_display.h"
#include "platform/plat_driver.h"
#include "platform/plat_keys.h"
#include "platform/plat_thread.h"
#include "platform/plat_timerqueue.h"
#include "script/buttons.h"
#include "script/script_thread.h"
#include "base/config.h"
#include "app/display_mode.h"
#include "app/input_thread.h"
#include "base/input.h"
#include "base/settings.h"
#include "app/startup.h"
#include "base/threads.h"
#include "base/timer.h"
#include "app/window.h"

namespace {

// These are globals shared by all tests in the process, so each new window starts by putting them
// back. The whole of SysConfig is replaced, and values a test wants there must be written after
// the window is built.
void ResetEngineState(u8 directXMode)
{
    SysConfig = SysConfigRec{};
    std::snprintf(SysConfig.GameTitle, sizeof SysConfig.GameTitle, "Test");
    SysConfig.FullScreenHandler.SeenNo = -1;
    SysConfig.WindowModeHandler.SeenNo = -1;
    DirectXMode = directXMode;
    GameSpeedLevel = 0;
    // The destructor leaves this same value behind.
    DisplayMode.FullScreenState = 2;
    DisplayMode.StdSizeFullScreen = 1;
    D3dPresenter.Stretched = 0;
    D3dPresenter.StripShown = 0;
    TheCompositor.BgColor = 0;
    TheCompositor.FrameComposed = 0;
    TheCompositor.FrameBytes = 0;
    for (auto& o : TheCompositor.ScreenShakeOffset) o = 0;
    ShowState = 0;
    WindowActive = 1;
    WindowTopmost = 0;
    SysMenuOpen = 0;
    LButtonState = RButtonState = MButtonState = 1;
    NcClickFlag = 0;
    MenuCloseClick = 0;
    MouseCaptureCount = 0;
    GameEndMode = 0;
    AutoEnterMode = 0;
    LoadKeyLock = 0;
    DisplayChanged = 0;
    DisplayChangeResetPending = 0;
    RefitAfterRestore = 0;
    WindowPosAdjusting = 0;
    RepaintDueTime = 0;
    SizingLockUntil = 0;
    ExitStage = 0;
    ClickKeyHeld = 0;
    KeyRepeatTime = 0;
    ClickOnRelease = 0;
    CursorOnButton = 0;
    ScreenEffectRunning = 0;
    InsCallLock = 0;
    GameEndCallDepth = 0;
    RunOn = 0;
    InputOneLock = 0;
    ClickByMouse = 0;
    ClickByKey = 0;
    SkipKeyHeld = 0;
    SkipOff = 0;
    SkipStopGuard = 0;
    SkipReleaseLockDepth = 0;
    HoverTestPos[0] = HoverTestPos[1] = 0;
    for (int i = 0; i < 3; ++i) {
        ClickCount[i] = 0;
        ClickInterval[i] = 0;
    }
    MouseSpeed[0] = MouseSpeed[1] = 0;
}

} // namespace

TestWindow::TestWindow(u32 gameW, u32 gameH, u8 directXMode, const PlatVideoDriver* driver)
{
    // Only the headless driver is initialised here; a driver passed in must be ready for use.
    if (!driver) {
        driver = PlatHeadlessDriver();
        driver->Init();
        // A fixed 1920x1080 display whose work area leaves out the lowest 40 rows, so that window
        // placement does not depend on the machine running the test.
        PlatHeadlessSetDisplay(1920, 1080, Rect{0, 0, 1920, 1040}, {});
    }
    PlatUseDriver(driver);
    // Has to come before the game size is stored, which it would wipe, and before the window is
    // made from that state.
    ResetEngineState(directXMode);
    SysConfig.GameScreenW = static_cast<u16>(gameW);
    SysConfig.GameScreenH = static_cast<u16>(gameH);
    EXPECT_TRUE(SetUpMainWindow());
    // As the script's first SetDisplay does: the windowed style, the window
    // fitted to the game.
    SetFullScreenKeepSize(false);
    FitWindowToGame();
    PlatShowMainWindow(PlatShow::Show);
    SetInputDefaults();
    ResetKeyInput();
    // The destructor stops and resets these same five timers; one added here belongs in its list
    // as well.
    TimerStart(LClickTimer, 1);
    TimerStart(RClickTimer, 1);
    TimerStart(MClickTimer, 1);
    TimerStart(MouseSpeedTimer, 500);
    TimerStart(MasterClock, 1);
    StartMouseSampling();
    // Messages raised by creating and showing the window are handled now, so that they do not mix
    // with the test's first input.
    Pump();
}

TestWindow::~TestWindow()
{
    PlatDestroyMainWindow();
    // Cleared after the window is gone, so that messages left over from it do not reach the next
    // test's window.
    PlatResetMessageQueue();
    D3dPresenterRelease();
    DisplayModeRestore();
    // The display was never switched, as for a test without a window.
    DisplayMode.FullScreenState = 2;
    for (Timer* t : {&LClickTimer, &RClickTimer, &MClickTimer, &MouseSpeedTimer, &MasterClock}) {
        TimerStop(*t);
        TimerReset(*t);
    }
}

void TestWindow::Pump()
{
    // The bound ends the loop even if a handler posts a new message each time it runs. Peeking
    // first means a message is taken only when one is pending.
    for (int guard = 0; guard < 10000 && PlatPeekMessage(); ++guard) {
        PlatMsg m;
        if (!PlatGetMessage(&m)) break;
        PlatDispatchMessage(m);
    }
}

void TestWindow::Key(const std::string& name, bool down)
{
    PlatEvent e;
    e.Kind = down ? PlatEventKind::KeyDown : PlatEventKind::KeyUp;
    // An unknown name fails the test and returns before an event is injected.
    ASSERT_TRUE(PlatKeyFromName(name, &e.Scancode, &e.Keycode)) << name;
    PlatInjectEvent(e);
    Pump();
}

void TestWindow::Mouse(PlatEventKind kind, u8 button, i32 x, i32 y, u8 clicks)
{
    PlatEvent e;
    e.Kind = kind;
    e.Button = button;
    e.X = x;
    e.Y = y;
    e.Clicks = clicks;
    PlatInjectEvent(e);
    Pump();
}

void TestWindow::Click(u8 button, i32 x, i32 y)
{
    // Each half is dispatched before the next goes in, so the press has been handled by the time
    // the release arrives.
    Mouse(PlatEventKind::MouseDown, button, x, y);
    Mouse(PlatEventKind::MouseUp, button, x, y);
}

void TestWindow::Resize(i32 clientW, i32 clientH)
{
    PlatEvent e;
    e.Kind = PlatEventKind::Resized;
    e.X = clientW;
    e.Y = clientH;
    PlatInjectEvent(e);
    Pump();
}

void TestWindow::Passes(int n)
{
    for (int i = 0; i < n; ++i) {
        InputPass();
        // Time moves only on the fake clock, 1 ms after each pass: Passes(500) covers half a
        // second of input timing without waiting for it.
        Clock.AdvanceMs(1);
    }
}

Point TestWindow::Client(i32 gameX, i32 gameY) { return GameToClient(Point{gameX, gameY}); }

bool EndWorkerThreads()
{
    // The quit request comes before the joins, as the threads would otherwise have no reason to
    // end.
    SetQuitThreads();
    PlatTimerQueueShutdown();
    std::vector<std::string> stuck;
    // Sent messages are served during the wait, since a worker waiting for this thread's answer
    // could not end. The names of stuck threads are not passed on, only the result.
    return PlatJoinThreads(2000, &stuck, PlatServeSentMessages);
}
