// The trans-window tween commands in scripts, with their machines, the
// animation-file player and the paint pass on threads of their own (the
// frame clock's passes made by the test as it moves the clock): each
// kind of layer reaches its target window and shows it, and a layer that
// borrowed a CG buffer's picture keeps a picture of its own when the slot
// is released under a running tween.
#include <gtest/gtest.h>

#include <functional>

#include "effects/effect_thread.h"
#include "effects/effects.h"
#include "effects/frame_clock.h"
#include "gfx/compositor.h"
#include "picture_tools.h"
#include "platform/plat_clock.h"
#include "platform/plat_image.h"
#include "platform/plat_thread.h"
#include "base/locks.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/await.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/save_game.h"
#include "tests/support/test_game.h"

namespace {

constexpr u32 kLeft = 0xFF0000, kRight = 0x0000FF;

std::vector<u8> Halves(u32 w, u32 h)
{
    std::vector<u8> pic;
    BuildCg00(MakeImage(w, h, [=](u32 x, u32) { return x < w / 2 ? kLeft : kRight; }), nullptr, 0, 0, pic);
    return pic;
}

// The same as a VANUCG01 picture (the player draws only those through
// the window).
std::vector<u8> HalvesPng(u32 w, u32 h)
{
    PlatImage img = MakeImage(w, h, [=](u32 x, u32) { return x < w / 2 ? kLeft : kRight; });
    std::vector<u8> png, pic;
    EXPECT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png));
    BuildCg01(png, {}, pic);
    return pic;
}

struct TransGame {
    TransGame()
    {
        Threads = ThreadCount.load();
        Registered = PlatRunningThreads();
        WriteBytesFile(G.File("halves.cg"), Halves(16, 8));
        std::vector<u8> anim;
        BuildAnim({{HalvesPng(16, 8), 40}, {HalvesPng(16, 8), 40}}, 0, anim);
        WriteBytesFile(G.File("a.ani"), anim);
    }
    ~TransGame()
    {
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
                TheCompositor.LayerArray[i].EFStop = 1;
                for (ObjHalf& h : TheCompositor.LayerArray[i].Half) h.AniMoveMode = 0;
            }
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "threads left running";
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        ResetEffectCounts();
    }
    bool PassTo(const char* label)
    {
        u32 at = G.Stepper.Place(0, label);
        return Await([&] {
            G.Stepper.Pass();
            return G.Stepper.Main().Pc == at;
        });
    }
    // Advances the clock in steps until cond holds under RenderLock.
    bool RunUntil(const std::function<bool()>& cond)
    {
        return Await([&] {
            G.Scene->Window.Clock.AdvanceMs(5);
            FrameClockPass(Ticks); // the paint pass composes the renders
            G.Stepper.Pass();
            CsHold render(RenderLock);
            return cond();
        });
    }
    ObjHalf& Front(u32 layer)
    {
        ObjLayer& l = TheCompositor.LayerArray[layer];
        return HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
    }

    SaveGame G;
    FrameClockState Ticks;
    u32 Threads = 0;
    size_t Registered = 0;
};

const char* const kUntilDone = "@w:\nIsEffectALL DI[0]\nif{ DI[0] != 0\nGOTO @w\n}\n";

TEST(TransWindowRun, EveryKindOfLayerReachesItsWindowAndShowsIt)
{
    TransGame t;
    t.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"halves.cg\"\nLoadOBJAniFrame 1, \"a.ani\", 1\n"
                                "AniMovePlay 2, \"a.ani\", 2\nShowOBJ 0, 1\nShowOBJ 1, 1\nShowOBJ 2, 1\nDisp\n"
                                "EffectLS_Trans 0, 100, 8, 0, 8, 8, 0, 0, 0\nEffectLS_Trans 1, 100, 8, 0, 8, 8, 0, 0, 1\n"
                                "EffectLS_Trans 2, 100, 8, 0, 8, 8, 0, 0, 2\nDisp\n") +
                    kUntilDone + "@done:\nGOTO @done\n");
    t.G.Stepper.Load();
    bool done = t.RunUntil([&] { return t.G.Stepper.Main().Pc == t.G.Stepper.Place(0, "done"); });
    ASSERT_TRUE(done);
    // The player draws the window at its next pass.
    ASSERT_TRUE(t.RunUntil([&] { return PixelAt(t.Front(2).Cg, 1, 2) == kRight; })) << "the player's frame";
    CsHold render(RenderLock);
    for (u32 layer : {0u, 1u, 2u}) {
        const ObjHalf& h = t.Front(layer);
        EXPECT_EQ(h.Trans.X, 8) << layer;
        EXPECT_EQ(h.Trans.W, 8) << layer;
        ASSERT_TRUE(HalfHasPicture(h)) << layer;
        EXPECT_EQ(CgWidth(h.Cg), 16u) << layer;
        EXPECT_EQ(PixelAt(h.Cg, 1, 2), kRight) << layer << ": the right half fills the picture";
        EXPECT_EQ(h.KindCount[kTweenTrans], 0) << layer;
    }
}

