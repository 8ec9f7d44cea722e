// The trans-window tween machines stepped by hand at chosen clock values:
// the five values on one curve, the renders through the window with their
// throttle and the layer's dirty byte, the resize and its rectangles, the
// final write, the end render, supersession and a borrowed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/trans_window.h"
#include "gfx/compositor.h"
#include "picture_tools.h"
#include "base/input.h"
#include "base/locks.h"
#include "tests/support/scene.h"
#include "tests/support/test_game.h"

namespace {

// A render keeps the picture's pages while its size holds: a byte no
// render leaves behind tells whether one ran.
constexpr u8 kNotRendered = 0x5A;
// Overwrites the three bytes of the first pixel, so the half must hold a picture. The test
// pictures are pure red and blue, whose bytes are 0 or 255, so rendering one of them cannot
// reproduce the mark.
void MarkUnrendered(ObjHalf& h) { std::memset(h.Cg.Pixels, kNotRendered, 3); }
bool RenderedSinceMark(const ObjHalf& h)
{
    return h.Cg.Pixels[0] != kNotRendered || h.Cg.Pixels[1] != kNotRendered || h.Cg.Pixels[2] != kNotRendered;
}

constexpr u32 kRed = 0xFF0000, kBlue = 0x0000FF;

// Makes and prepares the effect under one hold of RenderLock. Committing and entering are left to
// Enter, which lets a test look at or change the layer in between.
std::shared_ptr<GatedEffect> Prepared(TransKind kind, u16 layer, const EffectParamsRec& p, AniMoveStart source = {})
{
    CsHold render(RenderLock);
    auto e = MakeTransWindowEffect(kind, layer, p, std::move(source));
    e->Prepare();
    return e;
}

void Enter(TestScene& scene, GatedEffect& e)
{
    scene.Commit();
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
    ASSERT_EQ(e.TestGate(), GateResult::Pass);
    ASSERT_TRUE(e.Enter());
    TheCompositor.FrameBytes = 0;
    // No paint pass runs in these tests. A dirty byte left at 1 would hold back the rendering
    // tweens, so the tests clear it by hand wherever a paint would have composed the layer.
    scene.Layer(1).Dirty = 0; // composed
}

EffectParamsRec Towards(TransWindow target, u32 time, u8 motion = kMotionLinear)
{
    EffectParamsRec p;
    p.Time = time;
    p.Motion = motion;
    p.Trans = target;
    return p;
}

// The integers exactly; the angle, summed from per-ms speed changes on the
// curved motions, to a hair.
bool Same(const TransWindow& a, const TransWindow& b)
{
    // Every motion ends on whole pixels, so a difference of one in an integer is a failure and
    // gets no tolerance.
    return a.X == b.X && a.Y == b.Y && a.W == b.W && a.H == b.H && std::fabs(a.Angle - b.Angle) < 1e-9;
}

// Turns a rectangle into a vector, which gtest can both compare and print edge by edge.
std::vector<i32> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

std::string Text(const TransWindow& t)
{
    return "(" + std::to_string(t.X) + "," + std::to_string(t.Y) + "," + std::to_string(t.W) + "," +
           std::to_string(t.H) + "," + std::to_string(t.Angle) + ")";
}

// A picture file: the left half red, the right half blue.
std::string WriteHalves(TempDir& dir, const char* name, u32 w, u32 h)
{
    std::vector<u8> file;
    // The colour changes at column w / 2, so a pixel read back after a render tells which source
    // column the window mapped there.
    BuildCg00(MakeImage(w, h, [w](u32 x, u32) { return x < w / 2 ? kRed : kBlue; }), nullptr, 0, 0, file);
    WriteBytesFile(dir / name, file);
    return dir / name;
}

class TransWindowMachine : public ::testing::Test {
protected:
    // Resets the globals, as a test left early by a failed ASSERT cannot do it. The scenes need no
    // reset here because each test makes its own.
    void TearDown() override
    {
        ResetEffectCounts();
        SkipActive = 0;
        TextInstant = 0;
        TheCompositor.FrameBytes = 0;
    }
};

TEST_F(TransWindowMachine, TheFiveValuesMoveOnOneCurve)
{
    struct Step {
        u32 At;
        TransWindow Expected;
        bool Over = false;
    };
    struct Case {
        const char* Name;
        TransWindow From;
        EffectParamsRec Params;
        std::vector<Step> Steps;
    };
    // The integers are truncated: at 250 of 1000 ms, X on its way to 3 is 0.75 and gives 0, while
    // the angle is a plain 22.5. At half time the decelerating curve has covered 1 - 0.5 * 0.5 =
    // 0.75 of the way and the accelerating one 0.5 * 0.5 = 0.25, the angle included: -40 gives
    // -10.
    const Case cases[] = {
        {"zoom into the middle",
         {0, 0, 640, 480, 0.0},
         Towards({160, 120, 320, 240, 0.0}, 1000),
         {{500, {80, 60, 480, 360, 0.0}}, {1000, {160, 120, 320, 240, 0.0}}, {1001, {160, 120, 320, 240, 0.0}, true}}},
        {"the angle is not truncated, the integers are",
         {0, 0, 640, 480, 0.0},
         Towards({3, 0, 640, 480, 90.0}, 1000),
         {{250, {0, 0, 640, 480, 22.5}}, {1000, {3, 0, 640, 480, 90.0}}}},
        {"decelerating: three quarters at half time",
         {0, 0, 64, 48, 0.0},
         Towards({100, 0, 64, 48, 0.0}, 200, kMotionDecel),
         {{100, {75, 0, 64, 48, 0.0}}, {200, {100, 0, 64, 48, 0.0}}}},
        {"accelerating: a quarter at half time",
         {0, 0, 64, 48, 0.0},
         Towards({100, 0, 64, 48, -40.0}, 200, kMotionAccel),
         {{100, {25, 0, 64, 48, -10.0}}, {200, {100, 0, 64, 48, -40.0}}}},
        {"time 0: the target at the first step",
         {0, 0, 64, 48, 0.0},
         Towards({1, 2, 3, 4, 5.0}, 0),
         {{0, {1, 2, 3, 4, 5.0}}, {1, {1, 2, 3, 4, 5.0}, true}}},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 16, 8, kRed, 0, 0);
        h.Trans = c.From;
        // Copies the buffer's description, not its pixels; the block pointer in it later shows
        // that the picture was never replaced.
        const CgBuffer shown = h.Cg;
        auto e = Prepared(TransKind::Window, 1, c.Params);
        Enter(scene, *e);
        EXPECT_EQ(h.KindCount[kTweenTrans], 1) << c.Name;
        // The target is already recorded on the half before the first step.
        EXPECT_TRUE(Same(h.EFSTarget.Trans, c.Params.Trans)) << c.Name;
        u32 start = EffectStartTime.load();
        for (const Step& s : c.Steps) {
            // Cleared before each step, so that a 1 afterwards comes from this step and not from
            // an earlier one.
            h.TransRedraw = 0;
            bool more = e->Step(start + s.At);
            EXPECT_EQ(more, !s.Over) << c.Name << " at " << s.At;
            EXPECT_TRUE(Same(h.Trans, s.Expected)) << c.Name << " at " << s.At << ": " << Text(h.Trans);
            if (!s.Over) {
                EXPECT_EQ(h.TransRedraw, 1) << c.Name << " at " << s.At << ": the player is asked to draw";
            }
        }
        e->End();
        // The window tween only moves the values: the player draws.
        EXPECT_EQ(h.Cg.Block, shown.Block) << c.Name;
        EXPECT_EQ(scene.Layer(1).Dirty, 0) << c.Name;
        EXPECT_EQ(TheCompositor.FrameBytes & (kFrameDirty | kFrameCommit), 0u) << c.Name;
        EXPECT_EQ(h.KindCount[kTweenTrans], 0) << c.Name;
        EXPECT_EQ(h.EFSCount, 0) << c.Name;
        EXPECT_EQ(EffectCountAll.load(), 0u) << c.Name;
    }
}

