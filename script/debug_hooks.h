// What the interpreter asks of the debug windows, which stand above it: the
// watch window's notice after every command, the information windows'
// refresh and whether the text-skip search window is open. The debug layer
// fills DebugHooks at start-up (RegisterDebugHooks); an entry left null
// reads as a closed window, so without the debug layer the interpreter runs
// as with every debug window closed.
#pragma once
#include <atomic>
#include <cstdint>

#include "../platform/plat_types.h"

struct ScriptContext;

constexpr u32 kWatchCommandStep = 9000; // WM_COMMAND to the watch window after a command

struct ScriptDebugHooks {
    bool (*WatchWndOpen)();
    void (*WatchWndCommand)(u32 id, intptr_t lParam);
    void (*RefreshInfoWindows)(ScriptContext& context);
    bool (*SkipSearchWndOpen)();
};
// Written at start-up before the script threads run; read by them.
extern ScriptDebugHooks DebugHooks;

// Set by the watch window while it holds the script in step mode; the
// dispatcher waits after the command while it is set.
extern std::atomic<u8> StepPause;

inline bool HookWatchWndOpen() { return DebugHooks.WatchWndOpen && DebugHooks.WatchWndOpen(); }
inline void HookWatchWndCommand(u32 id, intptr_t lParam)
{
    if (DebugHooks.WatchWndCommand) DebugHooks.WatchWndCommand(id, lParam);
}
inline void HookRefreshInfoWindows(ScriptContext& context)
{
    if (DebugHooks.RefreshInfoWindows) DebugHooks.RefreshInfoWindows(context);
}
inline bool HookSkipSearchWndOpen() { return DebugHooks.SkipSearchWndOpen && DebugHooks.SkipSearchWndOpen(); }
