// The window's system menu, shown as a menu inside the window, and the title
// strip over the top of the stretched screen.
//
// The menu keeps the items, texts, check marks, greyed states and item
// numbers of a system menu. It opens with Alt+Space (at the client's top-left
// corner) and with a right click on a part of the client that the window
// procedure calls the caption (WM_NCHITTEST answers HTCAPTION), at the cursor.
// The window gets WM_INITMENUPOPUP when it opens and WM_UNINITMENUPOPUP when
// it closes; a picked item is posted as WM_SYSCOMMAND with its number. While
// it is open, keys and clicks go to the menu; a press outside closes it and
// then reaches the window as usual.
//
// The title strip is a child of the main window with a procedure of its own
// (a dialog): it gets WM_INITDIALOG when made, WM_NCLBUTTONDOWN and
// WM_NCLBUTTONDBLCLK (and the right and middle presses) on its caption, and
// WM_SYSCOMMAND from its minimise, restore and close buttons; a close it
// leaves to the default becomes WM_COMMAND 2 (cancel). Main thread only,
// except where said.
#pragma once
#include <string>
#include <vector>

#include "plat_textbox.h"
#include "plat_types.h"
#include "plat_window.h"

// Menu items. Texts are CP932; an id of 0 with a null text is a separator.
void PlatMenuInsertBefore(u32 beforeId, u32 id, const char* textCp932);
void PlatMenuSetText(u32 id, const char* textCp932);
void PlatMenuCheck(u32 id, bool checked);
void PlatMenuEnable(u32 id, bool enabled);
// Any thread (tests).
bool PlatMenuChecked(u32 id);
bool PlatMenuGreyed(u32 id);
std::string PlatMenuText(u32 id);
std::vector<u32> PlatMenuIds(); // in order; separators as 0

bool PlatMenuIsOpen(); // any thread
void PlatMenuOpen(Point clientPos);
void PlatMenuClose();
// Client rectangle of an item of the open menu (empty when closed or absent).
Rect PlatMenuItemRect(u32 id);

// The title strip.
constexpr i32 kStripHeight = 30;
bool PlatStripCreate(PlatWndProc proc, const char* titleCp932);
void PlatStripDestroy();
bool PlatStripExists(); // any thread
void PlatStripSetRect(Rect clientRect);
Rect PlatStripRect();
enum class PlatStripButton : u8 { Minimize, Restore, Close };
Rect PlatStripButtonRect(PlatStripButton button);

// What the backends draw over the picture.
struct PlatOverlayMenuRow {
    std::string TextUtf8;
    Rect Box;
    bool Separator = false, Checked = false, Greyed = false, Hover = false;
};
struct PlatOverlayView {
    bool MenuOpen = false;
    Rect MenuBox;
    std::vector<PlatOverlayMenuRow> Rows;
    bool StripShown = false;
    Rect StripBox;
    std::string StripTitleUtf8;
    Rect StripButtons[3];
    int StripPressed = -1;
    // The text-input boxes (the focused one last drawn on top) and the font list.
    std::vector<PlatOverlayTextBox> Boxes;
    PlatOverlayFontList FontList;
};
PlatOverlayView PlatOverlaySnapshot();
// The backend's text width in pixels for the menu layout (null: a fixed
// width per character).
void PlatMenuSetTextMeasure(i32 (*measureUtf8)(const char* text));
