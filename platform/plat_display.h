// The display the main window lives on: the desktop mode as configured, the
// monitor and its work area, and the full-screen display mode.
//
// A changed display mode must be put back on every way out of the process,
// a fatal signal included. Where the system cannot promise that, the change
// is shown as desktop full screen that looks like the mode: the window's
// content is scaled from the mode's size to the desktop, and the desktop's
// own mode is never touched. The headless backend keeps a virtual display
// whose size, work area and modes a test sets.
#pragma once
#include <vector>

#include "plat_types.h"

struct PlatDisplayModeSize {
    i32 Width = 0, Height = 0;
};

// The desktop mode as configured (not a temporary full-screen mode).
PlatDisplayModeSize PlatGetDesktopMode();
// The modes the display offers.
std::vector<PlatDisplayModeSize> PlatGetDisplayModes();
// The monitor rectangle as the screen is now (the changed mode while one is
// in effect), and the part of it that windows may cover.
Rect PlatGetMonitorRect();
Rect PlatGetWorkArea();

// Changes the display to a mode of that size; false when it cannot.
bool PlatChangeDisplayMode(i32 width, i32 height);
// Puts the desktop mode back; nothing when no mode was changed.
void PlatRestoreDisplayMode();
bool PlatDisplayModeChanged();

// Headless backend: sets the virtual display (desktop size, work area,
// offered modes); the window gets WM_DISPLAYCHANGE when the size changed.
void PlatHeadlessSetDisplay(i32 width, i32 height, Rect workArea, const std::vector<PlatDisplayModeSize>& modes);
