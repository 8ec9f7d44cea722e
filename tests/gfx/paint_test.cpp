// Scenes composed by the paint pass: single layers with masks, opacity,
// colours, origins and scaling; stacks; hidden layers and the background;
// the changed state promoted into Half[0]; layer and group transitions, and
// joined groups without one; the update area; TopLayer; every whole-screen
// mode; DISPLock; the hide key's layer pass. Expected pixels follow the
// blend arithmetic.
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "gfx/compositor.h"
#include "gfx/msgwnd_layers.h"
#include "gfx/paint.h"
#include "gfx/wait_icon.h"
#include "platform/plat_present.h"
#include "platform/plat_window.h"
#include "base/config.h"
#include "base/input.h"
#include "app/display_mode.h"
#include "app/window.h"
#include "tests/support/scene.h"

namespace {

// The colour expected wherever no layer draws.
constexpr u32 kBg = 0x102030;
constexpr u32 kA = 0xC86432; // red 200, green 100, blue 50
constexpr u32 kB = 0x3296FA; // red 50, green 150, blue 250
constexpr u32 kC = 0x808080;

// Adds to red alone and clamps to 0..255: kA with 30 gives red 230, so 0xE66432. The shift takes
// everything above bit 15 as red, so the top byte must be 0.
u32 AddRed(u32 c, i32 k)
{
    i32 r = i32(c >> 16) + k;
    return (c & 0xFFFF) | u32(r < 0 ? 0 : (r > 255 ? 255 : r)) << 16;
}

struct Probe {
    i32 X, Y;
    u32 Expect;
};

// Uses EXPECT, so one wrong pixel does not hide the others; the case name and both colours in hex
// go into the message.
void ExpectPixels(const TestScene& s, const std::vector<Probe>& probes, const std::string& name)
{
    for (const Probe& p : probes)
        EXPECT_EQ(s.At(p.X, p.Y), p.Expect) << name << " at " << p.X << "," << p.Y << std::hex << " got "
                                            << s.At(p.X, p.Y) << " want " << p.Expect;
}

// The level is captured by value because the returned function outlives this call.
LevelAt Level(u8 v)
{
    return [v](u32, u32) { return v; };
}

// A rule image of the screen's size: 0 in the left half, 255 in the right.
void LeftDarkRule(MskBuffer* m, u16 w, u16 h) { MakeMsk(m, w, h, [w](u32 x, u32) { return u8(x < w / 2u ? 0 : 255); }); }

} // namespace

// The 8 x 6 picture at (4, 2) covers columns 4..11 and rows 2..7. The probes sit on both sides of
// those edges, so an error of one pixel in position or size fails.
TEST(PaintScene, OneLayer)
{
    struct Case {
        const char* Name;
        // Null gives a layer without a mask. With one, the alpha is mask * opacity >> 8: 200 * 128
        // >> 8 = 100.
        LevelAt Mask;
        u8 Opacity;
        i16 AddRedBy;
        u16 OriginX, OriginY;
        bool Double; // drawn at twice its size
        std::vector<Probe> Probes;
    } cases[] = {
        {"opaque", nullptr, 255, 0, 0, 0, false, {{4, 2, kA}, {11, 7, kA}, {12, 2, kBg}, {3, 2, kBg}, {4, 8, kBg}}},
        {"a mask of 200 at opacity 128: alpha 100", Level(200), 128, 0, 0, 0, false,
         {{4, 2, Toward(kBg, kA, 100)}, {11, 7, Toward(kBg, kA, 100)}, {12, 7, kBg}}},
        {"opacity alone", nullptr, 64, 0, 0, 0, false, {{6, 4, Toward(kBg, kA, 64)}}},
        {"a clear mask draws nothing", Level(0), 255, 0, 0, 0, false, {{6, 4, kBg}}},
        {"colours act on the picture", nullptr, 255, 30, 0, 0, false, {{6, 4, AddRed(kA, 30)}, {3, 4, kBg}}},
        // The source rectangle keeps its size: the picture's last column and
        // row fall outside it.
        {"drawn at its origin", nullptr, 255, 0, 2, 1, false,
         {{5, 2, kBg}, {6, 3, kA}, {11, 7, kA}, {12, 7, kBg}, {6, 8, kBg}}},
        {"scaled to twice its size", nullptr, 255, 0, 0, 0, true, {{4, 2, kA}, {19, 13, kA}, {20, 13, kBg}}},
    };
    for (const Case& c : cases) {
        TestScene s;
        ObjHalf& h = s.Put(1, 0, 8, 6, kA, 4, 2, c.Mask);
        h.Opacity = c.Opacity;
        h.Colour[3] = c.AddRedBy;
        // An origin of (2, 1) moves the first pixel to (6, 3), while the drawn part still ends at
        // (11, 7).
        if (c.OriginX || c.OriginY) SetOrigin(&h.Cg, c.OriginX, c.OriginY);
        // The source stays 8 x 6 and only the destination grows, to columns 4..19 and rows 2..13.
        if (c.Double) h.DestRect = Rect{4, 2, 20, 14};
        s.Show(1);
        ASSERT_TRUE(s.Frame()) << c.Name;
        ExpectPixels(s, c.Probes, c.Name);
    }
}

