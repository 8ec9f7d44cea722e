// How effects end when the script or the player moves on, in scripts with
// the machines on threads of their own and the paint pass on another: a Disp
// without a new whole-screen effect during a fade, the waits and EffectEnd
// that stop effects and the reads right after them, fast text that comes and
// goes before an effect's next step, and shakes superseded by newer ones.
// The effect clock moves only when a test advances it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/effect_thread.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/locks.h"
#include "base/threads.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"

namespace {

struct EndsGame {
    EndsGame()
    {
        Threads = ThreadCount.load();
        Registered = PlatRunningThreads();
    }
    ~EndsGame()
    {
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
                ObjLayer& l = TheCompositor.LayerArray[i];
                l.EFGen = u8(l.EFGen + 1);
                for (ObjHalf& h : l.Half)
                    for (auto& g : h.Gen) g = u8(g.load() + 1);
            }
            TheCompositor.ScreenEffect.Gen = u8(TheCompositor.ScreenEffect.Gen + 1);
            TheCompositor.ScreenEffect.ShakeGen = u8(TheCompositor.ScreenEffect.ShakeGen + 1);
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "effect threads left running";
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        ResetEffectCounts();
        SkipActive = 0;
        ClickSignal = 0;
        TextInstant = 0;
    }
    // Runs script passes until the main process stands at the place.
    bool PassTo(const char* place, u32 boundMs = 5000)
    {
        u32 pc = G.Stepper.Place(0, place);
        return Await(
            [&] {
                G.Stepper.Pass();
                return G.Stepper.Main().Pc == pc;
            },
            boundMs);
    }
    void JumpTo(const char* place) { G.Stepper.Main().Pc = G.Stepper.Place(0, place); }
    ObjHalf& Front(u32 layer)
    {
        ObjLayer& l = TheCompositor.LayerArray[layer];
        return HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
    }

    SaveGame G;
    u32 Threads = 0;
    size_t Registered = 0;
};

i32 DI(u32 i) { return Vars.DI[i]; }

// The old picture red.cg (16 x 8 at 0, 0) fades to blue.cg (8 x 4) over
// 8 s; part of the way in, a Disp shows red.cg in layer 2 at (16, 16)
// without a new whole-screen effect: that frame is the new picture composed
// whole, with nothing left of the blend.
TEST(EffectEnds, ADispDuringAFadeShowsTheWholeNewPicture)
{
    const u32 bg = SaveGameScene().Bg;
    for (u32 ms : {100u, 300u, 1000u}) {
        EndsGame e;
        e.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n"
                        "ShowOBJ 0, 0\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\nEFAllAlpha 8000\nDisp\n"
                        "@park:\nGOTO @park\n"
                        "@go:\nLoadOBJ 2, \"red.cg\"\nObjPosDest 2, 16, 16\nShowOBJ 2, 1\nDisp\n"
                        "@park2:\nGOTO @park2\n");
        e.G.Stepper.Load();
        ASSERT_TRUE(e.PassTo("park")) << ms;
        e.G.Scene->Window.Clock.AdvanceMs(ms);
        // The fade has painted its progress of that moment (a frame asked
        // for as the frame clock would): (12, 6) was red and becomes the
        // background.
        u8 alpha = u8(255 * ms / 8000);
        ASSERT_TRUE(Await([&] { return TheCompositor.ScreenEffect.Alpha == alpha; })) << ms;
        {
            CsHold render(RenderLock);
            RequestFinishFrame();
        }
        u32 blend = Toward(kSaveRed, bg, alpha);
        ASSERT_TRUE(Await([&] { return e.G.Scene->At(12, 6) == blend; }))
            << ms << " ms: 0x" << std::hex << e.G.Scene->At(12, 6) << " for 0x" << blend;
        e.JumpTo("go");
        ASSERT_TRUE(e.PassTo("park2")) << ms;
        EXPECT_TRUE(Await([&] { return e.G.Scene->At(12, 6) == bg; }))
            << ms << " ms: the background where the old picture was, 0x" << std::hex << e.G.Scene->At(12, 6);
        EXPECT_EQ(e.G.Scene->At(2, 2), kSaveBlue) << ms << " ms: the new picture";
        EXPECT_EQ(e.G.Scene->At(20, 20), kSaveRed) << ms << " ms: the block";
        EXPECT_EQ(e.G.Scene->At(20, 2), bg) << ms << " ms: the background elsewhere";
        EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0) << ms;
    }
}

