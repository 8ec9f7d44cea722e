// The DisplayMode object, the letterbox the window measured, and the
// conversions through it.
#include "display_geometry.h"

#include "../platform/plat_display.h"
#include "../platform/plat_window.h"
#include "input.h"

// Scales points between game and client pixels through a letterbox, and derives the task bar's
// side from two rectangles. GameToClient and ClientToGame take one locked copy of GameRect per
// call, so its four values belong together. The scaling functions beneath them touch no shared
// state.
DisplayModeRec DisplayMode;
Guarded<LtwhRect> GameRect;

namespace {

i32 W(const Rect& r) { return r.right - r.left; }
i32 H(const Rect& r) { return r.bottom - r.top; }

bool Empty(const LtwhRect& r) { return r.Width <= 0 || r.Height <= 0; }

} // namespace

// Runs only when globals are destroyed; an exit that skips this must call DisplayModeRestore
// itself.
DisplayModeRec::~DisplayModeRec() { DisplayModeRestore(); }

void DisplayModeRestore()
{
    if (DisplayMode.FullScreenState.load() == 1) PlatRestoreDisplayMode();
}

Point ScalePointToRect(const LtwhRect& r, u32 gameW, u32 gameH, Point p)
{
    if (Empty(r) || gameW == 0 || gameH == 0) return Point{kNoPosition, kNoPosition};
    // Dividing as f64 keeps the fraction: x 320 of 1280 in a 640 wide letterbox at Left 10 gives
    // 170.
    return Point{static_cast<i32>(static_cast<f64>(p.x) / gameW * r.Width + r.Left),
                 static_cast<i32>(static_cast<f64>(p.y) / gameH * r.Height + r.Top)};
}

Rect ScaleRectToRect(const LtwhRect& r, u32 gameW, u32 gameH, const Rect& rect)
{
    Point a = ScalePointToRect(r, gameW, gameH, Point{rect.left, rect.top});
    Point b = ScalePointToRect(r, gameW, gameH, Point{rect.right, rect.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Point UnscalePointFromRect(const LtwhRect& r, u32 gameW, u32 gameH, Point p)
{
    // A point on the bars is not clamped: it comes out negative or beyond the game size.
    if (Empty(r)) return Point{kNoPosition, kNoPosition};
    return Point{static_cast<i32>(static_cast<f64>(gameW) / r.Width * (p.x - r.Left)),
                 static_cast<i32>(static_cast<f64>(gameH) / r.Height * (p.y - r.Top))};
}

Point GameToClient(Point p) { return ScalePointToRect(GameRect.Load(), DisplayMode.GameW, DisplayMode.GameH, p); }
Point ClientToGame(Point p) { return UnscalePointFromRect(GameRect.Load(), DisplayMode.GameW, DisplayMode.GameH, p); }

u32 GetWorkArea(LtwhRect* out)
{
    Rect w = PlatGetWorkArea(), m = PlatGetMonitorRect();
    *out = LtwhRect{w.left, w.top, W(w), H(w)};
    // The first differing edge wins, bottom before right, top and left.
    if (m.bottom != w.bottom) return 4;
    if (m.right != w.right) return 3;
    if (m.top != w.top) return 2;
    if (m.left != w.left) return 1;
    return 0;
}