TEST(PaintScene, MaskedLayersStackInOrder)
{
    TestScene s;
    s.Put(0, 0, 16, 12, kA, 0, 0);
    // Placed before layer 2 on purpose: the layer number decides the order, not the order of the
    // calls. Its mask of 128 gives alpha 128 * 255 >> 8 = 127.
    s.Put(3, 0, 16, 12, kB, 8, 6, Level(128));
    // Reaches past the right edge: columns 32 and 33 are off the screen, and only 30 and 31 can be
    // drawn.
    s.Put(2, 0, 4, 4, kC, 30, 20, Level(255));
    for (u32 n : {0u, 2u, 3u}) s.Show(n);
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{2, 2, kA},
                     {10, 8, Toward(kA, kB, 127)},
                     {20, 14, Toward(kBg, kB, 127)},
                     {31, 21, Toward(kBg, kC, 254)}, // a full mask byte: 255 * 255 >> 8
                     {29, 20, kBg}},
                 "stack");
    EXPECT_EQ(TheCompositor.TopLayer, 3u);
}

TEST(PaintScene, AHiddenLayerLeavesTheBackground)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    s.Put(2, 0, 8, 8, kB, 4, 4, Level(255));
    s.Show(1);
    s.Show(2);
    ASSERT_TRUE(s.Frame());
    // Hiding takes a frame of its own. The area the layer covered has to be composed again, so (6,
    // 6) returns to layer 1's colour and (10, 10) to the background.
    s.Show(2, false);
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{2, 2, kA}, {6, 6, kA}, {10, 10, kBg}, {11, 6, kBg}}, "hidden");
    // Once the hiding frame is done, neither flag may still claim that the layer is on the screen.
    EXPECT_EQ(s.Layer(2).Held, 0);
    EXPECT_EQ(s.Layer(2).ShownBefore, 0);
    ASSERT_TRUE(HalfHasPicture(s.Layer(2).Half[0])) << "the picture stays for a later show";
}

TEST(PaintScene, TheChangedStateIsPromotedIntoHalf0)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    s.Show(1);
    ASSERT_TRUE(s.Frame());
    // Half[1] takes the new state while Half[0] still holds the one on the screen. With no
    // transition set, the next frame replaces the old state at once.
    s.Put(1, 1, 6, 6, kB, 2, 2);
    ASSERT_TRUE(s.Frame());
    // The old picture covered (0, 0) and the new one starts at (2, 2), so the background there
    // proves that the old rectangle was repainted as well.
    ExpectPixels(s, {{0, 0, kBg}, {7, 7, kB}, {2, 2, kB}, {8, 2, kBg}}, "promoted");
    ObjLayer& l = s.Layer(1);
    EXPECT_FALSE(HalfHasPicture(l.Half[1]));
    ASSERT_TRUE(HalfHasPicture(l.Half[0]));
    EXPECT_EQ(PixelAt(l.Half[0].Cg, 0, 0), kB);
    // The position moves along with the picture; pixels promoted without their rectangle would be
    // drawn at the old place.
    EXPECT_EQ(l.Half[0].DestRect.left, 2);
}

TEST(PaintScene, ALayerFadesFromItsOldStateToItsNewOne)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    s.Show(1);
    ASSERT_TRUE(s.Frame());
    ObjLayer& l = s.Layer(1);
    s.Put(1, 1, 8, 8, kB, 0, 0);
    l.EFMode = kEfFade;
    // The blend runs from Half[0] to Half[1], so both must stay intact until the transition is
    // over.
    l.EFAlpha = 100;
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{3, 3, Toward(kA, kB, 100)}}, "alpha 100");
    EXPECT_TRUE(HalfHasPicture(l.Half[1])) << "the new state waits while the transition runs";
    l.EFAlpha = 255;
    // Writing EFAlpha marks nothing by itself, so the layer is made dirty by hand to have it
    // composed again.
    l.Dirty = 1;
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{3, 3, kB}}, "alpha 255");
    EXPECT_EQ(l.EFAlpha, 255);
    // The transition thread ends: the next frame promotes the new state.
    l.EFMode = kEfNone;
    l.Dirty = 1;
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{3, 3, kB}}, "ended");
    EXPECT_FALSE(HalfHasPicture(l.Half[1]));
    EXPECT_EQ(PixelAt(l.Half[0].Cg, 0, 0), kB);
}