TEST_F(TransWindowMachine, ThePictureIsRenderedThroughTheWindowAtMostEvery18MsAndAfterThePaint)
{
    TempDir dir;
    AniMoveStart file{WriteHalves(dir, "halves.cg", 32, 24), 0, 0};
    TestScene scene;
    ObjHalf& h = scene.Put(1, 0, 32, 24, 0x00FF00, 0, 0);
    h.Trans = TransWindow{0, 0, 32, 24, 0.0};
    // Without smoothing, the pixels read back are pure red or blue and can be compared exactly.
    h.TransSmooth = 0;
    // To the right half over 1000 ms.
    auto e = Prepared(TransKind::Picture, 1, Towards({16, 0, 16, 24, 0.0}, 1000), file);
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    ObjLayer& l = scene.Layer(1);

    ASSERT_TRUE(e->Step(start + 500));
    // Half of the way: X is 16 / 2 = 8 and W is 32 - 16 / 2 = 24.
    EXPECT_TRUE(Same(h.Trans, {8, 0, 24, 24, 0.0})) << Text(h.Trans);
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_EQ(CgWidth(h.Cg), 32u) << "rendered at the source's size";
    EXPECT_EQ(CgHeight(h.Cg), 24u);
    // The 24 window columns are stretched over 32, so picture column 2 shows source column 8 + 2 *
    // 24 / 32 = 9.5, left of the colour change at 16, and column 30 shows 8 + 22.5 = 30.5, right
    // of it.
    EXPECT_EQ(PixelAt(h.Cg, 2, 12), kRed) << "columns 8.. of the source fill the picture";
    EXPECT_EQ(PixelAt(h.Cg, 30, 12), kBlue);
    EXPECT_EQ(l.Dirty, 1);
    EXPECT_NE(TheCompositor.FrameBytes & kFrameDirty, 0u);

    // The paint pass has not composed it yet: nothing moves.
    ASSERT_TRUE(e->Step(start + 600));
    EXPECT_EQ(h.Trans.X, 8) << "held by the layer's dirty byte";
    l.Dirty = 0;
    // The blocked step at 600 did not count as a render. X is 16 * 610 / 1000 = 9.76, truncated to
    // 9, and the throttle runs from this render.
    ASSERT_TRUE(e->Step(start + 610));
    EXPECT_EQ(h.Trans.X, 9) << "where the time puts it once composed";
    l.Dirty = 0;
    ASSERT_TRUE(e->Step(start + 620));
    EXPECT_EQ(h.Trans.X, 9) << "within 18 ms of the last render";
    // 19 ms after the render at 610, so the throttle has run out: 16 * 629 / 1000 = 10.06 gives
    // 10.
    ASSERT_TRUE(e->Step(start + 629));
    EXPECT_EQ(h.Trans.X, 10);

    // Reached: the end render at the layer's own smoothing.
    l.Dirty = 0;
    ASSERT_TRUE(e->Step(start + 1000));
    EXPECT_TRUE(Same(h.Trans, {16, 0, 16, 24, 0.0}));
    EXPECT_FALSE(e->Step(start + 1001));
    // Marked after the last step, so a changed byte can come from nothing but the render in End.
    MarkUnrendered(h);
    e->End();
    EXPECT_TRUE(RenderedSinceMark(h)) << "rendered once more";
    // The final window starts at source column 16, so the picture is blue from its first column to
    // its last.
    EXPECT_EQ(PixelAt(h.Cg, 0, 12), kBlue);
    EXPECT_EQ(PixelAt(h.Cg, 31, 12), kBlue);
    EXPECT_EQ(TheCompositor.FrameBytes & kFrameCommit, 0u);
    EXPECT_EQ(h.KindCount[kTweenTrans], 0);
}

