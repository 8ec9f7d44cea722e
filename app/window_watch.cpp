// The window watcher (re-fits the window after display changes and fires
// the deferred repaint), the menu-bar hover thread (shows the title strip
// while the cursor touches the top of the stretched screen) and the title
// strip's procedure. Both threads wait for their event while they have
// nothing to watch; every window call they make runs on the main thread.
#include "window_watch.h"

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_window.h"
#include "../base/config.h"
#include "display_mode.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/settings.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "window.h"

namespace {

WorkerEvent g_WatchEvent;
WorkerEvent g_HoverEvent;

// After a display change: the window fills a full-screen display mode, keeps
// its place while not in the normal state, or is fitted to the game size
// again (UI thread).
void RefitAfterDisplayChange()
{
    i32 w = DisplayChangeWidth.load(), h = DisplayChangeHeight.load();
    if (w == 0 || h == 0) {
        Rect m = PlatGetMonitorRect();
        w = m.right - m.left;
        h = m.bottom - m.top;
    }
    if (DisplayMode.FullScreenState.load() == 1) {
        PlatSetWindowPos(0, 0, w, h, SWP_NOZORDER);
        MeasureClientAndGameRect();
    } else if (ShowState.load() != 0) {
        MeasureClientAndGameRect();
    } else {
        FitWindowToGame();
    }
    if (DesktopChangeCount.load() > 0) {
        DesktopChangeCount = 0;
        WindowRefitPending = 0;
    }
    DisplayChanged = 0;
}

bool RepaintPending() { return D3dPresenter.SkipDrawing.load() && RepaintDueTime.load() != 0; }

} // namespace

void WakeWindowWatch() { WorkerSignal(g_WatchEvent); }
void WakeMenuBarHover() { WorkerSignal(g_HoverEvent); }

void WindowWatchThread()
{
    u64 seen = 0;
    while (!QuitThreads.load()) {
        u8 changed = DisplayChanged.load();
        if (changed) {
            if (changed == 1) WorkerSleep(kDisplayChangeWaitMs);
            if (QuitThreads.load()) break;
            PlatRunOnMainThread(RefitAfterDisplayChange);
        }
        u32 due = RepaintDueTime.load();
        if (RepaintPending() && TimerGetMs(MasterClock) > due) {
            D3dPresenter.SkipDrawing = 0;
            RepaintDueTime = 0;
            TheCompositor.FrameComposed = 0;
            PlatInvalidate();
        }
        if (DisplayChanged.load() || RepaintPending()) WorkerSleep(kWatchPassMs);
        else WorkerWait(g_WatchEvent, seen, 0);
    }
}

void MenuBarHoverThread()
{
    u64 seen = 0;
    while (!QuitThreads.load()) {
        bool watching = DirectXMode.load() != 0 && D3dPresenter.Exists.load() && D3dPresenter.Stretched.load();
        if (!watching) {
            if (D3dPresenter.StripShown.load()) PlatSendMessage(WM_COMMAND, kReqHideTitleStrip, 0);
            WorkerWait(g_HoverEvent, seen, 0);
            continue;
        }
        Point c = PlatCursorPos();
        i32 cw, ch;
        PlatClientSize(&cw, &ch);
        bool inBand = c.x >= 0 && c.y >= 0 && c.x < cw && c.y < kStripHeight;
        bool shown = D3dPresenter.StripShown.load() != 0;
        if (inBand && !shown) PlatSendMessage(WM_COMMAND, kReqShowTitleStrip, 0);
        if (!inBand && shown) PlatSendMessage(WM_COMMAND, kReqHideTitleStrip, 0);
        WorkerSleep(kHoverPassMs);
    }
    if (D3dPresenter.StripShown.load()) PlatSendMessage(WM_COMMAND, kReqHideTitleStrip, 0);
}

bool ShowStretchScreenTitleBar(bool show)
{
    if (show) {
        if (!D3dPresenter.Stretched.load() || D3dPresenter.StripShown.load()) return false;
        D3dPresenter.StripShown = 1;
        PlatStripCreate(StretchScreenTitleBarProc, SysConfig.GameTitle);
        return true;
    }
    if (!D3dPresenter.StripShown.load()) return false;
    D3dPresenter.StripShown = 0;
    PlatStripDestroy();
    return true;
}

void ChangeStretchScreen(bool on)
{
    PlatMenuEnable(kMenuFullScreen, !on);
    if (DirectXMode.load() != 0) SuspendDrawing();
    SetStretchScreen(on);
    bool stretched = D3dPresenter.Stretched.load() != 0;
    WindowTopmost = stretched ? 1 : 0;
    PlatSetTopmost(stretched);
}

void LeaveStretchScreen()
{
    if (D3dPresenter.StripShown.load()) ShowStretchScreenTitleBar(false);
    ChangeStretchScreen(false);
    D3dPresenter.SkipDrawing = 0;
    RepaintDueTime = 0;
    PaintNow();
    if (SysConfig.WindowModeHandler.SeenNo != -1) {
        PendingKeyJump = WindowModeKey;
        WakeScript();
    }
}

intptr_t StretchScreenTitleBarProc(u32 message, uintptr_t wParam, intptr_t)
{
    switch (message) {
    case WM_INITDIALOG: {
        i32 cw, ch;
        PlatClientSize(&cw, &ch);
        PlatStripSetRect(Rect{0, 0, cw, kStripHeight});
        return 1;
    }
    // A press on the caption would raise the task bar; there is none to raise.
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: return 1;
    case WM_NCLBUTTONDBLCLK: LeaveStretchScreen(); return 1;
    case WM_SYSCOMMAND:
        switch (static_cast<u32>(wParam) & 0xFFF0) {
        case SC_MINIMIZE:
            PlatSendMessage(WM_COMMAND, kReqHideTitleStrip, 0);
            PlatShowMainWindow(PlatShow::Minimize);
            ClearSkipKeys();
            return 1;
        case SC_MAXIMIZE:
        case SC_RESTORE: LeaveStretchScreen(); return 1;
        default: return 0;
        }
    case WM_COMMAND:
        if ((wParam & 0xFFFF) == IDCANCEL_COMMAND) {
            PlatSendMessage(WM_CLOSE, 0, 0);
            return 1;
        }
        return 0;
    case WM_CLOSE:
        D3dPresenter.StripShown = 0;
        PlatStripDestroy();
        return 1;
    default: return 0;
    }
}
