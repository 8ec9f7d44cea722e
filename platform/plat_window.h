// The main window and its message queue. The engine's window procedure gets
// messages as our own records; their numbers and parameter packing follow the
// Windows messages that the design is written against. Messages are posted
// (queued) or sent (the sender waits for the window procedure's answer); a
// message sent from the main thread calls the window procedure at once.
//
// The window's geometry (styles, outer rectangle, show state, placement) is
// kept here as Windows keeps it, so that the engine's sizing rules run
// unchanged: moving or resizing the window sends WM_WINDOWPOSCHANGING and
// WM_WINDOWPOSCHANGED (whose default processing sends WM_SIZE), a resize by
// the player first sends WM_SIZING. The backend only applies the result.
// The window system belongs to the main thread: a window call made on
// another thread is carried out there (the title, the cursor, the capture,
// the text input and the clipboard follow the latest call; a change of the
// window's size, place or state runs there while the caller waits). The
// geometry can be read on any thread.
#pragma once
#include <functional>
#include <string>
#include <string_view>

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
constexpr u32 WM_SETTINGCHANGE = 0x001A;
constexpr u32 WM_WINDOWPOSCHANGING = 0x0046;
constexpr u32 WM_WINDOWPOSCHANGED = 0x0047;
constexpr u32 WM_DISPLAYCHANGE = 0x007E;
constexpr u32 WM_NCHITTEST = 0x0084;
constexpr u32 WM_NCLBUTTONDOWN = 0x00A1;
constexpr u32 WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr u32 WM_NCRBUTTONDOWN = 0x00A4;
constexpr u32 WM_NCRBUTTONUP = 0x00A5;
constexpr u32 WM_NCMBUTTONDOWN = 0x00A7;
constexpr u32 WM_KEYDOWN = 0x0100;
constexpr u32 WM_KEYUP = 0x0101;
constexpr u32 WM_CHAR = 0x0102;
constexpr u32 WM_SYSKEYDOWN = 0x0104;
constexpr u32 WM_SYSKEYUP = 0x0105;
constexpr u32 WM_INITDIALOG = 0x0110;
constexpr u32 WM_COMMAND = 0x0111;
constexpr u32 WM_SYSCOMMAND = 0x0112;
constexpr u32 WM_INITMENUPOPUP = 0x0117;
constexpr u32 WM_UNINITMENUPOPUP = 0x0125;
constexpr u32 WM_MOUSEMOVE = 0x0200;
constexpr u32 WM_LBUTTONDOWN = 0x0201;
constexpr u32 WM_LBUTTONUP = 0x0202;
constexpr u32 WM_RBUTTONDOWN = 0x0204;
constexpr u32 WM_RBUTTONUP = 0x0205;
constexpr u32 WM_MBUTTONDOWN = 0x0207;
constexpr u32 WM_MBUTTONUP = 0x0208;
constexpr u32 WM_MOUSEWHEEL = 0x020A;
constexpr u32 WM_SIZING = 0x0214;
constexpr u32 WM_APP = 0x8000;

// WM_ACTIVATE states and WM_SIZE kinds.
constexpr uintptr_t WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// WM_NCHITTEST answers.
constexpr intptr_t HTCLIENT = 1, HTCAPTION = 2;

// System commands (the low four bits of WM_SYSCOMMAND's wParam are the
// system's own).
constexpr u32 SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
              SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120;
constexpr uintptr_t IDCANCEL_COMMAND = 2;

// Window styles.
constexpr u32 WS_POPUP = 0x80000000, WS_CLIPCHILDREN = 0x02000000, WS_CAPTION = 0x00C00000,
              WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_MINIMIZEBOX = 0x00020000,
              WS_MAXIMIZEBOX = 0x00010000;

// WM_SIZING edges.
constexpr uintptr_t WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                    WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// The record of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED (lParam points
// to it); the procedure may change it while the change is pending.
struct PlatWindowPos {
    i32 x = 0, y = 0, cx = 0, cy = 0;
    u32 Flags = 0;
};
constexpr u32 SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_FRAMECHANGED = 0x0020,
              SWP_SHOWWINDOW = 0x0040;

// Show commands of the window placement.
constexpr u32 SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;

// System metrics the sizing rules use: the width of a caption button and
// the sizing frame's thickness.
constexpr i32 SM_CXSIZE_VALUE = 36;
constexpr i32 SM_CXFRAME_VALUE = 4, SM_CYFRAME_VALUE = 4;

inline intptr_t MakeLParam(i32 lo, i32 hi)
{
    return static_cast<intptr_t>((static_cast<u32>(hi & 0xFFFF) << 16) | static_cast<u32>(lo & 0xFFFF));
}
inline i32 LParamX(intptr_t l) { return static_cast<i16>(l & 0xFFFF); }
inline i32 LParamY(intptr_t l) { return static_cast<i16>((l >> 16) & 0xFFFF); }
// A key-down message's bit for "the key was already down": the key's own
// autorepeat, not a new press.
constexpr intptr_t kKeyWasDownBit = intptr_t(1) << 30;
inline bool KeyDownRepeats(intptr_t l) { return (l & kKeyWasDownBit) != 0; }

struct PlatMsg {
    u32 Message = WM_NULL;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    u64 EventSeq = 0; // the device event it came from (0: none)
};

using PlatWndProc = intptr_t (*)(u32 message, uintptr_t wParam, intptr_t lParam);

enum class PlatShow { Hide, Show, ShowNormal, Minimize, Maximize, Restore };

