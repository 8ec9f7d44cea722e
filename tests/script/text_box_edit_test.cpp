// Editing in a text-input box as in a desktop text field: selections made
// with Shift and the keys or with a drag of the mouse, typing over them, and
// the clipboard's copy, cut and paste (the headless clipboard, kept in
// memory). Keys the box takes never reach the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/input.h"
#include "platform/plat_keys.h"
#include "platform/plat_text.h"
#include "platform/plat_textbox.h"
#include "tests/support/test_window.h"

namespace {

// The box: the game's top row, 64 x 12, text 8 pixels high. The headless
// backend measures half the height per byte: an ASCII character is 4 pixels
// wide, a Japanese one 8, and the box holds 16 ASCII characters.
constexpr Rect kBox{0, 0, 64, 12};
constexpr i32 kTextHeight = 8;

const char* ModifierKey(const std::string& name)
{
    if (name == "Shift") return "Left Shift";
    if (name == "Ctrl") return "Left Ctrl";
    if (name == "Alt") return "Left Alt";
    if (name == "AltGr") return "Right Alt";
    return nullptr;
}

void Type(TestWindow& w, const std::string& utf8)
{
    PlatEvent e;
    e.Kind = PlatEventKind::Text;
    std::strncpy(e.Text, utf8.c_str(), sizeof e.Text - 1);
    PlatInjectEvent(e);
    w.Pump();
}

// "Ctrl+Shift+Left": the modifiers pressed in order, the key struck, the
// modifiers let go.
void Chord(TestWindow& w, const std::string& chord)
{
    std::vector<std::string> parts;
    std::stringstream in(chord);
    for (std::string p; std::getline(in, p, '+');) parts.push_back(p.empty() ? "+" : p);
    std::string key = parts.back();
    parts.pop_back();
    for (const std::string& m : parts) w.Key(ModifierKey(m), true);
    w.Key(key, true);
    w.Key(key, false);
    for (auto m = parts.rbegin(); m != parts.rend(); ++m) w.Key(ModifierKey(*m), false);
}

// A client point this many pixels right of where the box's text begins.
Point TextPoint(TestWindow& w, i32 px)
{
    Point p = w.Client(kBox.left, (kBox.top + kBox.bottom) / 2);
    return Point{p.x + kTextBoxTextInset + px, p.y};
}

// Steps: "t:TEXT" typed, "k:CHORD" a key, "c:PX" a left click, "sc:PX" one
// with Shift held, "d:PX-PX" a drag of the left button; PX in text pixels.
void Step(TestWindow& w, const std::string& step)
{
    size_t colon = step.find(':');
    std::string kind = step.substr(0, colon), arg = step.substr(colon + 1);
    if (kind == "t") return Type(w, arg);
    if (kind == "k") return Chord(w, arg);
    int a = 0, b = 0;
    if (kind == "d" && std::sscanf(arg.c_str(), "%d-%d", &a, &b) == 2) {
        Point from = TextPoint(w, a), to = TextPoint(w, b), mid = TextPoint(w, (a + b) / 2);
        w.Mouse(PlatEventKind::MouseDown, 1, from.x, from.y);
        w.Mouse(PlatEventKind::MouseMove, 0, mid.x, mid.y);
        w.Mouse(PlatEventKind::MouseMove, 0, to.x, to.y);
        w.Mouse(PlatEventKind::MouseUp, 1, to.x, to.y);
        return;
    }
    Point p = TextPoint(w, std::atoi(arg.c_str()));
    if (kind == "sc") w.Key("Left Shift", true);
    w.Click(1, p.x, p.y);
    if (kind == "sc") w.Key("Left Shift", false);
}

struct Selection {
    size_t Start, End; // bytes of the UTF-8 text
};

Selection SelectionShown()
{
    std::vector<PlatOverlayTextBox> boxes;
    PlatOverlayFontList list;
    PlatTextBoxOverlay(&boxes, &list);
    if (boxes.size() != 1) return Selection{999, 999};
    return Selection{boxes[0].SelStartUtf8, boxes[0].SelEndUtf8};
}

TEST(TextBoxEdit, SelectionsTypingAndTheClipboard)
{
    struct Case {
        const char* Name;
        const char* Start;     // the box's text (UTF-8)
        i32 CharLimit;         // -1: what fits the width
        const char* Clipboard; // before (UTF-8)
        std::vector<std::string> Steps;
        const char* Text;      // after (UTF-8)
        Selection Sel;         // shown after
        const char* ClipboardAfter;
    } cases[] = {
        {"Shift+Left selects back from the caret; typing replaces it", "hello", -1, "", {"k:Shift+Left", "k:Shift+Left", "t:p"}, "help", {4, 4}, ""},
        {"Shift+Left leaves the selection shown", "hello", -1, "", {"k:Shift+Left", "k:Shift+Left"}, "hello", {3, 5}, ""},
        {"Shift+Right and Shift+End select forwards", "hello", -1, "", {"k:Home", "k:Shift+Right", "k:Shift+End"}, "hello", {0, 5}, ""},
        {"Shift+Home selects to the start; Backspace deletes it", "hello", -1, "", {"k:Left", "k:Shift+Home", "k:Backspace"}, "o", {0, 0}, ""},
        {"Delete deletes the selection", "hello", -1, "", {"k:Home", "k:Shift+Right", "k:Delete"}, "ello", {0, 0}, ""},
        {"Left without Shift ends the selection at its start", "hello", -1, "", {"k:Shift+Left", "k:Shift+Left", "k:Left", "t:X"}, "helXlo", {4, 4}, ""},
        {"Right without Shift ends the selection at its end", "hello", -1, "", {"k:Home", "k:Shift+Right", "k:Shift+Right", "k:Right", "t:X"}, "heXllo", {3, 3}, ""},
        {"Ctrl+A selects all; typing replaces all", "hello", -1, "", {"k:Ctrl+A", "t:X"}, "X", {1, 1}, ""},
        {"Ctrl+C copies the selection and leaves the text", "hello", -1, "old", {"k:Shift+Left", "k:Shift+Left", "k:Ctrl+C"}, "hello", {3, 5}, "lo"},
        {"Ctrl+Insert copies", "hello", -1, "old", {"k:Ctrl+A", "k:Ctrl+Insert"}, "hello", {0, 5}, "hello"},
        {"Ctrl+C without a selection leaves the clipboard", "hello", -1, "old", {"k:Ctrl+C"}, "hello", {5, 5}, "old"},
        {"Ctrl+X cuts", "hello", -1, "old", {"k:Ctrl+A", "k:Ctrl+X"}, "", {0, 0}, "hello"},
        {"Shift+Delete cuts", "hello", -1, "old", {"k:Shift+Home", "k:Shift+Delete"}, "", {0, 0}, "hello"},
        {"Ctrl+V pastes at the caret", "xy", -1, "ab", {"k:Left", "k:Ctrl+V"}, "xaby", {3, 3}, "ab"},
        {"Shift+Insert pastes", "xy", -1, "ab", {"k:Shift+Insert"}, "xyab", {4, 4}, "ab"},
        {"a paste replaces the selection", "hello", -1, "Z", {"k:Ctrl+A", "k:Ctrl+V"}, "Z", {1, 1}, "Z"},
        {"a paste drops tabs and line breaks", "", -1, "a\tb\r\nc\n", {"k:Ctrl+V"}, "abc", {3, 3}, "a\tb\r\nc\n"},
        {"a paste stops where the box is full", "", -1, "0123456789ABCDEFGHIJ", {"k:Ctrl+V"}, "0123456789ABCDEF", {16, 16}, "0123456789ABCDEFGHIJ"},
        {"a paste stops at the box's character limit", "ab", 4, "0123", {"k:Ctrl+V"}, "ab01", {4, 4}, "0123"},
        {"an empty clipboard pastes nothing and keeps the selection", "hello", -1, "", {"k:Ctrl+A", "k:Ctrl+V"}, "hello", {0, 5}, ""},
        {"a cut text pastes back", "hello", -1, "", {"k:Shift+Left", "k:Shift+Left", "k:Ctrl+X", "k:Home", "k:Ctrl+V"}, "lohel", {2, 2}, "lo"},
        {"a click places the caret", "hello", -1, "", {"c:8", "t:X"}, "heXllo", {3, 3}, ""},
        {"a drag selects the text it passes", "hello", -1, "", {"d:4-12", "k:Ctrl+C"}, "hello", {1, 3}, "el"},
        {"a drag leftwards selects as well; typing replaces it", "hello", -1, "", {"d:16-4", "t:X"}, "hXo", {2, 2}, ""},
        {"a drag past the text's end selects to the end", "hello", -1, "", {"d:8-60", "k:Ctrl+C"}, "hello", {2, 5}, "llo"},
        {"Shift+click selects from the caret", "hello", -1, "", {"c:4", "sc:16", "k:Ctrl+C"}, "hello", {1, 4}, "ell"},
        {"Japanese text is selected by whole characters", "あいう", -1, "", {"k:Shift+Left", "k:Ctrl+C"}, "あいう", {6, 9}, "う"},
        {"a drag over Japanese text ends between characters", "あいう", -1, "", {"d:0-13", "k:Ctrl+X"}, "う", {0, 0}, "あい"},
        {"a Japanese paste stops where the box is full", "", -1, "あいうえおかきくけこ", {"k:Ctrl+V"}, "あいうえおかきく", {24, 24}, "あいうえおかきくけこ"},
    };
    for (const Case& c : cases) {
        TestWindow w(64, 48);
        PlatSetClipboardText(Cp932FromUtf8(c.Clipboard).c_str());
        PlatTextBoxStyle style;
        style.PixelHeight = kTextHeight;
        style.CharLimit = c.CharLimit;
        PlatTextBoxOpen(0, kBox, style, Cp932FromUtf8(c.Start).c_str());
        for (const std::string& s : c.Steps) Step(w, s);
        EXPECT_EQ(Utf8FromCp932(PlatTextBoxText(0)), c.Text) << c.Name;
        Selection sel = SelectionShown();
        EXPECT_EQ(sel.Start, c.Sel.Start) << c.Name;
        EXPECT_EQ(sel.End, c.Sel.End) << c.Name;
        EXPECT_EQ(Utf8FromCp932(PlatClipboardText()), c.ClipboardAfter) << c.Name;
        for (u32 vk = 1; vk < kVirtualKeyCount; ++vk)
            EXPECT_EQ(KeyState[vk].load(), 0) << c.Name << ": key " << vk << " reached the game";
        PlatTextBoxClose(0);
    }
}

TEST(TextBoxEdit, AltGrTypesItsCharactersAndLeftAltKeepsTheShortcuts)
{
    struct Case {
        const char* Name;
        const char* Modifier;
        const char* Key;
        const char* Typed; // what the device reports for the stroke (UTF-8)
        const char* Text;  // the box's text after
    } cases[] = {
        {"AltGr+Q types a German layout's @", "Right Alt", "Q", "@", "ab@"},
        {"AltGr+Space types a space", "Right Alt", "Space", " ", "ab "},
        {"Japanese typed with AltGr held", "Right Alt", "A", "あ", "abあ"},
        {"Left Alt+Q belongs to the window", "Left Alt", "Q", "q", "ab"},
    };
    for (const Case& c : cases) {
        TestWindow w(64, 48);
        PlatTextBoxStyle style;
        style.PixelHeight = kTextHeight;
        PlatTextBoxOpen(0, kBox, style, "ab");
        w.Key(c.Modifier, true);
        w.Key(c.Key, true);
        Type(w, c.Typed);
        w.Key(c.Key, false);
        w.Key(c.Modifier, false);
        EXPECT_EQ(Utf8FromCp932(PlatTextBoxText(0)), c.Text) << c.Name;
        EXPECT_EQ(PlatTextBoxFocused(), 0) << c.Name;
        PlatTextBoxClose(0);
    }
}

// The font list once clicked has the keyboard, as a list box that takes the
// focus: the arrows, Home, End, PageUp and PageDown move its selection (and
// scroll it into view), every other key stays with it too, and none reaches
// the game until a click elsewhere gives the keys back.
TEST(TextBoxEdit, TheClickedFontListTakesTheKeys)
{
    // Ten faces in rows 10 pixels high (6-pixel text): four rows show, a
    // page moves three. A text box stands beside the list.
    constexpr Rect kList{0, 0, 40, 40};
    constexpr Rect kBesideBox{44, 0, 64, 12};
    std::vector<std::string> faces;
    for (int i = 0; i < 10; ++i) faces.push_back("Face" + std::to_string(i));
    struct Case {
        const char* Name;
        std::vector<std::string> Steps; // "r:ROW" a click on a shown row, "k:KEY" a stroke,
                                        // "c:X,Y" a click at a game point
        i32 Selected, Top;
        bool GameGotKeys; // a key reached the game
    } cases[] = {
        {"Down moves a row", {"r:1", "k:Down"}, 2, 0, false},
        {"Up moves a row and stops at the first", {"r:1", "k:Up", "k:Up"}, 0, 0, false},
        {"Down past the shown rows scrolls them", {"r:3", "k:Down", "k:Down"}, 5, 2, false},
        {"End selects the last face", {"r:0", "k:End"}, 9, 6, false},
        {"Home selects the first", {"r:2", "k:End", "k:Home"}, 0, 0, false},
        {"PageDown moves a page less one row, to the last at most", {"r:0", "k:PageDown", "k:PageDown", "k:PageDown", "k:PageDown"}, 9, 6, false},
        {"PageUp moves back a page less one row", {"r:0", "k:End", "k:PageUp"}, 6, 6, false},
        {"Enter, Escape, Space and letters stay with the list", {"r:1", "k:Return", "k:Escape", "k:Space", "k:A", "k:Tab"}, 1, 0, false},
        {"a click beside the list gives the keys back to the game", {"r:1", "c:50,30", "k:Down"}, 1, 0, true},
        {"before a click the keys are the game's", {"k:Down"}, 0, 0, true},
        {"a click on a text box takes the keys from the list", {"r:1", "c:50,5", "k:Down"}, 1, 0, false},
    };
    for (const Case& c : cases) {
        TestWindow w(64, 48);
        PlatTextBoxStyle style;
        style.PixelHeight = kTextHeight;
        PlatTextBoxOpen(0, kBesideBox, style, "");
        PlatFontListOpen(kList, faces, "Face0", 6, false);
        w.Click(1, 60, 40); // the box gives the keys back, as the list opens unfocused
        for (const std::string& step : c.Steps) {
            std::string arg = step.substr(2);
            int x = 0, y = 0;
            if (step[0] == 'k') {
                Chord(w, arg);
            } else if (step[0] == 'r') {
                Point p = w.Client(10, std::atoi(arg.c_str()) * 10 + 5);
                w.Click(1, p.x, p.y);
            } else if (std::sscanf(arg.c_str(), "%d,%d", &x, &y) == 2) {
                Point p = w.Client(x, y);
                w.Click(1, p.x, p.y);
            }
        }
        std::vector<PlatOverlayTextBox> boxes;
        PlatOverlayFontList list;
        PlatTextBoxOverlay(&boxes, &list);
        EXPECT_EQ(list.Selected, c.Selected) << c.Name;
        EXPECT_EQ(list.Top, c.Top) << c.Name;
        std::string face;
        EXPECT_TRUE(PlatFontListSelection(&face)) << c.Name;
        EXPECT_EQ(face, "Face" + std::to_string(c.Selected)) << c.Name;
        bool reached = false;
        for (u32 vk = 8; vk < kVirtualKeyCount; ++vk) reached = reached || KeyState[vk].load() != 0;
        EXPECT_EQ(reached, c.GameGotKeys) << c.Name;
        PlatFontListClose();
        PlatTextBoxClose(0);
    }
}

} // namespace
