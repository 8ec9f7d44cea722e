// The frame clock's passes on a driven clock: its tick every half display
// period and the one frame request it makes of a dirty mark.
#include <gtest/gtest.h>

#include "effects/frame_clock.h"
#include "effects/effects.h"
#include "gfx/compositor.h"
#include "base/settings.h"
#include "base/timer.h"
#include "tests/support/fake_clock.h"

TEST(FrameClock, TicksEveryHalfPeriodAndRequestsADirtyFrame)
{
    constexpr u32 kRequest = kFrameOpen | kFrameTick | kFrameCommit;
    struct Case {
        const char* Name;
        u32 DispFrameMs, Interval;
        u32 Bytes;       // the frame bytes at the tick
        i64 NotYetMs;    // no tick this long after the last one
        u32 After;       // the frame bytes after the tick one ms later
    } cases[] = {
        {"default: after more than 8 ms", 16, 16, kFrameDirty, 8, kRequest},
        {"SetDispFPS 0: half the frame interval", 0, 16, kFrameDirty, 8, kRequest},
        {"a slow display: half its period", 1000, 16, kFrameDirty, 500, kRequest},
        {"a longer frame interval", 16, 40, kFrameDirty, 20, kRequest},
        {"an open batch: no request", 16, 16, kFrameDirty | kFrameOpen, 8, kFrameDirty | kFrameOpen},
        {"a paint pending: no request", 16, 16, kFrameDirty | kFrameCommit, 8, kFrameDirty | kFrameCommit},
        {"nothing dirty: no request", 16, 16, 0, 8, 0},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        TimerReset(EffectClock);
        TimerStartF(EffectClock);
        TheCompositor.DispFrameMs = c.DispFrameMs;
        FrameInterval = c.Interval;
        TheCompositor.FrameBytes = c.Bytes;
        FrameClockState s;
        FrameClockStart(s);
        clock.AdvanceMs(c.NotYetMs);
        EXPECT_FALSE(FrameClockPass(s)) << c.Name;
        EXPECT_EQ(FrameBytesNow(), c.Bytes) << c.Name;
        clock.AdvanceMs(1);
        EXPECT_TRUE(FrameClockPass(s)) << c.Name;
        EXPECT_EQ(FrameBytesNow(), c.After) << c.Name;
        EXPECT_FALSE(FrameClockPass(s)) << c.Name << ": the next tick is half a period away";
        TimerStop(EffectClock);
    }
    TheCompositor.DispFrameMs = 16;
    FrameInterval = 16;
    TheCompositor.FrameBytes = 0;
}

TEST(FrameClock, AStoppedClockTicksNoMore)
{
    FakeClock clock;
    TimerReset(EffectClock);
    TheCompositor.FrameBytes = kFrameDirty;
    FrameClockState s;
    FrameClockStart(s);
    clock.AdvanceMs(100);
    EXPECT_FALSE(FrameClockPass(s));
    EXPECT_EQ(FrameBytesNow(), kFrameDirty);
    TheCompositor.FrameBytes = 0;
}
