// Tool windows: the developer's own windows beside the game's (the watch,
// the information windows, the search). Each is a device window of its own
// with an immediate-mode UI of its own. The engine gives each window a draw
// function that lays out its controls with the PlatUi* calls below; the
// backend runs it on the main thread whenever it draws the window (after
// input, and every 100 ms). Without a backend that has device windows (the
// headless runs) nothing opens and nothing is drawn: the engine's models run
// alone. Every call is made on the main thread.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

// The outer window rectangle as left, top, width, height (screen pixels).
struct PlatToolPlace {
    i32 Left = 0, Top = 0, Width = 0, Height = 0;
};

// Whose window a tool window or a box is: the desktop's (it may go behind
// the game), the game window's (kept above it), or a tool window's (its
// number).
constexpr u32 kPlatOwnerDesktop = 0xFFFFFFFEu, kPlatOwnerGame = 0xFFFFFFFFu;

struct PlatToolWindowHooks {
    void (*Draw)(u32 id) = nullptr;
    // The close box; the window stays until PlatToolWindowClose.
    void (*CloseBox)(u32 id) = nullptr;
    // The player moved or sized the window.
    void (*Placed)(u32 id, const PlatToolPlace& outer) = nullptr;
    // Minimised 1, maximised 2, restored 0.
    void (*ShowState)(u32 id, u8 state) = nullptr;
    // The window's owner (not a hook): an owned window stays above it.
    u32 Owner = kPlatOwnerDesktop;
};

// False when the backend has no device windows or the window cannot be made;
// a window already open is raised.
bool PlatToolWindowOpen(u32 id, const char* titleUtf8, const PlatToolPlace& outer, const PlatToolWindowHooks& hooks);
void PlatToolWindowClose(u32 id);
bool PlatToolWindowExists(u32 id);
// Moves and sizes the window (it leaves the minimised or maximised state).
void PlatToolWindowPlace(u32 id, const PlatToolPlace& outer);
// Where the device window is now; false when it does not exist.
bool PlatToolWindowPlacement(u32 id, PlatToolPlace* outer);
// For tests: a left click at a client point, as the device sends it.
void PlatToolWindowClick(u32 id, i32 x, i32 y);

// The controls, for the draw functions. Places are in dialog units of the
// windows' templates (one unit is 1.5 pixels both ways); a width or height
// of 0 reaches the window's right or bottom edge. Texts are UTF-8.
struct PlatUiBox {
    i32 X = 0, Y = 0, W = 0, H = 0;
};
// Control flags.
constexpr u32 kPlatUiDigits = 1;    // only 0 to 9 can be typed
constexpr u32 kPlatUiRight = 2;     // right-aligned text (labels)
constexpr u32 kPlatUiDisabled = 4;
constexpr u32 kPlatUiFocus = 8;     // takes the keyboard focus now
constexpr u32 kPlatUiOneLine = 16;  // line breaks cannot be typed or pasted
constexpr u32 kPlatUiSunken = 32;   // a label with an edge
enum class PlatUiScroll : u8 { None, Start, End };

void PlatUiLabel(PlatUiBox at, const char* text, u32 flags = 0);
void PlatUiGroup(PlatUiBox at, const char* caption);
bool PlatUiButton(PlatUiBox at, const char* caption, u32 flags = 0);
bool PlatUiRadio(PlatUiBox at, const char* caption, bool on);
// True when clicked; *on is switched.
bool PlatUiCheck(PlatUiBox at, const char* caption, bool* on);
// An edit of at most maxBytes of UTF-8; true when its text changed.
bool PlatUiEdit(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags = 0);
// A multi-line edit, the same way.
bool PlatUiEditArea(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags = 0);
// A list of lines; a click selects (*selected). True on a double-click.
bool PlatUiList(PlatUiBox at, const char* id, const std::vector<std::string>& lines, i32* selected);
// A read-only text with a vertical scroll bar; the text's glyphs are looked
// for only when generation changes.
void PlatUiTextView(PlatUiBox at, const char* id, const std::string& text, u32 generation, PlatUiScroll scroll);
// A modal dialog inside the window: open it once with openNow; while it is
// open PlatUiModalBegin is true and the caller draws its controls, then
// calls PlatUiModalEnd (close true ends it).
bool PlatUiModalBegin(const char* title, bool openNow, PlatUiBox size);
void PlatUiModalEnd(bool close);
// A key that ends the open modal dialog, struck since its last frame:
// Enter takes its default button, Escape cancels it, as in any dialog.
enum class PlatUiDialogKey : u8 { None, Default, Cancel };
PlatUiDialogKey PlatUiModalKey();

// Platform-internal: the backend's half.
struct PlatToolBackend {
    bool (*Open)(u32 id, const char* titleUtf8, const PlatToolPlace& outer, const PlatToolWindowHooks& hooks);
    void (*Close)(u32 id);
    bool (*Exists)(u32 id);
    void (*Place)(u32 id, const PlatToolPlace& outer);
    bool (*Placement)(u32 id, PlatToolPlace* outer);
    void (*Click)(u32 id, i32 x, i32 y);
    void (*Label)(PlatUiBox at, const char* text, u32 flags);
    void (*Group)(PlatUiBox at, const char* caption);
    bool (*Button)(PlatUiBox at, const char* caption, u32 flags);
    bool (*Radio)(PlatUiBox at, const char* caption, bool on);
    bool (*Check)(PlatUiBox at, const char* caption, bool* on);
    bool (*Edit)(PlatUiBox at, const char* id, std::string* text, size_t maxBytes, u32 flags, bool multiLine);
    bool (*List)(PlatUiBox at, const char* id, const std::vector<std::string>& lines, i32* selected);
    void (*TextView)(PlatUiBox at, const char* id, const std::string& text, u32 generation, PlatUiScroll scroll);
    bool (*ModalBegin)(const char* title, bool openNow, PlatUiBox size);
    void (*ModalEnd)(bool close);
    PlatUiDialogKey (*ModalKey)();
};
void PlatSetToolBackend(const PlatToolBackend* backend);
