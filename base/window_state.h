// The main window's state that other threads read, the ids of the requests
// they send it, and the hooks through which the script asks the window
// procedure for what only it can do. The window procedure writes the flags
// on the UI thread (the comment names other writers); the input pass, the
// button hover thread and the script read them.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"
#include "hover_input.h"

extern std::atomic<u8> ShowState;      // 0 normal, 1 maximised, 2 minimised
extern std::atomic<u8> WindowActive;   // read by the input and button threads
extern std::atomic<u8> WindowTopmost;
extern HoverInput<u8> SysMenuOpen;    // a menu of the window is open (button hover thread reads it)
extern std::atomic<u8> MouseCaptureCount;
extern std::atomic<u8> GameEndMode;    // 0 not closing, 1 close request, 2 restart for a setting
extern std::atomic<u8> AutoEnterMode;  // debug automatic advance 0..3
extern std::atomic<u8> LoadKeyLock;    // a local save is being loaded: keys are not recorded (script)

// Requests of other threads (WM_COMMAND ids).
constexpr uintptr_t kReqCloseTextBox = 1000, kReqOpenEditBox = 1001, kReqOpenRichBox = 1002;
constexpr uintptr_t kReqCloseFontList = 1010, kReqOpenFontList = 1011;
constexpr uintptr_t kReqOpenMovie = 2000, kReqCloseMovie = 2001;
constexpr uintptr_t kReqShowTitleStrip = 3000, kReqHideTitleStrip = 3001;
constexpr uintptr_t kReqCaptureMouse = 9000, kReqReleaseCapture = 9001;
constexpr uintptr_t kReqHideCursor = 9010, kReqShowCursor = 9011;

// What the script asks of the window procedure. Start-up registers the
// hooks when it makes the main window; before that there is no window to
// act on, and a call does nothing.
struct WindowHooks {
    void (*ApplyScriptDisplay)(i32 mode) = nullptr; // the script's display setting; main thread
    void (*SyncSystemMenuChecks)() = nullptr;       // the system menu's checks follow the settings
};
void SetWindowHooks(const WindowHooks& hooks);
void CallApplyScriptDisplay(i32 mode);
void CallSyncSystemMenuChecks();