// The layer has no earlier state, so it blends from what lies beneath it. Its picture is in
// Half[0] when the frame starts and must be there again afterwards.
TEST(PaintScene, ANewlyShownLayerFadesInByItsTransition)
{
    struct Case {
        const char* Name;
        u8 Mode;
        u16 MskNo;
        // Set when the test puts a rule image into slot MskNo. The other rule cases name an empty
        // slot or one past the table, and both fall back to a fade by EFAlpha.
        bool SlotHasMask;
        std::vector<Probe> Probes;
    } cases[] = {
        {"opacity", kEfFade, 0, false, {{3, 3, Toward(kBg, kA, 128)}, {28, 3, Toward(kBg, kA, 128)}}},
        // Softness 0 at progress 128: alpha = rule + 1.
        {"rule", kEfRule, 0, true, {{3, 3, Toward(kBg, kA, 1)}, {28, 3, kA}}},
        {"rule beyond the mask table: by opacity", kEfRule, 9, false, {{3, 3, Toward(kBg, kA, 128)}}},
        {"rule through an empty slot: by opacity", kEfRule, 1, false, {{3, 3, Toward(kBg, kA, 128)}}},
        {"held rule", kEfRuleHeld, 0, true, {{3, 3, Toward(kBg, kA, 1)}, {28, 3, kA}}},
        {"held rule beyond the mask table", kEfRuleHeld, 9, false, {{28, 3, Toward(kBg, kA, 128)}}},
    };
    for (const Case& c : cases) {
        TestScene s;
        // The rule has the screen's size, with its step at column 16. Probe column 3 is on the
        // dark side and 28 on the bright side, where rule + 1 = 256 is full strength.
        if (c.SlotHasMask) LeftDarkRule(&s.Mask(c.MskNo), 32, 24);
        s.Put(1, 0, 32, 24, kA, 0, 0);
        ObjLayer& l = s.Layer(1);
        l.EFMode = c.Mode;
        l.EFAlpha = 128;
        l.EFMskNo = c.MskNo;
        l.EFCount = 1; // the transition thread runs
        s.Show(1);
        ASSERT_TRUE(s.Frame()) << c.Name;
        ExpectPixels(s, c.Probes, c.Name);
        EXPECT_TRUE(HalfHasPicture(l.Half[0])) << c.Name << ": the picture is back in Half[0]";
        // The layer still counts as newly shown, so the following frames go on blending it in from
        // what lies beneath.
        EXPECT_EQ(l.ShownBefore, 0) << c.Name << ": kept while the transition runs";
    }
}

namespace {

// Layers 1 (kA) and 2 (kB) joined over a background of kC, to be shown at
// the next commit.
void JoinedGroupOverC(TestScene& s)
{
    // Layer 0 is painted first, so that kC is already on the screen when the group appears over
    // it.
    s.Put(0, 0, 32, 24, kC, 0, 0);
    s.Show(0);
    ASSERT_TRUE(s.Frame());
    s.Put(1, 0, 16, 12, kA, 0, 0);
    // The members overlap in columns 8..15 and rows 6..11, where layer 2 must win. Together they
    // reach only to column 23, so column 28 always shows kC.
    s.Put(2, 0, 16, 12, kB, 8, 6);
    // The flag sits on the later member and ties it to layer 1, whose transition fields then drive
    // the whole group.
    s.Layer(2).Joined = 1;
    s.Show(1);
    s.Show(2);
}

} // namespace

// The probe at (10, 8), where the members overlap, tells a group fade from two single ones: it
// must be kC moved toward kB alone. Fading each layer separately would leave some of kA in it.
TEST(PaintScene, AJoinedGroupFadesAsOne)
{
    struct Case {
        const char* Name;
        u8 Mode;
        u16 MskNo;
        bool SlotHasMask;
        std::vector<Probe> At128;
    } cases[] = {
        {"opacity", kEfFade, 0, false,
         {{2, 2, Toward(kC, kA, 128)}, {10, 8, Toward(kC, kB, 128)}, {20, 14, Toward(kC, kB, 128)}, {28, 2, kC}}},
        // Softness 0 at progress 128: alpha = rule + 1.
        {"rule", kEfRule, 0, true, {{2, 2, Toward(kC, kA, 1)}, {10, 8, Toward(kC, kB, 1)}, {20, 14, kB}, {28, 2, kC}}},
        {"rule beyond the mask table: by opacity", kEfRule, 9, false,
         {{2, 2, Toward(kC, kA, 128)}, {20, 14, Toward(kC, kB, 128)}}},
    };
    for (const Case& c : cases) {
        TestScene s;
        if (c.SlotHasMask) LeftDarkRule(&s.Mask(c.MskNo), 32, 24);
        JoinedGroupOverC(s);
        // Only the first member gets a mode, slot and alpha; layer 2 follows through its Joined
        // flag.
        ObjLayer& start = s.Layer(1);
        start.EFMode = c.Mode;
        start.EFMskNo = c.MskNo;
        start.EFAlpha = 128;
        ASSERT_TRUE(s.Frame()) << c.Name;
        ExpectPixels(s, c.At128, c.Name);
        // Part way through, the tie must hold, or the next frame would treat layer 2 as a layer of
        // its own.
        EXPECT_EQ(s.Layer(2).Joined, 1) << c.Name;
        // The blend reports every pixel at its target: the group dissolves.
        start.EFAlpha = 255;
        start.Dirty = 1;
        ASSERT_TRUE(s.Frame()) << c.Name;
        ExpectPixels(s, {{2, 2, kA}, {10, 8, kB}, {28, 2, kC}}, std::string(c.Name) + " at 255");
        // At 255 the pass unties the group by itself, although the mode is still set.
        EXPECT_EQ(s.Layer(2).Joined, 0) << c.Name;
        EXPECT_EQ(start.EFAlpha, 255) << c.Name;
        // The thread ends; the new states are promoted.
        start.EFMode = kEfNone;
        // With the group dissolved, each member is a single layer again and needs its own mark to
        // be promoted.
        start.Dirty = s.Layer(2).Dirty = 1;
        ASSERT_TRUE(s.Frame()) << c.Name;
        ExpectPixels(s, {{2, 2, kA}, {10, 8, kB}, {28, 2, kC}}, std::string(c.Name) + " ended");
        for (u32 n : {1u, 2u}) {
            EXPECT_TRUE(HalfHasPicture(s.Layer(n).Half[0])) << c.Name << " " << n;
            EXPECT_FALSE(HalfHasPicture(s.Layer(n).Half[1])) << c.Name << " " << n;
            // Both members now count as on the screen, so a later frame does not show them as new
            // again.
            EXPECT_EQ(s.Layer(n).ShownBefore, 1) << c.Name << " " << n;
        }
    }
}

