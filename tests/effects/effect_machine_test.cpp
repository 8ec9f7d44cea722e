// The effect machines stepped by hand at chosen clock values: the motion
// curves, the progress of a layer transition with its start-value rule, the
// stop and supersession rules, the gate, the colour curve of the colour
// effects and a flash composed by the paint pass.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "effects/effect_thread.h"
#include "effects/layer_transition.h"
#include "effects/screen_transition.h"
#include "gfx/compositor.h"
#include "base/input.h"
#include "base/locks.h"
#include "tests/support/scene.h"

namespace {

// Fields other than Time and Mode keep the defaults of EffectParamsRec; tests that need a certain
// process, mask or colour set it on the returned record before they make the machine.
EffectParamsRec LayerParams(u32 time, u8 mode = kEfFade)
{
    EffectParamsRec p;
    p.Time = time;
    p.Mode = mode;
    return p;
}

// Prepares a machine as its starting command does.
std::shared_ptr<GatedEffect> Prepared(std::shared_ptr<GatedEffect> e)
{
    // Prepare runs with RenderLock held, and the hold ends on return, so the later calls on the
    // machine start without it.
    CsHold render(RenderLock);
    e->Prepare();
    return e;
}

// The gate opened by a commit and the machine entered; the frame bytes as
// after the paint pass took the commit's frame.
void Enter(TestScene& scene, GatedEffect& e)
{
    // The order matters: the commit opens the gate, TestGate must then say Pass, and only after
    // that may the machine enter. A failed ASSERT returns from this helper alone, so the calling
    // test runs on with a machine that never entered.
    scene.Commit();
    ASSERT_EQ(e.TestGate(), GateResult::Pass);
    ASSERT_TRUE(e.Enter());
    // A step taken while kFrameOpen stands without kFrameTick holds its value, so the bytes are
    // cleared to let the following steps move. A test that wants other bytes must set them after
    // this call.
    TheCompositor.FrameBytes = 0;
}

// Every test leaves the stop flags and input flags as it found them.
class EffectMachine : public ::testing::Test {
protected:
    // Runs even when a fatal assertion has cut the test short. These are globals: a SkipActive or
    // TextInstant left at 1 would end the process 0 effects of the next test at their first step.
    void TearDown() override
    {
        ResetEffectCounts();
        SkipActive = 0;
        TextInstant = 0;
        TheCompositor.FrameBytes = 0;
    }
};

TEST_F(EffectMachine, MotionCurves)
{
    // Accelerating covers the square of the time share: half the time gives a quarter of the way,
    // 25 of 100. Decelerating mirrors it with three quarters, 75, which truncation turns into 74
    // for the 100 ms case. Backwards, 40 to -60 at half time is 40 - 50 = -10.
    struct Case {
        const char* Name;
        u8 Motion;
        i32 From, To;
        u32 Time, At;
        i32 Expected;
    } cases[] = {
        {"linear at half time", kMotionLinear, 0, 100, 100, 50, 50},
        {"accelerating at half time", kMotionAccel, 0, 100, 100, 50, 25},
        {"decelerating at half time (the summed speed lies a hair low)", kMotionDecel, 0, 100, 100, 50, 74},
        {"an unknown motion moves linearly", 3, 0, 100, 100, 50, 50},
        {"accelerating over 200 ms at 100", kMotionAccel, 0, 100, 200, 100, 25},
        {"decelerating over 200 ms at 100", kMotionDecel, 0, 100, 200, 100, 75},
        {"backwards", kMotionLinear, 40, -60, 100, 50, -10},
        {"held at the end after the time", kMotionDecel, 0, 100, 100, 400, 100},
        {"held at a backward end", kMotionAccel, 10, -10, 10, 50, -10},
        {"duration 0: the end at once", kMotionAccel, 0, 100, 0, 0, 100},
    };
    for (const Case& c : cases) {
        MotionAxis a;
        a.Start(c.From, c.To, c.Time, c.Motion);
        EXPECT_EQ(a.At(c.At), c.Expected) << c.Name;
    }
}

TEST_F(EffectMachine, ProgressSaturatesInsteadOfWrapping)
{
    ProgressRate r;
    // The elapsed time 0xFFFFFFF0 is what unsigned subtraction gives when the clock reads 16 ms
    // before the start. The product is far beyond 32 bits and must stay at INT_MAX; a wrapped
    // result could come out as a negative progress.
    r.Set(100, 200);
    EXPECT_EQ(r.At(0xFFFFFFF0u), INT_MAX) << "a wrapped elapsed time";
    // TruncI32 clamps at the low end too and cuts toward zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(TruncI32(-1e12), INT_MIN);
    EXPECT_EQ(TruncI32(-2.9), -2);
    r.Set(0, 0);
    EXPECT_EQ(r.At(0), 255) << "duration 0";
}

TEST_F(EffectMachine, LayerFadeFollowsTheClockFromItsStartValue)
{
    // Progress is the start value plus elapsed * 255 / Time, truncated and capped at 255. At 99 of
    // 100 ms that is 252.45, so 252; from 155, 20 ms add 51 and 40 ms would give 257, so 255. The
    // step that stores 255 still returns true, and the next one reports the run over.
    struct Case {
        const char* Name;
        u8 AlphaBefore; // the progress an earlier transition left
        u32 Time;
        u32 FrameBytes; // while the steps run
        std::vector<std::pair<u32, int>> Steps; // elapsed ms, progress after the step (-1: the run is over)
    } cases[] = {
        {"a fresh layer starts at 0 (255 / 100 lies a hair below 2.55)", 255, 100, 0,
         {{0, 0}, {50, 127}, {99, 252}, {100, 254}, {101, 255}, {102, -1}}},
        {"over one stopped at 100: from 155", 100, 100, 0, {{0, 155}, {20, 155 + 51}, {40, 255}, {41, -1}}},
        {"duration 0: the end at the first step", 255, 0, 0, {{0, 255}, {1, -1}}},
        {"an open batch holds the value", 255, 100, kFrameOpen, {{50, 0}, {100, 0}}},
        {"a frame-clock frame takes it", 255, 100, kFrameOpen | kFrameTick, {{50, 127}}},
    };
    for (const Case& c : cases) {
        TestScene scene;
        // The value left behind decides the start: the new run begins at 255 minus it, so 255
        // gives 0 and 100 gives 155. It has to be in place before the machine is entered.
        scene.Layer(1).EFAlpha = c.AlphaBefore;
        auto e = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 1, LayerParams(c.Time)));
        Enter(scene, *e);
        EXPECT_EQ(scene.Layer(1).EFMode, kEfFade) << c.Name;
        // Set after Enter, which clears the bytes.
        TheCompositor.FrameBytes = c.FrameBytes;
        // Step takes absolute clock values, and EffectStartTime is shared by the effects, so it is
        // read after this machine has entered and the elapsed times are added to it.
        u32 start = EffectStartTime.load();
        bool over = false;
        for (auto [at, expected] : c.Steps) {
            bool more = e->Step(start + at);
            if (expected < 0) {
                EXPECT_FALSE(more) << c.Name << " at " << at;
                over = true;
            } else {
                EXPECT_TRUE(more) << c.Name << " at " << at;
                EXPECT_EQ(scene.Layer(1).EFAlpha, expected) << c.Name << " at " << at;
            }
        }
        e->End();
        // End releases the layer's count either way, but resets the mode only if a step had
        // reported the run over. The two frame-byte cases stop in mid-run and so keep kEfFade.
        EXPECT_EQ(scene.Layer(1).EFMode, over ? kEfNone : kEfFade) << c.Name;
        EXPECT_EQ(scene.Layer(1).EFCount, 0u) << c.Name;
        EXPECT_EQ(EffectCountAll.load(), 0u) << c.Name;
        TheCompositor.FrameBytes = 0;
    }
}

