// The engine in a real window under a window manager, driven by the X test
// input: a press and its release that arrive together (a click or a key tap
// with no delay) end a wait for input, and a pointer outside the window is
// no position, so a button's hover ends when the pointer leaves it across
// the window's edge. Each game ends itself once it has seen what is asked;
// the test repeats its input until the game has ended, within a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace {

constexpr u64 kWindowBoundMs = 20000;
constexpr int kTries = 40;
constexpr int kTryGapMs = 250;

std::string GameSysDat()
{
    std::string sys = MinimalSysDatText("vanu-input");
    sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
    sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
    return sys + "DIKazu = 16\nButtonKazu = 4\n";
}

// The process has ended (it is gone or waits to be reaped).
bool Ended(pid_t pid)
{
    std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

struct Window {
    std::string Id;
    i32 X = 0, Y = 0, W = 0, H = 0; // the client area on the screen
};

// Starts the game and finds its window, activated.
bool StartGame(const TempDir& game, const std::string& script, EngineProcess* p, Window* win, std::string* why)
{
    WriteSystemDat(game.Path, GameSysDat());
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {game.Path};
    o.KillAfterS = 60;
    *p = StartEngine(o);
    if (p->Pid <= 0) return false;
    win->Id = XWindowOfProcess(p->Pid, kWindowBoundMs);
    if (win->Id.empty()) {
        *why = "the engine's window did not show";
        return false;
    }
    XCommand("xdotool windowactivate --sync " + win->Id + " 2>/dev/null");
    if (!XClientGeometry(win->Id, &win->X, &win->Y, &win->W, &win->H)) {
        *why = "the window's place cannot be read";
        return false;
    }
    return true;
}

// Runs the X tool line again and again until the game has ended.
bool RepeatUntilEnded(pid_t pid, const std::string& line)
{
    for (int i = 0; i < kTries; ++i) {
        if (Ended(pid)) return true;
        XCommand(line + " 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(kTryGapMs));
    }
    return Ended(pid);
}

} // namespace

// The script counts the ends of a long WaitInput and ends the game after
// the first. The first press after the window's activation may be taken by
// the activation, so the tap is repeated.
TEST(WindowManagerInput, APressAndReleaseTogetherEndAWaitForInput)
{
    const char* const kScript = ".seen 0\nSetDisplay 0\n"
                                "@lp:\nWaitInput 100000\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n"
                                "if{ DI[1] >= 1\nGameEnd 0\n}\nGOTO @lp\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";
    struct Case {
        const char* Name;
        const char* Tap; // after the pointer is put on the window
    } cases[] = {
        // Press and release in one run of the tool, with no delay between.
        {"a click", "xdotool mousedown 1 mouseup 1"},
        {"a key tap", "xdotool keydown Return keyup Return"},
    };
    for (const Case& c : cases) {
        TempDir game;
        EngineProcess p;
        Window w;
        std::string why;
        bool started = StartGame(game, kScript, &p, &w, &why);
        if (!started) {
            EngineRun r = FinishEngine(p);
            ADD_FAILURE() << c.Name << ": " << why << "\n" << r.Stderr;
            continue;
        }
        XCommand("xdotool mousemove " + std::to_string(w.X + w.W / 2) + " " + std::to_string(w.Y + w.H / 2));
        bool ended = RepeatUntilEnded(p.Pid, c.Tap);
        EngineRun r = FinishEngine(p);
        EXPECT_TRUE(ended) << c.Name << ": no wait ended\n" << r.Stderr;
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
    }
}

// A button covers the whole game; its leave label reads the pointer and the
// main process ends the game once the leave label has run with the pointer
// reported as no position (the point + 32767 in both words). The pointer
// is moved onto the game, then out across one edge, again and again.
TEST(WindowManagerInput, APointerOutsideTheWindowIsNoPosition)
{
    const char* const kScript = ".seen 0\nSetDisplay 0\n"
                                "SetButtonRect 0, 3, 0, 0, 320, 240, 0, -1, \"\", 0, \"hover\", 0, \"leave\", 0\n"
                                "@lp:\nif{ DI[2] == 1\nif{ DI[4] >= 30000\nif{ DI[5] >= 30000\nGameEnd 0\n}\n}\n}\n"
                                "Wait 10\nGOTO @lp\n"
                                "@hover:\n[] = Num DI[1], 1\nReleaseProc\n"
                                "@leave:\nGetMouseDT DI[3], DI[4], DI[5]\n[] = Num DI[2], DI[1]\nReleaseProc\n"
                                "@end:\nGameEnd 0\nGOTO @end\n";
    struct Case {
        const char* Name;
        // The point outside, from the client's place and size.
        i32 (*X)(const Window&);
        i32 (*Y)(const Window&);
    } cases[] = {
        {"right of the window", [](const Window& w) { return w.X + w.W + 40; },
         [](const Window& w) { return w.Y + w.H / 2; }},
        {"below the window", [](const Window& w) { return w.X + w.W / 2; },
         [](const Window& w) { return w.Y + w.H + 40; }},
        {"on the title bar", [](const Window& w) { return w.X + w.W / 2; },
         [](const Window& w) { return w.Y > 6 ? w.Y - 6 : 0; }},
    };
    for (const Case& c : cases) {
        TempDir game;
        EngineProcess p;
        Window w;
        std::string why;
        bool started = StartGame(game, kScript, &p, &w, &why);
        if (!started) {
            EngineRun r = FinishEngine(p);
            ADD_FAILURE() << c.Name << ": " << why << "\n" << r.Stderr;
            continue;
        }
        std::string in = std::to_string(w.X + w.W / 2) + " " + std::to_string(w.Y + w.H / 2);
        std::string out = std::to_string(c.X(w)) + " " + std::to_string(c.Y(w));
        bool ended = RepeatUntilEnded(p.Pid, "xdotool mousemove " + in + " sleep 0.2 mousemove " + out);
        EngineRun r = FinishEngine(p);
        EXPECT_TRUE(ended) << c.Name << ": the pointer outside was not reported as no position\n" << r.Stderr;
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
    }
}

// Enter held in the window, as the X server's autorepeat sends it, from a
// page into choices with the pointer resting on a row: the press turns the
// page, its repeats pick no row of the choices that follow.
TEST(WindowManagerInput, AHeldKeyActsOnceAtAChoice)
{
    TempDir game, work;
    WriteSystemDat(game.Path, "GameTitle = vanu-held\nDIKazu = 16\nDGKazu = 16\nSIKazu = 4\n" + WindowGameLines() +
                                  "SelWndTable[0].LayoutMode = 3\nSelWndTable[0].TextColor = 255, 255, 255\n"
                                  "SelWndTable[0].TextOffsetX = 8\nSelWndTable[0].TextOffsetY = 4\n"
                                  "SelWndTable[0].TextW = 200\nSelWndTable[0].TextH = 18\n"
                                  "SelWndTable[0].RowBoxW = 40\nSelWndTable[0].RowBoxH = 24\n"
                                  "SelWndTable[0].RowLayerW = 240\nSelWndTable[0].RowGap = 4\n"
                                  "SelWndTable[0].AnchorX = 160\nSelWndTable[0].AnchorY = 80\n");
    // Two rows: the first at x 140..180, y 40..64.
    std::string script = ".seen 0\nSetDisplay 0\nMsgWndShow 2\nDisp\nSetTextSpeed 0\nMSGWNDTEXT 1, \"はじめ\"\nR\n";
    for (int i = 0; i < 4; ++i) script += "SEL DG[" + std::to_string(i) + "], \"い\", \"ろ\"\n";
    script += "MSGWNDTEXT 2, \"おわり\"\nR\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = "wait-input\nsave-state ready.txt\nwait 8000\nsave-state held.txt\nquit\n";
    o.WorkDir = work.Path;
    o.KillAfterS = 90;
    EngineProcess p = StartEngine(o);
    ASSERT_GT(p.Pid, 0);
    Window w;
    w.Id = XWindowOfProcess(p.Pid, kWindowBoundMs);
    bool ready = false;
    for (u64 end = PlatRealMs() + kWindowBoundMs; !ready && PlatRealMs() < end;) {
        ready = !ReadTextFile(work / "ready.txt").empty();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool placed = !w.Id.empty() && XClientGeometry(w.Id, &w.X, &w.Y, &w.W, &w.H);
    if (ready && placed) {
        XCommand("xdotool windowactivate --sync " + w.Id + " 2>/dev/null");
        XCommand("xdotool mousemove " + std::to_string(w.X + 160) + " " + std::to_string(w.Y + 50) +
                 " sleep 0.3 keydown Return sleep 2.5 keyup Return 2>/dev/null");
    }
    EngineRun r = FinishEngine(p);
    ASSERT_TRUE(ready && placed) << "the game did not wait at its first page in a window\n" << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::string held = ReadTextFile(work / "held.txt");
    EXPECT_NE(held.find("Seen0000.Kidoku[0]=1\n"), std::string::npos) << "the press turned the page\n" << held;
    EXPECT_EQ(held.find("SelKidoku"), std::string::npos) << "a repeat picked a row\n" << held;
    EXPECT_NE(held.find("MsgWaitState=3\n"), std::string::npos) << "the first choice waits\n" << held;
}
