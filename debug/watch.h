// The debug windows the script threads talk to: the watch window, which the
// dispatcher notifies after every command and which can hold the script in
// step mode, and the real-time information windows the script thread
// refreshes.
//
// The watch window's state is a model of its own: the list of watched
// variables with their line texts, the step mode and the process watch. The
// command thread compares and marks the lines itself after every command
// (WatchWndCommand); the window's controls call the Watch* operations on the
// UI thread and draw what WatchSnapshot gives. It runs without a window.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "../platform/plat_types.h"
#include "../script/debug_hooks.h"

struct ScriptContext;

constexpr u32 kWatchMax = 100;
constexpr size_t kWatchLineMax = 259;   // characters of a list line
constexpr size_t kWatchLabelSize = 12;
constexpr u32 kWatchKindCount = 6;      // DG, DI, DT, SG, SI, ST, the radio buttons' order

// The debug layer's start-up step: hands the interpreter its calls into the
// watch and information windows (DebugHooks). Before the script threads start.
// The window's step mode holds the script through StepPause (script/debug_hooks.h).
void RegisterDebugHooks();

// Whether the watch window is open (WatchWnd exists).
bool WatchWndOpen();
// The notification after a command: id 9000, lParam = process << 16 | script.
// Compares every entry with its line and marks the changed ones with the
// process number; in step mode a change sets StepPause.
void WatchWndCommand(u32 id, intptr_t lParam);

// Rebuilds the texts of the open information windows (text log, system
// information, flags) and shows those that changed.
void RefreshInfoWindows(ScriptContext& context);
// The text-skip search window is open (debug/info_windows.cpp).
bool SkipSearchWndOpen();

// What the window shows.
struct WatchView {
    std::vector<std::string> Lines; // CP932
    std::vector<std::string> Labels; // "DI[5]" and the like, line by line
    i32 Selected = -1;
    bool StepMode = false;
    std::string ProcField, SeenField;
};

// System command 1000: opens the window once, with the list stored in the
// developer settings file. False when it was open already.
bool WatchOpen();
// Closes it: the list goes back into the settings file, a paused script runs on.
void WatchClose();
WatchView WatchSnapshot();

enum class WatchAddResult : u8 { Added, Selected, Full, BadNumber, NotANumber };
// Button "追加": kind 0..5 and the typed number; the boxes are shown here.
WatchAddResult WatchAdd(u32 kind, const char* numberText);
void WatchDelete(i32 line);
void WatchDeleteAll();
void WatchSelect(i32 line);
// The value editor's OK for line: false (edit stays open) when a numeric
// entry's text is not a number. The write takes the script-state hand-over.
bool WatchEdit(i32 line, const char* textCp932);
// The value editor closed (OK or キャンセル): the line shows the current
// value again with the "--- " prefix and is selected.
void WatchEditClosed(i32 line);
// Check box 6000, button 6500 and control 5000.
void WatchSetStepMode(bool on);
void WatchStepOn();
void WatchSetProcText(const char* text);
