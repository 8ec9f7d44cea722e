// Text-input boxes in the engine's real window under a window manager, typed
// into with the X keyboard: the X clipboard pasted with Ctrl+V and
// Shift+Insert and filled with Ctrl+C and Ctrl+X, selections made with Shift
// and with a drag, and AltGr typing a German layout's characters.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace {

constexpr u64 kBoundMs = 20000;

// Box 0 (game pixels 10..310 x 10..40) takes the case's input; box 1 below
// it ends the case: once the player has typed into it, the script closes
// both and asks to end the game, and the autoplay file writes the state.
// The boxes open before the first SetDisplay shows the window, so they are
// there once the window is.
const char* const kScript = ".seen 0\n"
                            "SetTextBox 1, 10, 200, 310, 230, 12, 0, SI[1]\n"
                            "SetTextBox 0, 10, 10, 310, 40, 12, 0, SI[0]\n"
                            "SetDisplay 0\n"
                            "@wait:\nWait 10\nstrcmp DI[0], SI[1], \"\"\nif{ DI[0] == 0\nGOTO @wait\n}\n"
                            "ReleaseTextBox 0\nReleaseTextBox 1\nGameEnd 1\n"
                            "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";

// The X clipboard's text, once it equals what is expected or the bound has
// passed.
std::string AwaitClipboard(const std::string& expected)
{
    u64 end = PlatRealMs() + kBoundMs;
    for (;;) {
        std::string text = XCommand("xclip -o -selection clipboard 2>/dev/null");
        if (text == expected || PlatRealMs() > end) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The keyboard layout for one case, put back to the US one afterwards.
struct Layout {
    explicit Layout(const char* name) { XCommand(std::string("setxkbmap ") + name); }
    ~Layout() { XCommand("setxkbmap us"); }
};

TEST(TextBoxWindowManager, TheXClipboardSelectionsAndAltGr)
{
    struct Case {
        const char* Name;
        const char* Layout;
        const char* ClipboardIn;  // put on the X clipboard first (null: left)
        std::vector<std::string> Input; // xdotool commands; "drag" drags over the whole box
        const char* Text;         // SI[0] after (UTF-8)
        const char* ClipboardOut; // the X clipboard after (null: not looked at)
    } cases[] = {
        {"Ctrl+V pastes the X clipboard without tabs and line breaks", "us", "Hello\tWorld\r\n!", {"key ctrl+v"},
         "HelloWorld!", nullptr},
        {"Shift+Insert pastes at the caret", "us", "mid", {"type ab", "key Left", "key shift+Insert"}, "amidb", nullptr},
        {"a paste replaces the selection", "us", "new", {"type old", "key ctrl+a", "key ctrl+v"}, "new", nullptr},
        {"Ctrl+A and Ctrl+C copy to the X clipboard", "us", nullptr, {"type copied", "key ctrl+a", "key ctrl+c"},
         "copied", "copied"},
        {"Shift+Left selects; typing replaces it; Ctrl+C copies", "us", nullptr,
         {"type hello", "key shift+Left shift+Left", "key ctrl+c", "type p"}, "help", "lo"},
        {"a drag selects the text; Ctrl+X cuts it to the X clipboard", "us", nullptr,
         {"type dragged", "drag", "key ctrl+x"}, "", "dragged"},
        {"AltGr types a German layout's characters", "de", nullptr,
         {"type a", "key ISO_Level3_Shift+q", "key ISO_Level3_Shift+8 ISO_Level3_Shift+9"}, "a@[]", nullptr},
    };
    for (const Case& c : cases) {
        Layout layout(c.Layout);
        TempDir game, out;
        std::string sys = MinimalSysDatText("vanu-boxes") + "TextBoxKazu = 2\nSIKazu = 4\nDIKazu = 2\n";
        sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
        sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
        WriteSystemDat(game.Path, sys);
        WriteScript(game.Path, kScript);
        if (c.ClipboardIn) {
            XCommand("printf '%s' '" + std::string(c.ClipboardIn) +
                     "' | xclip -selection clipboard -i >/dev/null 2>&1");
            ASSERT_EQ(AwaitClipboard(c.ClipboardIn), c.ClipboardIn) << c.Name;
        }
        std::string state = out / "state.txt";
        EngineRunOptions o;
        o.Headless = false;
        o.Args = {"--timeout", "60", game.Path};
        o.Autoplay = "answer no\nsave-state " + state + "\nquit\n";
        o.KillAfterS = 90;
        EngineProcess p = StartEngine(o);
        ASSERT_GT(p.Pid, 0) << c.Name;
        std::string win = XWindowOfProcess(p.Pid, kBoundMs);
        if (win.empty()) {
            EngineRun r = FinishEngine(p);
            FAIL() << c.Name << ": the engine's window shows: " << r.Stderr;
        }
        XCommand("xdotool windowactivate --sync " + win);
        for (const std::string& in : c.Input) {
            if (in == "drag")
                XCommand("xdotool mousemove --window " + win + " 11 25 mousedown 1 mousemove --window " + win +
                         " 160 25 mousemove --window " + win + " 308 25 mouseup 1");
            else XCommand("xdotool " + in);
        }
        if (c.ClipboardOut) {
            EXPECT_EQ(AwaitClipboard(c.ClipboardOut), c.ClipboardOut) << c.Name;
        }
        XCommand("xdotool mousemove --window " + win + " 100 215 click 1 type x");
        EngineRun r = FinishEngine(p);
        EXPECT_FALSE(r.TimedOut) << c.Name << "\n" << r.Stderr;
        std::map<std::string, std::string> values = StateLines(ReadTextFile(state));
        EXPECT_EQ(values["SI[0]"], c.Text[0] ? "\"" + std::string(c.Text) + "\"" : "") << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(values["SI[1]"], "\"x\"") << c.Name << "\n" << r.Stderr;
    }
}

} // namespace
