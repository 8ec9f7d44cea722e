// The layer tween commands in scripts, with their machines on threads of
// their own and the paint pass on another: a tween started with a new
// picture follows it onto the screen, a game saved mid-tween loads at the
// targets, and skip mode in the main process writes at once.
#include <gtest/gtest.h>

#include <functional>

#include "effects/effect_thread.h"
#include "effects/effects.h"
#include "effects/frame_clock.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "script/layer_rules.h"
#include "script/local_save.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/locks.h"
#include "base/threads.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"

namespace {

struct TweenGame {
    TweenGame()
    {
        Threads = ThreadCount.load();
        Registered = PlatRunningThreads();
    }
    ~TweenGame()
    {
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
                TheCompositor.LayerArray[i].EFStop = 1;
                for (ObjHalf& h : TheCompositor.LayerArray[i].Half) h.Pouse = 0;
            }
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "tween threads left running";
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        ResetEffectCounts();
        SkipActive = 0;
    }
    bool PassToPark()
    {
        u32 park = G.Stepper.Place(0, "park");
        return Await([&] {
            G.Stepper.Pass();
            return G.Stepper.Main().Pc == park;
        });
    }
    ObjHalf& Half(u32 layer, int half) { return TheCompositor.LayerArray[layer].Half[half]; }

    SaveGame G;
    u32 Threads = 0;
    size_t Registered = 0;
};

// Waits in the script until a tween has passed the gate.
const char* const kUntilRunning = "@w:\nIsEffectALL DI[0]\nif{ DI[0] == 0\nGOTO @w\n}\n";

TEST(TweenCommands, ATweenStartedWithANewPictureFollowsItOntoTheScreen)
{
    TweenGame t;
    t.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\nLoadOBJ 0, \"blue.cg\"\n"
                    "EFSObjAlpha 0, 100, 0\nDisp\n@park:\nGOTO @park\n");
    t.G.Stepper.Load();
    ASSERT_TRUE(t.PassToPark());
    t.G.Scene->Window.Clock.AdvanceMs(150);
    ASSERT_TRUE(Await([] { return EffectCountAll.load() == 0 && EffectGateWaiters.load() == 0; }));
    CsHold render(RenderLock);
    EXPECT_FALSE(HalfHasPicture(t.Half(0, 1))) << "the new picture was promoted";
    EXPECT_EQ(t.Half(0, 0).Opacity, 0) << "the fade reached the promoted picture";
    EXPECT_EQ(t.Half(0, 0).EFSCount, 0);
}

TEST(TweenCommands, AGameSavedMidTweenLoadsAtTheTargets)
{
    TweenGame t;
    t.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n"
                                "EFSObjPosDest 0, 100000, 10, 5, 0\nEFSObjAlpha 0, 100000, 40\n"
                                "EFSObjSpin 0, 100000, 90, 0\nDisp\n") +
                    kUntilRunning + "Call @s\n@out:\nGOTO @out\n@s:\nLocalSaveCreate 16, 12\nLocalSave \"slot1.sav\"\n"
                                    "@park:\nGOTO @park\n");
    t.G.Stepper.Load();
    ASSERT_TRUE(t.PassToPark());
    Rect before;
    {
        CsHold render(RenderLock);
        before = t.Half(0, 0).DestRect;
    }
    EXPECT_EQ(before.left, 0) << "the move has hardly begun";
    ASSERT_EQ(LoadLocalData(t.G.Ctx(), t.G.File("slot1.sav")), 1);
    CsHold render(RenderLock);
    // The loaded picture waits in Half[1] for the load's transition.
    const ObjHalf& h = LayerFrontHalf(TheCompositor.LayerArray[0]);
    EXPECT_EQ(h.DestRect.left, 10);
    EXPECT_EQ(h.DestRect.top, 5);
    EXPECT_EQ(h.DestRect.right - h.DestRect.left, before.right - before.left) << "the size kept";
    EXPECT_EQ(h.Opacity, 40);
    EXPECT_EQ(h.SpinAngle, 90.0);
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_EQ(CgWidth(h.Cg), 8u) << "the picture stored turned at the final angle";
    EXPECT_EQ(CgHeight(h.Cg), 16u);
    EXPECT_NE(h.UnrotatedCg.Block, nullptr) << "and its unrotated source";
}

