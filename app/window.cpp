// The main window procedure: its dispatch, the two-step close, the quit
// protocol and the clean-up at WM_DESTROY, activation, the present on
// WM_PAINT, the requests of other threads and the menu bookkeeping. Keys and
// mouse are in window_input.cpp, the system menu in system_menu.cpp, sizing
// in window_sizing.cpp.
#include "window.h"

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_window.h"
#include "../script/script_thread.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "display_mode.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/settings.h"
#include "startup.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "window_watch.h"
#include "workers.h"

std::atomic<u8> LButtonState{1}, RButtonState{1}, MButtonState{1};
std::atomic<u8> NcClickFlag{0};
std::atomic<u8> MenuCloseClick{0};
std::atomic<u8> DisplayChanged{0};
std::atomic<u16> DisplayChangeWidth{0}, DisplayChangeHeight{0};
std::atomic<u8> RefitAfterRestore{0};
std::atomic<u8> DisplayChangeResetPending{0};
std::atomic<u8> WindowPosAdjusting{0};
std::atomic<i32> DesktopChangeCount{0};
std::atomic<u32> SizingLockUntil{0};
std::atomic<u32> RepaintDueTime{0};
std::atomic<u8> WindowRefitPending{0};

namespace {

// A close request: the first one only asks the script (the exit question or
// the game-end handler); a second one while the first is still pending, or
// one after the script has ended the engine, closes.
intptr_t OnClose(u32 message, uintptr_t wParam, intptr_t lParam)
{
    if (StartAborted) return PlatDefWindowProc(message, wParam, lParam);
    if (!AppAlive.load()) {
        // A worker could not be started: stop the others before the window goes.
        RunQuitProtocol();
        return PlatDefWindowProc(message, wParam, lParam);
    }
    u8 pending = PendingKeyJump.load();
    if (pending == GameEndKey || pending == ExitConfirmKey || ExitStage.load() == 3) {
        RunQuitProtocol();
        return PlatDefWindowProc(message, wParam, lParam);
    }
    if (ExitStage.load() == 0) {
        if (ShowState.load() == 2) PlatShowMainWindow(PlatShow::Restore);
        u8 none = 0;
        GameEndMode.compare_exchange_strong(none, 1);
        PlatShowMainWindow(PlatShow::Show);
        // The handler is called from every wait, DispWait's among them (its
        // frame is already committed; the call leaves the wait as any
        // other wait's does).
        PendingKeyJump = SysConfig.GameEndHandler.GameEndAsk == 1 ? ExitConfirmKey : GameEndKey;
        return 0;
    }
    RunQuitProtocol();
    return PlatDefWindowProc(message, wParam, lParam);
}

void OnDestroy()
{
    if (!StartAborted) {
        TimerPeriodEnd();
        CloseDebugTools();
    }
    FreeDebugGate();
    PlatCloseNamedMutex(TitleMutex);
    TitleMutex = nullptr;
    PlatPostQuitMessage(0);
}

bool RoleKeyHeld()
{
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        u8 role = KeyRoles[k].load();
        if ((role == kRoleClick || role == kRoleSkip) && KeyState[k].load() == 1) return true;
    }
    return false;
}

void OnActivate(uintptr_t wParam)
{
    uintptr_t state = wParam & 0xFFFF;
    // The click that activates the window is neither a press nor a release.
    if (state == WA_CLICKACTIVE && !NcClickFlag.load()) {
        LButtonState = 0;
        RButtonState = 0;
        MButtonState = 0;
    }
    NcClickFlag = 0;
    if (state == WA_INACTIVE) {
        WindowActive = 0;
        if (WindowTopmost.load()) PlatSetTopmost(false);
        if (RoleKeyHeld()) {
            ClearSkipKeys();
            ClickSignal = 0;
            PendingKeyJump = 0;
            ClickKeyHeld = 0;
        }
        for (u32 k = 0; k < kVirtualKeyCount; ++k) {
            KeyState[k] = 0;
            KeyPushState[k] = 0;
        }
        return;
    }
    WindowActive = 1;
    if (D3dPresenter.Stretched.load()) {
        PlatSetTopmost(true);
        WindowTopmost = 1;
    }
    if (DirectXMode.load() == 0) TheCompositor.FrameComposed = 0;
}

// A right press on the letterbox border is a press on the caption: its
// release opens the system menu.
intptr_t OnHitTest(intptr_t lParam)
{
    Point o = PlatClientOrigin();
    i32 x = LParamX(lParam) - o.x, y = LParamY(lParam) - o.y;
    LtwhRect g = GameRect.Load();
    bool inGame = x >= g.Left && x < g.Left + g.Width && y >= g.Top && y < g.Top + g.Height;
    return inGame ? HTCLIENT : HTCAPTION;
}

