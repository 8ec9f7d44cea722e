// Stop-on-change stepping through the dispatcher: with step mode on, the
// script thread stops right after the command that changed a watched
// variable and runs on to the next change when stepping goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "debug/watch.h"
#include "platform/plat_clock.h"
#include "script/script_context.h"
#include "script/variables.h"
#include "base/dev_settings.h"
#include "base/input.h"
#include "base/threads.h"
#include "app/startup.h"
#include "tests/support/script_stepper.h"
#include "tests/support/test_game.h"

namespace {

// Waits until the flag reaches the value, or about five seconds.
bool AwaitPause(u8 value)
{
    for (int i = 0; i < 500000 && StepPause.load() != value; ++i) std::this_thread::yield();
    return StepPause.load() == value;
}

} // namespace

TEST(WatchStep, PausesRightAfterTheChangeAndRunsToTheNext)
{
    ScriptStepper s;
    InitDebugGate();
    WriteDeveloperFile(s.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
    ASSERT_TRUE(ReadDeveloperSettings(""));
    s.Add(".seen 0\n[] = Num DI[5], 7\n[] = Num DI[6], 1\n[] = Num DI[6], 2\n[] = Num DI[5], 8\n"
          "[] = Num DI[6], 3\n@park:\nGOTO @park\n");
    s.Load();
    ASSERT_TRUE(s.Ctx->DebugOn);
    ASSERT_TRUE(WatchOpen());
    ASSERT_EQ(WatchAdd(1, "5"), WatchAddResult::Added);
    WatchSetStepMode(true);
    std::atomic<bool> parked{false};
    std::thread script([&] {
        s.RunToPark();
        parked = true;
    });
    ASSERT_TRUE(AwaitPause(1));
    EXPECT_EQ(Vars.DI[5], 7);
    EXPECT_EQ(Vars.DI[6], 0); // held right after the change
    EXPECT_EQ(WatchSnapshot().Lines[0], "000 DI[5] = 7");
    WatchStepOn(); // StepPause is 0 from here until the next change
    ASSERT_TRUE(AwaitPause(1));
    EXPECT_EQ(Vars.DI[5], 8);
    EXPECT_EQ(Vars.DI[6], 2);
    EXPECT_FALSE(parked.load());
    // Closing the window lets the script run on.
    WatchClose();
    script.join();
    EXPECT_TRUE(parked.load());
    EXPECT_EQ(Vars.DI[6], 3);
    EXPECT_EQ(StepPause.load(), 0);
    FreeDebugGate();
}

// The player's close while the script is held: the game-end handler runs to
// its GameEnd, though it changes a watched variable on its way.
TEST(WatchStep, ThePlayersCloseEndsAStepPause)
{
    ScriptStepper s;
    InitDebugGate();
    WriteDeveloperFile(s.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
    ASSERT_TRUE(ReadDeveloperSettings(""));
    s.Add(".seen 0\n[] = Num DI[5], 7\n@park:\nGOTO @park\n@end:\n[] = Num DI[5], 9\nGameEnd 0\nGOTO @end\n");
    s.Load();
    ASSERT_TRUE(WatchOpen());
    ASSERT_EQ(WatchAdd(1, "5"), WatchAddResult::Added);
    WatchSetStepMode(true);
    std::atomic<bool> ended{false};
    std::thread script([&] {
        s.Run(1000000);
        ended = true;
    });
    ASSERT_TRUE(AwaitPause(1));
    // As the window hands the close to the script.
    PendingKeyJump = GameEndKey;
    WakeScript();
    // A generous bound: the fault holds the script for ever.
    u64 bound = PlatRealMs() + 20000;
    while (!ended.load() && PlatRealMs() < bound) std::this_thread::yield();
    bool endedByClose = ended.load();
    WatchClose(); // lets a script that is still held go, so that it can be joined
    script.join();
    EXPECT_TRUE(endedByClose) << "the close is not answered while the script is held";
    EXPECT_EQ(Vars.DI[5], 9);
    EXPECT_TRUE(s.Ctx->EngineEnd);
    PendingKeyJump = 0;
    FreeDebugGate();
}
