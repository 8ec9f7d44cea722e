// The main window procedure and the state it owns. The procedure runs on the
// UI thread; the flags below that other threads read are atomics written
// there (the comment names other writers). The flags and request ids the
// lower layers read are in base/window_state.h.
#pragma once
#include <atomic>

#include "../base/timer.h"
#include "../base/window_state.h"
#include "../platform/plat_types.h"

struct PlatWindowPos;

extern std::atomic<u8> LButtonState, RButtonState, MButtonState; // 0 next press swallowed, 1 up, 2 down
extern std::atomic<u8> NcClickFlag;
extern std::atomic<u8> MenuCloseClick; // a menu closed with a button held: the next press is swallowed
extern std::atomic<u8> DisplayChanged; // 1 re-fit after 500 ms, 2 at once (the watcher clears it)
extern std::atomic<u16> DisplayChangeWidth, DisplayChangeHeight;
extern std::atomic<u8> RefitAfterRestore;
extern std::atomic<u8> DisplayChangeResetPending;
extern std::atomic<u8> WindowPosAdjusting;
extern std::atomic<i32> DesktopChangeCount; // display-state changes the watcher's re-fit settles
extern std::atomic<u32> SizingLockUntil;
extern std::atomic<u32> RepaintDueTime; // MasterClock time of the deferred repaint, 0 none
extern std::atomic<u8> WindowRefitPending;

// System-menu items.
constexpr u32 kMenuWindowSizeReset = 1003, kMenuFullScreen = 1007, kMenuDirectXOff = 1006,
              kMenuDrawOptimizeOff = 1009, kMenuEffectStepWait = 1300, kMenuPriorityOff = 1301,
              kMenuInstanceSetup = 1302, kMenuWindowsTimer = 1310,
              kMenuSpeedNormal = 1304, kMenuSpeedLast = 1309;
static_assert(kMenuSpeedLast - kMenuSpeedNormal == kGameSpeedLevelMax, "one speed item per level");
constexpr u32 kMenuForceExit = 1004;
constexpr u32 kMenuAutoEnterFirst = 1201, kMenuAutoEnterLast = 1203;

intptr_t MainWndProc(u32 message, uintptr_t wParam, intptr_t lParam);

// Parts of the window procedure, by family.
intptr_t OnKeyDown(uintptr_t vk, intptr_t lParam);
intptr_t OnKeyUp(uintptr_t vk, intptr_t lParam);
intptr_t OnMouseButton(u32 message, intptr_t lParam);
intptr_t OnMouseWheel(uintptr_t wParam, intptr_t lParam);
// The force-exit question: Yes ends the engine at once.
void AskForceExit(const char* textCp932);
void CreateSystemMenuItems();
intptr_t OnSysCommand(uintptr_t wParam, intptr_t lParam);
void SyncSystemMenuChecks();
void OnPaint();
void PaintNow();
void OnSize(uintptr_t kind, intptr_t lParam);
void OnSizing(uintptr_t edge, Rect* rect);
void OnWindowPosChanging(PlatWindowPos* pos);
void OnWindowPosChanged();
void OnDisplayChange(intptr_t lParam);
// Requests 1000 to 1011 and 2000, 2001: the text-input boxes, the font list
// and the movie window. A close answers 1 when the window was open.
intptr_t OnChildWindowRequest(uintptr_t id, intptr_t lParam);
void WindowSizeReset();
// Suspends drawing (accelerated presenter) with a repaint 300 ms ahead.
void SuspendDrawing();

// The setting byte at the start of the global data file; false only when
// the file cannot be opened.
bool WriteSettingByte(u8 value);

