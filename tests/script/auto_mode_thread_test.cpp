// The auto-mode thread started and ended by the script's commands: a stop
// right after the start is not lost, a second start waits for the first
// thread to end and takes the new delays, and a reset puts the state back
// with the thread running on.
#include <gtest/gtest.h>

#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "script/auto_mode.h"
#include "script/key_input.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/script_stepper.h"

namespace {

// Waits until the auto-mode thread has ended (bounded).
bool ThreadEnded()
{
    u64 end = PlatRealMs() + 5000;
    while (AutoModeThreadActive.load() && PlatRealMs() < end) PlatSleepMs(1);
    return AutoModeThreadActive.load() == 0;
}

// The running threads once the timer queue's thread, which the first
// running Timer starts, exists.
size_t ThreadsWithTheTimerQueue()
{
    Timer t;
    TimerStart(t, 1);
    TimerStop(t);
    return PlatRunningThreads();
}

struct AutoGame {
    AutoGame(const std::string& script) : ThreadsBefore(ThreadsWithTheTimerQueue())
    {
        QuitThreads = 0;
        s.Add(script);
        s.Load();
    }
    ~AutoGame()
    {
        AutoModeState.Running = 0;
        EXPECT_TRUE(ThreadEnded());
        // Joins the ended thread.
        u64 end = PlatRealMs() + 5000;
        while (PlatRunningThreads() > ThreadsBefore && PlatRealMs() < end) PlatSleepMs(1);
        AutoModeState.State = kAutoOff;
    }
    size_t ThreadsBefore;
    ScriptStepper s;
};

TEST(AutoModeThread, AStopRightAfterTheStartLeavesItOff)
{
    AutoGame g(".seen 0\nStartAutoMode 60000, 0\nStopAutoMode\n@park:\nGOTO @park\n");
    g.s.RunToPark();
    ASSERT_TRUE(ThreadEnded());
    EXPECT_EQ(AutoModeState.Running.load(), 0);
    EXPECT_EQ(AutoModeState.State.load(), kAutoOff);
}

TEST(AutoModeThread, ASecondStartWaitsForTheFirstThreadAndTakesTheNewDelays)
{
    AutoGame g(".seen 0\nStartAutoMode 60000, 0\nStartAutoMode 1000, 7\n@park:\nGOTO @park\n");
    g.s.RunToPark(0, 100000);
    ASSERT_EQ(g.s.Main().Pc, g.s.Place(0, "park"));
    EXPECT_EQ(AutoModeThreadActive.load(), 1);
    EXPECT_EQ(AutoModeState.Running.load(), 1);
    EXPECT_EQ(AutoModeState.Delay.load(), 1000u);
    EXPECT_EQ(AutoModeState.VoiceExtra.load(), 7u);
}

TEST(AutoModeThread, AResetPutsTheStateBackWithTheThreadRunningOn)
{
    // The reset leaves a drawing batch open, which runs on to the end.
    AutoGame g(".seen 0\nStartAutoMode 60000, 0\nKeyInputPush\nKeyInputPush\nSystemReset\nGameEnd 0\n"
               "@park:\nGOTO @park\n");
    g.s.Run();
    EXPECT_TRUE(g.s.Ctx->EngineEnd.load());
    EXPECT_EQ(AutoModeState.State.load(), kAutoOff);
    EXPECT_EQ(AutoModeState.Running.load(), 1);
    EXPECT_EQ(AutoModeThreadActive.load(), 1);
    EXPECT_TRUE(KeyInputStack.empty());
}

} // namespace