// A member without a new state must neither vanish nor flicker while the group blends. The probe
// at (2, 2) reads kA at alpha 128 as well as after the end.
TEST(PaintScene, AGroupTransitionKeepsTheMembersThatDidNotChange)
{
    // A fourth colour, so layer 2's new state cannot be mistaken for anything already on the
    // screen.
    constexpr u32 kD = 0x40C040;
    TestScene s;
    JoinedGroupOverC(s);
    ASSERT_TRUE(s.Frame()); // no transition: shown at once, the group dissolved
    // A second group transition in which only layer 2 changes.
    s.Layer(2).Joined = 1;
    s.Put(2, 1, 16, 12, kD, 8, 6);
    ObjLayer& start = s.Layer(1);
    start.EFMode = kEfFade;
    start.EFAlpha = 128;
    start.Dirty = 1;
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{2, 2, kA}, {10, 8, Toward(kB, kD, 128)}, {28, 2, kC}}, "at 128");
    ASSERT_TRUE(HalfHasPicture(start.Half[1])) << "the unchanged member's new look is a copy of its old one";
    // The copy needs pixels of its own: with one shared block, a change to or release of either
    // state would reach the other.
    EXPECT_NE(start.Half[1].Cg.Block, start.Half[0].Cg.Block);
    start.EFAlpha = 255;
    start.EFMode = kEfNone;
    start.Dirty = 1;
    ASSERT_TRUE(s.Frame());
    ExpectPixels(s, {{2, 2, kA}, {10, 8, kD}, {28, 2, kC}}, "ended");
    EXPECT_FALSE(HalfHasPicture(start.Half[1]));
    // Promoting the copy leaves the unchanged member with the picture it had before.
    EXPECT_EQ(PixelAt(start.Half[0].Cg, 0, 0), kA);
}

TEST(PaintScene, OnlyTheUpdateAreaIsRecomposed)
{
    TestScene s;
    // The half is kept so that its pixels can be overwritten later behind the compositor's back.
    ObjHalf& h = s.Put(1, 0, 16, 12, kA, 0, 0);
    s.Show(1);
    ASSERT_TRUE(s.Frame());
    // The picture changes without a mark: only the area asked for shows it.
    for (u32 y = 0; y < 12; ++y)
        for (u32 x = 0; x < 16; ++x) SetPixel(h.Cg, x, y, kC);
    {
        CsHold render(RenderLock);
        Rect r{6, 3, 8, 5};
        AddDirtyRect(&r);
        // The two rectangles become one area that bounds both: (-40, -40) to (8, 5), clipped to
        // (0, 0) to (8, 5). That is why (0, 0) and (5, 3) are repainted too, while (8, 5), just
        // past the exclusive corner, keeps kA.
        Rect outside{-40, -40, 1, 1};
        AddDirtyRect(&outside); // half outside the screen: clipped when painted
    }
    // The commit flag is set directly and no layer is marked, so the two rectangles alone decide
    // what is painted.
    UpdateFrameBytes(kFrameCommit, 0);
    ASSERT_TRUE(s.Paint());
    ExpectPixels(s, {{6, 3, kC}, {7, 4, kC}, {0, 0, kC}, {5, 3, kC}, {8, 5, kA}, {15, 11, kA}}, "area");
    EXPECT_TRUE(RectIsEmpty(TheCompositor.PendingDirtyRect)) << "the area is emptied after the frame";
}

