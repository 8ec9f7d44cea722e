// The window watcher (display changes and the deferred repaint), the
// menu-bar hover thread and the stretched-screen title strip.
#pragma once
#include "../platform/plat_types.h"

// Wake the watcher when DisplayChanged or RepaintDueTime is set, and the
// hover thread when the stretched screen is entered or left.
void WakeWindowWatch();
void WakeMenuBarHover();

// Shows (only while stretched) or hides the title strip; true when that
// changed anything. UI thread (requests 3000 and 3001).
bool ShowStretchScreenTitleBar(bool show);
intptr_t StretchScreenTitleBarProc(u32 message, uintptr_t wParam, intptr_t lParam);
// Enters or leaves the stretched screen with what goes with it: the Full
// Screen item's state, drawing suspended for the deferred repaint, topmost
// while stretched (UI thread).
void ChangeStretchScreen(bool on);
// Leaves the stretched screen for a window, as the title strip does.
void LeaveStretchScreen();

void WindowWatchThread();
void MenuBarHoverThread();
