// The exit question of GameEnd in headless runs: Yes ends the run with
// status 0, No lets the script go on.
#include <gtest/gtest.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

TEST(SystemRun, GameEndAsksAndEndsOnYes)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Ends"));
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n"
                           "GameEnd 1\n"
                           "GameEnd 1\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "answer no\nanswer yes\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(MessageLines(r.Stderr), (std::vector<std::string>{"Ends を終了しますか？", "Ends を終了しますか？"}))
        << r.Stderr;
}

} // namespace
