// The debug windows the script threads talk to: the watch window, which the
// dispatcher notifies after every command and which can hold the script in
// step mode, and the real-time information windows the script thread
// refreshes.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct ScriptContext;

constexpr u32 kWatchCommandStep = 9000; // WM_COMMAND to the watch window after a command

// Set by the watch window while it holds the script in step mode.
extern std::atomic<u8> StepPause;

// Whether the watch window is open (WatchWnd exists).
bool WatchWndOpen();
// Sends WM_COMMAND id with lParam to the watch window.
void WatchWndCommand(u32 id, intptr_t lParam);

// Rebuilds the texts of the open information windows (text log, system
// information, flags) and shows those that changed.
void RefreshInfoWindows(ScriptContext& context);
