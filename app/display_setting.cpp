// The script's display setting on the main thread. With the software
// presenter full screen changes the display mode; with the accelerated one
// it is the stretched screen. A change of the display state leaves the
// window's re-fit to the window watcher, which waits for the display change.
#include "display_setting.h"

#include "../gfx/present.h"
#include "../platform/plat_display.h"
#include "../platform/plat_menu.h"
#include "../platform/plat_window.h"
#include "display_mode.h"
#include "../base/settings.h"
#include "window.h"
#include "window_watch.h"

u32 ScriptDisplayCalls = 0;

namespace {

// The window over the whole screen or work area, or fitted to the game and
// shown normally, as the window-size reset does.
void FitWindow()
{
    bool full = DisplayMode.FullScreenState.load() == 1;
    if (full || ShowState.load() != 0) {
        PlatMenuEnable(kMenuFullScreen, false);
        i32 w = DisplayChangeWidth.load(), h = DisplayChangeHeight.load();
        if (w == 0 || h == 0) {
            Rect area = full ? PlatGetMonitorRect() : PlatGetWorkArea();
            w = area.right - area.left;
            h = area.bottom - area.top;
        }
        PlatSetWindowPos(0, 0, w, h, SWP_NOZORDER);
        Rect client{0, 0, w, h};
        ClientRect.Store(client);
        LtwhRect g;
        CalcLetterboxRect(client, &g);
        GameRect.Store(g);
        return;
    }
    if (WindowRefitPending.load()) return;
    FitWindowToGame();
    PlatShowMainWindow(PlatShow::ShowNormal);
}

void ApplySoftware(bool on)
{
    u8 state = DisplayMode.FullScreenState.load();
    bool change = state == 2 ? on : (state == 1) != on;
    if (change) {
        DesktopChangeCount.fetch_add(1);
        WindowRefitPending = 1;
    }
    SetFullScreenKeepSize(on);
    if (ScriptDisplayCalls > 1 && DisplayMode.FullScreenState.load() == state) return;
    FitWindow();
}

void ApplyAccelerated(bool on)
{
    bool first = ScriptDisplayCalls == 1;
    if (first) {
        SetFullScreenKeepSize(false);
        FitWindowToGame();
        PlatShowMainWindow(PlatShow::ShowNormal);
    }
    if (D3dPresenter.StripShown.load()) ShowStretchScreenTitleBar(false);
    if (!first) SuspendDrawing();
    SetStretchScreen(on);
    bool stretched = D3dPresenter.Stretched.load() != 0;
    PlatMenuEnable(kMenuFullScreen, !stretched);
    if (stretched || WindowTopmost.load()) {
        WindowTopmost = stretched ? 1 : 0;
        PlatSetTopmost(stretched);
    }
    if (!first && D3dPresenter.FrameUploaded.load()) {
        D3dPresenter.SkipDrawing = 0;
        RepaintDueTime = 0;
        PaintNow();
    }
}

} // namespace

void ApplyScriptDisplay(i32 mode)
{
    ++ScriptDisplayCalls;
    if (DirectXMode.load() == 0) ApplySoftware(mode != 0);
    else ApplyAccelerated(mode != 0);
}
