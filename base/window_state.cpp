// The window state other threads read, and the window hooks.
#include "window_state.h"

std::atomic<u8> ShowState{0};
std::atomic<u8> WindowActive{1};
std::atomic<u8> WindowTopmost{0};
HoverInput<u8> SysMenuOpen{0};
std::atomic<u8> MouseCaptureCount{0};
std::atomic<u8> GameEndMode{0};
std::atomic<u8> AutoEnterMode{0};
std::atomic<u8> LoadKeyLock{0};

namespace {

// Registered on the UI thread while other threads may already read them.
std::atomic<void (*)(i32)> ApplyScriptDisplayHook{nullptr};
std::atomic<void (*)()> SyncSystemMenuChecksHook{nullptr};

} // namespace

void SetWindowHooks(const WindowHooks& hooks)
{
    ApplyScriptDisplayHook = hooks.ApplyScriptDisplay;
    SyncSystemMenuChecksHook = hooks.SyncSystemMenuChecks;
}

void CallApplyScriptDisplay(i32 mode)
{
    if (void (*hook)(i32) = ApplyScriptDisplayHook.load()) hook(mode);
}

void CallSyncSystemMenuChecks()
{
    if (void (*hook)() = SyncSystemMenuChecksHook.load()) hook();
}
