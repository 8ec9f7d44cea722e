// The frame-sequence player on its own thread over a clock the test moves:
// a sequence played once shows its entries in turn and stops on the last;
// a looping one goes round until its mode is set to 0.
#include <gtest/gtest.h>

#include <functional>

#include "effects/ani_play.h"
#include "effects/effects.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "base/locks.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/scene.h"

namespace {

struct SequenceRun {
    FakeClock Clock;
    TestScene Scene;
    u32 Threads = ThreadCount.load();
    size_t Registered = PlatRunningThreads();

    // Layer 1's Half[1] shows CG buffer 0 of a table of buffers 0 and 1,
    // 20 ms each.
    SequenceRun(u8 mode)
    {
        TimerStartF(EffectClock);
        TimerReset(EffectClock);
        CsHold render(RenderLock);
        Compositor& c = TheCompositor;
        for (u32 n = 0; n < 2; ++n) MakeCg(&c.CgTable[n].Cg, 2, 2, [n](u32, u32) { return 0x100 + n; });
        ObjLayer& l = c.LayerArray[1];
        l.Shown = l.ShownNext = 1;
        ObjHalf& h = l.Half[1];
        h.FrameTable[0] = AniFrameEntry{20, 0, 0, 0};
        h.FrameTable[1] = AniFrameEntry{20, 1, 0, 0};
        h.FrameCount = 2;
        h.AniPlayMode = mode;
        h.CgSlotNo = 0;
        h.Cg = c.CgTable[0].Cg;
    }
    ~SequenceRun()
    {
        {
            CsHold render(RenderLock);
            Half().AniPlayMode = 0;
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; }));
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        TimerStop(EffectClock);
        EffectGate = 0;
    }
    ObjHalf& Half() { return TheCompositor.LayerArray[1].Half[1]; }
    void Launch()
    {
        ObjLayer* l = &TheCompositor.LayerArray[1];
        ASSERT_TRUE(PlatStartThread("AniPlayThread", [l] { AniPlayThread(l); }, &ThreadCount));
        EXPECT_TRUE(Await([] { return EffectGateWaiters.load() == 1; }));
        EffectGate = 1;
    }
    // Moves the clock on and lets the paint pass take each frame, until
    // cond holds.
    bool RunUntil(const std::function<bool()>& cond)
    {
        return Await([&] {
            Clock.AdvanceMs(2);
            CsHold render(RenderLock);
            UpdateFrameBytes(0, kFrameOpen | kFrameCommit);
            return cond();
        });
    }
    template <class F> auto Locked(F f)
    {
        CsHold render(RenderLock);
        return f();
    }
};

TEST(AniPlayThread, PlayedOnceItStopsOnTheLastEntry)
{
    SequenceRun r(1);
    r.Launch();
    ObjHalf& h = r.Half();
    const CgBuffer& second = TheCompositor.CgTable[1].Cg;
    ASSERT_TRUE(r.RunUntil([&] { return h.AniPlayMode == 0; }));
    EXPECT_TRUE(Await([&] { return ThreadCount.load() == r.Threads; }));
    EXPECT_EQ(r.Locked([&] { return h.Cg.Block; }), second.Block);
    EXPECT_EQ(r.Locked([&] { return h.AniWrapped; }), 0);
}

TEST(AniPlayThread, LoopingItGoesRoundUntilStopped)
{
    SequenceRun r(2);
    r.Launch();
    ObjHalf& h = r.Half();
    ASSERT_TRUE(r.RunUntil([&] { return h.AniWrapped == 1 && h.AniFrame == 1; }));
    r.Locked([&] { h.AniPlayMode = 0; });
    EXPECT_TRUE(Await([&] { return ThreadCount.load() == r.Threads; }));
    EXPECT_TRUE(r.Locked([&] { return HalfHasPicture(h); }));
}

} // namespace
