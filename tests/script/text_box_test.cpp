// Text-input boxes in the test's own process: the commands' request blocks
// as the window shows them (colours, placement mapped like the picture),
// and keys and clicks that a box takes never reaching the game's input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gfx/present.h"
#include "platform/plat_menu.h"
#include "platform/plat_present.h"
#include "platform/plat_textbox.h"
#include "script/script_state.h"
#include "base/input.h"
#include "base/text_boxes.h"
#include "tests/support/script_stepper.h"
#include "tests/support/test_window.h"

namespace {

const PlatOverlayTextBox* OnlyBox(std::vector<PlatOverlayTextBox>& boxes)
{
    PlatOverlayFontList list;
    PlatTextBoxOverlay(&boxes, &list);
    return boxes.size() == 1 ? &boxes[0] : nullptr;
}

// Text as the device types it (UTF-8), then the messages it makes.
void Type(TestWindow& w, const char* utf8)
{
    PlatEvent e;
    e.Kind = PlatEventKind::Text;
    std::strncpy(e.Text, utf8, sizeof e.Text - 1);
    PlatInjectEvent(e);
    w.Pump();
}

void Stroke(TestWindow& w, const char* key)
{
    w.Key(key, true);
    w.Key(key, false);
}

TEST(TextBox, ColoursArePackedRedInTheLowByte)
{
    struct Case {
        const char* Operands; // text red, green, blue, background red, green, blue
        u32 Text, Back;
    } cases[] = {
        {"255, 0, 0, 0, 0, 255", 0x000000FF, 0x00FF0000},
        {"1, 2, 3, 4, 5, 6", 0x00030201, 0x00060504},
        {"257, -1, 0, 0, 0, 0", 0x0000FF01, 0}, // each operand taken as a byte
    };
    for (const Case& c : cases) {
        TestWindow w(64, 48);
        ScriptStepper s("TextBoxKazu = 2\n");
        s.Add(std::string(".seen 0\nSetTextBoxEx 1, 0, 0, 32, 16, 180, 0, ") + c.Operands +
              ", \"\", SI[0], 8\n@park:\nGOTO @park\n");
        s.Load();
        s.RunToPark();
        std::vector<PlatOverlayTextBox> boxes;
        const PlatOverlayTextBox* b = OnlyBox(boxes);
        ASSERT_NE(b, nullptr) << c.Operands;
        EXPECT_EQ(b->TextColour, c.Text) << c.Operands;
        EXPECT_EQ(b->BackColour, c.Back) << c.Operands;
        EXPECT_EQ(SaveLockDepth.load(), 1u);
        EXPECT_EQ(TextBoxImeCount.load(), 1u);
        ReleaseTextBoxAll();
        SaveLockDepth = 0;
        TextBoxImeCount = 0;
    }
}

TEST(TextBox, PlacementFollowsThePictureAndTakesItsInput)
{
    TestWindow w(64, 48);
    PlatTextBoxStyle style;
    PlatTextBoxOpen(0, Rect{8, 8, 40, 24}, style, "");
    // The picture shown at twice its size, 10 pixels in.
    PlatTextBoxSetMapping(Rect{10, 0, 138, 96}, 64, 48);
    std::vector<PlatOverlayTextBox> boxes;
    const PlatOverlayTextBox* b = OnlyBox(boxes);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Box.left, 26);
    EXPECT_EQ(b->Box.top, 16);
    EXPECT_EQ(b->Box.right, 90);
    EXPECT_EQ(b->Box.bottom, 48);

    // Keys go to the focused box, not to the game.
    w.Key("A", true);
    w.Key("A", false);
    EXPECT_EQ(KeyState['A'].load(), 0) << "a key typed into the box";
    // A click beside the box gives the keys back to the game.
    w.Click(1, 5, 5);
    EXPECT_EQ(PlatTextBoxFocused(), -1);
    w.Key("A", true);
    EXPECT_NE(KeyState['A'].load(), 0) << "a key once the box has lost the focus";
    w.Key("A", false);
    // A click on the box focuses it again and reaches no one else.
    w.Click(1, 30, 20);
    EXPECT_EQ(PlatTextBoxFocused(), 0);
    PlatTextBoxClose(0);
    EXPECT_EQ(PlatTextBoxFocused(), -1);
}

TEST(TextBox, EveryChangeThePlayerSeesIsPresented)
{
    // Two boxes and the font list on a still page: nothing but the change
    // itself asks for a present.
    TestWindow w(64, 48);
    PresentRequest(Rect{0, 0, 64, 48});
    w.Pump();
    PlatTextBoxStyle style;
    PlatTextBoxOpen(0, Rect{0, 0, 30, 10}, style, "");
    PlatTextBoxOpen(1, Rect{0, 12, 30, 22}, style, "");
    PlatFontListOpen(Rect{34, 0, 64, 48}, {"FaceA", "FaceB", "FaceC"}, "", 6, false);
    w.Pump();
    Point inBox0 = w.Client(10, 5), row2 = w.Client(40, 25);
    struct Case {
        const char* Name;
        std::function<void()> Act;
    } cases[] = {
        {"a letter typed", [&] { Type(w, "A"); }},
        {"another letter typed", [&] { Type(w, "b"); }},
        {"the input method composing",
         [&] {
             PlatEvent e;
             e.Kind = PlatEventKind::Composition;
             std::strncpy(e.Text, "\xE3\x81\x8B", sizeof e.Text - 1);
             PlatInjectEvent(e);
             w.Pump();
         }},
        {"the caret moved left", [&] { Stroke(w, "Left"); }},
        {"Backspace", [&] { Stroke(w, "Backspace"); }},
        {"the caret moved to the end", [&] { Stroke(w, "End"); }},
        {"a click giving the other box the focus", [&] { w.Click(1, inBox0.x, inBox0.y); }},
        {"a face clicked in the list", [&] { w.Click(1, row2.x, row2.y); }},
        {"a key moving the clicked list's selection", [&] { Stroke(w, "Up"); }},
        {"a face picked by name", [&] { PlatFontListPick("FaceA"); }},
        {"a box closed", [&] { PlatTextBoxClose(1); }},
        {"the list closed", [&] { PlatFontListClose(); }},
    };
    for (const Case& c : cases) {
        u32 before = PlatPresenterPresentCount();
        c.Act();
        w.Pump();
        EXPECT_GT(PlatPresenterPresentCount(), before) << c.Name;
    }
    PlatTextBoxClose(0);
}

TEST(TextBox, WhatAltTypesStaysWithTheWindow)
{
    struct Case {
        const char* Name;
        const char* Alt;
        const char* Key;
        const char* Typed; // the text the device reports for the stroke
    } cases[] = {
        {"Alt+Space, the system menu's key", "Left Alt", "Space", " "},
        {"Alt+A", "Left Alt", "A", "a"},
    };
    for (const Case& c : cases) {
        TestWindow w(64, 48);
        PlatTextBoxStyle style;
        PlatTextBoxOpen(0, Rect{0, 0, 60, 10}, style, "");
        Type(w, "A");
        Type(w, "b");
        w.Key(c.Alt, true);
        w.Key(c.Key, true);
        Type(w, c.Typed);
        w.Key(c.Key, false);
        w.Key(c.Alt, false);
        if (PlatMenuIsOpen()) Stroke(w, "Escape");
        EXPECT_FALSE(PlatMenuIsOpen()) << c.Name;
        Type(w, "c");
        EXPECT_EQ(PlatTextBoxText(0), "Abc") << c.Name;
        PlatTextBoxClose(0);
    }
}

} // namespace