TEST(TransWindowRun, ASlotReleasedUnderARunningTweenLeavesTheLayerItsOwnPicture)
{
    TransGame t;
    t.G.Stepper.Add(std::string(".seen 0\nLoadCGB 0, \"halves.cg\"\nCGBLink 1, 0\nShowOBJ 1, 1\nDisp\n"
                                "EffectLS_Trans 1, 200, 8, 0, 8, 8, 90, 0, 0\nDisp\n"
                                "@w0:\nIsEffectALL DI[0]\nif{ DI[0] == 0\nGOTO @w0\n}\n@running:\nGOTO @running\n"
                                "@release:\nReleaseCGB 0\n") +
                    kUntilDone + "@done:\nGOTO @done\n");
    t.G.Stepper.Load();
    ASSERT_TRUE(t.PassTo("running"));
    // A render or two through the window, then the slot goes.
    ASSERT_TRUE(t.RunUntil([&] { return t.Front(1).Trans.Angle > 0.0; }));
    t.G.Stepper.Main().Pc = t.G.Stepper.Place(0, "release");
    ASSERT_TRUE(t.RunUntil([&] { return t.G.Stepper.Main().Pc == t.G.Stepper.Place(0, "done"); }));
    CsHold render(RenderLock);
    EXPECT_EQ(TheCompositor.CgTable[0].Cg.Block, nullptr);
    const ObjHalf& h = t.Front(1);
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_EQ(h.Trans.Angle, 90.0);
    // A linked state names no file: its window moved over a copy of the
    // slot's picture, which outlives the slot.
    EXPECT_EQ(CgWidth(h.Cg), 16u);
    EXPECT_EQ(PixelAt(h.Cg, 1, 2), kLeft);
    EXPECT_EQ(PixelAt(h.Cg, 14, 2), kRight);
}

// A trans window on a hidden layer above every shown one (with a picture,
// or left empty by a load that failed) waits for the paint to take each
// render as on any other layer, and so ends: IsEffect goes back to 0.
TEST(TransWindowRun, OnAHiddenTopLayerItEnds)
{
    struct Case {
        const char* Name;
        const char* Load;
        const char* Tween;
    } cases[] = {
        {"picture, Trans", "LoadOBJ 5, \"halves.cg\"\n", "EffectLS_Trans 5, 100, 8, 0, 8, 8, 0, 0, 0\n"},
        {"picture, TransReSize", "LoadOBJ 5, \"halves.cg\"\n", "EffectLS_TransReSize 5, 100, 0, 0, 8, 4, 0, 0, 0\n"},
        {"failed load, Trans", "LoadOBJ 5, \"missing.cg\"\n", "EffectLS_Trans 5, 100, 8, 0, 8, 8, 0, 0, 0\n"},
        {"failed load, TransReSize", "LoadOBJ 5, \"missing.cg\"\n",
         "EffectLS_TransReSize 5, 100, 0, 0, 8, 4, 0, 0, 0\n"},
    };
    for (const Case& c : cases) {
        TransGame t;
        t.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"halves.cg\"\nShowOBJ 0, 1\n") + c.Load + "Disp\n" + c.Tween +
                        "Disp\n@w:\nIsEffect DI[0]\nif{ DI[0] != 0\nGOTO @w\n}\n@done:\nGOTO @done\n");
        t.G.Stepper.Load();
        EXPECT_TRUE(t.RunUntil([&] { return t.G.Stepper.Main().Pc == t.G.Stepper.Place(0, "done"); })) << c.Name;
        CsHold render(RenderLock);
        EXPECT_EQ(EffectCount[0].load(), 0u) << c.Name;
        EXPECT_EQ(TheCompositor.LayerArray[5].Shown, 0) << c.Name;
    }
}

// A trans window started with a new picture for a shown layer and stopped
// right after its Disp, before its first step: the final window lands on
// the picture the paint moved into Half[0], and the counts go with it.
TEST(TransWindowRun, StoppedBeforeItsFirstStepItEndsOnThePictureOnScreen)
{
    TransGame t;
    t.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"halves.cg\"\nShowOBJ 0, 1\nDisp\nLoadOBJ 0, \"halves.cg\"\n"
                    "EffectLS_Trans 0, 100000, 8, 0, 8, 8, 0, 0, 0\nDisp\nEffectEnd\nWaitEffect\n@done:\nGOTO @done\n");
    t.G.Stepper.Load();
    ASSERT_TRUE(t.PassTo("done"));
    ASSERT_TRUE(t.RunUntil([&] { return t.G.Scene->At(1, 2) == kRight; })) << "the right half fills the picture";
    CsHold render(RenderLock);
    const ObjLayer& l = TheCompositor.LayerArray[0];
    EXPECT_FALSE(HalfHasPicture(l.Half[1]));
    const ObjHalf& h = l.Half[0];
    EXPECT_EQ(h.Trans.X, 8);
    EXPECT_EQ(h.Trans.W, 8);
    EXPECT_EQ(h.EFSCount, 0);
    EXPECT_EQ(h.KindCount[kTweenTrans], 0);
}

TEST(TransWindowRun, APlayerStartedWithANewPictureFollowsItOntoTheScreen)
{
    TransGame t;
    t.G.Stepper.Add(".seen 0\nAniMovePlay 2, \"a.ani\", 2\nShowOBJ 2, 1\nDisp\n@done:\nGOTO @done\n");
    t.G.Stepper.Load();
    // The file's frames go on after the transition moved the picture into
    // Half[0]: frame 1, then the loop back to frame 0.
    ASSERT_TRUE(t.RunUntil([&] { return t.Front(2).AniMoveFrame == 1; }));
    ASSERT_TRUE(t.RunUntil([&] { return t.Front(2).AniMoveFrame == 0; }));
    CsHold render(RenderLock);
    EXPECT_FALSE(HalfHasPicture(TheCompositor.LayerArray[2].Half[1]));
    EXPECT_EQ(t.Front(2).AniMoveMode, 2);
}

} // namespace