TEST_F(EffectMachine, SkipStopAndThePaintPassEndTransitionsAtTheirFinalValue)
{
    // Skip mode is tried on both sides of its rule: it ends effects of process 0 and leaves those
    // of process 2 alone, while EffectEnd reaches process 2 as well. In the last case the layer's
    // own EFAlpha of 255 ends the run, although the clock alone would give 51.
    struct Case {
        const char* Name;
        u16 Proc;
        void (*Cause)(TestScene&);
        bool Ends;
    } cases[] = {
        {"skip mode in process 0", 0, [](TestScene&) { SkipActive = 1; }, true},
        {"skip mode leaves a sub-process's effect", 2, [](TestScene&) { SkipActive = 1; }, false},
        {"fast text in process 0", 0, [](TestScene&) { TextInstant = 1; }, true},
        {"EffectEnd in any process", 2, [](TestScene&) { RaiseEffectStopAll(); }, true},
        {"the paint pass saw the new picture", 2, [](TestScene& s) { s.Layer(1).EFAlpha = 255; }, true},
    };
    for (const Case& c : cases) {
        TestScene scene;
        EffectParamsRec p = LayerParams(1000);
        p.Proc = c.Proc;
        auto e = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 1, p));
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        EXPECT_TRUE(e->Step(start + 100)) << c.Name;
        // The cause falls between two steps, so it is the step at 200 ms that must notice it. An
        // effect that survives shows its normal progress there, 200 * 255 / 1000 = 51.
        c.Cause(scene);
        EXPECT_EQ(e->Step(start + 200), !c.Ends) << c.Name;
        if (!c.Ends) {
            EXPECT_EQ(scene.Layer(1).EFAlpha, 51) << c.Name;
        }
        SkipActive = 0;
        TextInstant = 0;
        // The surviving effect is stopped here so that each case reaches End after a step that
        // returned false. End then writes the final 255 whatever progress the run had reached.
        if (!c.Ends) {
            RaiseEffectStopAll();
            EXPECT_FALSE(e->Step(start + 300)) << c.Name;
        }
        e->End();
        EXPECT_EQ(scene.Layer(1).EFAlpha, 255) << c.Name;
        EXPECT_EQ(scene.Layer(1).EFMode, kEfNone) << c.Name;
        EXPECT_EQ(EffectStopFlags[c.Proc].load(), 0) << c.Name << ": the process's last effect ended";
    }
}

