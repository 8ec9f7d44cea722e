// The backend interface: one driver for a real SDL window, one for headless
// runs. Only the platform layer and the program's entry see it. A null entry
// means the platform's own stand-in: the headless backend leaves the display
// to the virtual display and presents into memory.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "plat_audio.h"
#include "plat_display.h"
#include "plat_menu.h"
#include "plat_msgbox.h"
#include "plat_present.h"
#include "plat_toolwin.h"
#include "plat_window.h"

// The window as the platform's model has it; the backend makes the device
// window match.
struct PlatWindowState {
    bool Visible = false;
    u32 ShowCmd = SW_SHOWNORMAL;
    u32 Style = 0;
    Rect Client;              // screen rectangle of the client area
    bool Topmost = false;
    bool CoversMonitor = false; // a frameless window over the whole monitor
    PlatDisplayModeSize Mode;   // a changed display mode in effect (0 x 0: none)
};

// Where the renderer draws: the client area inside the device window (the
// whole window, or the window's place on a full-screen display mode).
struct PlatPresentFrame {
    Rect Client;          // in the renderer's coordinates
    i32 ScreenW = 0, ScreenH = 0; // the renderer's logical size (0: the window's own)
};

struct PlatVideoDriver {
    const char* Name = nullptr;
    bool (*Init)() = nullptr;
    bool (*CreateWindow)(const char* titleUtf8, const PlatWindowState& state) = nullptr;
    void (*DestroyWindow)() = nullptr;
    void (*ApplyWindow)(const PlatWindowState& state) = nullptr;
    void (*SetTitle)(const char* titleUtf8) = nullptr;
    // Main thread: moves device events into the platform's event queue.
    void (*PumpEvents)() = nullptr;
    // Main thread: blocks until a device event, a Wake or timeoutMs; null
    // means the platform's own queue wait (no device events to wait for).
    void (*WaitEvents)(u32 timeoutMs) = nullptr;
    // Any thread: ends a WaitEvents early.
    void (*Wake)() = nullptr;
    // Main thread: a real modal box.
    int (*MessageBox)(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer) = nullptr;
    // Any thread: the system's own box, in a window of its own that needs
    // nothing of the main thread, over its owner (kPlatOwnerGame or a
    // tool window's number); 0 when it cannot show.
    int (*SystemBox)(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer,
                     u32 owner) = nullptr;
    // Main thread: a box of the backend's own drawing, over its owner; 0
    // when it cannot show.
    int (*DrawnBox)(const char* textUtf8, const char* captionUtf8, PlatBoxKind kind, int defaultAnswer,
                    u32 owner) = nullptr;
    // Any thread: whether the key (an SDL scancode) is down on the keyboard
    // now, whichever window has the focus; false when it cannot be read
    // (*known false): the platform's own record of the device events stands.
    bool (*KeyDownNow)(i32 scancode, bool* known) = nullptr;
    void (*Shutdown)() = nullptr;

    // The display.
    PlatDisplayModeSize (*DesktopMode)() = nullptr;
    std::vector<PlatDisplayModeSize> (*DisplayModes)() = nullptr;
    Rect (*MonitorRect)() = nullptr;
    Rect (*WorkArea)() = nullptr;

    // The presenter.
    bool (*RendererCreate)(PlatPresenterKind kind, u32 texW, u32 texH) = nullptr;
    void (*RendererDestroy)() = nullptr;
    void (*RendererUpload)(const u8* firstRow, i32 pitch, Rect texRect) = nullptr;
    bool (*RendererPresent)(const PlatPresentParams& params, const PlatPresentFrame& frame,
                            const PlatOverlayView& overlay) = nullptr;

