// The click-wait icon and the voice-repeat button on the layer bench: where
// the icon goes, when either shows, hides or does nothing, the player
// started on them, and both gone after the system reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/compositor.h"
#include "gfx/wait_icon.h"
#include "picture_tools.h"
#include "script/commands/commands.h"
#include "script/script_context.h"
#include "script/wait_icons.h"
#include "base/input.h"
#include "tests/support/layer_bench.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/test_game.h"

namespace {

constexpr u16 kIcon = 2, kKoe = 3;

// CG buffers 2 and 3 hold 16x16 icon frames; the icon layer's table shows
// them 100 ms each, the voice-repeat layer's shows buffer 3.
const std::string kIconSetup = "LoadCGB 2, \"icon0.cg\"\nLoadCGB 3, \"icon1.cg\"\n"
                               "SetAniPat 2, 2, 100, 0\nSetAniPat 2, 3, 100, 0\nSetAniPat 3, 3, 100, 0\n";

class WaitIcons : public ::testing::Test {
protected:
    void TearDown() override
    {
        Bench.reset();
        SetFrameWaitHook(nullptr);
        ClickObjLayer = 0;
        ClickObjMode = 0;
        ClickObjX = ClickObjY = 0;
        ClickObjShown = 0;
        KoeRepeatObj = -1;
        KoeRepeatBtn = -1;
        KoeRepeatShown = 0;
        MsgWndHideState = 0;
        HoverTestPos[0] = HoverTestPos[1] = 0;
        TheCompositor.FrameBytes = 0;
    }
    // A new bench set up by script lines, the window shown and the last
    // glyph ending at (300, 120).
    void Prepare(const std::string& lines)
    {
        TearDown();
        Bench = std::make_unique<LayerBench>();
        for (u32 n = 0; n < 2; ++n) {
            std::vector<u8> file;
            BuildCg00(MakeImage(16, 16, [n](u32, u32) { return 0x304050u + n; }), nullptr, 0, 0, file);
            WriteBytesFile(Bench->File("icon" + std::to_string(n) + ".cg"), file);
        }
        Bench->Run(kIconSetup + lines);
        // The paint pass takes every frame asked for at once (after the
        // load, which sets a hook of its own).
        SetFrameWaitHook([] { UpdateFrameBytes(0, kFrameOpen | kFrameCommit); });
        Bench->Stepper.Ctx->GlyphEndRect = Rect{284, 104, 300, 120};
        MsgWndHideState = 2;
    }
    ScriptContext& Ctx() { return *Bench->Stepper.Ctx; }
    ObjLayer& Icon() { return Bench->Layer(kIcon); }

    std::unique_ptr<LayerBench> Bench;
};

TEST_F(WaitIcons, TheIconIsPlacedAndPlays)
{
    struct Case {
        const char* Name;
        const char* Setting;
        Rect Dest;
    } cases[] = {
        // After the text: 4 right of the last glyph, its bottom 2 above the
        // glyph's bottom.
        {"after the text", "SetClickOBJ 2, 2, 4, 2", Rect{304, 102, 320, 118}},
        {"at its place", "SetClickOBJ 2, 1, 10, 20", Rect{10, 20, 26, 36}},
    };
    for (const Case& c : cases) {
        Prepare(c.Setting);
        ShowTextWaitIcon(Ctx(), 1);
        const ObjHalf& h = Icon().Half[1];
        EXPECT_EQ(h.DestRect.left, c.Dest.left) << c.Name;
        EXPECT_EQ(h.DestRect.top, c.Dest.top) << c.Name;
        EXPECT_EQ(h.DestRect.right, c.Dest.right) << c.Name;
        EXPECT_EQ(h.DestRect.bottom, c.Dest.bottom) << c.Name;
        EXPECT_EQ(h.Cg.Block, Bench->Slot(2).Cg.Block) << c.Name;
        EXPECT_EQ(h.AniPlayMode, 2) << c.Name;
        EXPECT_EQ(h.AniFrame, 0) << c.Name;
        // Shown at once, without Disp.
        EXPECT_EQ(Icon().Shown, 1) << c.Name;
        EXPECT_EQ(Icon().ShownNext, 1) << c.Name;
        EXPECT_GE(TheCompositor.TopLayer, kIcon) << c.Name;
        EXPECT_EQ(ClickObjShown.load(), 1) << c.Name;
        // A second show does nothing: one player.
        ShowTextWaitIcon(Ctx(), 1);
        EXPECT_EQ(LayerBench::SequenceStarts, std::vector<u16>{kIcon}) << c.Name;
        ShowTextWaitIcon(Ctx(), 0);
        EXPECT_EQ(Icon().Shown, 0) << c.Name;
        EXPECT_EQ(Icon().ShownNext, 0) << c.Name;
        EXPECT_EQ(h.AniPlayMode, 0) << c.Name;
        EXPECT_EQ(ClickObjShown.load(), 0) << c.Name;
    }
}

TEST_F(WaitIcons, WhenTheIconDoesNothing)
{
    struct Case {
        const char* Name;
        const char* Setting;
        u8 HideState;
        u8 ShownAfter;
    } cases[] = {
        {"no icon", "SetClickOBJ 2, 0, 4, 2", 2, 0},
        // The player hid the window.
        {"window hidden", "SetClickOBJ 2, 2, 4, 2", 1, 0},
        // A layer outside the array: only the setting changes.
        {"no such layer", "SetClickOBJ 9, 2, 4, 2", 2, 1},
    };
    for (const Case& c : cases) {
        Prepare(c.Setting);
        MsgWndHideState = c.HideState;
        ShowTextWaitIcon(Ctx(), 1);
        EXPECT_EQ(ClickObjShown.load(), c.ShownAfter) << c.Name;
        EXPECT_EQ(Icon().Shown, 0) << c.Name;
        EXPECT_TRUE(LayerBench::SequenceStarts.empty()) << c.Name;
        ClickObjShown = 0;
    }
}

TEST_F(WaitIcons, AnEmptyTableShowsThePictureAsItIs)
{
    Prepare("ReleaseAniPat 2\nSetClickOBJ 2, 2, 4, 2");
    Bench->Scene->Put(kIcon, 1, 6, 6, kBenchRed, 1, 2);
    ShowTextWaitIcon(Ctx(), 1);
    const ObjHalf& h = Icon().Half[1];
    EXPECT_EQ(Icon().Shown, 1);
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), kBenchRed);
    EXPECT_EQ(h.DestRect.left, 1);
    EXPECT_EQ(h.DestRect.top, 2);
    EXPECT_EQ(h.AniPlayMode, 0);
    EXPECT_TRUE(LayerBench::SequenceStarts.empty());
}

