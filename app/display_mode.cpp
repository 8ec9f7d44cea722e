// The full-screen display mode, the letterbox measured from the client, the
// window fitted to the game, and the stretched screen.
#include "display_mode.h"

#include <algorithm>

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../platform/plat_window.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/settings.h"
#include "window_watch.h"

// Picks a full-screen resolution from a fixed table, switches the display mode and window style,
// and works out where the game picture lies in the client area. DisplayModeSetWindow records the
// game size and styles first, because the sizing and letterbox code divides by and scales from
// that size. A change of window size ends in a fresh measurement that stores ClientRect and
// GameRect together. The stretched screen takes another path: it maximizes the window and leaves
// the display mode alone. Within each aspect group the entries must stay in ascending order, since
// the search stops at the first that does not fit.
const ResolutionEntry kResolutionTable[kResolutionCount] = {
    {1609, 0, 0},     {1609, 1280, 720},  {1609, 1366, 768},  {1609, 1600, 900},  {1609, 1920, 1080},
    {1609, 2048, 1152}, {1609, 2560, 1440}, {1609, 3840, 2160}, {1610, 0, 0},      {1610, 1152, 720},
    {1610, 1280, 800},  {1610, 1440, 900},  {1610, 1680, 1050}, {1610, 1920, 1200}, {1610, 2560, 1600},
    {1610, 2880, 1800}, {1610, 3840, 2400}, {1610, 7680, 4800}, {259, 0, 0},       {259, 640, 480},
    {259, 800, 600},    {259, 1024, 768},   {259, 1152, 864},   {259, 1280, 960},   {259, 1400, 1050},
    {259, 1600, 1200},  {259, 2048, 1536},  {259, 3200, 2400},  {259, 6400, 4800},  {194, 0, 0},
    {194, 1152, 768},   {194, 1280, 854},   {194, 1440, 960},   {324, 0, 0},       {324, 1280, 1024},
    {324, 2560, 2048},  {324, 5120, 4096},  {323, 0, 0},       {323, 1280, 768},
};

Guarded<Rect> ClientRect;
// FitWindowToGame sizes by this style, while the full-screen switches take
// DisplayMode.WindowedStyle; DisplayModeUpdateStyles does not touch this one.
std::atomic<u32> WindowStyle{0};

namespace {

constexpr u32 kGroup4x3 = 259, kGroup16x10 = 1610;

i32 W(const Rect& r) { return r.right - r.left; }
i32 H(const Rect& r) { return r.bottom - r.top; }

Rect GameClient() { return Rect{0, 0, static_cast<i32>(DisplayMode.GameW), static_cast<i32>(DisplayMode.GameH)}; }

} // namespace

void DisplayModeSetWindow(u32 gameW, u32 gameH, u32 windowedStyle, u32 fullScreenStyle)
{
    DisplayMode.GameW = gameW;
    DisplayMode.GameH = gameH;
    DisplayModeUpdateStyles(windowedStyle, fullScreenStyle);
}

// Only records the styles: a window already on screen keeps its own until a full-screen switch
// next applies one.
void DisplayModeUpdateStyles(u32 windowedStyle, u32 fullScreenStyle)
{
    DisplayMode.WindowedStyle = windowedStyle;
    DisplayMode.FullScreenStyle = fullScreenStyle;
}