TEST(PaintScene, NothingIsDrawnWithoutACommitAndOneFramePerInterval)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    // The layer is made visible through its flags alone, without a commit, so the first paint has
    // to refuse.
    s.Layer(1).Shown = s.Layer(1).ShownNext = 1;
    ASSERT_FALSE(s.Paint()) << "no frame is committed";
    EXPECT_EQ(s.At(0, 0), kBg);
    s.Commit();
    // Lets the first frame through whatever the clock says; the frame after it is then timed from
    // this one.
    ExpirePaintClock();
    ASSERT_EQ(PaintFrame(), PaintResult::Painted);
    s.Layer(1).Dirty = 1;
    s.Commit();
    // At 16 ms the frame is still held back, and at 17 ms it is painted.
    s.Window.Clock.AdvanceMs(16);
    EXPECT_EQ(PaintFrame(), PaintResult::Pacing) << "within the frame interval";
    // A frame held back for pacing must stay committed, or the change would be lost instead of
    // delayed.
    EXPECT_TRUE(FrameFlag(kFrameCommit));
    s.Window.Clock.AdvanceMs(1);
    EXPECT_EQ(PaintFrame(), PaintResult::Painted);
    // A painted frame uses up all four request bits, so it cannot be painted a second time.
    EXPECT_EQ(FrameBytesNow() & (kFrameOpen | kFrameTick | kFrameCommit | kFrameDirty), 0u);
}

// TopLayer is the highest layer the pass visits. A commit raises it at once, but it comes down
// only in the pass after the one that hides the layer, because the hiding pass still has to visit
// that layer.
TEST(PaintScene, TopLayerBoundsTheWalk)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    s.Show(1);
    ASSERT_TRUE(s.Frame());
    // Shown behind the commit's back: beyond TopLayer it is not drawn.
    s.Put(5, 0, 8, 8, kB, 10, 0);
    s.Layer(5).Shown = s.Layer(5).ShownNext = 1;
    // Sets the frame bits without going through the commit, so TopLayer stays at 1 and layer 5 is
    // not reached.
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    ASSERT_TRUE(s.Paint());
    EXPECT_EQ(s.At(12, 2), kBg);
    ASSERT_TRUE(s.Frame()); // the commit raises TopLayer
    EXPECT_EQ(s.At(12, 2), kB);
    EXPECT_EQ(TheCompositor.TopLayer, 5u);
    s.Show(5, false);
    ASSERT_TRUE(s.Frame());
    EXPECT_EQ(s.At(12, 2), kBg);
    EXPECT_EQ(TheCompositor.TopLayer, 5u) << "still shown before in the frame that hides it";
    // A further pass with nothing new: layer 5 is no longer shown before, so the bound can fall to
    // layer 1.
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    ASSERT_TRUE(s.Paint());
    EXPECT_EQ(TheCompositor.TopLayer, 1u) << "the next pass lowers it";
}

namespace {

// One row of the whole-screen table. The defaults describe an effect without rule or colours over
// the full screen that is not yet finished, so a row spells out just what differs.
struct ScreenCase {
    const char* Name;
    u8 Mode;
    u8 Alpha;
    u16 MskNo = 0;
    bool Rule = false;     // slot 0 holds the left-dark rule
    i16 AddRed = 0;        // colour add for red
    // Covers the whole screen by default, and with that a zoom mode gives the same pixels as a
    // plain fade.
    Rect Zoom{0, 0, 32, 24};
    std::vector<Probe> Probes;
    // The value ScreenEffectDone must have after the frame: 1 where the row expects the effect to
    // report its end.
    u8 Done = 0;
};

// The screen shows A; layer 0's new state B waits under a whole-screen
// effect that the commit takes over (of the plain form, the snapshot of A).
void ScreenEffectFromAToB(TestScene& s, u8 on, u8 mode, u8 alpha)
{
    s.Put(0, 0, 32, 24, kA, 0, 0);
    s.Show(0);
    ASSERT_TRUE(s.Frame());
    // B goes into Half[1], so A is still the current state when the effect starts.
    s.Put(0, 1, 32, 24, kB, 0, 0);
    CsHold render(RenderLock);
    Compositor& k = TheCompositor;
    // The plain form blends from a fixed copy of the old screen, taken here while the back buffer
    // still holds A. The other form blends onto the last frame and needs no copy.
    if (on == kScreenEffectPlain) CopyCgPixels(&k.ScreenSnapshotCg, k.BackBufferCg);
    k.ScreenEffectOn = on;
    // Cleared so that the first frame of this effect composes the layers instead of reusing a
    // result from before.
    k.LayersComposedForEffect = 0;
    k.ScreenEffect.Mode = mode;
    k.ScreenEffect.Alpha = alpha;
}

// One frame of a whole-screen effect of the plain form from A to B.
void RunScreenEffect(const ScreenCase& c)
{
    // Each case gets a fresh scene, so neither the snapshot nor the promoted layer of one mode
    // reaches the next.
    TestScene s;
    if (c.Rule) LeftDarkRule(&s.Mask(0), 32, 24);
    ScreenEffectFromAToB(s, kScreenEffectPlain, c.Mode, c.Alpha);
    {
        CsHold render(RenderLock);
        ScreenEffectRec& e = TheCompositor.ScreenEffect;
        // The helper sets the mode and alpha alone; slot, colours and rectangle have to be in
        // place before the frame.
        e.MskNo = c.MskNo;
        e.Color[3] = c.AddRed;
        e.ZoomRect = c.Zoom;
    }
    // Shared by all cases, so it is cleared first; a 1 left by an earlier case would pass for this
    // one's result.
    ScreenEffectDone = 0;
    ASSERT_TRUE(s.Frame()) << c.Name;
    ExpectPixels(s, c.Probes, c.Name);
    EXPECT_EQ(ScreenEffectDone.load(), c.Done) << c.Name;
    EXPECT_FALSE(HalfHasPicture(s.Layer(0).Half[1])) << c.Name << ": the new state is promoted in the work buffer";
}

} // namespace

