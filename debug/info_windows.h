// The real-time information windows (system information, text log, flag
// information) and the text-skip search window, as models that run without
// their windows: open state, placement, show state and the texts handed to
// the window. The script thread's refresh rebuilds the texts of the open
// windows and hands over those that changed; the windows draw what
// InfoWindowText gives and convert it only when its generation moved on.
#pragma once
#include <atomic>
#include <string>

#include "../platform/plat_toolwin.h"
#include "../platform/plat_types.h"

enum InfoWindow : u8 { kInfoSysInfo, kInfoTextLog, kInfoFlagInfo, kInfoSkipSearch, kInfoWindowCount };

// Default sizes of the windows, placed centred in the work area.
constexpr i32 kInfoDefaultW = 900, kInfoDefaultH = 730;
constexpr i32 kSkipSearchDefaultW = 400, kSkipSearchDefaultH = 200;

struct InfoPlacement {
    i32 Left = 0, Top = 0, Width = 0, Height = 0;
};

// System commands 1105 to 1108: opens the window, or activates it when open.
// An information window whose texts do not exist (debug mode off) does not open.
bool InfoWindowOpen(InfoWindow w);
bool InfoWindowIsOpen(InfoWindow w);
// The close box or the main window's end: the placement goes into the
// developer settings file.
void InfoWindowClose(InfoWindow w);
// System command 1200: the open windows move to their default place, and the
// sixteen placement keys become 0.
void InfoWindowsResetPlacement();

InfoPlacement InfoWindowPlacement(InfoWindow w);
// The window moved or was resized (kept only in the normal show state), and
// its show state: 0 normal, 1 minimised, 2 maximised.
void InfoWindowMoved(InfoWindow w, const InfoPlacement& p);
void InfoWindowShowState(InfoWindow w, u8 state);

// The text the window shows (CP932) and how often it was replaced.
std::string InfoWindowText(InfoWindow w, u32* generation);
u32 InfoWindowGeneration(InfoWindow w);

// Set when the text log is maximised or restored: its next resize scrolls
// the text to its end.
extern std::atomic<u8> TextLogScrollPending;
// The window's client area was resized (after the show state changed).
void InfoWindowResized(InfoWindow w);
// Where the text view scrolls on its next drawing, taken once: a changed
// text log goes to its end, or only to its start while minimised.
PlatUiScroll InfoWindowTakeScroll(InfoWindow w);

// The search window's text: every CR LF pair left out, at most 497
// characters. True when pairs were left out (the control gets the text back).
bool SkipSearchSetText(const char* textCp932);
std::string SkipSearchGetText();
