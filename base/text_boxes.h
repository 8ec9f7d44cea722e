// The text-input boxes and the font list the scripts open over the game
// picture, each bound to a string variable. The window procedure opens and
// closes them (requests 1000 to 1011) while the script thread that asked
// waits; the script thread copies each open box's text and the chosen face
// into its variable after every scheduling pass (TextBoxTableSync), so no
// command reads a variable while it changes. Closing copies the last text.
#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "../platform/plat_types.h"

// The request blocks of the commands (lParam of the requests).
struct TextBoxRequest {
    i32 Box = 0;
    Rect Place;              // game-screen coordinates
    i32 Size = 0;            // point size (edit box) or height in twips (rich box)
    i32 Bold = 0;
    u32 TextColour = 0;      // 0x00BBGGRR (rich box)
    u32 BackColour = 0xFFFFFF;
    char Face[260] = {};     // rich box
    char* Buffer = nullptr;  // the string variable
    size_t BufferSize = 0;   // its size in bytes, terminator included
    i32 Limit = -1;          // rich box: most bytes copied; negative: no limit
};

struct FontListRequest {
    Rect Place;
    i32 Size = 0;  // point size
    i32 Bold = 0;
    char Face[260] = {}; // the current face, selected by prefix
    char* Buffer = nullptr;
    size_t BufferSize = 0;
};

struct TextBoxRec {
    bool Open = false;
    Rect Place;
    i32 Limit = -1;
    char* Buffer = nullptr;
    size_t BufferSize = 0;
    u8 Mode = 0; // 0 edit box, 1 rich box
};

struct TextBoxTableRec {
    std::mutex Lock; // the records: opened and closed on the main thread, read by the script thread
    std::map<u32, TextBoxRec> Records; // the boxes that are or were open, by number (a count from the
                                       // configuration may be large, and few boxes are used)
    u32 Count = 0;                     // TextBoxKazu: boxes 0 .. Count - 1 exist
    ~TextBoxTableRec();
};
extern TextBoxTableRec TextBoxTable;

struct FontSelectWndRec {
    std::mutex Lock;
    bool Open = false;
    Rect Place;
    char* Buffer = nullptr;
    size_t BufferSize = 0;
    ~FontSelectWndRec();
};
extern FontSelectWndRec FontSelectWnd;

// The rich box holds this many characters.
constexpr i32 kRichBoxChars = 130;

void TextBoxTableAlloc(u32 count);
// Open returns whether the box was closed before (an open one is replaced);
// Close whether it was open. Main thread.
bool TextBoxOpen(const TextBoxRequest& r);
bool TextBoxOpenEx(const TextBoxRequest& r);
bool TextBoxClose(u32 box);
// Closes every box (the last texts copied) and frees the records.
void ReleaseTextBoxAll();
// The numbers of the open boxes.
std::vector<u32> OpenTextBoxes();

bool FontSelectOpen(const FontListRequest& r);
bool FontSelectClose();

// Script thread: copies the open boxes' texts and the chosen face into
// their variables.
void TextBoxTableSync();

// The text as a variable receives it: whole characters, at most the
// variable's size less its terminator and, when limit is not negative, at
// most limit bytes.
size_t TextBoxCopyLength(const char* text, size_t len, size_t bufferSize, i32 limit);