TEST_F(EffectMachine, AStopRaisedBeforeANewStartOfTheSameProcessStillEndsTheOlderEffect)
{
    TestScene scene;
    auto older = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 1, LayerParams(1000)));
    Enter(scene, *older);
    u32 start = EffectStartTime.load();
    RaiseEffectStopAll();
    // The new effect clears the process's flag before the older one looked.
    auto newer = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 2, LayerParams(1000)));
    EXPECT_EQ(EffectStopFlags[0].load(), 0);
    // The process's flag already reads 0, so the older effect must learn of the stop from
    // something other than that flag. If it relied on the flag alone, it would run on for its full
    // second.
    EXPECT_FALSE(older->Step(start + 10));
    older->End();
    EXPECT_EQ(scene.Layer(1).EFMode, kEfNone);
    EXPECT_EQ(scene.Layer(1).EFAlpha, 255);
    // The newer effect was prepared after the stop, so that stop must not count against it; only
    // the second one, raised below, ends it.
    Enter(scene, *newer);
    EXPECT_TRUE(newer->Step(EffectStartTime.load() + 10)) << "the newer effect runs normally";
    RaiseEffectStopAll();
    EXPECT_FALSE(newer->Step(EffectStartTime.load() + 20));
    newer->End();
}

TEST_F(EffectMachine, ASecondTransitionOnALayerSupersedesTheFirstAtTheGate)
{
    TestScene scene;
    // The waiter count is global, so it is compared with its value at the start. Each Prepare adds
    // one waiter, and either LeaveGate or Enter takes it away again.
    u32 waiters = EffectGateWaiters.load();
    auto first = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 3, LayerParams(100)));
    auto second = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 3, LayerParams(100)));
    EXPECT_EQ(EffectGateWaiters.load(), waiters + 2);
    // No commit has come yet: a superseded machine learns it at the gate without waiting for one.
    // It must then call LeaveGate instead of Enter, or its place among the waiters would stay
    // taken.
    EXPECT_EQ(first->TestGate(), GateResult::Superseded);
    first->LeaveGate();
    EXPECT_EQ(EffectGateWaiters.load(), waiters + 1);
    EXPECT_EQ(scene.Layer(3).EFMode, kEfNone) << "the first touched nothing";
    EXPECT_EQ(scene.Layer(3).EFCount, 0u);
    Enter(scene, *second);
    EXPECT_EQ(scene.Layer(3).EFCount, 1u);
    EXPECT_EQ(EffectGateWaiters.load(), waiters);
    RaiseEffectStopAll();
    second->Step(EffectStartTime.load());
    second->End();
}

