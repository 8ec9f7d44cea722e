// Window sizing in the window procedure: the window-size reset, sizing by
// the player (WM_SIZING), maximise and restore (WM_SIZE), position changes
// and their end (WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED), display changes,
// and the suspended drawing of the accelerated presenter while the window
// moves.
#include <algorithm>

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_window.h"
#include "display_mode.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/settings.h"
#include "../base/timer.h"
#include "window.h"
#include "window_watch.h"

namespace {

constexpr i32 kMinClientButtons = 6; // the smallest client is six caption buttons wide
constexpr i32 kWorkAreaKeep = 2;     // pixels a window kept off the work area still overlaps

// UI thread only.
u32 LastShowCmdGdi = SW_SHOWNORMAL;
u32 LastShowCmdD3d = SW_SHOWNORMAL;
PlatWindowPos LastWindowPos;

i32 W(const Rect& r) { return r.right - r.left; }
i32 H(const Rect& r) { return r.bottom - r.top; }

bool Accelerated() { return DirectXMode.load() != 0; }
bool Stretched() { return D3dPresenter.Stretched.load() != 0; }

f64 GameW() { return DisplayMode.GameW; }
f64 GameH() { return DisplayMode.GameH; }

// The frame of the windowed style: outer minus client size.
void FrameOf(i32* fw, i32* fh)
{
    Rect g{0, 0, static_cast<i32>(DisplayMode.GameW), static_cast<i32>(DisplayMode.GameH)};
    Rect o = PlatAdjustWindowRect(g, WindowStyle.load());
    *fw = W(o) - W(g);
    *fh = H(o) - H(g);
}

bool Intersects(const Rect& a, const Rect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Keeps a window that has left the work area by only 2 pixels inside it,
// across the edge it overlaps most.
void KeepOnWorkArea(Rect* r)
{
    Rect wa = PlatGetWorkArea();
    i32 ox = std::min(r->right, wa.right) - std::max(r->left, wa.left);
    i32 oy = std::min(r->bottom, wa.bottom) - std::max(r->top, wa.top);
    if (ox <= kWorkAreaKeep || oy <= kWorkAreaKeep) return;
    int best = -1;
    i32 bestStretch = -1;
    bool crosses[4] = {r->left < wa.left, r->right > wa.right, r->top < wa.top, r->bottom > wa.bottom};
    i32 stretch[4] = {oy, oy, ox, ox};
    for (int e = 0; e < 4; ++e)
        if (crosses[e] && stretch[e] > bestStretch) {
            best = e;
            bestStretch = stretch[e];
        }
    i32 dx = 0, dy = 0;
    if (best == 0) dx = (wa.left + kWorkAreaKeep) - r->right;
    if (best == 1) dx = (wa.right - kWorkAreaKeep) - r->left;
    if (best == 2) dy = (wa.top + kWorkAreaKeep) - r->bottom;
    if (best == 3) dy = (wa.bottom - kWorkAreaKeep) - r->top;
    *r = Rect{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
}

} // namespace

void SuspendDrawing()
{
    D3dPresenter.SkipDrawing = 1;
    RepaintDueTime = TimerGetMs(MasterClock) + kRepaintDelayMs;
    WakeWindowWatch();
    if (!D3dPresenter.FrameUploaded.load()) return;
    PlatInvalidate();
    {
        CsHold paint(PaintLock);
        LtwhRect g = GameRect.Load();
        i32 x, y;
        ShakenTarget(g, &x, &y);
        D3dPresent(x, y, &g);
    }
    PlatValidate();
}

void WindowSizeReset()
{
    if (DisplayMode.FullScreenState.load() == 1 || Stretched()) return;
    PaintPauseBegin();
    PlatShowMainWindow(PlatShow::ShowNormal);
    ShowState = 0;
    WindowPosAdjusting = 0;
    FitWindowToGame();
    PlatSleepMs(10);
    WindowPosAdjusting = 0;
    PaintNow();
    PaintPauseEnd();
}

void OnSizing(uintptr_t edge, Rect* r)
{
    Rect cur = PlatGetWindowRect();
    // A corner drag is a drag of its side, the top and bottom kept.
    if (edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) {
        edge = (edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) ? WMSZ_LEFT : WMSZ_RIGHT;
        r->top = cur.top;
        r->bottom = cur.bottom;
    }
    i32 fw, fh;
    FrameOf(&fw, &fh);
    u32 lockUntil = SizingLockUntil.load();
    SizingLockUntil = 0;
    if (lockUntil != 0 && TimerGetMs(MasterClock) < lockUntil) {
        // Just after a move end re-fitted the window, only the width follows.
        *r = cur;
        r->right = r->left + static_cast<i32>(GameW() / GameH() * (H(cur) - fh)) + fw;
        return;
    }
    if (DisplayMode.FullScreenState.load() != 0 || Stretched() || ShowState.load() != 0 || WindowPosAdjusting.load())
        return;
    bool side = edge == WMSZ_LEFT || edge == WMSZ_RIGHT;
    i32 minW = kMinClientButtons * SM_CXSIZE_VALUE, minH = static_cast<i32>(GameH() / GameW() * minW);
    i32 maxW = 1 << 30, maxH = 1 << 30;
    if (!Accelerated()) {
        maxW = static_cast<i32>(DisplayMode.GameW);
        maxH = static_cast<i32>(DisplayMode.GameH);
        LtwhRect wa;
        GetWorkArea(&wa);
        if (maxH + fh > wa.Height) {
            maxH = wa.Height - fh;
            maxW = static_cast<i32>(GameW() / GameH() * maxH);
            if (maxW + fw > wa.Width) {
                maxW = wa.Width - fw;
                maxH = static_cast<i32>(GameH() / GameW() * maxW);
            }
        }
    }
    // A size beyond a limit puts the dragged edge back on the limit.
    i32 cw = std::clamp(W(*r) - fw, minW, std::max(minW, maxW));
    i32 ch = std::clamp(H(*r) - fh, minH, std::max(minH, maxH));
    if (edge == WMSZ_LEFT) r->left = r->right - (cw + fw);
    if (edge == WMSZ_RIGHT) r->right = r->left + cw + fw;
    if (edge == WMSZ_TOP) r->top = r->bottom - (ch + fh);
    if (edge == WMSZ_BOTTOM) r->bottom = r->top + ch + fh;
    // The game's aspect ratio.
    i32 right = r->right;
    if (side) {
        ch = static_cast<i32>(GameH() / GameW() * cw);
        r->bottom = r->top + ch + fh;
    }
    cw = static_cast<i32>(GameW() / GameH() * ch);
    r->right = r->left + cw + fw;
    if (edge == WMSZ_LEFT) {
        i32 shift = right - r->right;
        r->left += shift;
        r->right += shift;
    }
    if (!Intersects(*r, PlatGetWorkArea())) {
        *r = cur;
        KeepOnWorkArea(r);
    }
}

void OnSize(uintptr_t kind, intptr_t)
{
    bool accelerated = Accelerated();
    if (accelerated && DisplayChangeResetPending.load() && !Stretched()) {
        DisplayChangeResetPending = 0;
        PlatSendMessage(WM_SYSCOMMAND, kMenuWindowSizeReset, 0);
        return;
    }
    if (kind == SIZE_MAXIMIZED || kind == SIZE_MINIMIZED) {
        if (Stretched()) PlatMenuEnable(kMenuWindowSizeReset, false);
        if (kind == SIZE_MAXIMIZED) {
            ShowState = 1;
        } else {
            ShowState = 2;
            ClearKeysAndClicks(false);
            ClearSkipKeys();
        }
    } else if (kind == SIZE_RESTORED && ShowState.load() != 0) {
        PlatMenuEnable(kMenuWindowSizeReset, true);
        ShowState = 0;
        if (accelerated) {
            MeasureClientAndGameRect();
        } else if (RefitAfterRestore.load()) {
            RefitAfterRestore = 0;
            FitWindowToGame();
        }
    }
    if (!accelerated && DisplayMode.FullScreenState.load() == 0 && kind == SIZE_MAXIMIZED) {
        // The sizing frame lies outside the work area on the left, right and bottom.
        LtwhRect wa;
        GetWorkArea(&wa);
        PlatSetWindowPos(wa.Left - SM_CXFRAME_VALUE, wa.Top, wa.Width + 2 * SM_CXFRAME_VALUE, wa.Height + SM_CYFRAME_VALUE,
                         SWP_NOZORDER);
    }
    if (D3dPresenter.SkipDrawing.load() == 1) {
        D3dPresenter.SkipDrawing = 0;
        RepaintDueTime = 0;
    }
    MeasureClientAndGameRect();
    if (!accelerated) {
        PlatInvalidate();
        return;
    }
    // The renderer's back buffer follows the window's size by itself; the
    // whole screen is uploaded again.
    Rect c = ClientRect.Load();
    if (kind != SIZE_MINIMIZED && c.right >= 1 && c.bottom >= 1) {
        MarkScreenDirty();
        CsHold paint(PaintLock);
        UploadBackBuffer();
    }
    PaintNow();
}

void OnWindowPosChanging(PlatWindowPos* wp)
{
    if (wp->cx == 0 || wp->cy == 0) return;
    PlatPlacement pl = PlatGetWindowPlacement();
    i32 nw = W(pl.Normal), nh = H(pl.Normal);
    bool oneSizeChanged = (wp->cx != nw) != (wp->cy != nh);
    if (!Accelerated()) {
        bool normal = pl.ShowCmd == SW_SHOWNORMAL && LastShowCmdGdi != SW_SHOWMAXIMIZED;
        if ((normal || pl.ShowCmd == SW_SHOWMAXIMIZED) && LastShowCmdGdi != SW_SHOWMINIMIZED && oneSizeChanged) {
            // A change of one side only is the system's own: the normal
            // placement holds.
            wp->x = pl.Normal.left;
            wp->y = pl.Normal.top;
            wp->cx = nw;
            wp->cy = nh;
            WindowPosAdjusting = 0;
        }
        LastShowCmdGdi = pl.ShowCmd;
        return;
    }
    bool unmaximising = LastShowCmdD3d == SW_SHOWMAXIMIZED && pl.ShowCmd == SW_SHOWNORMAL;
    if (!unmaximising && (pl.ShowCmd == SW_SHOWMAXIMIZED || oneSizeChanged)) {
        if (!WindowPosAdjusting.load() && !D3dPresenter.SkipDrawing.load()) SuspendDrawing();
        WindowPosAdjusting = 1;
    } else {
        if (WindowPosAdjusting.load() == 1 && pl.ShowCmd != SW_SHOWMINIMIZED && !D3dPresenter.SkipDrawing.load())
            SuspendDrawing();
        WindowPosAdjusting = 0;
    }
    LastShowCmdD3d = pl.ShowCmd;
    bool newSize = wp->cx != LastWindowPos.cx || wp->cy != LastWindowPos.cy;
    if (newSize && (wp->cx != nw || wp->cy != nh)) PlatInvalidate();
    LastWindowPos = *wp;
}

void OnWindowPosChanged()
{
    if (!Accelerated() || D3dPresenter.SkipDrawing.load() != 1) return;
    D3dPresenter.SkipDrawing = 0;
    RepaintDueTime = 0;
    PlatInvalidate();
    if (WindowPosAdjusting.load() != 0) return;
    // The move has ended: the window is fitted to its letterbox so that no
    // bars remain.
    SizingLockUntil = TimerGetMs(MasterClock) + kSizingLockMs;
    MeasureClientAndGameRect();
    LtwhRect g = GameRect.Load();
    Rect outer = PlatAdjustWindowRect(Rect{0, 0, g.Width, g.Height}, WindowStyle.load());
    PlatSetWindowPos(0, 0, W(outer), H(outer), SWP_NOMOVE | SWP_NOZORDER);
    MeasureClientAndGameRect();
}

void OnDisplayChange(intptr_t lParam)
{
    DisplayChangeWidth = static_cast<u16>(lParam & 0xFFFF);
    DisplayChangeHeight = static_cast<u16>((lParam >> 16) & 0xFFFF);
    DisplayChanged = 1;
    u8 show = ShowState.load();
    if (show == 1 || show == 2) RefitAfterRestore = 1;
    if (Accelerated()) {
        if (!Stretched() && show != 2) PlatSendMessage(WM_SYSCOMMAND, kMenuWindowSizeReset, 0);
        if (Stretched()) {
            PlatSetTopmost(true);
            WindowTopmost = 1;
        } else if (WindowTopmost.load()) {
            PlatSetTopmost(false);
            WindowTopmost = 0;
        }
        DisplayChangeResetPending = 1;
    }
    WakeWindowWatch();
}
