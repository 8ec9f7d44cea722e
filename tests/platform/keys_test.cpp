// The key table and the rules by which keys become window messages.
#include <gtest/gtest.h>

#include <vector>

#include "platform/plat_driver.h"
#include "platform/plat_keys.h"
#include "platform/plat_menu.h"
#include "platform/plat_window.h"

namespace {

// Checks how device keys become Windows virtual-key codes and how their presses and releases
// become window messages. The table tests call PlatKeyToVk and PlatKeyFromName directly. The
// message test injects named keys through KeyEvent, which pumps the queue after each one;
// RecordingProc notes what arrives in g_Seen and hands it on to default handling, and the list is
// then compared with the expected one. All message cases share g_Seen, so it is cleared once the
// window exists, and each case destroys its window and resets the queue before the next begins.
constexpr i32 kNoChar = 0x40000000; // SDL's key codes of keys without a character start here

} // namespace

// A Latin letter typed by the layout decides first, so scancode 20 with 'a' gives 'A'. The digit
// row goes by position, so 30 with '&' gives '1', and so does a letter key typing a non-ASCII
// character: 4 with 0x444 gives 'A'. An ASCII character that is no letter does not fall back to
// the position's letter: 16 with a comma gives 0, not 'M'.
TEST(KeyTable, MapsDeviceKeysToVirtualKeys)
{
    struct Case {
        const char* Name;
        // For a key without a character the keycode is kNoChar plus the scancode, so left Shift is
        // 0x40000000 + 225.
        i32 Scancode, Keycode;
        u8 Vk;
    } cases[] = {
        {"letter on QWERTY", 4, 'a', 'A'},
        {"AZERTY: the Q position types A", 20, 'a', 'A'},
        {"AZERTY: the A position types Q", 4, 'q', 'Q'},
        {"AZERTY: M at the semicolon position", 51, 'm', 'M'},
        {"AZERTY: the M position types a comma", 16, ',', 0},
        {"AZERTY digit row typing &", 30, '&', '1'},
        {"AZERTY digit row typing a non-ASCII letter", 31, 0xE9, '2'},
        {"Cyrillic layout keeps the Latin letter", 4, 0x444, 'A'},
        {"digit on QWERTY", 39, '0', '0'},
        {"left Shift", 225, kNoChar + 225, 0x10},
        {"right Shift", 229, kNoChar + 229, 0x10},
        {"left Ctrl", 224, kNoChar + 224, 0x11},
        {"right Ctrl", 228, kNoChar + 228, 0x11},
        {"left Alt", 226, kNoChar + 226, 0x12},
        {"right Alt", 230, kNoChar + 230, 0x12},
        {"Return", 40, '\r', 0x0D},
        {"keypad Enter", 88, kNoChar + 88, 0x0D},
        {"Space", 44, ' ', 0x20},
        {"Escape", 41, 0x1B, 0x1B},
        {"F1", 58, kNoChar + 58, 0x70},
        {"F12", 69, kNoChar + 69, 0x7B},
        {"F24", 115, kNoChar + 115, 0x87},
        {"keypad 1", 89, kNoChar + 89, 0x61},
        {"keypad equals is above 145", 103, kNoChar + 103, 0},
        {"Windows key", 227, kNoChar + 227, 0x5B},
        {"menu key", 101, kNoChar + 101, 0x5D},
        {"NumLock", 83, kNoChar + 83, 0x90},
        {"Pause", 72, kNoChar + 72, 0x13},
        {"Henkan (convert)", 138, kNoChar + 138, 0x1C},
        {"Muhenkan (non-convert)", 139, kNoChar + 139, 0x1D},
        {"Kana", 136, kNoChar + 136, 0x15},
        {"comma is above 145", 54, ',', 0},
        {"up arrow", 82, kNoChar + 82, 0x26},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatKeyToVk(c.Scancode, c.Keycode), c.Vk) << c.Name;
}