TEST_F(EffectMachine, ACommitLetsWaitersPassEvenWhenANewStartClosedTheGateAgain)
{
    TestScene scene;
    auto e = Prepared(MakeLayerTransition(LayerTransitionKind::Fade, 1, LayerParams(100)));
    EffectGate = 0;
    EXPECT_EQ(e->TestGate(), GateResult::Wait);
    {
        // A message commit opens the gate, and at once a new effect start
        // closes it before the waiting thread looks.
        CsHold render(RenderLock);
        // Opening and closing happen under one hold of the lock, so the gate is closed again when
        // the machine looks. TestGate must still answer Pass, which means that it cannot go by the
        // gate's present value alone; otherwise this commit would be lost and the effect would
        // wait for the next.
        OpenEffectGate();
        EffectGate = 0;
    }
    EXPECT_EQ(e->TestGate(), GateResult::Pass);
    ASSERT_TRUE(e->Enter());
    e->End();
}

TEST_F(EffectMachine, MaskMovesAndTheirFinishedStates)
{
    struct Case {
        const char* Name;
        LayerTransitionKind Kind;
        Point From, To;
        u32 At;          // one step at this elapsed time
        Point Mask;      // the mask position after it
        // The value 127 arises in two ways. MskMove holds it throughout, even at elapsed time 0,
        // while FadeMskMove reaches it by the clock: 50 * 2.55 = 127.5, truncated.
        int Alpha;       // the progress after it
        bool OverAtOnce; // that step already ends the run
    } cases[] = {
        {"the mask moves at progress 127", LayerTransitionKind::MskMove, {0, 0}, {100, -50}, 50, {50, -25}, 127, false},
        {"start equals end: over at once", LayerTransitionKind::MskMove, {7, 7}, {7, 7}, 0, {7, 7}, 127, true},
        {"the mask moves with the progress", LayerTransitionKind::FadeMskMove, {0, 0}, {100, 100}, 50, {50, 50}, 127,
         false},
    };
    for (const Case& c : cases) {
        TestScene scene;
        EffectParamsRec p = LayerParams(100, kEfRule);
        p.MskNo = 1;
        p.MskFrom = c.From;
        p.MskTo = c.To;
        auto e = Prepared(MakeLayerTransition(c.Kind, 2, p));
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        EXPECT_EQ(e->Step(start + c.At), !c.OverAtOnce) << c.Name;
        ObjLayer& l = scene.Layer(2);
        EXPECT_EQ(l.EFMskX, c.Mask.x) << c.Name;
        EXPECT_EQ(l.EFMskY, c.Mask.y) << c.Name;
        EXPECT_EQ(l.EFAlpha, c.Alpha) << c.Name;
        EXPECT_EQ(l.EFMskNo, 1) << c.Name;
        // The step at 101 ms, past the duration, still returns true because it stores the end; the
        // one at 102 reports the run over. A run that was over at once keeps returning false when
        // stepped again.
        if (!c.OverAtOnce) {
            EXPECT_TRUE(e->Step(start + 101)) << c.Name;
        }
        EXPECT_FALSE(e->Step(start + 102)) << c.Name;
        e->End();
        EXPECT_EQ(l.EFMode, kEfNone) << c.Name;
        EXPECT_EQ(l.EFAlpha, 255) << c.Name;
    }
}