TEST_F(TransWindowMachine, TheEnds)
{
    struct Case {
        const char* Name;
        void (*During)(ObjLayer&); // at 500 ms
        // The window expected after End: the target when the tween is skipped or all effects are
        // stopped, and the place reached at 500 ms when the layer is stopped or the tween
        // superseded.
        TransWindow Left;
        bool RenderedAtEnd;
    } cases[] = {
        {"skip mode: the final write renders the target",
         [](ObjLayer&) { SkipActive = 1; }, {16, 0, 16, 24, 0.0}, true},
        {"EffectEnd: the same", [](ObjLayer&) { RaiseEffectStopAll(); }, {16, 0, 16, 24, 0.0}, true},
        {"the layer's stop request: the window stays and is rendered once more",
         [](ObjLayer& l) { l.EFStop = 1; }, {8, 0, 24, 24, 0.0}, true},
        {"superseded: nothing more is rendered",
         [](ObjLayer& l) { l.Half[0].Gen[kGenTrans] = u8(l.Half[0].Gen[kGenTrans] + 1); }, {8, 0, 24, 24, 0.0}, false},
    };
    TempDir dir;
    AniMoveStart file{WriteHalves(dir, "halves.cg", 32, 24), 0, 0};
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 32, 24, 0x00FF00, 0, 0);
        h.Trans = TransWindow{0, 0, 32, 24, 0.0};
        auto e = Prepared(TransKind::Picture, 1, Towards({16, 0, 16, 24, 0.0}, 1000), file);
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        ASSERT_TRUE(e->Step(start + 500)) << c.Name;
        // Clears the mark of the render at 500 ms, so a dirty byte of 1 after End proves a new
        // render.
        scene.Layer(1).Dirty = 0;
        // The plain assignment also drops the dirty flag raised by the step at 500 ms. After End
        // that flag must have been raised anew, while the commit flag must have survived.
        TheCompositor.FrameBytes = kFrameCommit; // a request of someone else's
        // The change is made between two steps and is noticed by the next one, at 520 ms.
        // Superseding is imitated by moving the half's generation on, so that it no longer matches
        // the one the tween started with.
        c.During(scene.Layer(1));
        EXPECT_FALSE(e->Step(start + 520)) << c.Name;
        MarkUnrendered(h);
        e->End();
        EXPECT_TRUE(Same(h.Trans, c.Left)) << c.Name << ": " << Text(h.Trans);
        EXPECT_EQ(RenderedSinceMark(h), c.RenderedAtEnd) << c.Name;
        if (c.RenderedAtEnd) {
            EXPECT_EQ(scene.Layer(1).Dirty, 1) << c.Name;
            // The last picture asks for its paint; others' marks are kept.
            EXPECT_NE(TheCompositor.FrameBytes & kFrameDirty, 0u) << c.Name;
        }
        EXPECT_NE(TheCompositor.FrameBytes & kFrameCommit, 0u) << c.Name;
        EXPECT_EQ(EffectCountAll.load(), 0u) << c.Name;
        SkipActive = 0;
        ResetEffectCounts();
    }
}

