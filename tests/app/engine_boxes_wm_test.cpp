// The engine's boxes under a window manager, as a player meets them: a box
// keeps to the work area whatever its text, Escape held as an error box
// closes forces the exit whichever window had the keyboard, and an engine
// killed with a box open leaves nothing behind (no process, no box, no
// window, no lock: the game starts again).
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace {

constexpr u64 kBoundMs = 20000;
constexpr const char* kTitle = "vanu-box";
constexpr i32 kScreenW = 800, kScreenH = 600; // tools/xvfb-test.sh

// The processes the engine's threads started (a box shown by a process of
// its own among them).
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return children;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::istringstream in(ReadProcFile(tasks + "/" + e->d_name + "/children"));
        for (pid_t child; in >> child;) children.push_back(child);
    }
    closedir(dir);
    return children;
}

bool ProcessGone(pid_t pid)
{
    u64 end = PlatRealMs() + kBoundMs;
    for (;;) {
        std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty() || stat.find(") Z") != std::string::npos) return true;
        if (PlatRealMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// No window of any process is titled kTitle: the game's and its boxes.
bool NoWindowLeft()
{
    u64 end = PlatRealMs() + kBoundMs;
    while (!XWindowNamedAnywhere(kTitle, "", 0).empty())
        if (PlatRealMs() > end) return false;
    return true;
}

// The engine in a real window on a 320 x 240 game whose first command fits
// the window; the runtime folder (where the single-instance lock lives) is
// the test's, shared by every start.
struct BoxGame {
    TempDir Game;
    std::string RuntimeDir;
    EngineProcess Process;
    std::string Win;
    bool Ended = false;

    bool Start(const std::string& script)
    {
        std::string sys = MinimalSysDatText(kTitle);
        sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
        sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
        sys += "ObjKazu = 4\nObjStockB = 4\nObjStockC = 4\n";
        WriteSystemDat(Game.Path, sys);
        WriteScript(Game.Path, ".seen 0\nSetDisplay 0\n" + script +
                                   "@idle:\nWait 1000\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Headless = false;
        o.Args = {Game.Path};
        o.KillAfterS = 90;
        o.RuntimeDir = RuntimeDir;
        Process = StartEngine(o);
        if (Process.Pid <= 0) return false;
        Win = XWindowOfProcess(Process.Pid, kBoundMs);
        return !Win.empty();
    }
    // The box over the game's window.
    std::string Box() { return XWindowNamedAnywhere(kTitle, Win, kBoundMs); }
    bool Alive()
    {
        std::string stat = ReadProcFile("/proc/" + std::to_string(Process.Pid) + "/stat");
        return !stat.empty() && stat.find(") Z") == std::string::npos;
    }
    // Waits for the engine to end by itself; false when it still runs after
    // the bound.
    bool EndsByItself()
    {
        u64 end = PlatRealMs() + kBoundMs;
        while (Alive())
            if (PlatRealMs() > end) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
    EngineRun Finish()
    {
        EngineRun r;
        if (!Ended) {
            if (Alive()) XCommand("xdotool windowactivate --sync " + Win + " key --clearmodifiers alt+F4 2>/dev/null");
            r = FinishEngine(Process);
            Ended = true;
        }
        return r;
    }
    ~BoxGame()
    {
        if (Ended) return;
        for (pid_t child : ChildrenOf(Process.Pid)) kill(child, SIGKILL);
        kill(Process.Pid, SIGKILL);
        FinishEngine(Process);
    }
};

// The box's outer rectangle (its client and the manager's frame).
bool BoxOuter(const std::string& box, i32* x, i32* y, i32* w, i32* h)
{
    i32 frame[4] = {};
    u64 end = PlatRealMs() + kBoundMs;
    while (!XFrameExtents(box, frame))
        if (PlatRealMs() > end) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!XClientGeometry(box, x, y, w, h)) return false;
    *x -= frame[0];
    *y -= frame[2];
    *w += frame[0] + frame[1];
    *h += frame[2] + frame[3];
    return true;
}

} // namespace

// A missing picture with a long name: its error box wraps and stands
// within the screen, in normal and debug mode (which adds the command's
// place); so does the exit question.
TEST(EngineBoxes, ABoxKeepsToTheScreen)
{
    const std::string longName = std::string(280, 'p') + ".cg";
    struct Case {
        const char* Name;
        std::string Script;
    } cases[] = {
        {"a long error", "LoadOBJ 0, \"" + longName + "\"\n"},
        {"a long error of many lines", "LoadOBJ 0, \"" + longName + longName + longName + longName + "\"\n"},
        {"the exit question", "GameEnd 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BoxGame g;
        ASSERT_TRUE(g.Start(c.Script));
        std::string box = g.Box();
        ASSERT_FALSE(box.empty());
        i32 x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(BoxOuter(box, &x, &y, &w, &h));
        EXPECT_GE(x, 0) << w << " x " << h << " at " << x << ", " << y;
        EXPECT_GE(y, 0) << w << " x " << h << " at " << x << ", " << y;
        EXPECT_LE(x + w, kScreenW) << w << " x " << h << " at " << x << ", " << y;
        EXPECT_LE(y + h, kScreenH) << w << " x " << h << " at " << x << ", " << y;
        XCommand("xdotool windowactivate --sync " + box + " key --clearmodifiers Escape 2>/dev/null");
        EXPECT_TRUE(g.Alive()) << "the game goes on";
    }
}

// Escape pressed and held, then Cancel chosen (the box's default button,
// by Enter): the error turns into a forced exit, whether the key went down
// in the box or in the game's window.
TEST(EngineBoxes, EscapeHeldAtAnErrorBoxForcesTheExit)
{
    struct Case {
        const char* Name;
        bool InTheBox; // the box has the keyboard as Escape goes down, else the game's window
    } cases[] = {{"Escape struck in the box", true}, {"Escape struck in the game's window", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BoxGame g;
        ASSERT_TRUE(g.Start("LoadOBJ 0, \"missing.cg\"\n"));
        std::string box = g.Box();
        ASSERT_FALSE(box.empty());
        XCommand("xdotool windowactivate --sync " + (c.InTheBox ? box : g.Win) + " keydown Escape 2>/dev/null");
        XCommand("xdotool windowactivate --sync " + box + " key Return 2>/dev/null");
        bool ended = g.EndsByItself();
        XCommand("xdotool keyup Escape 2>/dev/null");
        EXPECT_TRUE(ended) << "the game went on";
        EngineRun r = g.Finish();
        EXPECT_FALSE(r.TimedOut) << r.Stderr;
    }
}

// The engine killed (as a crash ends it) with a box open: its box, its
// window and every process of it go, and the game starts again at once.
TEST(EngineBoxes, AnEngineKilledWithABoxOpenLeavesNothing)
{
    struct Case {
        const char* Name;
        const char* Script;
    } cases[] = {{"the exit question", "GameEnd 1\n"}, {"an error box", "LoadOBJ 0, \"missing.cg\"\n"}};
    TempDir runtime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BoxGame g;
        g.RuntimeDir = runtime.Path;
        ASSERT_TRUE(g.Start(c.Script));
        ASSERT_FALSE(g.Box().empty());
        std::vector<pid_t> children = ChildrenOf(g.Process.Pid);
        kill(g.Process.Pid, SIGKILL);
        FinishEngine(g.Process);
        g.Ended = true;
        for (pid_t child : children) EXPECT_TRUE(ProcessGone(child)) << "process " << child << " outlived the engine";
        EXPECT_TRUE(NoWindowLeft()) << "a box or the game's window stays on the screen";
        BoxGame again;
        again.RuntimeDir = runtime.Path;
        ASSERT_TRUE(again.Start("")) << "the game starts again";
        EXPECT_TRUE(again.Alive());
        EngineRun r = again.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}