TEST_F(EffectMachine, ColourCurve)
{
    // The expected values fit a rise and a fall. Up to a = 127 the share of the way from neutral
    // to target is 2a / 255, after that (255 - 2(a - 127)) / 255, with exact neutral at 255. Tone
    // -60 at 100 gives -60 * 200 / 255 = -47; chroma 0 at 192 gives 100 * 130 / 255 = 50. Results
    // are truncated, which is why tone 255 peaks at 254.
    struct Case {
        const char* Name;
        size_t Index;
        i16 Target;
        i32 A;
        i16 Expected;
    } cases[] = {
        {"tone 255 at 64", 0, 255, 64, 128},       {"tone 255 at 127", 0, 255, 127, 254},
        {"tone 255 at 128", 0, 255, 128, 253},     {"tone 255 at 192", 0, 255, 192, 125},
        {"tone 255 at 254", 0, 255, 254, 1},       {"tone 255 at 255", 0, 255, 255, 0},
        {"chroma 0 at 64", 6, 0, 64, 49},          {"chroma 0 at 127", 6, 0, 127, 0},
        {"chroma 0 at 128", 6, 0, 128, 0},         {"chroma 0 at 192", 6, 0, 192, 50},
        {"chroma 0 at 254", 6, 0, 254, 99},        {"chroma 0 at 255", 6, 0, 255, 100},
        {"chroma 200 at 254", 8, 200, 254, 100},   {"chroma 200 at 255", 8, 200, 255, 100},
        {"tone -60 at 100", 1, -60, 100, -47},     {"tone -60 at 200", 1, -60, 200, -25},
        {"add 30 at 64", 4, 30, 64, 15},
    };
    for (const Case& c : cases) {
        // Neutral is 0 for the first six parameters and 100 for the last three. Only the tested
        // index departs from it, so the others have nowhere to move.
        i16 target[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
        target[c.Index] = c.Target;
        i16 colour[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
        ColourCurveAt(target, c.A, colour);
        EXPECT_EQ(colour[c.Index], c.Expected) << c.Name;
    }
    // A parameter whose target is neutral keeps what an abandoned effect
    // left, until the end.
    i16 target[kColourParams] = {255, 0, 0, 0, 0, 0, 100, 100, 100};
    i16 colour[kColourParams] = {0, 40, 0, 0, 0, 0, 100, 100, 100};
    ColourCurveAt(target, 100, colour);
    EXPECT_EQ(colour[1], 40);
    ColourCurveAt(target, 255, colour);
    EXPECT_EQ(colour[1], 0);
}

TEST_F(EffectMachine, AFlashFromBlackToGreyComposedAtItsSteps)
{
    SceneConfig cfg;
    cfg.Bg = 0;
    TestScene scene(cfg);
    scene.Put(0, 0, u16(cfg.W), u16(cfg.H), 0x646464, 0, 0);
    scene.Show(0);
    {
        CsHold render(RenderLock);
        Compositor& c = TheCompositor;
        // Copied before the commit and the first paint bring in the grey block, so the snapshot
        // holds the old black picture that the flash starts from.
        CopyCgPixels(&c.ScreenSnapshotCg, c.BackBufferCg);
        c.ScreenEffectOn = kScreenEffectPlain;
        c.LayersComposedForEffect = 0;
    }
    EffectParamsRec p;
    p.Time = 255; // one step of progress per ms
    p.Mode = kScreenFade;
    p.Color[0] = p.Color[1] = p.Color[2] = 255;
    auto e = Prepared(MakeScreenTransition(ScreenTransitionKind::Flash, p));
    // The Enter helper is not used here because it clears the frame bytes, and the Paint below is
    // meant to take the frame of this commit.
    scene.Commit();
    ASSERT_TRUE(e->Enter());
    ASSERT_TRUE(scene.Paint());
    EXPECT_EQ(ScreenEffectRunning.load(), 1);
    u32 start = EffectStartTime.load();
    struct Step {
        u32 A;
        u32 Grey;
    } steps[] = {{64, 127}, {128, 253}, {192, 175}};
    // The flash whitens the old picture up to a = 127 and the new one after that. The greys fit a
    // blend in 256ths by the colour curve's 128, 253 and 125: black gives 255 * 128 / 256 = 127,
    // then grey 100 gives 100 + 155 * 253 / 256 = 253 and 100 + 155 * 125 / 256 = 175.
    for (const Step& s : steps) {
        EXPECT_TRUE(e->Step(start + s.A)) << s.A;
        // The commit is marked after the step, so the paint composes the progress that the step
        // has just written.
        UpdateFrameBytes(kFrameCommit, 0);
        ASSERT_TRUE(scene.Paint()) << s.A;
        EXPECT_EQ(scene.At(5, 5), s.Grey * 0x010101u) << "at a = " << s.A;
    }
    EXPECT_TRUE(e->Step(start + 256)) << "the colours go neutral";
    EXPECT_FALSE(e->Step(start + 257));
    e->End();
    EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0);
    EXPECT_EQ(ScreenEffectRunning.load(), 0);
    ASSERT_TRUE(scene.Paint());
    EXPECT_EQ(scene.At(5, 5), 0x646464u);
}

TEST_F(EffectMachine, ScreenEffectRunningStaysWhileANewerWholeScreenEffectRuns)
{
    TestScene scene;
    EffectParamsRec p;
    p.Time = 1000;
    p.Mode = kScreenFade;
    auto older = Prepared(MakeScreenTransition(ScreenTransitionKind::Fade, p));
    Enter(scene, *older);
    // 100 of 1000 ms give 25.5, truncated to 25; the newer fade therefore starts at 255 - 25 =
    // 230.
    EXPECT_TRUE(older->Step(EffectStartTime.load() + 100));
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 25);
    auto newer = Prepared(MakeScreenTransition(ScreenTransitionKind::Fade, p));
    Enter(scene, *newer);
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 230) << "255 minus the progress left behind";
    EXPECT_FALSE(older->Step(EffectStartTime.load() + 10)) << "superseded";
    // A superseded machine gives back its thread count at its end and nothing more. If it wrote
    // the finished state, the newer fade would jump from 230 to 255 and input would be let through
    // while that fade still runs.
    older->End();
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 230) << "no finished state";
    EXPECT_EQ(ScreenEffectRunning.load(), 1) << "the newer one holds input back";
    EXPECT_EQ(TheCompositor.ScreenEffect.Threads, 1u);
    RaiseEffectStopAll();
    EXPECT_FALSE(newer->Step(EffectStartTime.load() + 20));
    newer->End();
    EXPECT_EQ(ScreenEffectRunning.load(), 0);
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 255);
    EXPECT_EQ(TheCompositor.ScreenEffect.Mode, kScreenCut);
}

