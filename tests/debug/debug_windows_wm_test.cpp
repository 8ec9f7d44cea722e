// The debug tools' windows of the engine program under a window manager:
// closed by the manager and opened again, a window keeps its size and
// place, and what it stores is the outer rectangle it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "platform/plat_clock.h"
#include "platform/plat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace {

constexpr u64 kWindowBoundMs = 20000;

struct Geometry {
    i32 X = 0, Y = 0, W = 0, H = 0;
};

Geometry ClientOf(const std::string& win)
{
    Geometry g;
    XClientGeometry(win, &g.X, &g.Y, &g.W, &g.H);
    return g;
}

// The frame the manager put round the window (left, right, top, bottom).
bool FrameOf(const std::string& win, i32 frame[4])
{
    u64 end = PlatRealMs() + kWindowBoundMs;
    while (!XFrameExtents(win, frame)) {
        if (PlatRealMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Waits until the client stands where it should: the manager frames and
// places a new window in steps. The last client seen.
Geometry AwaitClient(const std::string& win, const Geometry& want)
{
    u64 end = PlatRealMs() + kWindowBoundMs;
    for (;;) {
        Geometry g = ClientOf(win);
        if ((g.X == want.X && g.Y == want.Y && g.W == want.W && g.H == want.H) || PlatRealMs() > end) return g;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits until the pixel's red is at least (or below) the bound.
bool AwaitRed(const std::string& win, i32 x, i32 y, int bound, bool atLeast, u64 boundMs = kWindowBoundMs)
{
    u64 end = PlatRealMs() + boundMs;
    for (;;) {
        int rgb[3] = {};
        if (XWindowPixel(win, x, y, rgb) && (rgb[0] >= bound) == atLeast) return true;
        if (PlatRealMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void DebugGameWith(const std::string& folder, const std::string& script, const std::string& devLines)
{
    std::string sys = MinimalSysDatText("vanu-wm");
    sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
    sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
    sys += "DIKazu = 8\nDGKazu = 100\n";
    WriteSystemDat(folder, sys);
    WriteScript(folder, script);
    WriteDeveloperFile(folder, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n" + devLines);
}

// A debug game of the script with DI[1] in the watch window, started in a
// real window with the watch window opened from the menu.
EngineProcess StartWatchingDi1(const TempDir& game, const std::string& script)
{
    DebugGameWith(game.Path, script, "[DebugWindow]\nHList_0_Flg=1\nHList_0_No=1\n");
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {game.Path};
    o.Autoplay = "menu 1000\n";
    o.UseAutoplay = true;
    o.KillAfterS = 90;
    return StartEngine(o);
}

// A debug game of the script (which waits for input first) with the watch
// list of the developer file, started in a real window with the watch
// window opened from the menu; its boxes are real ones. The game's window and the watch window are left in
// *main and *watch.
EngineProcess StartWatchingWithRealBoxes(const TempDir& game, const std::string& script, const std::string& devLines,
                                         std::string* main, std::string* watch)
{
    DebugGameWith(game.Path, script, devLines);
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {game.Path};
    // The menu is picked once the script waits for input (the variable
    // stores the list is checked against exist by then), and the click ends
    // that wait.
    o.Autoplay = "real-boxes\nwait-input\nmenu 1000\nclick\n";
    o.KillAfterS = 90;
    EngineProcess p = StartEngine(o);
    if (p.Pid <= 0) return p;
    *watch = XWindowNamed(p.Pid, "監視ウインドウ", kWindowBoundMs);
    // The game's window is the process's other one.
    u64 end = PlatRealMs() + kWindowBoundMs;
    while (!watch->empty() && main->empty() && PlatRealMs() < end) {
        std::istringstream windows(
            XCommand("xdotool search --onlyvisible --pid " + std::to_string(p.Pid) + " 2>/dev/null"));
        for (std::string w; main->empty() && windows >> w;)
            if (w != *watch) *main = w;
        if (main->empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return p;
}

struct ToolCase {
    const char* Name;
    const char* Key;   // the hot key that opens it
    const char* Title;
    const char* Keys;  // the prefix of its four placement keys
};

} // namespace

TEST(DebugWindowsUnderAManager, ClosedAndOpenedAgainTheyKeepTheirPlace)
{
    const ToolCase cases[] = {
        {"the system information", "F5", "システム情報", "DBW_ALL"},
        {"the text-skip search", "F8", "テキストスキップサーチ", "DBW_TextSearchSkip"},
    };
    const i32 left = 60, top = 50, width = 420, height = 300;
    std::string dev = "VanuDebugBT_RealTimeAll=116\nVanuDebugBT_TextSearchSkip=119\n";
    for (const ToolCase& c : cases)
        dev += std::string(c.Keys) + "_left=" + std::to_string(left) + "\n" + c.Keys + "_top=" + std::to_string(top) +
               "\n" + c.Keys + "_right=" + std::to_string(width) + "\n" + c.Keys + "_bottom=" + std::to_string(height) +
               "\n";
    TempDir game;
    // The first SetDisplay shows the window fitted to the game.
    DebugGameWith(game.Path, ".seen 0\nSetDisplay 0\n@idle:\nWait 1000\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n", dev);

    EngineRunOptions o;
    o.Headless = false;
    o.Args = {game.Path};
    o.KillAfterS = 120;
    EngineProcess p = StartEngine(o);
    ASSERT_GT(p.Pid, 0);
    std::string main = XWindowOfProcess(p.Pid, kWindowBoundMs);
    if (main.empty()) {
        EngineRun r = FinishEngine(p);
        FAIL() << "the engine's window shows: " << r.Stderr;
    }
    // Each window three times: opened by its key, closed by the manager.
    auto rounds = [&](const ToolCase& c) {
        for (int round = 0; round < 3; ++round) {
            XCommand(std::string("xdotool windowactivate --sync ") + main + " key " + c.Key);
            std::string win = XWindowNamed(p.Pid, c.Title, kWindowBoundMs);
            if (win.empty()) return testing::AssertionFailure() << "round " << round << ": it opens";
            i32 frame[4] = {};
            if (!FrameOf(win, frame)) return testing::AssertionFailure() << "round " << round << ": it is framed";
            Geometry want{left + frame[0], top + frame[2], width - frame[0] - frame[1], height - frame[2] - frame[3]};
            Geometry g = AwaitClient(win, want);
            if (g.X != want.X || g.Y != want.Y || g.W != want.W || g.H != want.H)
                return testing::AssertionFailure() << "round " << round << ": the client is " << g.W << " x " << g.H
                                                   << " at " << g.X << ", " << g.Y << ", not " << want.W << " x "
                                                   << want.H << " at " << want.X << ", " << want.Y;
            XCommand("xdotool windowactivate --sync " + win + " key --clearmodifiers alt+F4");
            if (!XWindowGone(p.Pid, c.Title, kWindowBoundMs))
                return testing::AssertionFailure() << "round " << round << ": the manager closes it";
        }
        return testing::AssertionSuccess();
    };
    for (const ToolCase& c : cases) EXPECT_TRUE(rounds(c)) << c.Name;
    XCommand("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+F4");
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::string ini = ReadTextFile(game / "Vanu_Debug/Vanu_Debug.ini");
    for (const ToolCase& c : cases)
        EXPECT_NE(ini.find(std::string(c.Keys) + "_right=" + std::to_string(width) + "\r\n" + c.Keys + "_bottom=" +
                           std::to_string(height)),
                  std::string::npos)
            << c.Name << "\n" << ini;
}

// The watch window's value editor: Escape cancels it, Enter confirms it
// (its OK is the default button), a value that is not a number empties the
// edit, which keeps the keyboard. The script ends once the edit has reached
// the variable, and ends in an error for any other value.
TEST(DebugWindowsUnderAManager, TheValueEditorTakesEnterAndEscape)
{
    TempDir game;
    EngineProcess p = StartWatchingDi1(game, ".seen 0\n@idle:\nif{ DI[1] == 42\nGameEnd 0\n}\nif{ DI[1] != 0\nJump 9\n}\n"
                                             "Wait 20\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n");
    ASSERT_GT(p.Pid, 0);
    std::string win = XWindowNamed(p.Pid, "監視ウインドウ", kWindowBoundMs);
    if (win.empty()) {
        EngineRun r = FinishEngine(p);
        FAIL() << "the watch window shows: " << r.Stderr;
    }
    // A place of the window's face beside the editor: the open editor dims it.
    const i32 faceX = 4, faceY = 300;
    const int dimmed = 220;
    ASSERT_TRUE(AwaitRed(win, faceX, faceY, dimmed, true)) << "the watch window is drawn";
    // Escape leaves the variable as it was; Enter puts 42 into it and the
    // script ends the game.
    enum class After : u8 { Closed, StaysOpen, GameEnds };
    struct Step {
        const char* Name;
        bool Opens; // a double-click opens the editor first
        const char* Typed;
        const char* Key;
        After Result;
    } steps[] = {
        {"Escape", true, "7", "Escape", After::Closed},
        {"a value that is not a number", true, "abc", "Return", After::StaysOpen},
        {"Enter after it", false, "42", "Return", After::GameEnds},
    };
    for (const Step& s : steps) {
        // A double-click on the list's first line opens the editor; a loaded
        // machine may space the two clicks too far apart, so it is tried again.
        bool open = !s.Opens;
        for (int attempt = 0; attempt < 5 && !open; ++attempt) {
            XCommand("xdotool windowactivate --sync " + win + " mousemove --window " + win + " 60 18 click 1");
            XCommand("xdotool click 1");
            open = AwaitRed(win, faceX, faceY, dimmed, false, 2000);
        }
        ASSERT_TRUE(open) << s.Name << ": the editor opens";
        // Its edit takes the keys once its caret shows: the editor stands
        // centred in the client, the edit 21 x 19 units into it, below its
        // title.
        Geometry c = ClientOf(win);
        i32 editX = (c.W - i32(186 * 1.5)) / 2 + i32(21 * 1.5), editY = (c.H - i32(55 * 1.5) - 16) / 2 + 16 + i32(19 * 1.5);
        u64 end = PlatRealMs() + kWindowBoundMs;
        int darkest = -1;
        while ((darkest = XWindowDarkestRed(win, editX + 1, editY + 2, 8, 12)) >= 128 && PlatRealMs() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_LT(darkest, 128) << s.Name << ": the edit has the caret";
        XCommand("xdotool windowactivate --sync " + win + " type --delay 30 " + s.Typed);
        XCommand("xdotool windowactivate --sync " + win + " key " + s.Key);
        if (s.Result == After::Closed) {
            ASSERT_TRUE(AwaitRed(win, faceX, faceY, dimmed, true)) << s.Name << " closes the editor";
        } else if (s.Result == After::StaysOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ASSERT_FALSE(AwaitRed(win, faceX, faceY, dimmed, true, 500)) << s.Name << " keeps the editor open";
        }
    }
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << "the value reached the variable\n" << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}

// A pause that spins takes a whole core; one that sleeps leaves the engine
// a few hundredths for its two windows (drawn in software here), with room
// for a loaded machine.
constexpr double kPauseCoreShareMax = 0.3;

// The player's close while the watch window's step mode holds the script
// after a change: the game-end handler runs and the game ends.
TEST(DebugWindowsUnderAManager, ThePlayersCloseEndsAStepPause)
{
    TempDir game;
    EngineProcess p = StartWatchingDi1(game, ".seen 0\nSetDisplay 0\n@idle:\nNum + Num DI[1], DI[1], 1\nWait 20\nGOTO @idle\n"
                                             "@end:\nGameEnd 0\nGOTO @end\n");
    ASSERT_GT(p.Pid, 0);
    // In debug mode the game's title names the main process's script.
    std::string main = XWindowNamed(p.Pid, "vanu-wm  [Seen0000]", kWindowBoundMs);
    std::string win = XWindowNamed(p.Pid, "監視ウインドウ", kWindowBoundMs);
    if (main.empty() || win.empty()) {
        EngineRun r = FinishEngine(p);
        FAIL() << "the game and the watch window show: " << r.Stderr;
    }
    // The step mode's check box (102 x 197 units): checked, it shows its mark.
    const i32 boxX = i32(102 * 1.5), boxY = i32(197 * 1.5);
    u64 end = PlatRealMs() + kWindowBoundMs;
    int darkest = -1;
    do {
        XCommand("xdotool windowactivate --sync " + win + " mousemove --window " + win + " " + std::to_string(boxX + 7) +
                 " " + std::to_string(boxY + 7) + " click 1");
        for (int i = 0; i < 20 && (darkest = XWindowDarkestRed(win, boxX + 3, boxY + 3, 9, 9)) >= 128; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (darkest >= 128 && PlatRealMs() < end);
    ASSERT_LT(darkest, 128) << "step mode is on";
    // The script changes the watched variable at once and is held: the
    // value the list shows stops changing.
    std::string shown, last;
    int same = 0;
    end = PlatRealMs() + kWindowBoundMs;
    while (same < 15 && PlatRealMs() < end) {
        shown = XCommand("xwd -id " + win + " -silent | convert xwd:- -crop 60x12+60+11 rgb:- | md5sum");
        same = shown == last ? same + 1 : 0;
        last = shown;
    }
    ASSERT_EQ(same, 15) << "the script is held";
    // The pause sleeps while it holds the script.
    double share = ProcessCoreShare(p.Pid, 1000);
    std::printf("the step pause: %.3f of a core\n", share);
    EXPECT_LE(share, kPauseCoreShareMax) << "the engine kept running while the script was held";
    XCommand("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+F4");
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << "the close ends the game\n" << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}

// Debug mode in both presenters under the manager: the game starts, its
// title names the script the main process runs, and the player's close ends
// it.
TEST(DebugWindowsUnderAManager, DebugModeStartsShowsItsTitleAndEndsInBothPresenters)
{
    EXPECT_EQ(XDebugGamesShowTheirTitlesInBothPresenters(), "");
}

// The watch window's boxes (a number past its store, a full list), asked
// for from the window's draw: each shows over the watch window, the game
// goes on meanwhile and after it, and the game ends as the player closes
// it.
TEST(DebugWindowsUnderAManager, TheWatchWindowsBoxesShowAndTheGameGoesOn)
{
    std::string full = "[DebugWindow]\n";
    for (int n = 0; n < 100; ++n)
        full += "HList_" + std::to_string(n) + "_Flg=0\nHList_" + std::to_string(n) + "_No=" + std::to_string(n) + "\n";
    struct Case {
        const char* Name;
        std::string List; // the developer file's watch list
        const char* Number; // typed for a DG variable
    } cases[] = {
        {"a number past the store", "[DebugWindow]\nHList_0_Flg=1\nHList_0_No=1\n", "100"},
        {"a full list", full, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir game;
        std::string main, win;
        EngineProcess p = StartWatchingWithRealBoxes(
            game, ".seen 0\nSetDisplay 0\nWaitInput 600000\n@idle:\nWait 20\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n",
            "VanuDebugBT_RealTimeAll=116\n" + c.List, &main, &win);
        ASSERT_GT(p.Pid, 0);
        if (main.empty() || win.empty()) {
            std::string windows = XCommand("xwininfo -root -tree | grep '\"'");
            EngineRun r = FinishEngine(p);
            FAIL() << "the game (" << main << ") and the watch window (" << win << ") show:\n" << windows << r.Stderr;
        }
        ASSERT_TRUE(AwaitRed(win, 4, 300, 220, true)) << "the watch window is drawn";
        // The number's edit (44, 166 units), then 追加 (101, 166).
        XCommand("xdotool windowactivate --sync " + win + " mousemove --window " + win + " " +
                 std::to_string(i32(44 * 1.5) + 20) + " " + std::to_string(i32(166 * 1.5) + 9) + " click 1");
        XCommand("xdotool windowactivate --sync " + win + " type --delay 30 " + c.Number);
        XCommand("xdotool mousemove --window " + win + " " + std::to_string(i32(101 * 1.5) + 25) + " " +
                 std::to_string(i32(166 * 1.5) + 9) + " click 1");
        std::string box = XWindowNamedAnywhere("監視ウインドウ", win, kWindowBoundMs);
        ASSERT_FALSE(box.empty()) << "the box shows";
        std::string owner = XCommand("xprop -id " + box + " WM_TRANSIENT_FOR");
        size_t at = owner.find("0x");
        EXPECT_EQ(at == std::string::npos ? "" : std::to_string(std::strtoul(owner.c_str() + at, nullptr, 16)), win)
            << "the box is the watch window's: " << owner;
        // The game goes on: the process lives and its window answers.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(kill(p.Pid, 0), 0) << "the engine lives";
        XCommand("xdotool windowactivate --sync " + box + " key Return");
        u64 end = PlatRealMs() + kWindowBoundMs;
        while (!XWindowNamedAnywhere("監視ウインドウ", win, 0).empty() && PlatRealMs() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(XWindowNamedAnywhere("監視ウインドウ", win, 0).empty()) << "the box closes";
        EXPECT_FALSE(XWindowNamed(p.Pid, "監視ウインドウ", 0).empty()) << "the watch window stays";
        XCommand("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+F4");
        EngineRun r = FinishEngine(p);
        EXPECT_FALSE(r.TimedOut) << r.Stderr;
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// The watch window is the game window's: it names it its owner and stays
// above it when the game's window is clicked.
TEST(DebugWindowsUnderAManager, TheWatchWindowStaysAboveTheGame)
{
    TempDir game;
    std::string main, win;
    EngineProcess p = StartWatchingWithRealBoxes(
        game, ".seen 0\nSetDisplay 0\nWaitInput 600000\n@idle:\nWait 20\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n", "", &main, &win);
    ASSERT_GT(p.Pid, 0);
    if (main.empty() || win.empty()) {
        EngineRun r = FinishEngine(p);
        FAIL() << "the game and the watch window show: " << r.Stderr;
    }
    std::string owner = XCommand("xprop -id " + win + " WM_TRANSIENT_FOR");
    size_t at = owner.find("0x");
    EXPECT_EQ(at == std::string::npos ? "" : std::to_string(std::strtoul(owner.c_str() + at, nullptr, 16)), main)
        << owner;
    XCommand("xdotool mousemove --window " + main + " 10 10 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The manager's stacking, bottom first.
    std::string stacking = XCommand("xprop -root _NET_CLIENT_LIST_STACKING");
    auto place = [&](const std::string& id) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::strtoul(id.c_str(), nullptr, 10));
        return stacking.find(hex);
    };
    ASSERT_NE(place(main), std::string::npos) << stacking;
    ASSERT_NE(place(win), std::string::npos) << stacking;
    EXPECT_GT(place(win), place(main)) << "the watch window went behind the game: " << stacking;
    XCommand("xdotool windowactivate --sync " + main + " key --clearmodifiers alt+F4");
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}