TEST(PaintScene, EachWholeScreenMode)
{
    // Right and bottom are exclusive: columns 8..23 and rows 6..17 are inside. The probes at (7,
    // 6) and (24, 17) lie just outside.
    Rect inner{8, 6, 24, 18};
    // The old-screen zoom runs the other way, with A drawn over B at strength 255 - alpha: alpha
    // 100 gives 155, and alpha 0 shows A in full inside the rectangle. A fade at 255 with a colour
    // add is expected to leave Done at 0, unlike the one without.
    ScreenCase cases[] = {
        {"cut", kScreenCut, 0, 0, false, 0, {0, 0, 32, 24}, {{1, 1, kB}, {30, 20, kB}}},
        {"fade at 100", kScreenFade, 100, 0, false, 0, {0, 0, 32, 24}, {{1, 1, Toward(kA, kB, 100)}}},
        {"fade done", kScreenFade, 255, 0, false, 0, {0, 0, 32, 24}, {{1, 1, kB}}, 1},
        {"fade with colours, after the blend", kScreenFade, 255, 0, false, 10, {0, 0, 32, 24}, {{1, 1, AddRed(kB, 10)}}},
        {"rule: alpha rule + 1 at 128", kScreenRule, 128, 0, true, 0, {0, 0, 32, 24},
         {{1, 1, Toward(kA, kB, 1)}, {30, 1, kB}}},
        {"rule done", kScreenRule, 255, 0, true, 0, {0, 0, 32, 24}, {{1, 1, kB}, {30, 1, kB}}, 1},
        {"rule beyond the table: by opacity", kScreenRule, 128, 5, false, 0, {0, 0, 32, 24},
         {{1, 1, Toward(kA, kB, 128)}, {30, 1, Toward(kA, kB, 128)}}},
        {"rule through an empty slot: by opacity, done at 255", kScreenRule, 255, 1, false, 0, {0, 0, 32, 24},
         {{1, 1, kB}}, 1},
        // Strength f = 1 where the rule is dark: the add of 256 counts 2.
        {"rule with colours", kScreenRuleColour, 128, 0, true, 256, {0, 0, 32, 24},
         {{1, 1, AddRed(Toward(kA, kB, 1), 2)}, {30, 1, kB}}},
        {"rule with colours beyond the table", kScreenRuleColour, 128, 5, false, 10, {0, 0, 32, 24},
         {{1, 1, AddRed(Toward(kA, kB, 128), 10)}}},
        {"zoom of the new screen, whole", kScreenZoomNew, 100, 0, false, 0, {0, 0, 32, 24},
         {{1, 1, Toward(kA, kB, 100)}}},
        {"zoom of the new screen into a rectangle", kScreenZoomNew, 255, 0, false, 0, inner,
         {{8, 6, kB}, {23, 17, kB}, {7, 6, kA}, {24, 17, kA}}},
        {"zoom of the old screen, whole", kScreenZoomOld, 100, 0, false, 0, {0, 0, 32, 24},
         {{1, 1, Toward(kB, kA, 155)}}},
        {"zoom of the old screen into a rectangle", kScreenZoomOld, 0, 0, false, 0, inner,
         {{8, 6, kA}, {23, 17, kA}, {7, 6, kB}, {24, 17, kB}}},
        {"an unknown mode combines nothing", 7, 128, 0, false, 0, {0, 0, 32, 24}, {{1, 1, kA}}},
    };
    for (const ScreenCase& c : cases) RunScreenEffect(c);
}

TEST(PaintScene, TheBFormBlendsOntoTheLastFrameAndLayersAreComposedOnce)
{
    // With AllEFMode 1 the layers are composed once for the whole effect; with 0 they are composed
    // again in each frame.
    for (u8 allEf : {1, 0}) {
        TestScene s;
        ScreenEffectFromAToB(s, kScreenEffectB, kScreenFade, 128);
        TheCompositor.AllEFMode = allEf;
        ASSERT_TRUE(s.Frame());
        // This form has no fixed starting picture: each frame starts from the one before, so the
        // second expectation is built on this value and not on kA.
        u32 first = Toward(kA, kB, 128);
        EXPECT_EQ(s.At(1, 1), first) << int(allEf);
        // The layer changes again: composed once per effect, it is not seen.
        s.Put(0, 0, 32, 24, kC, 0, 0);
        ASSERT_TRUE(s.Frame());
        EXPECT_EQ(s.At(1, 1), Toward(first, allEf ? kB : kC, 128)) << int(allEf);
    }
}