TEST_F(EffectMachine, ZoomRectangleFollowsItsMotion)
{
    TestScene scene;
    EffectParamsRec p;
    p.Time = 100;
    p.Mode = kScreenZoomOld;
    p.ZoomFrom = ScreenRect();
    p.ZoomTo = Rect{10, 10, 20, 20};
    auto e = Prepared(MakeScreenTransition(ScreenTransitionKind::Zoom, p));
    TheCompositor.ScreenEffect.Alpha = 100; // left by an abandoned effect: the zoom starts from 0 all the same
    Enter(scene, *e);
    EXPECT_EQ(TheCompositor.ScreenEffect.Alpha, 0);
    EXPECT_TRUE(e->Step(EffectStartTime.load() + 50));
    const ScreenEffectRec& r = TheCompositor.ScreenEffect;
    EXPECT_EQ(r.Alpha, 127);
    Rect screen = ScreenRect();
    EXPECT_EQ(r.ZoomRect.left, 5);
    // Half the time is half the way for each edge: left goes from 0 to 5, and on a screen 100 wide
    // the right edge would be at 100 + (20 - 100) / 2 = 60.
    EXPECT_EQ(r.ZoomRect.right, screen.right + (20 - screen.right) / 2);
    RaiseEffectStopAll();
    EXPECT_FALSE(e->Step(EffectStartTime.load() + 60));
    e->End();
    EXPECT_EQ(TheCompositor.ScreenEffectOn.load(), 0);
}

} // namespace