// Each command that stops effects (or ends the skip that stopped them), and
// the reads right after it: the stopped effects have written their final
// values and released their counts. Repeated, since the old order lost this race most of the time.
TEST(EffectEnds, TheReadsAfterAStoppingCommandSeeTheFinalValues)
{
    enum class Signal { None, Click, Skip };
    struct Case {
        const char* Name;
        const char* Command;
        Signal How;
    } cases[] = {
        {"D_WaitEffectInput, a click", "D_WaitEffectInput", Signal::Click},
        {"D_WaitEffectInput, skip", "D_WaitEffectInput", Signal::Skip},
        {"D_WaitEffectInputNotSkip, a click", "D_WaitEffectInputNotSkip", Signal::Click},
        {"EffectEnd", "EffectEnd", Signal::None},
        // Skip on and off before any effect stepped: process 0's effects end.
        {"SkipStart, then SkipStop", "SkipStart\nSkipStop", Signal::None},
        {"SkipStart, then SetSkip 0", "SkipStart\nSetSkip 0\nSetSkip 1", Signal::None},
    };
    const std::string script = ".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\n"
                               "Disp\nEFSObjPosDest 0, 100000, 10, 5, 0\nEFSObjAlpha 1, 100000, 40\n"
                               "ObjShake 1, 50, 3, 3, 100000, 3, 3\nDisp\n@wait:\n";
    for (const Case& c : cases)
        for (int round = 0; round < 10; ++round) {
            EndsGame e;
            e.G.Stepper.Add(script + c.Command +
                            "\nIsEffect DI[0]\nIsEffectALL DI[1]\nGetObjPos 0, DI[2], DI[3]\nGetObjPos 1, DI[4], DI[5]\n"
                            "@park:\nGOTO @park\n");
            e.G.Stepper.Load();
            Vars.DI[0] = Vars.DI[1] = 7;
            if (c.How != Signal::None) {
                u32 wait = e.G.Stepper.Place(0, "wait");
                ASSERT_TRUE(Await([&] {
                    e.G.Stepper.Pass();
                    return e.G.Stepper.Main().Pc == wait && EffectCountAll.load() == 3;
                })) << c.Name;
                e.G.Stepper.Pass(); // the wait has begun
                if (c.How == Signal::Click) ClickSignal = 1;
                else SkipActive = 1;
            }
            ASSERT_TRUE(e.PassTo("park")) << c.Name;
            ClickSignal = 0;
            SkipActive = 0;
            EXPECT_EQ(DI(0), 0) << c.Name << ", round " << round << ": IsEffect";
            EXPECT_EQ(DI(1), 0) << c.Name << ", round " << round << ": IsEffectALL";
            EXPECT_EQ(DI(2), 10) << c.Name << ", round " << round << ": the move's x";
            EXPECT_EQ(DI(3), 5) << c.Name << ", round " << round << ": the move's y";
            EXPECT_EQ(DI(4), 0) << c.Name << ", round " << round << ": the shaken layer at rest";
            EXPECT_EQ(DI(5), 0) << c.Name << ", round " << round;
            CsHold render(RenderLock);
            EXPECT_EQ(e.Front(1).Opacity, 40) << c.Name << ", round " << round << ": the opacity";
            EXPECT_EQ(e.Front(0).KindCount[kTweenDest], 0) << c.Name;
            EXPECT_EQ(e.Front(1).EFSCount, 0) << c.Name;
        }
}

// Fast text that comes and goes between two steps of an effect (a click
// completes a page): the effects of process 0 running then end at their
// targets all the same, those of a sub-process run on.
TEST(EffectEnds, FastTextGoneBeforeTheNextStepStillEndsTheMainProcessEffects)
{
    for (int round = 0; round < 10; ++round) {
        EndsGame e;
        e.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nLoadOBJ 1, \"blue.cg\"\nShowOBJ 1, 1\n"
                        "LoadOBJ 2, \"blue.cg\"\nShowOBJ 2, 1\nDisp\n"
                        "EFSObjPosDest 0, 100000, 10, 5, 0\nEFSObjPosDest 1, 100000, 20, 6, 0\n"
                        "EFSObjPosDest 2, 100000, 4, 12, 0\nDisp\n@park:\nGOTO @park\n");
        e.G.Stepper.Load();
        ASSERT_TRUE(e.PassTo("park"));
        ASSERT_EQ(EffectCount[0].load(), 3u);
        // As the page command does when a click completes the page, and
        // clears it when it shows the rest at once.
        TextInstant = 1;
        RaiseInstantFinish();
        TextInstant = 0;
        ASSERT_TRUE(Await([] { return EffectCount[0].load() == 0; })) << round << ": the moves ended";
        CsHold render(RenderLock);
        EXPECT_EQ(e.Front(0).DestRect.left, 10) << round;
        EXPECT_EQ(e.Front(1).DestRect.left, 20) << round;
        EXPECT_EQ(e.Front(2).DestRect.top, 12) << round;
    }
}

