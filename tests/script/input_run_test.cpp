// Waits for the player and key calls in headless runs of the engine
// program: wait-input returns on StopInput and on Loop, a click ends the
// StopInput, and a key-call menu opened by a real key press during a Wait
// returns into it.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

EngineRun RunGame(const TempDir& game, const TempDir& work, const std::string& script, const std::string& autoplay)
{
    WriteSystemDat(game.Path, MinimalSysDatText("Input") + "DIKazu = 16\n");
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    return RunEngine(o);
}

TEST(InputRun, WaitInputReturnsOnStopInputAndLoop)
{
    TempDir game, work;
    EngineRun r = RunGame(game, work,
                          ".seen 0\nSetDisplay 0\n"
                          "[] = Num DI[0], 1\n"
                          "StopInput\n"
                          "[] = Num DI[0], 2\n"
                          "Loop\n"
                          "@end:\nGameEnd 0\nGOTO @end\n",
                          "wait-input\nsave-state stop.txt\nclick\nwait-input\nsave-state loop.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_FALSE(r.TimedOut);
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    EXPECT_EQ(StateLines(ReadTextFile(work / "stop.txt"))["DI[0]"], "1");
    EXPECT_EQ(StateLines(ReadTextFile(work / "loop.txt"))["DI[0]"], "2");
}

TEST(InputRun, AKeyCallMenuReturnsIntoARunningWait)
{
    TempDir game, work;
    // After the first click M calls the menu during a 3 s Wait; the wait
    // then runs out and the script reaches the second StopInput.
    EngineRun r = RunGame(game, work,
                          ".seen 0\nSetDisplay 0\n"
                          "SetKeyInputCallLabel 77, 0, \"menu\"\n"
                          "StopInput\n"
                          "WaitNotSkip 3000\n"
                          "[] = Num DI[0], 1\n"
                          "StopInput\n"
                          "@end:\nGameEnd 0\nGOTO @end\n"
                          "@menu:\n[] = Num DI[1], 1\nreturn\n",
                          "wait-input\nclick\nwait 300\nkey M\nwait-input\nsave-state s.txt\nquit\n");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
    std::map<std::string, std::string> s = StateLines(ReadTextFile(work / "s.txt"));
    EXPECT_EQ(s["DI[0]"], "1");
    EXPECT_EQ(s["DI[1]"], "1") << "the menu ran";
    EXPECT_EQ(s["Main.CallDepth"], "0");
}

} // namespace
