// Shared by the SDL backend's files: the one device window and the
// presenter's part of applying the window state.
#pragma once
#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

#include "../plat_driver.h"

SDL_Window* SdlWindow();
// The pointer in the window's coordinates, wherever it is on the screen
// (main thread); false when it cannot be read.
bool SdlPointerInWindow(SDL_Window* window, int* x, int* y);
// Whether a window manager runs (one that frames windows; true where the
// system cannot tell).
bool SdlWindowManagerRuns();

// A wait for device events is woken by an event sent to one of the device
// windows: an event pushed from another thread, and a window destroyed,
// are done under this lock, so that the wake never goes to a window that
// is gone.
std::mutex& SdlWindowLifeLock();
void SdlDestroyDeviceWindow(SDL_Window* window);

// What applying the window's state does to the device window, from the
// state, the state applied before and the device window's own state (the
// window system may have minimised or maximised it meanwhile).
struct SdlWindowSteps {
    bool LeaveAlone = false; // minimised or maximised by the window system; the engine has not heard yet
    bool Restore = false;    // out of the minimised or maximised state first
    bool Frame = false;      // set the border and the sizing frame
    bool Bordered = false, Resizable = false;
    bool Place = false; // set the size and the place (the monitor's when Full)
    bool Full = false;  // over the whole monitor
    bool Maximize = false, Minimize = false;
};
SdlWindowSteps SdlPlanWindow(const PlatWindowState& s, const PlatWindowState& applied, bool deviceMinimized,
                             bool deviceMaximized);

bool SdlRendererCreate(PlatPresenterKind kind, u32 texW, u32 texH);
void SdlRendererDestroy();
void SdlRendererUpload(const u8* firstRow, i32 pitch, Rect texRect);
bool SdlRendererPresent(const PlatPresentParams& params, const PlatPresentFrame& frame,
                        const PlatOverlayView& overlay);
// Called before the device window goes.
void SdlPresentShutdown();
// The Japanese face's file (fontconfig), or null.
const char* SdlJapaneseFontFile();

// The tool windows (sdl_toolwin.cpp): started and stopped with the backend;
// the events of their windows go to them; drawn after every pump.
void SdlToolWindowsStart();
void SdlToolWindowsStop();
bool SdlToolWindowTakeEvent(const SDL_Event& s);
void SdlToolWindowsFrame();
// Any thread: a tool window's device window for a system box over it (the
// window stays until the box is released), or null when it is not open.
SDL_Window* SdlToolWindowHoldForBox(u32 id);
void SdlToolWindowReleaseFromBox(u32 id);
// For tests: a key struck in a tool window, as the device sends it.
void SdlToolWindowKey(u32 id, i32 scancode);

// Waits for device events at most waitMs, then delivers every one and draws
// the tool windows.
void SdlPumpDeviceEvents(u32 waitMs);

// The message box drawn by the engine (sdl_msgbox.cpp), for where the
// system's box cannot open: it returns the player's answer, or 0 when it
// cannot open either. Its layout in client pixels, its escape answer, and
// for tests a hook run on every turn of its wait.
struct SdlBoxButton {
    int Id;
    const char* Label;
    Rect Place;
};
struct SdlBoxLayout {
    i32 ClientW = 0, ClientH = 0;
    std::vector<std::string> Lines;
    std::vector<SdlBoxButton> Buttons;
};
// Every box keeps to the work area, as desktop boxes do: its text is broken
// into lines no wider than a share of the area, by the box face's advances
// (pixels of an ASCII and of a wider character, and of a line), and lines
// that would make it taller are left out (the last shown ends in "...").
// The room a box takes round its text is the chrome.
struct SdlBoxFace {
    i32 AsciiW = 0, WideW = 0, LineH = 0;
};
constexpr i32 kBoxAreaShare = 75; // percent of the work area
constexpr i32 kBoxChromeW = 40, kBoxChromeH = 110;
std::vector<std::string> SdlBoxLines(const char* textUtf8, const Rect& area, const SdlBoxFace& face);
std::string SdlBoxText(const char* textUtf8, const Rect& area, const SdlBoxFace& face); // the lines joined by line breaks
// The system's box (SDL_ShowMessageBox), whose process, where it has one
// of its own, ends with the engine and holds nothing of it.
int SdlShowSystemBox(const SDL_MessageBoxData& data, int* hit);
// Any thread: whether the key is down now on the X server's keyboard,
// whichever window has the focus (*known false when it cannot be read).
bool SdlKeyDownNow(i32 scancode, bool* known);
SdlBoxLayout SdlDrawnBoxLayout(const char* textUtf8, PlatBoxKind kind);
int SdlDrawnMessageBox(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer,
                       u32 owner);
bool SdlDrawnBoxOpen();
void SdlSetDrawnBoxTurnHook(void (*hook)(u32 toolId));
// For tests: the system's box is not tried (it waits for a player).
void SdlSetSystemBoxUsable(bool usable);

// The audio device (sdl_audio.cpp).
bool SdlAudioOpen(PlatAudioPull pull);
void SdlAudioClose();
bool SdlAudioDeviceIs(u32 id);
