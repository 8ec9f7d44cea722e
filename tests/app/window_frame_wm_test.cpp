// The engine in a real window under a window manager: the manager frames
// the window at the game's size, and its close (Alt+F4) is the player's
// close: the game-end handler ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace {
constexpr u64 kWindowBoundMs = 20000;
}

TEST(WindowManager, FramesTheGameWindowAndItsCloseEndsTheGame)
{
    TempDir game;
    std::string sys = MinimalSysDatText("vanu-wm");
    sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
    sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
    WriteSystemDat(game.Path, sys);
    // The first SetDisplay shows the window fitted to the game.
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n@idle:\nWait 1000\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n");

    EngineRunOptions o;
    o.Headless = false;
    o.Args = {game.Path};
    o.KillAfterS = 60;
    EngineProcess p = StartEngine(o);
    ASSERT_GT(p.Pid, 0);
    std::string win = XWindowOfProcess(p.Pid, kWindowBoundMs);
    if (win.empty()) {
        EngineRun r = FinishEngine(p);
        FAIL() << "the engine's window shows: " << r.Stderr;
    }

    i32 frame[4] = {};
    u64 end = PlatRealMs() + kWindowBoundMs;
    while (!XFrameExtents(win, frame) && PlatRealMs() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(frame[2], 0) << "the manager gives the window a title bar";
    i32 x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(XClientGeometry(win, &x, &y, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    XCommand("xdotool windowactivate --sync " + win + " key --clearmodifiers alt+F4");
    EngineRun r = FinishEngine(p);
    EXPECT_FALSE(r.TimedOut) << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}
