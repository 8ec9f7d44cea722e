// Display modes and the window's sizing: the full-screen display mode and
// its resolution, the window styles, the client rectangle and the letterbox
// measured from it, the window fitted to the game, and the stretched screen.
// The records the other layers read (DisplayMode, GameRect, the coordinate
// conversions) are in base/display_geometry.h.
#pragma once
#include <atomic>

#include "../base/display_geometry.h"
#include "../platform/plat_display.h"
#include "../platform/plat_types.h"

// The standard full-screen resolutions, in groups by aspect (each group
// starts with a 0 x 0 entry); the codes only name the group.
struct ResolutionEntry {
    u32 Aspect, Long, Short;
};
constexpr size_t kResolutionCount = 39;
extern const ResolutionEntry kResolutionTable[kResolutionCount];

extern Guarded<Rect> ClientRect;    // the client rectangle as last measured (UI thread)
extern std::atomic<u32> WindowStyle; // the windowed style in use

void DisplayModeSetWindow(u32 gameW, u32 gameH, u32 windowedStyle, u32 fullScreenStyle);
void DisplayModeUpdateStyles(u32 windowedStyle, u32 fullScreenStyle);

// The full-screen size for a game on a screen of that size (long and short
// sides are found in the table whatever the screen's orientation).
void PickFullScreenSizeFor(u32 screenW, u32 screenH, u32 gameW, u32 gameH, u32* w, u32* h);
// The same for the desktop mode as configured.
void PickFullScreenSize(u32 gameW, u32 gameH, u32* w, u32* h);
void SetFullScreen(bool on);
void SetFullScreenKeepSize(bool on);

// The letterbox of a game screen in a client rectangle: accelerated it
// scales up and down, software never above 1:1. True when the bars are above
// and below.
bool CalcLetterboxRectFor(bool accelerated, u32 gameW, u32 gameH, const Rect& client, LtwhRect* out);
// The same for the presenter in use and the game size.
bool CalcLetterboxRect(const Rect& client, LtwhRect* out);

// Measures ClientRect and GameRect again (UI thread).
void MeasureClientAndGameRect();
// Places the window at the outer size for a client of the game size in the
// windowed style, limited to the work area and centred in it; then, when the
// letterbox in it is offset, shrinks it to the letterbox, centred again.
// Measures ClientRect and GameRect (UI thread).
void FitWindowToGame();

// The accelerated presenter's stretched screen: full screen without a
// display-mode change. Acts only when the stretch flag differs from on. (The
// show-first order of the design follows tablet mode, which is never on.)
void SetStretchScreen(bool on);