void OnMenuClosed()
{
    SysMenuOpen = 0;
    Point c = PlatCursorPos();
    i32 cw, ch;
    PlatClientSize(&cw, &ch);
    bool inClient = c.x >= 0 && c.y >= 0 && c.x < cw && c.y < ch;
    if (inClient && (PlatMouseButtonHeld(1) || PlatMouseButtonHeld(2))) MenuCloseClick = 1;
}

intptr_t OnCommand(uintptr_t wParam, intptr_t lParam)
{
    switch (wParam & 0xFFFF) {
    case kReqShowTitleStrip: return ShowStretchScreenTitleBar(true) ? 1 : 0;
    case kReqHideTitleStrip: return ShowStretchScreenTitleBar(false) ? 1 : 0;
    case kReqCaptureMouse:
        if (MouseCaptureCount.fetch_add(1) == 0) PlatCaptureMouse(true);
        WakeInputThread();
        return 0;
    case kReqReleaseCapture:
        if (MouseCaptureCount.load() > 0 && MouseCaptureCount.fetch_sub(1) == 1) PlatCaptureMouse(false);
        return 0;
    case kReqHideCursor: PlatShowCursor(false); return 0;
    case kReqShowCursor: PlatShowCursor(true); return 0;
    case kReqCloseTextBox:
    case kReqOpenEditBox:
    case kReqOpenRichBox:
    case kReqCloseFontList:
    case kReqOpenFontList:
    case kReqOpenMovie:
    case kReqCloseMovie: return OnChildWindowRequest(wParam & 0xFFFF, lParam);
    default: return 0;
    }
}

} // namespace

void OnPaint()
{
    CsHold paint(PaintLock);
    if (TheCompositor.FrameComposed.exchange(0)) {
        PlatValidate();
        return;
    }
    bool accelerated = DirectXMode.load() != 0 && D3dPresenter.Exists.load();
    if (accelerated && !D3dPresenter.DeviceUsable.load()) {
        // A lost device is made again and gets the whole screen; a device
        // that cannot be made waits for the next present.
        if (!D3dPresenterReset()) return;
        UploadBackBuffer();
    }
    if (!accelerated && DisplayMode.FullScreenState.load() == 2) {
        PlatValidate();
        return;
    }
    // Every present draws the borders, so no erase is pending.
    LtwhRect g = GameRect.Load();
    i32 x, y;
    ShakenTarget(g, &x, &y);
    if (accelerated) {
        if (D3dPresenter.FrameUploaded.load()) D3dPresent(x, y, &g);
    } else {
        GdiPresent(Rect{0, 0, static_cast<i32>(TheCompositor.ScreenW), static_cast<i32>(TheCompositor.ScreenH)}, x, y);
    }
    PlatValidate();
}

void PaintNow()
{
    OnPaint();
    PlatValidate();
}

namespace {

// A message the window procedure has handled may have changed what a waiting
// command reads (keys, the show state, requests, pseudo keys): the idle
// script thread is woken after it. Painting changes none of it.
struct ScriptWakeAfterMessage {
    bool Wake;
    ~ScriptWakeAfterMessage()
    {
        if (Wake) WakeScript();
    }
};

} // namespace

intptr_t MainWndProc(u32 message, uintptr_t wParam, intptr_t lParam)
{
    ScriptWakeAfterMessage wake{message != WM_PAINT && message != kPresentRequestMsg && message != WM_NCHITTEST};
    switch (message) {
    case WM_CREATE: CreateSystemMenuItems(); return 0;
    case WM_CLOSE: return OnClose(message, wParam, lParam);
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case kPresentRequestMsg: PresentPendingArea(); return 0;
    case WM_ACTIVATE:
        OnActivate(wParam);
        WakeInputThread();
        return 0;
    case WM_SIZE:
        OnSize(wParam, lParam);
        WakeInputThread();
        return 0;
    case WM_SIZING: OnSizing(wParam, reinterpret_cast<Rect*>(lParam)); return 1;
    case WM_WINDOWPOSCHANGING: OnWindowPosChanging(reinterpret_cast<PlatWindowPos*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged();
        return PlatDefWindowProc(message, wParam, lParam);
    case WM_DISPLAYCHANGE: OnDisplayChange(lParam); return 0;
    case WM_NCHITTEST: return OnHitTest(lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        NcClickFlag = 1;
        return PlatDefWindowProc(message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(wParam, lParam); WakeInputThread(); return 0;
    case WM_KEYUP: OnKeyUp(wParam, lParam); WakeInputThread(); return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: WakeInputThread(); return PlatDefWindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        OnMouseButton(message, lParam);
        WakeInputThread();
        return 0;
    case WM_MOUSEWHEEL: return OnMouseWheel(wParam, lParam);
    case WM_MOUSEMOVE: WakeInputThread(); return 0;
    case WM_INITMENUPOPUP: SysMenuOpen = 1; return 0;
    case WM_UNINITMENUPOPUP: OnMenuClosed(); return 0;
    case WM_SYSCOMMAND: return OnSysCommand(wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam);
    default: return PlatDefWindowProc(message, wParam, lParam);
    }
}