// Names match without regard to case, as "space" and "right shift" show. Both outputs go on
// through PlatKeyToVk, so a name passes only if its scancode and keycode together give the right
// virtual key.
TEST(KeyTable, NamesOfTheAutoplayFile)
{
    struct Case {
        const char* Name;
        u8 Vk;
    } cases[] = {{"Return", 0x0D}, {"space", 0x20}, {"Left Ctrl", 0x11}, {"right shift", 0x10},
                 {"F1", 0x70},     {"a", 'A'},      {"Z", 'Z'},          {"7", '7'}};
    for (const Case& c : cases) {
        i32 sc, kc;
        // A failed ASSERT leaves the test, so sc and kc are not read below when the lookup has not
        // filled them.
        ASSERT_TRUE(PlatKeyFromName(c.Name, &sc, &kc)) << c.Name;
        EXPECT_EQ(PlatKeyToVk(sc, kc), c.Vk) << c.Name;
    }
    i32 sc, kc;
    EXPECT_FALSE(PlatKeyFromName("NoSuchKey", &sc, &kc));
}

namespace {

// The lParam is not kept; the one distinction needed from it is folded into WParam by
// RecordingProc. The equality lets EXPECT_EQ compare whole vectors, so the order and number of
// messages count too.
struct Msg {
    u32 Message;
    uintptr_t WParam;
    bool operator==(const Msg& o) const { return Message == o.Message && WParam == o.WParam; }
};

std::vector<Msg> g_Seen;

intptr_t RecordingProc(u32 message, uintptr_t wParam, intptr_t lParam)
{
    // These messages do not follow from the key steps alone, so they are left out of the list but
    // still get their default handling.
    if (message != WM_PAINT && message != WM_CREATE && message != WM_DESTROY && message != WM_NCHITTEST &&
        message != WM_MOUSEMOVE)
        g_Seen.push_back(Msg{message, message == WM_SYSCOMMAND ? (wParam | (lParam == ' ' ? 1 : 0)) : wParam});
    // Recording comes before this call, so any message that default handling sends in turn lands
    // in g_Seen after the one that caused it.
    return PlatDefWindowProc(message, wParam, lParam);
}

void Pump()
{
    while (PlatPeekMessage()) {
        PlatMsg m;
        if (!PlatGetMessage(&m)) break;
        PlatDispatchMessage(m);
    }
}

// Returns nothing because ASSERT_TRUE needs a void function; a failed name ends only this call,
// and the calling test goes on.
void KeyEvent(const char* name, bool down)
{
    PlatEvent e;
    e.Kind = down ? PlatEventKind::KeyDown : PlatEventKind::KeyUp;
    ASSERT_TRUE(PlatKeyFromName(name, &e.Scancode, &e.Keycode)) << name;
    PlatInjectEvent(e);
    // The queue is emptied before the next key is injected, so each key meets the menu state its
    // predecessors left.
    Pump();
}

// SC_KEYMENU with lParam ' ' (Alt+Space) is recorded with its low bit set.
constexpr uintptr_t kKeyMenuSpace = SC_KEYMENU | 1;

} // namespace