void PickFullScreenSizeFor(u32 screenW, u32 screenH, u32 gameW, u32 gameH, u32* w, u32* h)
{
    u32 L = std::max(screenW, screenH), S = std::min(screenW, screenH);
    size_t found = kResolutionCount;
    for (size_t i = 0; i < kResolutionCount && found == kResolutionCount; ++i)
        if (kResolutionTable[i].Long == L && kResolutionTable[i].Short == S) found = i;
    // A screen of 0 x 0 would match a group's empty first entry, so it is turned away here along
    // with sizes the table lacks; both get the screen's own size back.
    if (found == kResolutionCount || L == 0) {
        *w = screenW;
        *h = screenH;
        return;
    }
    u32 group = kResolutionTable[found].Aspect;
    // These two screens fall back to a group with smaller modes when the game does not fill them.
    // An 800 x 600 game on 1280 x 1024 thus gets 800 x 600 from the 4:3 group.
    if (L == 1280 && S == 1024 && (gameW < 1280 || gameH < 1024)) group = kGroup4x3;
    if (L == 1280 && S == 768 && (gameW < 1280 || gameH < 768)) group = kGroup16x10;
    const ResolutionEntry* kept = nullptr;
    const ResolutionEntry* stop = nullptr;
    for (const ResolutionEntry& e : kResolutionTable) {
        if (e.Aspect != group) continue;
        // The empty entry passes this test, so kept is set as soon as the group begins. A 1280 x
        // 720 game on 1920 x 1080 keeps 1280 x 720 and stops at 1366 x 768.
        if (e.Long <= gameW && e.Short <= gameH && e.Long <= L && e.Short <= S) {
            kept = &e;
            continue;
        }
        stop = &e;
        break;
    }
    // When only the empty entry fitted, the game is smaller than the group's smallest mode, and
    // that mode is used: an 800 x 600 game on 1920 x 1080 gets 1280 x 720.
    const ResolutionEntry* result = (kept && kept->Long != 0) ? kept : stop;
    if (!result) result = kept;
    // The table holds long and short sides, so a portrait screen gets them swapped back: 1080 x
    // 1920 yields a width from Short.
    bool landscape = screenW >= screenH;
    *w = landscape ? result->Long : result->Short;
    *h = landscape ? result->Short : result->Long;
}

void PickFullScreenSize(u32 gameW, u32 gameH, u32* w, u32* h)
{
    PlatDisplayModeSize d = PlatGetDesktopMode();
    PickFullScreenSizeFor(static_cast<u32>(d.Width), static_cast<u32>(d.Height), gameW, gameH, w, h);
}

namespace {

// Changes the display mode for full screen (on) or puts it back (off);
// returns the state before.
u8 SwitchDisplayMode(bool on)
{
    u8 before = DisplayMode.FullScreenState.load();
    if (on) {
        if (before == 1) return before;
        // Without the standard-size setting the game's own size is requested as the mode.
        u32 w = DisplayMode.GameW, h = DisplayMode.GameH;
        if (DisplayMode.StdSizeFullScreen.load() == 1) PickFullScreenSize(DisplayMode.GameW, DisplayMode.GameH, &w, &h);
        PlatChangeDisplayMode(static_cast<i32>(w), static_cast<i32>(h));
        DisplayMode.FullScreenState = 1;
    } else {
        if (before == 0) return before;
        // Only state 1 has a changed display mode to undo; state 2 goes to 0 without a restore.
        if (before == 1) PlatRestoreDisplayMode();
        DisplayMode.FullScreenState = 0;
    }
    return before;
}

} // namespace