// Creates the one main window, hidden, with the style and outer rectangle
// given, and sends it WM_CREATE.
bool PlatCreateMainWindow(const char* titleCp932, u32 style, i32 x, i32 y, i32 width, i32 height, PlatWndProc proc);
// Sends WM_DESTROY and destroys the window.
void PlatDestroyMainWindow();
bool PlatMainWindowExists();
bool PlatMainWindowVisible();
bool PlatMainWindowMinimized();
void PlatShowMainWindow(PlatShow how);
void PlatSetMainWindowTitle(const char* titleCp932);
// The title as last set, CP932.
std::string PlatMainWindowTitle();

// Geometry, in screen pixels; rectangles are right/bottom exclusive.
Rect PlatAdjustWindowRect(Rect client, u32 style); // the outer rectangle for a client rectangle
Rect PlatFrameInsets(u32 style);                     // frame thickness per side
u32 PlatGetWindowStyle();
void PlatSetWindowStyle(u32 style); // takes effect with SWP_FRAMECHANGED
Rect PlatGetWindowRect();
Rect PlatGetClientRect();  // (0, 0, width, height); empty while minimised
Point PlatClientOrigin();  // screen position of the client's top-left corner
void PlatSetWindowPos(i32 x, i32 y, i32 cx, i32 cy, u32 flags);
struct PlatPlacement {
    u32 ShowCmd = SW_SHOWNORMAL;
    Rect Normal; // the outer rectangle of the normal state
};
PlatPlacement PlatGetWindowPlacement();
void PlatSetWindowPlacement(const PlatPlacement& placement);
void PlatSetTopmost(bool topmost);

// Marks the client area for a WM_PAINT; Validate drops a pending one.
void PlatInvalidate();
void PlatValidate();

void PlatPostMessage(u32 message, uintptr_t wParam, intptr_t lParam);
intptr_t PlatSendMessage(u32 message, uintptr_t wParam, intptr_t lParam);
void PlatPostQuitMessage(i32 exitCode);
// Runs fn on the main thread and waits for it (at once on the main thread);
// after the message loop has ended nothing runs.
void PlatRunOnMainThread(const std::function<void()>& fn);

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
    Composition, // the input method's text being composed (Text: all of it, UTF-8)
    CloseRequest,
    FocusGained,
    FocusLost,
    Resized,   // the player resized the window: X, Y the new client size
    Moved,     // the player moved the window: X, Y the client's new screen position
    Minimized, // the window system minimised, maximised or restored the window
    Maximized,
    Restored,
    Exposed,
    DisplayChanged, // the desktop's size changed
    RenderReset,    // the presenter lost its device
};

struct PlatEvent {
    PlatEventKind Kind = PlatEventKind::None;
    i32 Scancode = 0; // keys: the USB usage number, as SDL numbers scancodes
    i32 Keycode = 0;  // keys: the layout's character for letters and digits
    u8 Button = 0;    // mouse: 1 left, 2 right, 3 middle
    u8 Clicks = 1;    // mouse down: 2 for the second press of a double click
    bool Repeat = false;
    i32 X = 0, Y = 0; // mouse: client coordinates
    i32 Wheel = 0;    // notches, positive away from the player
    bool Dragging = false; // resized: a step of the player's drag of the frame, its end still to come
    char Text[32] = {}; // typed text, UTF-8
};

// Queues an event from any thread (the autoplay runner injects input here)
// and returns its sequence number.
u64 PlatInjectEvent(const PlatEvent& event);
// The newest event whose messages have all been dispatched (or that made none).
u64 PlatSettledEventSeq();

// The cursor in client coordinates, as the last mouse event left it; any thread.
Point PlatCursorPos();
// Physical state of a mouse button (1 left, 2 right, 3 middle) and of the
// Ctrl, Shift and Alt keys, as the events left them; any thread. Alt is the
// left Alt only, the one that makes the window's shortcuts (the right one is
// AltGr).
bool PlatMouseButtonHeld(u8 button);
bool PlatCtrlHeld();
bool PlatShiftHeld();
bool PlatAltHeld();
// The physical state of a key (by its SDL name) now, whichever window has
// the keyboard (a box's or another program's), as the keyboard's own state
// asked of the window system where the backend can, else as the device
// events left it; any thread.
bool PlatKeyDownNow(std::string_view keyName);

// Cursor display count (shown while not negative), as ShowCursor keeps it;
// returns the new count.
i32 PlatShowCursor(bool show);
void PlatCaptureMouse(bool capture);
// Moves the cursor to a client point; any thread. The backend warps the
// device pointer on the main thread; the platform's pointer moves at once.
void PlatWarpMouse(Point client);

// The cursor's shape: a picture with its hot spot, or the standard arrow.
// The record is kept here for every backend (headless runs have only the
// record); the backend makes the cursor on the main thread, from any caller.
struct PlatImage;
struct PlatCursorShape {
    bool Custom = false; // false: the standard arrow
    std::string Name;    // the file it came from, as the caller named it
    Point Hot;
};
// image null: the arrow. The picture is copied.
void PlatSetCursorShape(const PlatImage* image, Point hot, const std::string& name);
PlatCursorShape PlatCurrentCursorShape();
// The input method's text input on or off.
void PlatSetTextInput(bool on);

// The clipboard's text (CP932). It is kept here for every backend (headless
// runs have only this copy); a backend with a system clipboard gets the text
// on the main thread, from any caller.
void PlatSetClipboardText(const char* textCp932);
std::string PlatClipboardText();
// What a paste takes (UTF-8): on the main thread the system clipboard's text,
// whoever put it there, else the copy kept here.
std::string PlatClipboardPasteUtf8();

// Main-window client size.
void PlatClientSize(i32* width, i32* height);

// Test tooling: after the window is gone, empties the queue and opens the
// message loop again for the next window in the same process.
void PlatResetMessageQueue();