TEST_F(TransWindowMachine, TheFrameOfAnAnimationFileIsItsSource)
{
    TempDir dir;
    std::vector<AnimFrameIn> frames;
    // Each frame has a single colour, so a pixel read anywhere in the picture tells which frame
    // was used, whatever the window.
    for (u32 colour : {kRed, kBlue}) {
        std::vector<u8> pic;
        BuildCg00(MakeImage(8, 4, [=](u32, u32) { return colour; }), nullptr, 0, 0, pic);
        frames.push_back({pic, 50});
    }
    std::vector<u8> anim;
    BuildAnim(frames, 0, anim);
    WriteBytesFile(dir / "a.ani", anim);
    TestScene scene;
    ObjHalf& h = scene.Put(1, 0, 8, 4, 0x00FF00, 0, 0);
    h.SourceIsAnim = 1;
    // Selects the second frame, counted from 0. Using the file's first frame would give red.
    h.AniMoveFrame = 1;
    h.Trans = TransWindow{0, 0, 8, 4, 0.0};
    auto e = Prepared(TransKind::Frame, 1, Towards({0, 0, 4, 4, 0.0}, 100), AniMoveStart{dir / "a.ani", 0, 0});
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    ASSERT_TRUE(e->Step(start + 100));
    EXPECT_EQ(PixelAt(h.Cg, 7, 2), kBlue) << "the frame the layer shows, frame 1";
    // The window is 4 wide at this point, but the picture keeps the width of the frame.
    EXPECT_EQ(CgWidth(h.Cg), 8u);
    e->End();
}

TEST_F(TransWindowMachine, AnUnreadableSourceMovesTheWindowWithoutRendering)
{
    TestScene scene;
    ObjHalf& h = scene.Put(1, 0, 8, 4, kRed, 0, 0);
    h.Trans = TransWindow{0, 0, 8, 4, 0.0};
    // Remembered as a plain address: if it is still the same after End, no render has put another
    // picture in its place.
    const void* shown = h.Cg.Block;
    auto e = Prepared(TransKind::Picture, 1, Towards({4, 0, 4, 4, 0.0}, 100), AniMoveStart{"/nonexistent/x.cg", 0, 0});
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    ASSERT_TRUE(e->Step(start + 100));
    EXPECT_TRUE(Same(h.Trans, {4, 0, 4, 4, 0.0}));
    EXPECT_FALSE(e->Step(start + 101));
    e->End();
    EXPECT_EQ(h.Cg.Block, shown);
    EXPECT_EQ(scene.Layer(1).Dirty, 0);
}