// State 2 passes the early return in both directions, so the first call after it always applies a
// style and position.
void SetFullScreen(bool on)
{
    u8 before = DisplayMode.FullScreenState.load();
    if ((on && before == 1) || (!on && before == 0)) return;
    SwitchDisplayMode(on);
    u32 style = on ? DisplayMode.FullScreenStyle.load() : DisplayMode.WindowedStyle.load();
    PlatSetWindowStyle(style);
    Rect outer = PlatAdjustWindowRect(GameClient(), style);
    i32 x = 0, y = 0;
    if (!on) {
        // The work area is read after the display mode has been put back, so the window is centred
        // on the restored desktop. Full screen stays at 0, 0.
        LtwhRect wa;
        GetWorkArea(&wa);
        x = wa.Left + (wa.Width - W(outer)) / 2;
        y = wa.Top + (wa.Height - H(outer)) / 2;
    }
    PlatSetWindowPos(x, y, W(outer), H(outer), SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void SetFullScreenKeepSize(bool on)
{
    u8 before = DisplayMode.FullScreenState.load();
    if ((on && before == 1) || (!on && before == 0)) return;
    SwitchDisplayMode(on);
    PlatSetWindowStyle(on ? DisplayMode.FullScreenStyle.load() : DisplayMode.WindowedStyle.load());
    u32 flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED;
    // Leaving state 2 for the window is the one case that does not show it; the caller does that
    // after sizing.
    if (on || before != 2) flags |= SWP_SHOWWINDOW;
    PlatSetWindowPos(0, 0, 0, 0, flags);
}

bool CalcLetterboxRectFor(bool accelerated, u32 gameW, u32 gameH, const Rect& client, LtwhRect* out)
{
    f64 sw = gameW, sh = gameH;
    i32 cw = W(client), ch = H(client);
    if (accelerated) {
        // The full client height is tried first, and the width decides if it fails. A 1280 x 720
        // game in 1920 x 1200 would need 2133 pixels across, so it becomes 1920 x 1080 with Top at
        // 60.
        i32 w = static_cast<i32>(sw / sh * ch);
        if (w <= cw) {
            *out = LtwhRect{(cw - w) / 2, 0, w, ch};
            return false;
        }
        i32 h = static_cast<i32>(sh / sw * cw);
        *out = LtwhRect{0, (ch - h) / 2, cw, h};
        return true;
    }
    // Capping both sides at the game size keeps the picture from growing: the same game in 1920 x
    // 1200 stays 1280 x 720 at 320, 240, with bars on all sides.
    i32 mw = std::min(static_cast<i32>(gameW), cw), mh = std::min(static_cast<i32>(gameH), ch);
    i32 w = static_cast<i32>(sw / sh * mh);
    if (w <= mw) {
        *out = LtwhRect{(cw - w) / 2, (ch - mh) / 2, w, mh};
        return false;
    }
    i32 h = static_cast<i32>(sh / sw * mw);
    *out = LtwhRect{(cw - mw) / 2, (ch - h) / 2, mw, h};
    return true;
}

bool CalcLetterboxRect(const Rect& client, LtwhRect* out)
{
    return CalcLetterboxRectFor(DirectXMode.load() != 0, DisplayMode.GameW, DisplayMode.GameH, client, out);
}

void MeasureClientAndGameRect()
{
    Rect c = PlatGetClientRect();
    ClientRect.Store(c);
    LtwhRect g;
    CalcLetterboxRect(c, &g);
    GameRect.Store(g);
}

void FitWindowToGame()
{
    u32 style = WindowStyle.load();
    LtwhRect wa;
    GetWorkArea(&wa);
    // The outer size may be cut to the work area, so the client can end up smaller than asked;
    // measuring again afterwards makes GameRect reflect what was really obtained.
    auto place = [&](i32 clientW, i32 clientH) {
        Rect outer = PlatAdjustWindowRect(Rect{0, 0, clientW, clientH}, style);
        i32 ow = std::min(W(outer), wa.Width), oh = std::min(H(outer), wa.Height);
        PlatSetWindowPos(wa.Left + (wa.Width - ow) / 2, wa.Top + (wa.Height - oh) / 2, ow, oh, SWP_NOZORDER);
        MeasureClientAndGameRect();
    };
    place(static_cast<i32>(DisplayMode.GameW), static_cast<i32>(DisplayMode.GameH));
    LtwhRect g = GameRect.Load();
    // An offset means the cut client has another shape than the game. A 1920 x 1080 game cut to a
    // 1904 x 1001 client has a 1779 x 1001 letterbox at Left 62, and the second pass asks for that
    // size.
    if (g.Left != 0 || g.Top != 0) place(g.Width, g.Height);
}

void SetStretchScreen(bool on)
{
    if ((D3dPresenter.Stretched.load() != 0) == on) return;
    // The flag is set first: the sizing messages of the change read it.
    D3dPresenter.Stretched = on ? 1 : 0;
    // The normal rectangle is read before the style changes and handed back with either show
    // state, so maximizing does not lose the windowed position.
    PlatPlacement p = PlatGetWindowPlacement();
    PlatSetWindowStyle(on ? kFullScreenStyle : D3dPresenter.WindowStyle);
    PlatSetWindowPlacement(PlatPlacement{on ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL, p.Normal});
    PlatShowMainWindow(PlatShow::Show);
    // Moves and resizes nothing; the frame-changed flag makes the window recompute its frame for
    // the new style.
    PlatSetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    WakeMenuBarHover();
}