TEST(PaintScene, ABlendStillPresentsItsAreaWhenNothingChanged)
{
    TestScene s;
    ScreenEffectFromAToB(s, kScreenEffectPlain, kScreenFade, 64);
    ASSERT_TRUE(s.Frame());
    s.Window.Pump();
    // Only the effect's alpha changes and no layer is marked. The frame must still reach the
    // window, so the test reads the client area and not the back buffer.
    TheCompositor.ScreenEffect.Alpha = 200;
    ASSERT_TRUE(s.Frame()); // no layer is dirty now
    s.Window.Pump();
    std::vector<u8> client;
    i32 w, h;
    ASSERT_TRUE(PlatPresenterReadClient(client, &w, &h));
    LtwhRect g = GameRect.Load();
    // A width of 32 means that the picture is presented unscaled, so client pixel (Left + 5, Top +
    // 5) is screen pixel (5, 5).
    ASSERT_EQ(g.Width, 32);
    const u8* p = &client[(size_t(g.Top + 5) * w + g.Left + 5) * 3];
    // The client bytes are packed rows of three bytes per pixel, blue first, so they are put
    // together here into 0x00RRGGBB.
    u32 shown = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
    EXPECT_EQ(shown, Toward(kA, kB, 200));
}

// A frame with nothing to present (a Disp after only a new background
// colour) lets no later paint go by: the window resized after it is drawn
// whole at its new size, in both presenters.
TEST(PaintScene, AFrameThatPresentsNothingLeavesTheNextPaintToDraw)
{
    struct Case {
        const char* Name;
        u8 DirectX;
        bool Maximise; // else the player's resize
        u32 Bars;      // 0x00RRGGBB beside the picture, where there are bars
    };
    const Case cases[] = {{"maximised, accelerated presenter", 1, true, 0},
                          {"maximised, software presenter", 0, true, 0x0000FF},
                          {"resized, accelerated presenter", 1, false, 0},
                          {"resized, software presenter", 0, false, 0x0000FF}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        SceneConfig cfg;
        cfg.DirectX = k.DirectX;
        TestScene s(cfg);
        s.Put(0, 0, 32, 24, kA, 0, 0);
        s.Show(0);
        ASSERT_TRUE(s.Frame());
        s.Window.Pump();
        // Changes what lies behind the layers, but layer 0 covers the whole screen, so the frame
        // after it has no picture area to present.
        SetBgColor(0, 0, 255);
        ASSERT_TRUE(s.Frame());
        s.Window.Pump();
        if (k.Maximise) PlatSendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        else s.Window.Resize(96, 48);
        // The paint caused by the new size is handled here; no further frame is composed, so the
        // window must be redrawn from what exists.
        s.Window.Pump();
        Rect client = PlatGetClientRect();
        std::vector<u8> shot;
        i32 w = 0, h = 0;
        ASSERT_TRUE(PlatPresenterReadClient(shot, &w, &h));
        EXPECT_EQ(w, client.right) << "the client as presented has the new size";
        EXPECT_EQ(h, client.bottom);
        // A shot of the wrong size would make the positions below meaningless or outside the data,
        // so the case stops at the two failures above.
        if (w != client.right || h != client.bottom) continue;
        LtwhRect g = GameRect.Load();
        auto at = [&](i32 x, i32 y) {
            const u8* p = &shot[(size_t(y) * w + x) * 3];
            return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
        };
        EXPECT_EQ(at(g.Left + g.Width / 2, g.Top + g.Height / 2), kA) << std::hex << "the picture";
        // A resized window may fit the picture to its full width and leave no side bars, which is
        // accepted; a maximised one must have them.
        if (g.Left > 0) {
            EXPECT_EQ(at(g.Left / 2, g.Top + g.Height / 2), k.Bars) << std::hex << "the bars";
        } else {
            EXPECT_FALSE(k.Maximise) << "a maximised window has bars beside the picture";
        }
    }
}

TEST(PaintScene, DispLockTakesFramesAndShowsTheOwedOneWhenLifted)
{
    TestScene s;
    s.Put(1, 0, 8, 8, kA, 0, 0);
    s.Show(1);
    ASSERT_TRUE(s.Frame());
    SetDispLock(true);
    // The change arrives while the display is held, as a new state in Half[1].
    s.Put(1, 1, 8, 8, kB, 0, 0);
    ASSERT_TRUE(s.Frame()) << "the committed frame is taken";
    EXPECT_FALSE(FrameFlag(kFrameCommit)) << "so that its waiter goes on";
    EXPECT_EQ(s.At(2, 2), kA) << "the screen keeps its old picture";
    // The layer stays marked although its frame was taken; this is what lets the change appear
    // once the hold is lifted.
    EXPECT_EQ(s.Layer(1).Dirty, 1);
    // The window's own pause neither lifts the hold nor draws.
    s.Window.Pump();
    // This menu command pauses the window for itself. Its end must not release a hold that was set
    // by someone else.
    PlatSendMessage(WM_SYSCOMMAND, kMenuWindowSizeReset, 0);
    EXPECT_EQ(TheCompositor.DispLockFlag.load(), 1);
    EXPECT_EQ(s.At(2, 2), kA);
    // Lifting the hold makes the owed frame due, so Paint succeeds without a commit, and just
    // once.
    SetDispLock(false);
    ASSERT_TRUE(s.Paint()) << "the owed frame needs no commit";
    EXPECT_EQ(s.At(2, 2), kB);
    EXPECT_FALSE(s.Paint()) << "and it is owed once";
}

