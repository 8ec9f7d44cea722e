// The main window procedure and the state it owns.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

extern std::atomic<u8> ShowState;   // 0 normal, 1 maximised, 2 minimised
extern std::atomic<u8> GameEndMode; // why the game is closing: 0 not, 1 close request, 2 restart for a setting
extern std::atomic<u8> LoadKeyLock; // set around a load; key-downs are not recorded; return clears it

intptr_t MainWndProc(u32 message, uintptr_t wParam, intptr_t lParam);

// Window watcher and full-screen menu-bar hover threads.
void WindowWatchThread();
void MenuBarHoverThread();
