// Layer copies and exchanges under a running tween, with the tween on its
// own thread and the paint pass on another: the tween stays with its layer
// number and its counts with it, so no copy or exchange leaves a layer
// counting a tween that no thread runs.
#include <gtest/gtest.h>

#include <functional>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "base/locks.h"
#include "base/threads.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"

namespace {

// Layer 0 red and layer 1 blue on screen, an opacity tween of `ms` running
// on layer 0, then `change`.
std::string Script(u32 ms, const std::string& change)
{
    return ".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\nDisp\n"
           "EFSObjAlpha 0, " +
           std::to_string(ms) +
           ", 0\nDisp\n@w:\nIsEffectALL DI[0]\nif{ DI[0] == 0\nGOTO @w\n}\n" + change +
           "Disp\n@park:\nGOTO @park\n";
}

bool NoCounts(const ObjLayer& l)
{
    if (l.EFCount != 0) return false;
    for (const ObjHalf& h : l.Half) {
        if (h.EFSCount != 0) return false;
        for (i16 k : h.KindCount)
            if (k != 0) return false;
    }
    return true;
}

struct CopyGame {
    CopyGame() : Threads(ThreadCount.load()), Registered(PlatRunningThreads()) {}
    ~CopyGame()
    {
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) TheCompositor.LayerArray[i].EFStop = 1;
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "tween threads left running";
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        ResetEffectCounts();
    }
    bool PassToPark()
    {
        u32 park = G.Stepper.Place(0, "park");
        return Await([&] {
            G.Stepper.Pass();
            return G.Stepper.Main().Pc == park;
        });
    }
    ObjLayer& Layer(u32 n) { return TheCompositor.LayerArray[n]; }

    SaveGame G;
    u32 Threads = 0;
    size_t Registered = 0;
};

TEST(LayerCopyUnderTweens, TheCopyStartsWithoutTheSourcesTween)
{
    for (const char* change : {"CopyOBJ 1, 0\n", "MoveOBJ 1, 0\nShowOBJ 1, 1\n"}) {
        CopyGame g;
        g.G.Stepper.Add(Script(100, change));
        g.G.Stepper.Load();
        ASSERT_TRUE(g.PassToPark()) << change;
        u8 copied;
        {
            CsHold render(RenderLock);
            EXPECT_TRUE(NoCounts(g.Layer(1))) << change << ": the copy counts no tween";
            EXPECT_EQ(g.Layer(0).Half[0].EFSCount, 1) << change << ": the source's tween runs on";
            copied = g.Layer(1).Half[0].Opacity;
        }
        g.G.Scene->Window.Clock.AdvanceMs(150);
        ASSERT_TRUE(Await([] { return EffectCountAll.load() == 0; })) << change;
        CsHold render(RenderLock);
        EXPECT_TRUE(NoCounts(g.Layer(0))) << change;
        EXPECT_TRUE(NoCounts(g.Layer(1))) << change;
        EXPECT_EQ(g.Layer(1).Half[0].Opacity, copied) << change << ": the copy was not faded";
    }
}

TEST(LayerCopyUnderTweens, AnExchangeEndsTheTweensOfBothLayers)
{
    CopyGame g;
    g.G.Stepper.Add(Script(100000, "ChengeOBJ 0, 1\n"));
    g.G.Stepper.Load();
    ASSERT_TRUE(g.PassToPark());
    // No stop request: the tween ends because its layer's record changed.
    EXPECT_TRUE(Await([&] { return ThreadCount.load() == g.Threads; }));
    EXPECT_EQ(EffectCountAll.load(), 0u);
    CsHold render(RenderLock);
    EXPECT_TRUE(NoCounts(g.Layer(0)));
    EXPECT_TRUE(NoCounts(g.Layer(1)));
}

TEST(LayerCopyUnderTweens, ATransitionEndsOnTheCopyWithoutWrappingItsCount)
{
    CopyGame g;
    g.G.Stepper.Add(".seen 0\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\nDisp\nLoadOBJ 1, \"red.cg\"\n"
                    "EFObjAlpha 1, 100000\nDisp\n@w:\nIsEffectALL DI[0]\nif{ DI[0] == 0\nGOTO @w\n}\n"
                    "LoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nCopyOBJ 1, 0\nDisp\n@park:\nGOTO @park\n");
    g.G.Stepper.Load();
    ASSERT_TRUE(g.PassToPark());
    EXPECT_TRUE(Await([&] { return ThreadCount.load() == g.Threads; })) << "the transition ended with its record";
    CsHold render(RenderLock);
    EXPECT_EQ(g.Layer(1).EFCount, 0u);
}

} // namespace