// Alt asks for the menu on its release, F10 on its press, hence the different places of
// SC_KEYMENU. Ctrl held with Alt makes X a plain key, though Alt itself stays a system key. With
// the menu open, Escape closes it and leaves no key message; had AltGr closed it first, Escape
// would appear as WM_KEYDOWN 0x1B.
TEST(KeyMessages, AltF10AndAltHeldKeysAreSystemKeys)
{
    struct Step {
        const char* Key;
        bool Down;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::vector<Msg> Expect;
    } cases[] = {
        {"Alt alone",
         {{"Left Alt", true}, {"Left Alt", false}},
         {{WM_SYSKEYDOWN, 0x12}, {WM_SYSKEYUP, 0x12}, {WM_SYSCOMMAND, SC_KEYMENU}}},
        {"F10",
         {{"F10", true}, {"F10", false}},
         {{WM_SYSKEYDOWN, 0x79}, {WM_SYSCOMMAND, SC_KEYMENU}, {WM_SYSKEYUP, 0x79}}},
        {"a key with Alt held",
         {{"Left Alt", true}, {"X", true}, {"X", false}, {"Left Alt", false}},
         {{WM_SYSKEYDOWN, 0x12},
          {WM_SYSKEYDOWN, 'X'},
          {WM_SYSKEYUP, 'X'},
          {WM_SYSKEYUP, 0x12},
          {WM_SYSCOMMAND, SC_KEYMENU}}},
        {"a key with AltGr (the right Alt) held is a key, and AltGr no menu key",
         {{"Right Alt", true}, {"X", true}, {"X", false}, {"Space", true}, {"Space", false}, {"F4", true},
          {"F4", false}, {"Right Alt", false}},
         {{WM_KEYDOWN, 0x12},
          {WM_KEYDOWN, 'X'},
          {WM_KEYUP, 'X'},
          {WM_KEYDOWN, 0x20},
          {WM_KEYUP, 0x20},
          {WM_KEYDOWN, 0x73},
          {WM_KEYUP, 0x73},
          {WM_KEYUP, 0x12}}},
        {"a key with Ctrl and Alt held",
         {{"Left Ctrl", true}, {"Left Alt", true}, {"X", true}, {"X", false}, {"Left Alt", false}, {"Left Ctrl", false}},
         {{WM_KEYDOWN, 0x11},
          {WM_SYSKEYDOWN, 0x12},
          {WM_KEYDOWN, 'X'},
          {WM_KEYUP, 'X'},
          {WM_SYSKEYUP, 0x12},
          {WM_SYSCOMMAND, SC_KEYMENU},
          {WM_KEYUP, 0x11}}},
        {"a key pressed before Alt is released as a key",
         {{"Return", true}, {"Left Alt", true}, {"Return", false}, {"Left Alt", false}},
         {{WM_KEYDOWN, 0x0D},
          {WM_SYSKEYDOWN, 0x12},
          {WM_KEYUP, 0x0D},
          {WM_SYSKEYUP, 0x12},
          {WM_SYSCOMMAND, SC_KEYMENU}}},
        {"left and right Shift are both 16",
         {{"Left Shift", true}, {"Right Shift", true}, {"Right Shift", false}, {"Left Shift", false}},
         {{WM_KEYDOWN, 0x10}, {WM_KEYDOWN, 0x10}, {WM_KEYUP, 0x10}, {WM_KEYUP, 0x10}}},
        {"Alt+Space opens the menu; keys pressed in it go to the menu",
         {{"Left Alt", true}, {"Space", true}, {"Space", false}, {"Left Alt", false}, {"Escape", true}, {"Escape", false}},
         {{WM_SYSKEYDOWN, 0x12},
          {WM_SYSKEYDOWN, 0x20},
          {WM_SYSCOMMAND, kKeyMenuSpace},
          {WM_INITMENUPOPUP, 0},
          {WM_SYSKEYUP, 0x20},
          {WM_SYSKEYUP, 0x12},
          {WM_SYSCOMMAND, SC_KEYMENU},
          {WM_UNINITMENUPOPUP, 0}}},
        {"AltGr does not close the menu as Alt does",
         {{"Left Alt", true}, {"Space", true}, {"Space", false}, {"Left Alt", false}, {"Right Alt", true},
          {"Right Alt", false}, {"Escape", true}, {"Escape", false}},
         {{WM_SYSKEYDOWN, 0x12},
          {WM_SYSKEYDOWN, 0x20},
          {WM_SYSCOMMAND, kKeyMenuSpace},
          {WM_INITMENUPOPUP, 0},
          {WM_SYSKEYUP, 0x20},
          {WM_SYSKEYUP, 0x12},
          {WM_SYSCOMMAND, SC_KEYMENU},
          {WM_UNINITMENUPOPUP, 0}}},
    };
    PlatUseDriver(PlatHeadlessDriver());
    for (const Case& c : cases) {
        ASSERT_TRUE(PlatCreateMainWindow("keys", WS_CAPTION | WS_SYSMENU, 0, 0, 320, 240, RecordingProc));
        // Cleared after the window is created, so that messages from its creation do not stand
        // before the first key's.
        g_Seen.clear();
        for (const Step& s : c.Steps) KeyEvent(s.Key, s.Down);
        EXPECT_EQ(g_Seen, c.Expect) << c.Name;
        // A menu left open would take the next keys itself.
        EXPECT_FALSE(PlatMenuIsOpen()) << c.Name;
        PlatDestroyMainWindow();
        PlatResetMessageQueue();
    }
}