    void (*SetCursorVisible)(bool visible) = nullptr;
    void (*CaptureMouse)(bool capture) = nullptr;
    // Main thread: the pointer moved to a client point.
    void (*WarpMouse)(i32 x, i32 y) = nullptr;
    // Main thread: the cursor's picture (bottom-up rows with alpha) and hot
    // spot; null gives the standard arrow.
    void (*SetCursorImage)(const PlatImage* image, Point hot) = nullptr;
    void (*SetTextInput)(bool on) = nullptr;
    // Main thread: puts text on the system clipboard; null keeps it in the
    // platform's memory only.
    void (*SetClipboard)(const char* textUtf8) = nullptr;
    // Main thread: the system clipboard's text; false when it has none.
    bool (*GetClipboard)(std::string* textUtf8) = nullptr;

    // The audio device (44.1 kHz stereo f32, pulling from the mixer); null:
    // the null device.
    bool (*AudioOpen)(PlatAudioPull pull) = nullptr;
    void (*AudioClose)() = nullptr;
};

// Chooses the backend (before anything else of the platform is used).
void PlatUseDriver(const PlatVideoDriver* driver);
const PlatVideoDriver* PlatCurrentDriver();
const PlatVideoDriver* PlatHeadlessDriver();
// In the SDL backend library.
const PlatVideoDriver* PlatSdlDriver();
// The null audio device: a thread that pulls the mixer's output on the
// platform clock, so that sounds last their length without a device.
bool PlatNullAudioOpen(PlatAudioPull pull);
void PlatNullAudioClose();
// The mixer's side of the null device's rest while nothing plays: whether
// some player plays; a wait until one does or `stop` is set (the closer
// sets it, then calls PlatAudioWakeDevice); and the frames that passed
// meanwhile, silence in the capture.
bool PlatAudioPlaying();
void PlatAudioAwaitPlay(const std::atomic<bool>& stop);
void PlatAudioWakeDevice();
void PlatAudioSilencePassed(u64 frames);

// Platform-internal: the window model and the overlays, shared by the
// platform's own files.
PlatWndProc PlatMainProc();
PlatWindowState PlatCurrentWindowState();
PlatPresentFrame PlatCurrentPresentFrame();
bool PlatMenuTakeEvent(const PlatEvent& e); // true when the open menu took it
bool PlatStripTakeEvent(const PlatEvent& e); // true when the title strip took it
void PlatMenuMakeStandardItems();
void PlatMenuReset();
void PlatGeomCreate(u32 style, Rect outer);
void PlatGeomUserResize(i32 clientW, i32 clientH, bool dragging);
void PlatGeomUserMoved(i32 clientX, i32 clientY);
void PlatGeomSystemShow(u32 showCmd);
void PlatGeomDisplayChanged();
void PlatGeomDefPosChanged(); // the default processing of WM_WINDOWPOSCHANGED
// Main thread, from the tool windows' backend: a tool window's draw runs
// (a box asked meanwhile is held until the frame has ended), it has ended,
// and every frame is over (the held boxes show).
void PlatToolFrameBegins(u32 toolId);
void PlatToolFrameEnds();
void PlatShowHeldBoxes();
// Boxes asked of the main thread by another (internal messages).
constexpr u32 kPlatBoxRequest = 0xBF00, kPlatDrawnBoxRequest = 0xBF05;
intptr_t PlatAnswerBoxRequest(const PlatMsg& msg); // main thread
bool PlatBoxesEnding();                            // any thread: the engine ends its boxes
void PlatMessageBoxesReset();                      // a new message loop: boxes show again
void PlatAwaitBoxThreads(u32 boundMs);             // the box threads have ended (or the bound ran out)
bool PlatMessageLoopClosed();                      // any thread: WM_QUIT has been taken
void PlatWakeMainThread();                         // any thread: the main thread's wait ends
// While the window exists, every call into the window system is made on the
// main thread; a call from another thread stops the program with its name.
void PlatAssertWindowThread(const char* call);
void PlatGeomApplyNow();      // main thread: the device follows the window's state
void PlatPostApplyWindow();   // any thread: asks the main thread for PlatGeomApplyNow
void PlatPresenterDeviceLost();
