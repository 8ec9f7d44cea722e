// The main window and its message queue. The engine's window procedure gets
// messages as our own records; their numbers and parameter packing follow the
// Windows messages that the design is written against. Messages are posted
// (queued) or sent (the sender waits for the window procedure's answer); a
// message sent from the main thread calls the window procedure at once.
#pragma once
#include <string>

#include "plat_types.h"

// Message numbers.
constexpr u32 WM_NULL = 0x0000;
constexpr u32 WM_CREATE = 0x0001;
constexpr u32 WM_DESTROY = 0x0002;
constexpr u32 WM_SIZE = 0x0005;
constexpr u32 WM_ACTIVATE = 0x0006;
constexpr u32 WM_PAINT = 0x000F;
constexpr u32 WM_CLOSE = 0x0010;
constexpr u32 WM_QUIT = 0x0012;
constexpr u32 WM_KEYDOWN = 0x0100;
constexpr u32 WM_KEYUP = 0x0101;
constexpr u32 WM_CHAR = 0x0102;
constexpr u32 WM_SYSKEYDOWN = 0x0104;
constexpr u32 WM_SYSKEYUP = 0x0105;
constexpr u32 WM_COMMAND = 0x0111;
constexpr u32 WM_SYSCOMMAND = 0x0112;
constexpr u32 WM_MOUSEMOVE = 0x0200;
constexpr u32 WM_LBUTTONDOWN = 0x0201;
constexpr u32 WM_LBUTTONUP = 0x0202;
constexpr u32 WM_RBUTTONDOWN = 0x0204;
constexpr u32 WM_RBUTTONUP = 0x0205;
constexpr u32 WM_MBUTTONDOWN = 0x0207;
constexpr u32 WM_MBUTTONUP = 0x0208;
constexpr u32 WM_MOUSEWHEEL = 0x020A;
constexpr u32 WM_APP = 0x8000;

// WM_ACTIVATE states and WM_SIZE kinds.
constexpr uintptr_t WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

inline intptr_t MakeLParam(i32 lo, i32 hi)
{
    return static_cast<intptr_t>((static_cast<u32>(hi & 0xFFFF) << 16) | static_cast<u32>(lo & 0xFFFF));
}
inline i32 LParamX(intptr_t l) { return static_cast<i16>(l & 0xFFFF); }
inline i32 LParamY(intptr_t l) { return static_cast<i16>((l >> 16) & 0xFFFF); }

struct PlatMsg {
    u32 Message = WM_NULL;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
};

using PlatWndProc = intptr_t (*)(u32 message, uintptr_t wParam, intptr_t lParam);

enum class PlatShow { Hide, Show, Minimize, Restore };

// Creates the one main window, hidden, and sends it WM_CREATE.
bool PlatCreateMainWindow(const char* titleCp932, i32 x, i32 y, i32 width, i32 height, PlatWndProc proc);
// Sends WM_DESTROY and destroys the window.
void PlatDestroyMainWindow();
bool PlatMainWindowExists();
bool PlatMainWindowVisible();
bool PlatMainWindowMinimized();
void PlatShowMainWindow(PlatShow how);
void PlatSetMainWindowTitle(const char* titleCp932);
// The title as last set, CP932.
std::string PlatMainWindowTitle();

void PlatPostMessage(u32 message, uintptr_t wParam, intptr_t lParam);
intptr_t PlatSendMessage(u32 message, uintptr_t wParam, intptr_t lParam);
void PlatPostQuitMessage(i32 exitCode);

// The message loop: Peek answers sent messages and tells whether a posted one
// waits; Wait blocks until one may wait or timeoutMs passed; Get takes the
// next one (false for WM_QUIT, whose exit code is in the message's WParam).
bool PlatPeekMessage();
void PlatWaitMessage(u32 timeoutMs);
bool PlatGetMessage(PlatMsg* msg);
intptr_t PlatDispatchMessage(const PlatMsg& msg);
// Answers the messages other threads are waiting on (main thread only); used
// while the main thread waits on its own.
void PlatServeSentMessages();
// What the window does with a message the engine leaves to it.
intptr_t PlatDefWindowProc(u32 message, uintptr_t wParam, intptr_t lParam);

// Device input as the backends (and the autoplay runner) deliver it; the
// platform turns it into window messages.
enum class PlatEventKind : u8 {
    None,
    KeyDown,
    KeyUp,
    MouseDown,
    MouseUp,
    MouseMove,
    Wheel,
    Text,
    CloseRequest,
    FocusGained,
    FocusLost,
    Resized,
    Minimized,
    Restored,
    Exposed,
};

struct PlatEvent {
    PlatEventKind Kind = PlatEventKind::None;
    i32 Scancode = 0; // keys: the USB usage number, as SDL numbers scancodes
    i32 Keycode = 0;  // keys: the layout's character for letters and digits
    u8 Button = 0;    // mouse: 1 left, 2 right, 3 middle
    bool Repeat = false;
    i32 X = 0, Y = 0; // mouse: client coordinates; Resized: the new client size
    i32 Wheel = 0;    // notches, positive away from the player
    char Text[32] = {}; // typed text, UTF-8
};

// Queues an event from any thread (the autoplay runner injects input here).
void PlatInjectEvent(const PlatEvent& event);

// The cursor in client coordinates, as the last mouse event left it.
Point PlatCursorPos();

// The clipboard's text (CP932). It is kept here for every backend (headless
// runs have only this copy); a backend with a system clipboard gets the text
// on the main thread, from any caller.
void PlatSetClipboardText(const char* textCp932);
std::string PlatClipboardText();

// Main-window client size.
void PlatClientSize(i32* width, i32* height);