TEST_F(WaitIcons, AnOpenBatchHoldsAllButTheReset)
{
    Prepare("SetClickOBJ 2, 2, 4, 2");
    KoeRepeatObj = kKoe;
    KoeRepeatBtn = 0;
    ShowTextWaitIcon(Ctx(), 1);
    ShowKoeRepeatObj(1);
    TheCompositor.FrameBytes = kFrameOpen;
    ShowTextWaitIcon(Ctx(), 0);
    ShowKoeRepeatObj(0);
    EXPECT_EQ(ClickObjShown.load(), 1);
    EXPECT_EQ(KoeRepeatShown.load(), 1);
    EXPECT_EQ(Icon().Shown, 1);
    EXPECT_EQ(Bench->Layer(kKoe).Shown, 1);
    // The reset: the icon hidden from the next commit, the button at once.
    ShowTextWaitIcon(Ctx(), 2);
    ShowKoeRepeatObj(2);
    EXPECT_EQ(ClickObjShown.load(), 0);
    EXPECT_EQ(Icon().ShownNext, 0);
    EXPECT_EQ(Icon().Shown, 1);
    EXPECT_EQ(Icon().Half[1].AniPlayMode, 0);
    EXPECT_EQ(KoeRepeatShown.load(), 0);
    EXPECT_EQ(Bench->Layer(kKoe).Shown, 0);
    EXPECT_EQ(Bench->Layer(kKoe).Half[1].AniPlayMode, 0);
}

TEST_F(WaitIcons, TheVoiceRepeatButton)
{
    struct Case {
        const char* Name;
        i32 Obj, Btn;
        u8 Mode;
        bool Shown;
    } cases[] = {
        {"shown", kKoe, 0, 1, true},
        {"no button", kKoe, -1, 1, false},
        {"no layer", -1, 0, 1, false},
        {"mode 0 while hidden", kKoe, 0, 0, false},
    };
    for (const Case& c : cases) {
        Prepare("");
        {
            ObjHalf& h = Bench->Layer(kKoe).Half[1];
            h.DestRect = Rect{40, 30, 56, 46};
        }
        KoeRepeatObj = c.Obj;
        KoeRepeatBtn = c.Btn;
        ShowKoeRepeatObj(c.Mode);
        const ObjLayer& l = Bench->Layer(kKoe);
        EXPECT_EQ(l.Shown, c.Shown ? 1 : 0) << c.Name;
        EXPECT_EQ(KoeRepeatShown.load(), c.Shown ? 1 : 0) << c.Name;
        EXPECT_EQ(LayerBench::SequenceStarts.size(), c.Shown ? 1u : 0u) << c.Name;
        EXPECT_EQ(HoverTestPos[0].load(), c.Shown ? kNoPosition : 0) << c.Name;
        if (!c.Shown) continue;
        // The button keeps its place.
        EXPECT_EQ(l.Half[1].DestRect.left, 40) << c.Name;
        EXPECT_EQ(l.Half[1].Cg.Block, Bench->Slot(3).Cg.Block) << c.Name;
        HoverTestPos[0] = 0;
        ShowKoeRepeatObj(0);
        EXPECT_EQ(l.Shown, 0) << c.Name;
        EXPECT_EQ(HoverTestPos[0].load(), kNoPosition) << c.Name;
    }
    // The reset without a layer only forgets that it was shown.
    KoeRepeatObj = -1;
    KoeRepeatShown = 1;
    ShowKoeRepeatObj(2);
    EXPECT_EQ(KoeRepeatShown.load(), 0);
}

TEST_F(WaitIcons, GoneAfterTheSystemReset)
{
    Prepare("SetClickOBJ 2, 2, 4, 2");
    KoeRepeatObj = kKoe;
    KoeRepeatBtn = 0;
    ShowTextWaitIcon(Ctx(), 1);
    ShowKoeRepeatObj(1);
    ASSERT_EQ(Icon().Shown, 1);
    CmdSystemReset(Ctx());
    EXPECT_EQ(ClickObjShown.load(), 0);
    EXPECT_EQ(KoeRepeatShown.load(), 0);
    EXPECT_EQ(Bench->Layer(kKoe).Shown, 0);
    EXPECT_EQ(Icon().ShownNext, 0);
    // The next commit takes the icon off the screen.
    Bench->Scene->Commit();
    EXPECT_EQ(Icon().Shown, 0);
    // The next wait shows nothing until the window is shown again.
    ShowTextWaitIcon(Ctx(), 1);
    EXPECT_EQ(Icon().Shown, 0);
}

} // namespace