// For a resize, X and Y of the target are the destination corner, while the window's own corner
// stays at (0, 0). At half time the size is 480 x 360 and the corner (50, 25), so the rectangle
// ends at (530, 385). Turned by 90 at the end, 320 x 240 at (100, 50) has its centre at (260,
// 170); the turned size 240 x 320 about it spans 140 to 380 and 10 to 330.
TEST_F(TransWindowMachine, TheResizeMovesTheCornerAndTheRectanglesFollowTheSize)
{
    TempDir dir;
    AniMoveStart file{WriteHalves(dir, "big.cg", 640, 480), 0, 0};
    struct Step {
        u32 At;
        TransWindow Window;
        Rect Dest;
    };
    struct Case {
        const char* Name;
        AniMoveStart Source;
        f64 Angle;
        std::vector<Step> Steps;
        u32 EndsAt; // the first step that finds the target
    } cases[] = {
        {"linear, angle 0",
         file,
         0.0,
         {{500, {0, 0, 480, 360, 0.0}, {50, 25, 530, 385}}, {1000, {0, 0, 320, 240, 0.0}, {100, 50, 420, 290}}},
         1001},
        {"turned by 90: the rectangles grow to the turned size about the centre of w x h at the corner",
         file,
         90.0,
         {{1000, {0, 0, 320, 240, 90.0}, {140, 10, 380, 330}}},
         1001},
        {"no source: the rectangles stay and it ends at its computed targets",
         AniMoveStart{"/nonexistent/x.cg", 0, 0},
         0.0,
         {{500, {0, 0, 480, 360, 0.0}, {0, 0, 640, 480}}, {1000, {0, 0, 320, 240, 0.0}, {0, 0, 640, 480}}},
         1001},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 640, 480, 0x00FF00, 0, 0);
        h.Trans = TransWindow{0, 0, 640, 480, 0.0};
        auto e = Prepared(TransKind::Resize, 1, Towards({100, 50, 320, 240, c.Angle}, 1000), c.Source);
        Enter(scene, *e);
        // The recorded target holds the window, so the corner (100, 50) does not appear in it.
        EXPECT_TRUE(Same(h.EFSTarget.Trans, {0, 0, 320, 240, c.Angle})) << c.Name;
        u32 start = EffectStartTime.load();
        for (const Step& s : c.Steps) {
            // Stands in for the paint, so that the tween may render at this step.
            scene.Layer(1).Dirty = 0;
            ASSERT_TRUE(e->Step(start + s.At)) << c.Name << " at " << s.At;
            EXPECT_TRUE(Same(h.Trans, s.Window)) << c.Name << " at " << s.At << ": " << Text(h.Trans);
            EXPECT_EQ(Edges(h.DestRect), Edges(s.Dest)) << c.Name << " at " << s.At;
            // Without a readable source nothing is rendered, so the source rectangle and the
            // picture's size are checked for the other cases alone.
            if (c.Source.File == file.File) {
                bool quarter = c.Angle == 90.0;
                // A quarter turn swaps width and height: a 320 x 240 window gives a source
                // rectangle of 240 x 320. Comparing the angle exactly is sound because it is the
                // literal from the table.
                Rect src{0, 0, quarter ? s.Window.H : s.Window.W, quarter ? s.Window.W : s.Window.H};
                EXPECT_EQ(Edges(h.SrcRect), Edges(src)) << c.Name << " at " << s.At;
                if (c.Angle == 0.0) {
                    EXPECT_EQ(CgWidth(h.Cg), u32(s.Window.W)) << c.Name << " at " << s.At;
                    EXPECT_EQ(CgHeight(h.Cg), u32(s.Window.H)) << c.Name << " at " << s.At;
                }
            }
        }
        EXPECT_FALSE(e->Step(start + c.EndsAt)) << c.Name;
        e->End();
        if (c.Angle == 90.0) {
            EXPECT_EQ(CgWidth(h.Cg), 240u) << c.Name << ": the turned picture";
            EXPECT_EQ(CgHeight(h.Cg), 320u) << c.Name;
        }
        EXPECT_EQ(EffectCountAll.load(), 0u) << c.Name;
    }
}

