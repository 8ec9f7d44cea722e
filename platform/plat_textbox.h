// Text-input boxes and the font list: small windows over the game picture.
// One model serves both backends: each box keeps its text (CP932), caret,
// limit and focus; the list keeps its faces and selection. Device events
// reach them in the message queue before the game sees them: keys and text
// go to the focused box, a click on a box focuses it, a click on the list
// selects a row and gives the list the keys (the arrows, Home, End, PageUp
// and PageDown move its selection), a click elsewhere gives the keys back to
// the game (and reaches it). Rectangles are in game-screen coordinates, mapped to the
// client like the game picture. Open, close and the event path run on the
// main thread; the text and the selection can be read on any. A focused box
// edits as a desktop text field: Shift with the arrows, Home and End, or a
// drag of the left button, selects; Ctrl+A selects all; typing replaces the
// selection; Ctrl+C and Ctrl+Insert copy it, Ctrl+X and Shift+Delete cut it,
// Ctrl+V and Shift+Insert paste the clipboard's text within the box's limit.
// Only the left Alt keeps keys for the window: AltGr types.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

struct PlatTextBoxStyle {
    i32 PixelHeight = 12;    // of the text, at the game screen's size
    bool Bold = false;
    u32 TextColour = 0;       // 0x00BBGGRR
    u32 BackColour = 0xFFFFFF;
    std::string FaceCp932;    // empty: the backend's Japanese face
    i32 CharLimit = -1;       // most characters the box holds; -1: what fits its width
};

void PlatTextBoxOpen(u32 id, Rect gameRect, const PlatTextBoxStyle& style, const char* textCp932);
void PlatTextBoxClose(u32 id);
bool PlatTextBoxIsOpen(u32 id);
// The box's text (CP932); empty when it is not open.
std::string PlatTextBoxText(u32 id);
// The focused box's number, or -1 when the keys belong to the game.
i64 PlatTextBoxFocused();
// The edit path of the focused box: typed text (UTF-8), as a key press
// would insert it. Tabs and characters without a CP932 form are dropped.
void PlatTextBoxInsertUtf8(const char* utf8);

void PlatFontListOpen(Rect gameRect, const std::vector<std::string>& facesCp932, const char* currentCp932,
                      i32 pixelHeight, bool bold);
void PlatFontListClose();
bool PlatFontListIsOpen();
// The selected face; false when none is selected or the list is closed.
bool PlatFontListSelection(std::string* faceCp932);
// Selects a face by its whole name (UTF-8); false when it is not listed.
bool PlatFontListPick(const char* faceUtf8);

// Platform-internal: the event path (true when the event was taken), the
// mapping of the game picture as last presented, and what the backends draw.
struct PlatEvent;
bool PlatTextBoxTakeEvent(const PlatEvent& e);
void PlatTextBoxSetMapping(Rect clientTarget, u32 gameW, u32 gameH);
// A game-screen rectangle in client coordinates by that mapping (the movie
// frame is placed by it too).
Rect PlatGameRectToClient(const Rect& game);
// The text stands this many client pixels right of the box's left edge.
constexpr i32 kTextBoxTextInset = 1;
struct PlatOverlayTextBox {
    Rect Box;                 // client rectangle
    std::string TextUtf8;
    size_t CaretUtf8 = 0;     // byte offset of the caret in TextUtf8
    size_t SelStartUtf8 = 0, SelEndUtf8 = 0; // the selected bytes of TextUtf8 (focused box only)
    std::string CompositionUtf8; // the input method's text being composed, shown at the caret
    float PixelHeight = 12;
    bool Bold = false, Focused = false;
    u32 TextColour = 0, BackColour = 0xFFFFFF;
};
struct PlatOverlayFontList {
    bool Open = false;
    Rect Box;
    std::vector<std::string> RowsUtf8;
    i32 Selected = -1, Top = 0;
    float RowHeight = 16, PixelHeight = 12;
};
void PlatTextBoxOverlay(std::vector<PlatOverlayTextBox>* boxes, PlatOverlayFontList* list);
// The backend's text width in pixels at a height (null: half the height per
// byte of CP932 text).
void PlatTextBoxSetMeasure(float (*measureUtf8)(const char* text, float pixelHeight));