TEST(PaintScene, TheHideKeysLayerPass)
{
    // The message window's range is layers 4..7: frame (relative 0), text
    // (1), name text (2) and a choice row from relative 3 on.
    struct Case {
        const char* Name;
        u8 HideState;
        u8 ObjShown, NameShown;
        u32 SelCount;
        // An absolute layer number, unlike the relative ones in SysConfig: 5 is the text layer, so
        // the icon's state decides the second expectation.
        u16 IconLayer;
        u8 IconMode, IconShown;
        // Layers 4..7 in order. With the window's objects off, the name stays hidden even though
        // NameShown is 1, while the choice row still appears.
        bool Expect[4];
    } cases[] = {
        {"hiding", 1, 1, 1, 4, 0, 0, 0, {false, false, false, false}},
        {"showing the window without name or choice", 2, 1, 0, 0, 0, 0, 0, {true, true, false, false}},
        {"showing with a name and one choice row", 2, 1, 1, 4, 0, 0, 0, {true, true, true, true}},
        {"showing while the window's objects are off", 2, 0, 1, 4, 0, 0, 0, {false, false, false, true}},
        {"the click icon not shown stays hidden", 2, 1, 1, 4, 5, 1, 0, {true, false, true, true}},
        {"the click icon shown is shown", 2, 1, 1, 4, 5, 1, 1, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        TestScene s;
        SysConfig.NameTextLayer = 2;
        // Relative 9 lies outside the four layers looked at, so the name's background and frame
        // cannot affect the result.
        SysConfig.NameBgLayer = SysConfig.NameFrameLayer = 9;
        SysConfig.SelLayerFirst = 3;
        SysConfig.SelLayerEnd = 7;
        MsgWndObjShown = c.ObjShown;
        NameFrameShown = c.NameShown;
        SelLayerCount = c.SelCount;
        ClickObjLayer = c.IconLayer;
        ClickObjMode = c.IconMode;
        ClickObjShown = c.IconShown;
        // Four 4 x 4 pictures, 8 columns apart, so each layer can be probed alone at column 8 * i
        // + 1.
        for (u32 n = 4; n < 8; ++n) s.Put(n, 0, 4, 4, kA, i32(n - 4) * 8, 0);
        // Each case starts from the opposite state: shown before hiding and hidden before showing.
        // A pass that did nothing would fail.
        bool startShown = c.HideState == 1;
        for (u32 n = 4; n < 8; ++n) s.Show(n, startShown);
        ASSERT_TRUE(s.Frame()) << c.Name;
        {
            CsHold render(RenderLock);
            MsgWndToggleLayerFlags(c.HideState);
            // The frame is requested without a commit, so the flags and pixels checked below come
            // from the toggle itself.
            UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
        }
        ASSERT_TRUE(s.Paint()) << c.Name;
        for (u32 i = 0; i < 4; ++i) {
            ObjLayer& l = s.Layer(4 + i);
            EXPECT_EQ(l.Shown, c.Expect[i]) << c.Name << " layer " << 4 + i;
            // The next state has to follow as well, or the coming commit would undo what the key
            // did.
            EXPECT_EQ(l.ShownNext, c.Expect[i]) << c.Name << " layer " << 4 + i;
            EXPECT_EQ(s.At(i32(i) * 8 + 1, 1), c.Expect[i] ? kA : kBg) << c.Name << " layer " << 4 + i;
        }
        if (c.Expect[3]) {
            // The toggle must raise the bound itself when it shows layer 7, since no commit does
            // it here.
            EXPECT_EQ(TheCompositor.TopLayer, 7u) << c.Name;
        }
    }
    // These are globals that outlive the scene, so they are put back for the tests that follow.
    MsgWndObjShown = 1;
    NameFrameShown = 0;
    SelLayerCount = 0;
    ClickObjLayer = 0;
    ClickObjMode = ClickObjShown = 0;
}

TEST(PaintScene, AJoinedGroupWithoutATransitionShowsItsMembersAtOnce)
{
    TestScene s;
    JoinedGroupOverC(s);
    s.Put(3, 0, 8, 8, kA, 24, 16);
    // Joined but never shown: (26, 18) lies inside its rectangle and must stay kC, so membership
    // alone does not make a layer visible.
    s.Layer(3).Joined = 1;
    ASSERT_TRUE(s.Frame());
    // Layer 3 is joined but not shown.
    ExpectPixels(s, {{2, 2, kA}, {10, 8, kB}, {20, 14, kB}, {28, 2, kC}, {26, 18, kC}}, "shown at once");
    EXPECT_EQ(s.Layer(2).Joined, 0) << "the group dissolves";
    for (u32 n : {1u, 2u}) {
        // With no transition to wait for, both members are settled in a single frame: the picture
        // is in Half[0] and they count as shown before.
        EXPECT_TRUE(HalfHasPicture(s.Layer(n).Half[0])) << n << ": keeps its picture";
        EXPECT_EQ(s.Layer(n).ShownBefore, 1) << n;
    }
}
