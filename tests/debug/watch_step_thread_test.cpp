// Stop-on-change stepping through the dispatcher: with step mode on, the
// script thread stops right after the command that changed a watched
// variable and runs on to the next change when stepping goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "debug/watch.h"
#include "script/script_context.h"
#include "script/variables.h"
#include "base/dev_settings.h"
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