// Tweens started with a new picture for a shown layer and stopped right
// after their Disp, before their first step wrote anything: the paint has
// moved the picture from Half[1] into Half[0], and the final values land
// there, on screen, with the counts given back; a picture loaded later is
// shown alone.
TEST(TweenCommands, ATweenStoppedBeforeItsFirstStepEndsOnThePictureOnScreen)
{
    enum class Stop { EffectEnd, Click, Skip, TextInstant };
    struct Case {
        const char* Name;
        Stop How;
        const char* Wait; // the script's wait after the Disp
    } cases[] = {
        {"EffectEnd", Stop::EffectEnd, "EffectEnd\nWaitEffect\n"},
        {"a click in D_WaitEffectInput", Stop::Click, "D_WaitEffectInput\nWaitEffect\n"},
        {"skip", Stop::Skip, "WaitEffect\n"},
        {"instant text", Stop::TextInstant, "WaitEffect\n"},
    };
    const u32 bg = SaveGameScene().Bg;
    for (const Case& c : cases) {
        TweenGame t;
        t.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n"
                                    "LoadOBJ 0, \"red.cg\"\nObjAlpha 0, 0\n"
                                    "EFSObjAlpha 0, 100000, 255\nEFSObjPosDest 0, 100000, 20, 10, 0\nDisp\n") +
                        c.Wait + "IsEffect DI[1]\n@park:\nGOTO @park\n"
                                 "@later:\nLoadOBJ 0, \"blue.cg\"\nShowOBJ 0, 1\nDisp\n@park2:\nGOTO @park2\n");
        t.G.Stepper.Load();
        Vars.DI[1] = 7;
        // The clock stands still: no step has a new value to write.
        if (c.How != Stop::EffectEnd) {
            ASSERT_TRUE(Await([&] {
                t.G.Stepper.Pass();
                return MainProcWaiting.load() == 1 && EffectCountAll.load() == 2;
            })) << c.Name;
            if (c.How == Stop::Click) ClickSignal = 1;
            if (c.How == Stop::Skip) SkipActive = 1;
            if (c.How == Stop::TextInstant) TextInstant = 1;
        }
        ASSERT_TRUE(t.PassToPark()) << c.Name;
        ClickSignal = 0;
        SkipActive = 0;
        TextInstant = 0;
        EXPECT_EQ(Vars.DI[1], 0) << c.Name << ": IsEffect";
        EXPECT_TRUE(Await([&] { return t.G.Scene->At(24, 12) == kSaveRed; }))
            << c.Name << ": the picture faded in at its target, 0x" << std::hex << t.G.Scene->At(24, 12);
        {
            CsHold render(RenderLock);
            EXPECT_FALSE(HalfHasPicture(t.Half(0, 1))) << c.Name;
            const ObjHalf& h = t.Half(0, 0);
            EXPECT_EQ(h.Opacity, 255) << c.Name;
            EXPECT_EQ(h.DestRect.left, 20) << c.Name;
            EXPECT_EQ(h.DestRect.top, 10) << c.Name;
            EXPECT_EQ(h.EFSCount, 0) << c.Name;
            for (i16 k : h.KindCount) EXPECT_EQ(k, 0) << c.Name;
            EXPECT_EQ(TheCompositor.LayerArray[0].EFCount, 0u) << c.Name;
        }
        t.G.Stepper.Main().Pc = t.G.Stepper.Place(0, "later");
        u32 park2 = t.G.Stepper.Place(0, "park2");
        ASSERT_TRUE(Await([&] {
            t.G.Stepper.Pass();
            return t.G.Stepper.Main().Pc == park2;
        })) << c.Name;
        EXPECT_TRUE(Await([&] { return t.G.Scene->At(2, 2) == kSaveBlue; })) << c.Name << ": the later picture";
        EXPECT_EQ(t.G.Scene->At(12, 2), bg) << c.Name << ": and nothing of the earlier one";
        EXPECT_EQ(t.G.Scene->At(24, 12), bg) << c.Name << ": nor of the tweens' picture";
        CsHold render(RenderLock);
        EXPECT_FALSE(HalfHasPicture(t.Half(0, 1))) << c.Name << ": the later picture's transition ended";
        EXPECT_EQ(CgWidth(t.Half(0, 0).Cg), 8u) << c.Name;
    }
}

TEST(TweenCommands, SkipModeInTheMainProcessWritesAtOnce)
{
    TweenGame t;
    t.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n"
                    "EFSObjAlpha 0, 100000, 7\nEFSObjPosDestOffset 0, 100000, 3, 4, 0\nEFSObjSpin 0, 100000, 180, 1\n"
                    "IsEffectALL DI[1]\nDisp\n"
                    "@park:\nGOTO @park\n");
    t.G.Stepper.Load();
    SkipActive = 1;
    ASSERT_TRUE(t.PassToPark());
    EXPECT_EQ(Vars.DI[1], 0) << "no thread";
    EXPECT_EQ(ThreadCount.load(), t.Threads);
    CsHold render(RenderLock);
    EXPECT_EQ(t.Half(0, 0).Opacity, 7);
    EXPECT_EQ(t.Half(0, 0).DestRect.left, 3);
    EXPECT_EQ(t.Half(0, 0).DestRect.top, 4);
    EXPECT_EQ(t.Half(0, 0).SpinAngle, 180.0);
    EXPECT_EQ(t.Half(0, 0).CgSlotNo, kSlotRendered) << "a rotated copy shown";
}

TEST(TweenCommands, ASpinRunsOnItsThreadAndEndsAtItsAngleOnScreen)
{
    TweenGame t;
    t.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\nEFSObjSpin 0, 100, 90, 2\nDisp\n"
                    "WaitEffect\n@park:\nGOTO @park\n");
    t.G.Stepper.Load();
    // The frame clock turns each turned picture into a frame request; the
    // paint pass shows it and frees the spin for its next angle.
    FrameClockState frames;
    FrameClockStart(frames);
    ASSERT_TRUE(Await([&] {
        t.G.Scene->Window.Clock.AdvanceMs(5);
        FrameClockPass(frames);
        t.G.Stepper.Pass();
        return t.G.Stepper.Main().Pc == t.G.Stepper.Place(0, "park");
    }));
    CsHold render(RenderLock);
    const ObjHalf& h = t.Half(0, 0);
    EXPECT_EQ(h.SpinAngle, 90.0);
    EXPECT_EQ(CgWidth(h.Cg), 8u);
    EXPECT_EQ(h.KindCount[kTweenSpin], 0);
    EXPECT_EQ(h.EFSCount, 0);
}

} // namespace
