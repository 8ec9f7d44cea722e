// The main window procedure and the state it owns. The procedure runs on the
// UI thread; the flags below that other threads read are atomics written
// there (the comment names other writers).
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct PlatWindowPos;

extern std::atomic<u8> ShowState;      // 0 normal, 1 maximised, 2 minimised
extern std::atomic<u8> WindowActive;   // read by the input and button threads
extern std::atomic<u8> WindowTopmost;
extern std::atomic<u8> SysMenuOpen;    // a menu of the window is open (button hover thread reads it)
extern std::atomic<u8> LButtonState, RButtonState, MButtonState; // 0 next press swallowed, 1 up, 2 down
extern std::atomic<u8> NcClickFlag;
extern std::atomic<u8> MenuCloseClick; // a menu closed with a button held: the next press is swallowed
extern std::atomic<u8> MouseCaptureCount;
extern std::atomic<u8> GameEndMode;    // 0 not closing, 1 close request, 2 restart for a setting
extern std::atomic<u8> DisplayChanged; // 1 re-fit after 500 ms, 2 at once (the watcher clears it)
extern std::atomic<u16> DisplayChangeWidth, DisplayChangeHeight;
extern std::atomic<u8> RefitAfterRestore;
extern std::atomic<u8> DisplayChangeResetPending;
extern std::atomic<u8> WindowPosAdjusting;
extern std::atomic<i32> DesktopChangeCount; // display-state changes the watcher's re-fit settles
extern std::atomic<u8> AutoEnterMode;  // debug automatic advance 0..3
extern std::atomic<u8> LoadKeyLock;    // a local save is being loaded: keys are not recorded (script)
extern std::atomic<u32> SizingLockUntil;
extern std::atomic<u32> RepaintDueTime; // MasterClock time of the deferred repaint, 0 none
extern std::atomic<u8> WindowRefitPending;

// Requests of other threads (WM_COMMAND ids).
constexpr uintptr_t kReqCloseTextBox = 1000, kReqOpenEditBox = 1001, kReqOpenRichBox = 1002;
constexpr uintptr_t kReqCloseFontList = 1010, kReqOpenFontList = 1011;
constexpr uintptr_t kReqOpenMovie = 2000, kReqCloseMovie = 2001;
constexpr uintptr_t kReqShowTitleStrip = 3000, kReqHideTitleStrip = 3001;
constexpr uintptr_t kReqCaptureMouse = 9000, kReqReleaseCapture = 9001;
constexpr uintptr_t kReqHideCursor = 9010, kReqShowCursor = 9011;

// System-menu items.
constexpr u32 kMenuWindowSizeReset = 1003, kMenuFullScreen = 1007, kMenuDirectXOff = 1006,
              kMenuDrawOptimizeOff = 1009, kMenuPriorityOff = 1301, kMenuInstanceSetup = 1302, kMenuWindowsTimer = 1310,
              kMenuSpeedNormal = 1304, kMenuSpeedLast = 1309;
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
// and the movie window.
intptr_t OnChildWindowRequest(uintptr_t id, intptr_t lParam);
void WindowSizeReset();
// Suspends drawing (accelerated presenter) with a repaint 300 ms ahead.
void SuspendDrawing();

// The setting byte at the start of the global data file; false only when
// the file cannot be opened.
bool WriteSettingByte(u8 value);

