// Timer behaviour on an injected clock.
#include <gtest/gtest.h>

#include <cmath>

#include "base/timer.h"
#include "tests/support/fake_clock.h"

namespace {

struct TimerTest : ::testing::Test {
    FakeClock Clock;
    void SetUp() override
    {
        SetUseWindowsTimer(0);
        GameSpeedLevel = 0;
    }
    void TearDown() override
    {
        SetUseWindowsTimer(0);
        GameSpeedLevel = 0;
    }
};

} // namespace

// Each case: a step, a game speed, and the reads (ms after the start, the
// value expected at that read and the gaps dropped so far).
TEST_F(TimerTest, AdvancesWhenRead)
{
    struct Read {
        i64 AtMs;
        u32 Expect;
        u32 Dropped = 0;
    };
    struct Case {
        const char* Name;
        u32 Step;
        u32 Speed;
        std::vector<Read> Reads;
        TimerGaps Gaps = TimerGaps::Drop;
    } cases[] = {
        {"read once after 100 ms", 1, 0, {{100, 100}}},
        {"gap over a second dropped", 1, 0, {{1500, 0, 1}, {1510, 10, 1}, {1600, 100, 1}}},
        {"each long gap dropped and counted", 1, 0, {{200, 200}, {1300, 200, 1}, {2400, 200, 2}, {2410, 210, 2}}},
        {"gap of exactly a second kept", 1, 0, {{1000, 1000}}},
        {"step 500 jumps", 500, 0, {{100, 0}, {499, 0}, {500, 500}, {700, 500}, {1001, 1001}}},
        {"game speed 2", 1, 2, {{50, 150}, {100, 300}}},
        {"game speed 5", 1, 5, {{10, 60}}},
        {"a stopwatch counts a gap over a second", 1, 0, {{1500, 1500}, {1510, 1510}, {4000, 4000}}, TimerGaps::Count},
        {"a stopwatch at game speed 1", 1, 1, {{200, 400}, {2200, 4400}}, TimerGaps::Count},
    };
    for (const Case& c : cases) {
        Timer t{c.Gaps};
        GameSpeedLevel = c.Speed;
        TimerStart(t, c.Step);
        i64 now = 0;
        for (const Read& r : c.Reads) {
            Clock.AdvanceMs(r.AtMs - now);
            now = r.AtMs;
            EXPECT_EQ(TimerGetMs(t), r.Expect) << c.Name << " at " << r.AtMs;
            EXPECT_EQ(TimerDroppedGaps(t), r.Dropped) << c.Name << " at " << r.AtMs;
        }
        // A reset (a counter started again) begins a count of its own.
        TimerReset(t);
        EXPECT_EQ(TimerDroppedGaps(t), 0u) << c.Name;
        TimerStop(t);
    }
}

TEST_F(TimerTest, ReadEveryMillisecond)
{
    Timer t;
    TimerStart(t, 1);
    for (int i = 0; i < 100; ++i) {
        Clock.AdvanceMs(1);
        TimerGetMs(t);
    }
    EXPECT_EQ(TimerGetMs(t), 100u);
}

TEST_F(TimerTest, StopKeepsTheValueAndStartGoesOn)
{
    Timer t;
    TimerStart(t, 1);
    Clock.AdvanceMs(40);
    EXPECT_EQ(TimerGetMs(t), 40u);
    TimerStop(t);
    EXPECT_FALSE(TimerRunning(t));
    Clock.AdvanceMs(300);
    EXPECT_EQ(TimerGetMs(t), 40u);
    TimerStart(t, 1);
    Clock.AdvanceMs(5);
    EXPECT_EQ(TimerGetMs(t), 45u);
}

TEST_F(TimerTest, StartOnARunningTimerKeepsItsStep)
{
    Timer t;
    TimerStart(t, 500);
    TimerStart(t, 1);
    EXPECT_EQ(t.Step, 500u);
    Clock.AdvanceMs(10);
    EXPECT_EQ(TimerGetMs(t), 0u);
}

TEST_F(TimerTest, ResetRestartsARunningTimerAtZero)
{
    Timer t;
    TimerStart(t, 1);
    Clock.AdvanceMs(70);
    EXPECT_EQ(TimerGetMs(t), 70u);
    TimerReset(t);
    EXPECT_TRUE(TimerRunning(t));
    EXPECT_EQ(TimerGetMs(t), 0u);
    Clock.AdvanceMs(8);
    EXPECT_EQ(TimerGetMs(t), 8u);
}

TEST_F(TimerTest, FloatValueFollowsTheRate)
{
    Timer t;
    TimerStartF(t);
    TimerSetRate(t, 0.5);
    Clock.AdvanceMs(100);
    EXPECT_DOUBLE_EQ(TimerGetValue(t), 50.0);
    GameSpeedLevel = 1;
    Clock.AdvanceMs(10);
    EXPECT_DOUBLE_EQ(TimerGetValue(t), 60.0);
    // Each read advances only its own value.
    EXPECT_EQ(TimerGetMs(t), 0u);
}

TEST_F(TimerTest, WindowsTimerModeAdvancesWithoutReads)
{
    Timer t;
    TimerStart(t, 1);
    SetUseWindowsTimer(1);
    // The callbacks run in real time; with the injected clock standing still
    // each one adds its minimum of 1 ms.
    for (int i = 0; i < 2000 && TimerGetMs(t) < 20; ++i) PlatSleepMs(1);
    EXPECT_GE(TimerGetMs(t), 20u);
    // Reading does not advance it: a jump of the clock is not added by a read.
    // A callback that falls between the jump and the read adds it (a loaded
    // machine may let one in), so the jump is tried three times; a read that
    // added it would add it every time.
    bool readAddedNothing = false;
    for (int attempt = 0; attempt < 3 && !readAddedNothing; ++attempt) {
        u32 before = TimerGetMs(t);
        Clock.AdvanceMs(300);
        readAddedNothing = TimerGetMs(t) - before < 300u;
    }
    EXPECT_TRUE(readAddedNothing);
    SetUseWindowsTimer(0);
    TimerStop(t);
}

TEST_F(TimerTest, ResolutionBookkeeping)
{
    EXPECT_FALSE(SetTimerResolution(10)); // only while begun
    TimerPeriodBegin();
    TimerPeriodBegin();
    EXPECT_EQ(TimerPeriodRefs, 2u);
    EXPECT_TRUE(SetTimerResolution(10));
    EXPECT_EQ(TimerPeriod, 10u);
    EXPECT_TRUE(SetTimerResolution(0));
    EXPECT_EQ(TimerPeriod, 1u); // raised to the device minimum
    TimerPeriodEnd();
    TimerPeriodEnd();
    EXPECT_EQ(TimerPeriodRefs, 0u);
    EXPECT_EQ(TimerPeriod, 10u);
}
