// The program effects' alpha fade and mask move machines stepped by hand
// at chosen clock values: their curves, a time of 0, a newer setting of the
// same kind, skip and the stop flag, an open drawing batch, and the
// layer's count of running changes.
#include <gtest/gtest.h>

#include <vector>

#include "effects/prog_effect.h"
#include "gfx/compositor.h"
#include "base/input.h"
#include "base/locks.h"
#include "tests/support/scene.h"

namespace {

// Each test builds a scene, gives layer 1 its starting values, begins a tween on it and calls Step
// with clock values it picks itself, so no thread or real time is involved. Step returns true
// while the run goes on and false once it is over; the tests check that result together with what
// the layer then holds. Begin raises the layer's ProgEFCount and End lowers it, so each tween
// begun here is also ended by hand. The skip, stop and frame flags are globals shared by the
// tests, which is why the fixture lowers them afterwards.
constexpr u32 kStart = 5000; // the command's clock time

class ProgEffectMachine : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetEffectCounts();
        SkipActive = 0;
        TextInstant = 0;
        TheCompositor.FrameBytes = 0;
    }
};

// Begin runs with RenderLock held, and the hold ends on return, so the tests make their Step and
// End calls without it. The layer's starting values must be set before this call, because the
// tween moves from them.
ProgEffectTween Begun(ProgTweenKind kind, const EffectParamsRec& p)
{
    ProgEffectTween t(kind, 1, p, kStart);
    CsHold render(RenderLock);
    t.Begin();
    return t;
}

// Proc 0, the default, is the main process, the one that skip and fast text act on.
EffectParamsRec Fade(u32 time, u8 alpha, u16 proc = 0)
{
    EffectParamsRec p;
    p.Time = time;
    p.FadeAlpha = alpha;
    p.Proc = proc;
    return p;
}

EffectParamsRec Move(u32 time, Point to, u8 motion, u16 proc = 0)
{
    EffectParamsRec p;
    p.Time = time;
    p.MskTo = to;
    p.Motion = motion;
    p.Proc = proc;
    return p;
}

struct Step {
    u32 At;                    // ms after the start
    std::vector<i32> Expected; // alpha, or mask x and y; empty: the run is over
};

std::vector<i32> Values(const ObjLayer& l, ProgTweenKind kind)
{
    if (kind == ProgTweenKind::AlphaFade) return {l.EFAlpha.load()};
    return {l.EFMskX, l.EFMskY};
}

TEST_F(ProgEffectMachine, FadeAndMaskMoveFollowTheirCurves)
{
    struct Case {
        const char* Name;
        ProgTweenKind Kind;
        u8 Alpha;  // the layer's alpha at the start
        Point Mask; // the layer's mask at the start
        EffectParamsRec Params;
        std::vector<Step> Steps;
    };
    // Values are start plus distance times elapsed over time, truncated: 255 * 100 / 1000 gives
    // 25. Going down from 200 to 50 in 300 ms, the change at 3 ms is -1.5, cut to -1, so 199. At
    // half time the accelerating move has covered a quarter of the way (25 of 100), the
    // decelerating one three quarters (75). The step that reaches the target still returns true,
    // however late it comes; a later step returns false. Only a fade with no distance to go
    // returns false at its first step.
    const Case cases[] = {
        {"fade 0 to 255 over 1000 ms", ProgTweenKind::AlphaFade, 0, {}, Fade(1000, 255),
         {{100, {25}}, {500, {127}}, {999, {254}}, {1000, {255}}, {1001, {}}}},
        {"fade down truncates toward the start", ProgTweenKind::AlphaFade, 200, {}, Fade(300, 50),
         {{1, {200}}, {3, {199}}, {150, {125}}, {300, {50}}, {301, {}}}},
        {"fade held at the target past its time", ProgTweenKind::AlphaFade, 0, {}, Fade(100, 10),
         {{50, {5}}, {5000, {10}}, {5001, {}}}},
        {"fade of time 0: the target at the first step", ProgTweenKind::AlphaFade, 30, {}, Fade(0, 200),
         {{0, {200}}, {1, {}}}},
        {"fade to the alpha in force ends at once", ProgTweenKind::AlphaFade, 77, {}, Fade(1000, 77), {{0, {}}}},
        {"mask move, linear, both axes", ProgTweenKind::MskMove, 0, {0, 0}, Move(200, {100, -100}, kMotionLinear),
         {{100, {50, -50}}, {200, {100, -100}}, {201, {}}}},
        {"mask move, accelerating", ProgTweenKind::MskMove, 0, {0, 7}, Move(200, {100, 7}, kMotionAccel),
         {{100, {25, 7}}, {250, {100, 7}}, {251, {}}}},
        {"mask move, decelerating", ProgTweenKind::MskMove, 0, {0, 7}, Move(200, {100, 7}, kMotionDecel),
         {{100, {75, 7}}, {250, {100, 7}}, {251, {}}}},
        {"mask move from where the mask stands", ProgTweenKind::MskMove, 0, {-40, 10}, Move(100, {60, 10}, kMotionLinear),
         {{50, {10, 10}}, {100, {60, 10}}, {101, {}}}},
        {"mask move of time 0: the target at the first step", ProgTweenKind::MskMove, 0, {3, 4},
         Move(0, {9, 8}, kMotionLinear), {{0, {9, 8}}, {1, {}}}},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjLayer& l = scene.Layer(1);
        l.EFMode = kEfRuleHeld;
        l.EFAlpha = c.Alpha;
        l.EFMskX = c.Mask.x;
        l.EFMskY = c.Mask.y;
        ProgEffectTween t = Begun(c.Kind, c.Params);
        EXPECT_EQ(l.ProgEFCount, 1u) << c.Name;
        for (const Step& s : c.Steps) {
            bool more = t.Step(kStart + s.At);
            EXPECT_EQ(more, !s.Expected.empty()) << c.Name << " at " << s.At;
            // A step that ends the run is checked by its result alone.
            if (!s.Expected.empty()) {
                EXPECT_EQ(Values(l, c.Kind), s.Expected) << c.Name << " at " << s.At;
            }
        }
        t.End();
        EXPECT_EQ(l.ProgEFCount, 0u) << c.Name;
        EXPECT_EQ(EffectCount[0].load(), 0u) << c.Name << ": not counted as a process's effect";
    }
}

