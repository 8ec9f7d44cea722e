// The main window procedure: the two-step close, the quit protocol and the
// clean-up at WM_DESTROY.
#include "window.h"

#include "../platform/plat_window.h"
#include "../script/script_thread.h"
#include "config.h"
#include "dev_settings.h"
#include "input.h"
#include "startup.h"
#include "threads.h"
#include "timer.h"

std::atomic<u8> ShowState{0};
std::atomic<u8> GameEndMode{0};
std::atomic<u8> LoadKeyLock{0};

namespace {

// A close request: the first one only asks the script (the exit question or
// the game-end handler); a second one while the first is still pending, or
// one after the script has ended the engine, closes.
intptr_t OnClose(u32 message, uintptr_t wParam, intptr_t lParam)
{
    if (StartAborted) return PlatDefWindowProc(message, wParam, lParam);
    if (!AppAlive.load()) {
        // A worker could not be started: stop the others before the window goes.
        RunQuitProtocol();
        return PlatDefWindowProc(message, wParam, lParam);
    }
    u8 pending = PendingKeyJump.load();
    if (pending == GameEndKey || pending == ExitConfirmKey || ExitStage.load() == 3) {
        RunQuitProtocol();
        return PlatDefWindowProc(message, wParam, lParam);
    }
    if (ExitStage.load() == 0) {
        if (ShowState.load() == 2) {
            PlatShowMainWindow(PlatShow::Restore);
            ShowState = 0;
        }
        u8 none = 0;
        GameEndMode.compare_exchange_strong(none, 1);
        PlatShowMainWindow(PlatShow::Show);
        if (SysConfig.GameEndHandler.GameEndAsk == 1) PendingKeyJump = ExitConfirmKey;
        else if (!DispWaitActive.load()) PendingKeyJump = GameEndKey;
        return 0;
    }
    RunQuitProtocol();
    return PlatDefWindowProc(message, wParam, lParam);
}

void OnDestroy()
{
    if (!StartAborted) {
        TimerPeriodEnd();
        CloseDebugTools();
    }
    FreeDebugGate();
    PlatCloseNamedMutex(TitleMutex);
    TitleMutex = nullptr;
    PlatPostQuitMessage(0);
}

} // namespace

intptr_t MainWndProc(u32 message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_CLOSE: return OnClose(message, wParam, lParam);
    case WM_DESTROY: OnDestroy(); return 0;
    default: return PlatDefWindowProc(message, wParam, lParam);
    }
}