// A layer shake started while another runs on the layer: the layer ends at
// the place the first shake found, whichever thread runs first. The first
// shake holds the layer 30 px down; the second moves it 20 px right for
// 300 ms.
TEST(EffectEnds, ASecondLayerShakeLeavesTheLayerAtItsPlace)
{
    struct Case {
        const char* Name;
        const char* Second;
    } cases[] = {
        {"ObjShake over ObjShake", "ObjShake 1, 50, 20, 0, 300, 20, 0"},
        {"ObjShakeEx over ObjShake", "ObjShakeEx 1, 4, 20, 3, 30, 300"},
        {"a move over the shake", "EFSObjPosDest 1, 300, 9, 2, 0"},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 10; ++round) {
            EndsGame e;
            e.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 1, \"red.cg\"\nObjPosDest 1, 4, 2\nShowOBJ 1, 1\nDisp\n"
                                        "ObjShake 1, 50, 0, 30, 5000, 0, 30\nDisp\n@park:\nGOTO @park\n@go:\n") +
                            c.Second + "\nDisp\nWaitEffect\nGetObjPos 1, DI[0], DI[1]\n@park2:\nGOTO @park2\n");
            e.G.Stepper.Load();
            ASSERT_TRUE(e.PassTo("park")) << c.Name;
            e.G.Scene->Window.Clock.AdvanceMs(400);
            ASSERT_TRUE(Await([&] {
                CsHold render(RenderLock);
                return e.Front(1).DestRect.top == 32;
            })) << c.Name << ": the first shake holds the layer down";
            e.JumpTo("go");
            ASSERT_TRUE(Await([&] {
                e.G.Scene->Window.Clock.AdvanceMs(5);
                e.G.Stepper.Pass();
                return e.G.Stepper.Main().Pc == e.G.Stepper.Place(0, "park2");
            })) << c.Name;
            bool moved = std::string(c.Name) == "a move over the shake";
            EXPECT_EQ(DI(0), moved ? 9 : 4) << c.Name << ", round " << round << ": x";
            EXPECT_EQ(DI(1), 2) << c.Name << ", round " << round << ": y";
            CsHold render(RenderLock);
            EXPECT_EQ(e.Front(1).DestRect.right - e.Front(1).DestRect.left, 16) << c.Name << ": the size kept";
        }
}

// A screen shake started while another runs: the newer one owns the brush
// and the offset, the older one's end takes neither away; the newest one's
// end puts both back.
TEST(EffectEnds, ASecondScreenShakeKeepsItsBrushAndOffset)
{
    struct Case {
        const char* Name;
        const char* First;
        const char* Second;
        u8 Pattern; // while the second runs
    } cases[] = {
        {"Shake over Shake", "Shake", "Shake", 1},
        {"Shake over ShakeBC", "ShakeBC", "Shake", 1},
        {"ShakeBC over Shake", "Shake", "ShakeBC", 0},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 10; ++round) {
            EndsGame e;
            e.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n") + c.First +
                            " 20, 8, 4, 100000, 8, 4\nDisp\n@park:\nGOTO @park\n@go:\n" + c.Second +
                            " 10, 2, 6, 100000, 2, 6\nDisp\n@park2:\nGOTO @park2\n");
            e.G.Stepper.Load();
            ASSERT_TRUE(e.PassTo("park")) << c.Name;
            e.G.Scene->Window.Clock.AdvanceMs(30);
            ASSERT_TRUE(Await([] { return TheCompositor.ScreenShakeOffset[0].load() == 8; })) << c.Name;
            e.JumpTo("go");
            ASSERT_TRUE(e.PassTo("park2")) << c.Name;
            e.G.Scene->Window.Clock.AdvanceMs(30);
            // The older thread ends as superseded; the newer one holds (2, 6).
            ASSERT_TRUE(Await([] {
                return EffectCountAll.load() == 1 && TheCompositor.ScreenShakeOffset[0].load() == 2 &&
                       TheCompositor.ScreenShakeOffset[1].load() == 6;
            })) << c.Name << ", round " << round;
            EXPECT_EQ(TheCompositor.BgBrushPattern.load(), c.Pattern) << c.Name << ", round " << round;
            EXPECT_EQ(TheCompositor.ScreenShakeOffset[0].load(), 2) << c.Name << ", round " << round;
            RaiseEffectStopAll();
            ASSERT_TRUE(Await([] { return EffectCountAll.load() == 0; })) << c.Name;
            EXPECT_EQ(TheCompositor.BgBrushPattern.load(), 0) << c.Name << ": the newest one's end";
            EXPECT_EQ(TheCompositor.ScreenShakeOffset[0].load(), 0) << c.Name;
            EXPECT_EQ(TheCompositor.ScreenShakeOffset[1].load(), 0) << c.Name;
        }
}

} // namespace