TEST_F(ProgEffectMachine, ANewerSettingOfTheSameKindEndsItUnwritten)
{
    TestScene scene;
    ObjLayer& l = scene.Layer(1);
    l.EFAlpha = 0;
    ProgEffectTween fade = Begun(ProgTweenKind::AlphaFade, Fade(1000, 255));
    ProgEffectTween move = Begun(ProgTweenKind::MskMove, Move(1000, {100, 0}, kMotionLinear));
    ASSERT_TRUE(fade.Step(kStart + 100));
    // What ProgEFSetAlpha does.
    l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
    // At 500 ms the old fade would write 127, so a 10 still standing shows that it wrote nothing.
    l.EFAlpha = 10;
    EXPECT_FALSE(fade.Step(kStart + 500));
    EXPECT_EQ(l.EFAlpha.load(), 10);
    EXPECT_TRUE(move.Step(kStart + 500)) << "the other kind runs on";
    // Half of the 1000 ms has passed, so x is at 50 of 100.
    EXPECT_EQ(l.EFMskX, 50);
    fade.End();
    EXPECT_EQ(l.ProgEFCount, 1u);
    move.End();
    EXPECT_EQ(l.ProgEFCount, 0u);
    // A second End on the same tween must leave the count alone.
    move.End();
    EXPECT_EQ(l.ProgEFCount, 0u) << "never below 0";
}

TEST_F(ProgEffectMachine, SkipAndStopWriteTheTargetWithAFrame)
{
    struct Case {
        const char* Name;
        u16 Proc;
        // The lambdas capture nothing, so they convert to this plain function pointer; the row's
        // process number comes in as the argument.
        void (*Signal)(u16 proc);
        bool Ends;
    };
    const Case cases[] = {
        {"skip in the main process", 0, [](u16) { SkipActive = 1; }, true},
        {"fast text in the main process", 0, [](u16) { TextInstant = 1; }, true},
        {"skip leaves another process running", 2, [](u16) { SkipActive = 1; }, false},
        {"the stop flag of its process", 2, [](u16 p) { EffectStopFlags[p] = 1; }, true},
        {"the stop flag of another process", 2, [](u16) { EffectStopFlags[3] = 1; }, false},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjLayer& l = scene.Layer(1);
        l.EFAlpha = 0;
        ProgEffectTween t = Begun(ProgTweenKind::AlphaFade, Fade(1000, 200, c.Proc));
        ASSERT_TRUE(t.Step(kStart + 100)) << c.Name;
        // Cleared after the first step, so that a commit flag seen below can only come from the
        // step that follows the signal.
        TheCompositor.FrameBytes = 0;
        c.Signal(c.Proc);
        bool more = t.Step(kStart + 200);
        EXPECT_EQ(more, !c.Ends) << c.Name;
        // A signalled run jumps to 200 although Step returns false, unlike a run replaced by a
        // newer setting. One that goes on is at 200 * 200 / 1000 = 40.
        EXPECT_EQ(l.EFAlpha.load(), c.Ends ? 200 : 40) << c.Name;
        EXPECT_EQ(FrameFlag(kFrameCommit), c.Ends) << c.Name << ": a finishing frame";
        t.End();
        // The framework calls this once per test, not per row. Without it, SkipActive from the
        // first row would still be set in the second and end that fade at its first step.
        TearDown();
    }
}

TEST_F(ProgEffectMachine, AnOpenBatchHoldsTheWritesNotTheClock)
{
    TestScene scene;
    ObjLayer& l = scene.Layer(1);
    l.EFAlpha = 0;
    ProgEffectTween t = Begun(ProgTweenKind::AlphaFade, Fade(1000, 255));
    UpdateFrameBytes(kFrameOpen, 0);
    EXPECT_TRUE(t.Step(kStart + 400));
    EXPECT_EQ(l.EFAlpha.load(), 0) << "the script's batch is open";
    UpdateFrameBytes(kFrameTick, 0);
    EXPECT_TRUE(t.Step(kStart + 500));
    // 127 is the value for 500 ms since the start. Had the open batch stopped the clock at 400 ms,
    // the fade would be far behind it.
    EXPECT_EQ(l.EFAlpha.load(), 127) << "the frame clock's frame takes it";
    EXPECT_TRUE(FrameFlag(kFrameDirty));
    t.End();
}

} // namespace