TEST_F(TransWindowMachine, ASpeedChangeHalfwayContinuesEveryValueOverTheTimeLeft)
{
    TestScene scene;
    ObjHalf& h = scene.Put(1, 0, 64, 48, kRed, 0, 0);
    h.Trans = TransWindow{0, 0, 640, 480, 0.0};
    // With no source there is nothing to render, so neither the throttle nor the dirty byte can
    // delay a step and the values follow the clock alone.
    auto e = Prepared(TransKind::Resize, 1, Towards({100, 50, 320, 240, 40.0}, 1000), AniMoveStart{});
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    ASSERT_TRUE(e->Step(start + 500));
    EXPECT_TRUE(Same(h.Trans, {0, 0, 480, 360, 20.0})) << Text(h.Trans);
    h.Xspeed = 2.0;
    // Stepping again at the same clock value lets the tween take up the new speed before time
    // moves on; the values reached so far are the start of the rest.
    ASSERT_TRUE(e->Step(start + 500));
    // The 500 ms of tween time left take 250 ms.
    ASSERT_TRUE(e->Step(start + 625));
    // Half of the 250 ms have passed, so half of what was left is done: W is 480 - 160 / 2 = 400,
    // H is 360 - 120 / 2 = 300 and the angle 20 + 20 / 2 = 30.
    EXPECT_TRUE(Same(h.Trans, {0, 0, 400, 300, 30.0})) << Text(h.Trans);
    ASSERT_TRUE(e->Step(start + 750));
    EXPECT_TRUE(Same(h.Trans, {0, 0, 320, 240, 40.0})) << Text(h.Trans);
    EXPECT_FALSE(e->Step(start + 751));
    e->End();
}

TEST_F(TransWindowMachine, ABorrowedPictureIsForgottenNotFreed)
{
    TempDir dir;
    AniMoveStart file{WriteHalves(dir, "halves.cg", 32, 24), 0, 0};
    TestScene scene;
    CgBuffer& slot = TheCompositor.CgTable[0].Cg;
    MakeCg(&slot, 32, 24, [](u32, u32) { return 0x123456u; });
    ObjHalf& h = scene.Layer(1).Half[0];
    {
        CsHold render(RenderLock);
        // Copies the buffer's description, so the layer and the slot now point at the same block.
        // The slot number set next marks the picture as borrowed from slot 0, which remains its
        // owner.
        h.Cg = slot;
        h.CgSlotNo = 0;
        h.SrcRect = h.DestRect = Rect{0, 0, 32, 24};
        h.Trans = TransWindow{0, 0, 32, 24, 0.0};
    }
    auto e = Prepared(TransKind::Picture, 1, Towards({16, 0, 16, 24, 0.0}, 100), file);
    Enter(scene, *e);
    // Rendering gives the half a picture of its own. The old block must not be freed on the way,
    // since the slot still points at it and is read again at the end.
    ASSERT_TRUE(e->Step(EffectStartTime.load() + 50));
    e->End();
    EXPECT_NE(h.Cg.Block, slot.Block);
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_EQ(PixelAt(slot, 5, 5), 0x123456u) << "the slot's picture is intact";
}

TEST_F(TransWindowMachine, ATweenOnTheWaitingPictureFollowsItIntoHalf0)
{
    TempDir dir;
    AniMoveStart file{WriteHalves(dir, "halves.cg", 32, 24), 0, 0};
    // The window kind moves values and the picture kind also renders; both have to find the half
    // again after it has moved.
    for (TransKind kind : {TransKind::Window, TransKind::Picture}) {
        TestScene scene;
        scene.Put(1, 0, 8, 8, kRed, 0, 0);
        ObjHalf& waiting = scene.Put(1, 1, 32, 24, 0x00FF00, 0, 0);
        waiting.Trans = TransWindow{0, 0, 32, 24, 0.0};
        auto e = Prepared(kind, 1, Towards({16, 0, 16, 24, 0.0}, 100), file);
        Enter(scene, *e);
        {
            // Done after the tween has entered and before its first step. The picture, its window
            // and its tween count move from Half[1] to Half[0], so a tween that held on to Half[1]
            // would now work on an empty half.
            CsHold render(RenderLock);
            ObjLayerEndTransition(scene.Layer(1));
        }
        u32 start = EffectStartTime.load();
        ASSERT_TRUE(e->Step(start + 100)) << int(kind);
        // Taken after the move, because the earlier reference to the waiting half now names an
        // empty one.
        const ObjHalf& h = scene.Layer(1).Half[0];
        EXPECT_TRUE(Same(h.Trans, {16, 0, 16, 24, 0.0})) << int(kind) << ": " << Text(h.Trans);
        EXPECT_EQ(h.KindCount[kTweenTrans], 1) << int(kind) << ": its count moved with it";
        if (kind == TransKind::Picture) {
            // The window starts at source column 16, so the first column turns blue once the
            // render has landed in Half[0].
            EXPECT_EQ(PixelAt(h.Cg, 0, 12), kBlue);
        }
        EXPECT_FALSE(HalfHasPicture(scene.Layer(1).Half[1]));
        EXPECT_FALSE(e->Step(start + 101));
        e->End();
        EXPECT_EQ(h.KindCount[kTweenTrans], 0) << int(kind);
    }
}

} // namespace
