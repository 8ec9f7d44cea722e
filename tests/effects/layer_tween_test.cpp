// The layer tween machines stepped by hand at chosen clock values: the
// curves of every property, the speed factor and pause, the layer stop
// request, skip and stop flags, supersession, and a tween following its
// picture state through the end of a transition.
#include <gtest/gtest.h>

#include <vector>

#include "effects/effect_thread.h"
#include "effects/layer_tween.h"
#include "gfx/compositor.h"
#include "gfx/transform.h"
#include "base/input.h"
#include "base/locks.h"
#include "tests/support/scene.h"

namespace {

// Builds the tween and runs its Prepare under RenderLock, but doesn't take it through the gate.
// The gap matters: Prepare is where the tween is tied to a picture state and outdates earlier
// tweens of its kind, so a test can change the scene between this call and Enter to see how that
// claim holds up.
std::shared_ptr<GatedEffect> Prepared(TweenProp prop, u16 layer, const EffectParamsRec& p)
{
    CsHold render(RenderLock);
    auto e = MakeLayerTween(prop, layer, p);
    e->Prepare();
    return e;
}

// Commits the scene, then takes a prepared tween through the gate so that it can be stepped. The
// ASSERT macros return from this helper alone: after a failure here the calling test still runs
// on, so read the first reported failure first. The frame bits are cleared last, after the commit
// and the gate.
void Enter(TestScene& scene, GatedEffect& e)
{
    scene.Commit();
    ASSERT_EQ(e.TestGate(), GateResult::Pass);
    ASSERT_TRUE(e.Enter());
    TheCompositor.FrameBytes = 0;
}

// Parameters for an opacity tween. The process defaults to 0, the one that skip finishes, so a
// test that needs a tween to outlive a skip must pass another number.
EffectParamsRec Opacity(u32 time, u8 alpha, u16 proc = 0)
{
    EffectParamsRec p;
    p.Time = time;
    p.Alpha = alpha;
    p.Proc = proc;
    return p;
}

// The values a tween of the property moves, read back from the state.
std::vector<i32> Values(const ObjHalf& h, TweenProp prop)
{
    // The position and arc kinds return all four edges although their parameters move a corner, so
    // comparing the result also checks that the picture kept its size.
    switch (prop) {
    case TweenProp::Opacity: return {h.Opacity};
    case TweenProp::Colour: return std::vector<i32>(h.Colour, h.Colour + kColourParams);
    case TweenProp::DestRect: return {h.DestRect.left, h.DestRect.top, h.DestRect.right, h.DestRect.bottom};
    case TweenProp::SrcRect: return {h.SrcRect.left, h.SrcRect.top, h.SrcRect.right, h.SrcRect.bottom};
    case TweenProp::DestPos: return {h.DestRect.left, h.DestRect.top, h.DestRect.right, h.DestRect.bottom};
    case TweenProp::SrcPos: return {h.SrcRect.left, h.SrcRect.top, h.SrcRect.right, h.SrcRect.bottom};
    case TweenProp::DestArc: return {h.DestRect.left, h.DestRect.top, h.DestRect.right, h.DestRect.bottom};
    case TweenProp::SrcArc: return {h.SrcRect.left, h.SrcRect.top, h.SrcRect.right, h.SrcRect.bottom};
    // The cast drops the fraction of the angle. The spin tests therefore read SpinAngle directly
    // instead of coming through here.
    case TweenProp::Spin: return {i32(h.SpinAngle)};
    }
    return {};
}

// Puts back the process-wide state that the tests write. It is done in TearDown because a failed
// ASSERT leaves a test early, for example with SkipActive still 1, and the next test would
// otherwise start with it.
class LayerTweenMachine : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetEffectCounts();
        SkipActive = 0;
        TextInstant = 0;
        TheCompositor.FrameBytes = 0;
    }
};

// One call of the tween's Step and what it must give. The emptiness of Expected doubles as the
// expected return value: a filled vector means Step returns true, an empty one that it returns
// false and no values are compared.
struct Step {
    u32 At;                   // ms after the start
    std::vector<i32> Expected; // empty: the run is over at this step
};

// Runs each case through a whole life: one picture, Prepared, Enter, the listed steps, End. The
// kind count must be 1 while the tween runs, and the counts of the picture, the layer and the
// whole program must be back at 0 afterwards.
TEST_F(LayerTweenMachine, EveryPropertyFollowsItsCurve)
{
    struct Case {
        const char* Name;
        TweenProp Prop;
        void (*Setup)(ObjHalf&);
        EffectParamsRec Params;
        std::vector<Step> Steps;
    };
    // The conditional picks which of the two rectangles is assigned, so one helper serves the
    // destination and the source cases.
    auto rectParams = [](Rect target, u8 motion, bool dest) {
        EffectParamsRec p;
        p.Time = 1000;
        p.Motion = motion;
        (dest ? p.DestRect : p.ScrRect) = target;
        return p;
    };
    // Only the corner of the rectangle counts for a position tween. Right and bottom stay 0 here,
    // yet the expected result for x 200 is {200, 0, 216, 8}, the 16 by 8 picture moved whole.
    auto posParams = [](i32 x, u8 motion) {
        EffectParamsRec p;
        p.Time = 200;
        p.Motion = motion;
        p.DestRect = Rect{x, 0, 0, 0};
        return p;
    };
    auto colourParams = [] {
        EffectParamsRec p;
        p.Time = 1000;
        // The expected values at half time show the starting point: the first six parameters start
        // at 0 and the last three at 100. So 255 gives 127 and -255 gives -127, both cut toward
        // zero, while the last three go 100 to 100, 100 to 50 and 100 to 150.
        const i16 c[kColourParams] = {255, -255, 10, 0, 0, 0, 100, 0, 200};
        for (size_t i = 0; i < kColourParams; ++i) p.Color[i] = c[i];
        return p;
    };
    auto transparent = [](ObjHalf& h) { h.Opacity = 0; };
    auto from10 = [](ObjHalf& h) { h.Opacity = 10; };
    auto square = [](ObjHalf& h) { h.DestRect = h.SrcRect = Rect{0, 0, 100, 100}; };
    auto atOrigin = [](ObjHalf& h) { h.DestRect = Rect{0, 0, 16, 8}; };
    // Leaves the picture as Put made it, with opacity 255. The case whose target is already in
    // force depends on that: its first step, at 0 ms, must return false.
    auto neutral = [](ObjHalf&) {};
    // The change since the start is truncated, then added to the start value. Going up, 255 * 100
    // / 1000 = 25.5 gives 25; going down from 10, -0.99 at 99 ms still gives 10 and -1 at 100 ms
    // gives 9. Accelerating motion uses the square of the time fraction, so half time is a quarter
    // of the way: a right edge from 100 to 300 stands at 150. Decelerating is three quarters of
    // the way there, 250. The step that writes the target still returns true; the one after it
    // returns false.
    const Case cases[] = {
        {"opacity 0 to 255 over 1000 ms", TweenProp::Opacity, transparent, Opacity(1000, 255),
         {{100, {25}}, {500, {127}}, {999, {254}}, {1000, {255}}, {1001, {}}}},
        {"opacity truncates toward zero going down", TweenProp::Opacity, from10, Opacity(1000, 0),
         {{99, {10}}, {100, {9}}, {1000, {0}}, {1001, {}}}},
        {"time 0: the target at the first step", TweenProp::Opacity, transparent, Opacity(0, 200), {{0, {200}}, {1, {}}}},
        {"a target already in force ends at once", TweenProp::Opacity, neutral, Opacity(1000, 255), {{0, {}}}},
        {"nine colours each on their own rate", TweenProp::Colour, neutral, colourParams(),
         {{500, {127, -127, 5, 0, 0, 0, 100, 50, 150}}, {1000, {255, -255, 10, 0, 0, 0, 100, 0, 200}}, {1001, {}}}},
        {"rectangle, accelerating", TweenProp::DestRect, square, rectParams(Rect{100, 0, 300, 100}, kMotionAccel, true),
         {{500, {25, 0, 150, 100}}, {1000, {100, 0, 300, 100}}, {1001, {}}}},
        {"rectangle, decelerating", TweenProp::SrcRect, square, rectParams(Rect{100, 0, 300, 100}, kMotionDecel, false),
         {{500, {75, 0, 250, 100}}, {1000, {100, 0, 300, 100}}, {1001, {}}}},
        {"corner, linear, the size kept", TweenProp::DestPos, atOrigin, posParams(200, kMotionLinear),
         {{100, {100, 0, 116, 8}}, {200, {200, 0, 216, 8}}, {201, {}}}},
        {"corner, accelerating", TweenProp::DestPos, atOrigin, posParams(200, kMotionAccel),
         {{100, {50, 0, 66, 8}}, {250, {200, 0, 216, 8}}}},
        {"corner, decelerating", TweenProp::DestPos, atOrigin, posParams(200, kMotionDecel),
         {{100, {150, 0, 166, 8}}, {250, {200, 0, 216, 8}}}},
    };
    for (const Case& c : cases) {
        TestScene scene;
        c.Setup(scene.Put(1, 0, 16, 8, 0xff0000, 0, 0));
        auto e = Prepared(c.Prop, 1, c.Params);
        Enter(scene, *e);
        // Maps the property to the kind it is counted under. In this table DestRect and DestPos
        // both fall to kTweenDest, because both write the destination rectangle.
        EXPECT_EQ(scene.Layer(1).Half[0].KindCount[c.Prop == TweenProp::Opacity  ? kTweenOpacity
                                                   : c.Prop == TweenProp::Colour ? kTweenColour
                                                   : c.Prop == TweenProp::SrcRect ? kTweenSrc
                                                                                  : kTweenDest],
                  1)
            << c.Name;
        // Step takes absolute clock values, so the offsets of the table are added to the start
        // time, which is read after Enter.
        u32 start = EffectStartTime.load();
        for (const Step& s : c.Steps) {
            bool more = e->Step(start + s.At);
            EXPECT_EQ(more, !s.Expected.empty()) << c.Name << " at " << s.At;
            if (!s.Expected.empty()) {
                EXPECT_EQ(Values(scene.Layer(1).Half[0], c.Prop), s.Expected) << c.Name << " at " << s.At;
            }
        }
        // The accelerating and decelerating corner cases arrive here after a step that returned
        // true. End must give the counts back for them just as it does for a run that finished by
        // itself.
        e->End();
        const ObjHalf& h = scene.Layer(1).Half[0];
        EXPECT_EQ(h.EFSCount, 0) << c.Name;
        for (i16 k : h.KindCount) EXPECT_EQ(k, 0) << c.Name;
        EXPECT_EQ(scene.Layer(1).EFCount, 0u) << c.Name;
        EXPECT_EQ(EffectCountAll.load(), 0u) << c.Name;
    }
}

// Changing the factor rescales only the time still owed. With factor 2 set at 300 of 1000 ms, 700
// ms are owed and take 350, so the target is reached at 650. The tween is stepped once per ms so
// that the first step at opacity 255 can be named exactly.
TEST_F(LayerTweenMachine, TheSpeedFactorRunsTheTweenTimeOwed)
{
    struct Case {
        const char* Name;
        f64 FactorAtStart;
        std::vector<std::pair<u32, f64>> Changes; // ms after the start, new factor
        u32 EndsAt;                               // the first step at the target
    } cases[] = {
        {"factor 2 after 300 of 1000 ms: 350 ms later", 1.0, {{300, 2.0}}, 650},
        {"factor 2 from the start: 500 ms", 2.0, {}, 500},
        // 800 ms owed from 700 (205 / 800 lies a hair below the rate that
        // would land at 1500).
        {"factor 0 from 200 to 700 is not counted", 1.0, {{200, 0.0}, {700, 1.0}}, 1501},
        {"a negative factor: the target at the step that sees it", 1.0, {{300, -1.0}}, 300},
    };
    for (const Case& c : cases) {
        TestScene scene;
        scene.Put(1, 0, 16, 8, 0xff0000, 0, 0).Opacity = 0;
        // Set before Prepared, so the tween meets this factor from its first step instead of
        // seeing it change.
        scene.Layer(1).Half[0].Xspeed = c.FactorAtStart;
        auto e = Prepared(TweenProp::Opacity, 1, Opacity(1000, 255));
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        size_t next = 0;
        // 0 means not reached yet, which is free for that use because the steps begin at 1. A
        // tween that misses its target within 2000 ms leaves it at 0 and fails the comparison with
        // EndsAt.
        u32 reached = 0;
        u8 held = 0;
        for (u32 t = 1; t <= 2000 && !reached; ++t) {
            while (next < c.Changes.size() && c.Changes[next].first == t) scene.Layer(1).Half[0].Xspeed = c.Changes[next++].second;
            ASSERT_TRUE(e->Step(start + t)) << c.Name << " at " << t;
            u8 a = scene.Layer(1).Half[0].Opacity;
            // Selects the one case with two changes. The opacity at 201 is taken as the held value
            // and compared up to 699; the step at 700 already runs with factor 1 again.
            if (c.FactorAtStart == 1.0 && c.Changes.size() == 2 && t > 200 && t < 700) {
                if (t == 201) held = a;
                EXPECT_EQ(a, held) << c.Name << ": held at factor 0, at " << t;
            }
            if (a == 255) reached = t;
        }
        EXPECT_EQ(reached, c.EndsAt) << c.Name;
        // The step that reached 255 returned true, so the end shows one step later, also when a
        // negative factor forced the target.
        EXPECT_FALSE(e->Step(start + reached + 1)) << c.Name;
        e->End();
    }
}

// Three tweens over 1000 ms are paused from 200 to 500 and looked at again at 600. Opacity reads
// the clock as if nothing had happened: 255 * 600 / 1000 = 153. The source corner does the same
// and stands at 600. The destination corner doesn't count the paused time: 200 before the pause
// plus 100 after it gives 300.
TEST_F(LayerTweenMachine, APauseStopsTheCornerOfTheDestinationOnlyOtherKindsJump)
{
    struct Case {
        const char* Name;
        TweenProp Prop;
        i32 AfterPause; // value at 600 after a pause from 200 to 500
    } cases[] = {
        {"opacity jumps to where the clock puts it", TweenProp::Opacity, 153},
        {"the destination corner resumes where it stopped", TweenProp::DestPos, 300},
        {"the source corner jumps", TweenProp::SrcPos, 600},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 16, 8, 0xff0000, 0, 0);
        h.Opacity = 0;
        // One parameter set serves all three properties: the alpha for opacity and the same
        // corner, x 1000, in both rectangles.
        EffectParamsRec p = Opacity(1000, 255);
        p.DestRect = p.ScrRect = Rect{1000, 0, 0, 0};
        auto e = Prepared(c.Prop, 1, p);
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        auto value = [&] { return c.Prop == TweenProp::Opacity ? i32(h.Opacity) : c.Prop == TweenProp::DestPos ? h.DestRect.left : h.SrcRect.left; };
        ASSERT_TRUE(e->Step(start + 200));
        i32 before = value();
        h.Pouse = 1;
        // A paused step returns true and writes nothing, so the run stays alive while the value
        // stands still.
        for (u32 t = 250; t <= 500; t += 50) {
            ASSERT_TRUE(e->Step(start + t)) << c.Name;
            EXPECT_EQ(value(), before) << c.Name << " at " << t;
        }
        h.Pouse = 0;
        ASSERT_TRUE(e->Step(start + 600)) << c.Name;
        EXPECT_EQ(value(), c.AfterPause) << c.Name;
        // The pause is tested before the stop flags. The stop raised here has no effect at 650 and
        // takes hold at 700, the first step after the pause is lifted.
        h.Pouse = 1;
        RaiseEffectStopAll();
        ASSERT_TRUE(e->Step(start + 650)) << c.Name << ": a paused tween ignores the stop flags";
        EXPECT_EQ(value(), c.AfterPause) << c.Name;
        h.Pouse = 0;
        EXPECT_FALSE(e->Step(start + 700)) << c.Name;
        e->End();
        // By the time End has returned, the stop flags have brought the value to its target. This
        // differs from the layer's EFStop, which leaves the value where it was.
        EXPECT_EQ(value(), c.Prop == TweenProp::Opacity ? 255 : 1000) << c.Name << ": the final value after the stop";
    }
}

// Both tweens are prepared while Half[1] holds a picture, so both attach to it, as its EFSCount of
// 2 shows. Ending the transition moves that picture to Half[0], and the tweens must write there
// from then on, with their counts moved along.
TEST_F(LayerTweenMachine, ATweenFollowsItsPictureThroughTheEndOfATransition)
{
    TestScene scene;
    scene.Put(1, 0, 16, 8, 0xff0000, 0, 0);
    scene.Put(1, 1, 16, 8, 0x00ff00, 0, 0).Opacity = 0;
    // Two tweens of the waiting picture.
    auto onNew = Prepared(TweenProp::Opacity, 1, Opacity(1000, 255));
    EffectParamsRec move;
    move.Time = 1000;
    move.DestRect = Rect{100, 0, 0, 0};
    auto onOld = Prepared(TweenProp::DestPos, 1, move);
    Enter(scene, *onNew);
    Enter(scene, *onOld);
    u32 start = EffectStartTime.load();
    ASSERT_TRUE(onNew->Step(start + 100));
    EXPECT_EQ(scene.Layer(1).Half[1].Opacity, 25);
    EXPECT_EQ(scene.Layer(1).Half[1].EFSCount, 2);
    {
        // The promotion moves picture states between the halves, so the test holds RenderLock
        // around it.
        CsHold render(RenderLock);
        ObjLayerEndTransition(scene.Layer(1));
    }
    EXPECT_EQ(scene.Layer(1).Half[0].EFSCount, 2) << "the counts moved with the picture";
    EXPECT_EQ(scene.Layer(1).Half[1].EFSCount, 0);
    ASSERT_TRUE(onNew->Step(start + 500)) << "the tween survives the promotion";
    EXPECT_EQ(scene.Layer(1).Half[0].Opacity, 127);
    // The first step of this tween comes after the promotion, yet its curve still counts from the
    // common start: 100 * 500 / 1000 = 50.
    ASSERT_TRUE(onOld->Step(start + 500));
    EXPECT_EQ(scene.Layer(1).Half[0].DestRect.left, 50);
    ASSERT_TRUE(onNew->Step(start + 1000));
    EXPECT_FALSE(onNew->Step(start + 1001));
    onNew->End();
    // Raised only after the opacity tween has ended, so that it stops the position tween alone.
    // The step at 600 would have written 60; the corner staying at 50 shows that a stop request
    // ends the run before any write. That 600 is earlier than the other tween's 1001 doesn't
    // matter, as a tween sees only the clock values handed to it.
    scene.Layer(1).EFStop = 1;
    EXPECT_FALSE(onOld->Step(start + 600)) << "the layer stop request";
    onOld->End();
    EXPECT_EQ(scene.Layer(1).Half[0].DestRect.left, 50) << "a stop request leaves the value where it stands";
    EXPECT_EQ(scene.Layer(1).Half[0].EFSCount, 0);
    for (i16 k : scene.Layer(1).Half[0].KindCount) EXPECT_EQ(k, 0);
    EXPECT_EQ(scene.Layer(1).EFCount, 0u);
}

// The counterpart of the promotion test: here the tween is prepared while only Half[0] is filled,
// so it belongs to the old picture. After the promotion Half[0] holds a different picture, and the
// tween must end without writing to it, though the index is the same.
TEST_F(LayerTweenMachine, ATweenOnThePictureBeingReplacedEndsWithIt)
{
    TestScene scene;
    scene.Put(1, 0, 16, 8, 0xff0000, 0, 0).Opacity = 0;
    auto e = Prepared(TweenProp::Opacity, 1, Opacity(1000, 255));
    // A new picture arrives in Half[1] before the gate.
    scene.Put(1, 1, 16, 8, 0x00ff00, 0, 0);
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    ASSERT_TRUE(e->Step(start + 100));
    EXPECT_EQ(scene.Layer(1).Half[0].Opacity, 25) << "it keeps writing the old picture meanwhile";
    {
        CsHold render(RenderLock);
        ObjLayerEndTransition(scene.Layer(1));
    }
    // At 500 ms the curve would give 127. The opacity of 255 checked below shows that neither this
    // step nor End wrote it.
    EXPECT_FALSE(e->Step(start + 500)) << "it ends at its next step";
    e->End();
    EXPECT_EQ(scene.Layer(1).Half[0].Opacity, 255) << "the promoted picture is untouched";
    EXPECT_EQ(scene.Layer(1).EFCount, 0u);
    EXPECT_EQ(EffectCountAll.load(), 0u);
}

// Brings a tween to opacity 25 at 100 ms, then applies one influence and steps once more at 101.
// Skip ends a process 0 tween at its target of 255, while a newer tween of the same kind ends it
// at 25.
TEST_F(LayerTweenMachine, SkipFinishesTheMainProcessOnlyAndANewerTweenOfTheKindSupersedes)
{
    struct Case {
        const char* Name;
        u16 Proc;
        bool Skip, Newer, NewerColour;
        bool Ends;
        u8 Final; // opacity after the end
    } cases[] = {
        {"skip in process 0: the target", 0, true, false, false, true, 255},
        {"skip leaves process 2 running", 2, true, false, false, false, 25},
        {"a newer opacity tween ends it where it stands", 0, false, true, false, true, 25},
        {"a colour tween runs beside it", 0, false, false, true, false, 25},
    };
    for (const Case& c : cases) {
        TestScene scene;
        scene.Put(1, 0, 16, 8, 0xff0000, 0, 0).Opacity = 0;
        auto e = Prepared(TweenProp::Opacity, 1, Opacity(1000, 255, c.Proc));
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        ASSERT_TRUE(e->Step(start + 100)) << c.Name;
        // The second tween is prepared but not entered. Preparing it is enough to supersede a
        // running tween of its kind.
        std::shared_ptr<GatedEffect> other;
        if (c.Newer) other = Prepared(TweenProp::Opacity, 1, Opacity(1000, 0));
        if (c.NewerColour) other = Prepared(TweenProp::Colour, 1, EffectParamsRec());
        if (c.Skip) SkipActive = 1;
        EXPECT_EQ(e->Step(start + 101), !c.Ends) << c.Name;
        SkipActive = 0;
        // Tweens that are still running are ended by the layer stop request. At 102 ms the curve
        // would give 26, so a final 25 also shows that this step wrote nothing.
        if (!c.Ends) {
            scene.Layer(1).EFStop = 1;
            EXPECT_FALSE(e->Step(start + 102)) << c.Name;
        }
        e->End();
        EXPECT_EQ(scene.Layer(1).Half[0].Opacity, c.Final) << c.Name;
        // A tween that has not entered leaves through LeaveGate instead of End. That gives back
        // what Prepare counted, so the picture's count and the number of gate waiters return to 0.
        if (other) {
            CsHold render(RenderLock);
            other->LeaveGate();
        }
        EXPECT_EQ(scene.Layer(1).Half[0].EFSCount, 0) << c.Name;
        EXPECT_EQ(EffectGateWaiters.load(), 0u) << c.Name;
    }
}

// Turns a corner 100 pixels to the right of the centre (200, 200). At 90 degrees the exact point
// is (200, 100) and the result (200, 101), so positive angles go upward on the screen. 270 and -90
// share one exact point, (200, 300), but give (201, 300) and (200, 299): reducing an angle to one
// turn first would change the result. At 45 degrees (270.7, 129.3) becomes (271, 130).
TEST_F(LayerTweenMachine, AnArcTurnsTheCornerByWholeDegreesAPixelShort)
{
    struct Case {
        i32 Angle;
        i32 X, Y;
    } cases[] = {
        {90, 200, 101}, {180, 101, 200}, {270, 201, 300}, {-90, 200, 299}, {45, 271, 130}, {360, 300, 200}, {720, 300, 200},
    };
    for (const Case& c : cases) {
        Rect r = TurnRect(Rect{300, 200, 316, 208}, c.Angle, 200, 200);
        EXPECT_EQ(r.left, c.X) << c.Angle;
        EXPECT_EQ(r.top, c.Y) << c.Angle;
        EXPECT_EQ(r.right - r.left, 16) << c.Angle << ": the size kept";
    }
    // The machine: 90 degrees over 900 ms, one degree per 10 ms.
    TestScene scene;
    scene.Put(1, 0, 16, 8, 0xff0000, 300, 200);
    EffectParamsRec p;
    p.Time = 900;
    p.SpinAngle = 90;
    p.SpinX = 200;
    p.SpinY = 200;
    auto e = Prepared(TweenProp::DestArc, 1, p);
    Enter(scene, *e);
    u32 start = EffectStartTime.load();
    // The gate stores the target with the same rounding as the table: y is 101, not 100.
    EXPECT_EQ(scene.Layer(1).Half[0].EFSTarget.Dest.left, 200) << "the target stored at the gate";
    EXPECT_EQ(scene.Layer(1).Half[0].EFSTarget.Dest.top, 101);
    ASSERT_TRUE(e->Step(start + 450));
    // 450 of 900 ms is 45 degrees. The expected rectangle comes from TurnRect itself, turned from
    // the original corner, so the machine must also work from the start position and not from its
    // last written one.
    Rect half = TurnRect(Rect{300, 200, 316, 208}, 45, 200, 200);
    EXPECT_EQ(Values(scene.Layer(1).Half[0], TweenProp::DestArc), (std::vector<i32>{half.left, half.top, half.right, half.bottom}));
    ASSERT_TRUE(e->Step(start + 900));
    EXPECT_EQ(Values(scene.Layer(1).Half[0], TweenProp::DestArc), (std::vector<i32>{200, 101, 216, 109}));
    EXPECT_FALSE(e->Step(start + 901)) << "the full angle reached";
    e->End();
}

// Loading a picture into a state that has one running and one waiting tween clears the counts of
// both. Each must then find itself superseded and leave without subtracting a second time.
TEST_F(LayerTweenMachine, ANewPictureUnderATweenEndsItAndLeavesNoCount)
{
    TestScene scene;
    scene.Put(1, 0, 16, 8, 0xff0000, 0, 0).Opacity = 0;
    auto running = Prepared(TweenProp::Opacity, 1, Opacity(1000, 255));
    Enter(scene, *running);
    // Stays at the gate on purpose, so that the reload meets a tween that has been counted but has
    // not entered.
    auto waiting = Prepared(TweenProp::Colour, 1, EffectParamsRec());
    ASSERT_TRUE(running->Step(EffectStartTime.load() + 100));
    // A picture loaded into the state resets it.
    scene.Put(1, 0, 16, 8, 0x00ff00, 0, 0);
    // The reload keeps the opacity at 25. Had this step still followed its curve, it would have
    // written 51.
    EXPECT_FALSE(running->Step(EffectStartTime.load() + 200));
    EXPECT_EQ(scene.Layer(1).Half[0].Opacity, 25) << "superseded: no further write";
    // The counts were already reset with the picture, so End must not take them below 0.
    running->End();
    EXPECT_EQ(waiting->TestGate(), GateResult::Superseded);
    waiting->LeaveGate();
    const ObjHalf& h = scene.Layer(1).Half[0];
    EXPECT_EQ(h.EFSCount, 0) << "not wrapped to 255";
    for (i16 k : h.KindCount) EXPECT_EQ(k, 0);
    EXPECT_EQ(scene.Layer(1).EFCount, 0u);
}

// A step writes a new angle only when SpinPending is 0, that is, when the last rotated picture has
// been painted. In the first case the angle is 10.5 after 105 ms; at 200 ms without a paint it
// stays there, and at 200 ms after a paint it becomes 20.0. Skipped steps lose no time, since the
// angle is worked out from the clock.
TEST_F(LayerTweenMachine, ASpinTurnsThePictureOncePerPaintedFrame)
{
    // Hides the Step of the file's other tables within this test, as a spin also needs to know
    // whether a paint came before the step.
    struct Step {
        u32 At;
        f64 Angle;       // the stored angle after the step
        bool Painted;    // a paint pass showed the picture before the step
        bool More;       // the run goes on
    };
    struct Case {
        const char* Name;
        f64 From;
        i32 To;
        u8 Motion;
        u32 Time;
        std::vector<Step> Steps;
        bool RotatedAtEnd; // the picture at the end is a rotated copy
    } cases[] = {
        {"0 to 90 in 900 ms, 0.1 degree per ms", 0.0, 90, kMotionLinear, 900,
         {{105, 10.5, true, true}, {200, 10.5, false, true}, {200, 20.0, true, true}, {900, 90.0, true, true},
          {901, 90.0, true, false}},
         true},
        {"accelerating: a quarter of the way at half the time", 0.0, 90, kMotionAccel, 900,
         {{450, 22.5, true, true}, {900, 90.0, true, true}},
         true},
        {"decelerating: three quarters at half the time", 0.0, 90, kMotionDecel, 900,
         {{450, 67.5, true, true}, {900, 90.0, true, true}},
         true},
        {"45 back to 0: the unrotated picture and its link again", 45.0, 0, kMotionLinear, 100,
         {{50, 22.5, true, true}, {100, 0.0, true, true}, {101, 0.0, true, false}},
         false},
        {"360 is a rotated copy, only 0 unrotates", 0.0, 360, kMotionLinear, 100,
         {{100, 360.0, true, true}, {101, 360.0, true, false}},
         true},
        {"time 0: the target at the first step", 10.0, -30, kMotionLinear, 0, {{0, -30.0, true, true}}, true},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 16, 8, 0xff0000, 0, 0);
        // The picture stands for one a CG buffer lends: the link comes back.
        h.CgSlotNo = 1;
        const void* picture = h.Cg.Block;
        // The starting angle is written after the slot number and the picture pointer are set up,
        // because WriteSpinAngle puts a rotated copy in the picture's place and keeps the original
        // and its slot aside.
        if (c.From != 0.0) {
            CsHold render(RenderLock);
            WriteSpinAngle(h, c.From);
        }
        EffectParamsRec p;
        p.Time = c.Time;
        p.SpinAngle = c.To;
        p.Motion = c.Motion;
        auto e = Prepared(TweenProp::Spin, 1, p);
        Enter(scene, *e);
        EXPECT_EQ(h.KindCount[kTweenSpin], 1) << c.Name;
        EXPECT_EQ(h.EFSTarget.Spin, f64(c.To)) << c.Name;
        u32 start = EffectStartTime.load();
        for (const Step& s : c.Steps) {
            // Stands in for a paint pass; no frame is drawn in this test.
            if (s.Painted) h.SpinPending = 0;
            EXPECT_EQ(e->Step(start + s.At), s.More) << c.Name << " at " << s.At;
            EXPECT_NEAR(h.SpinAngle, s.Angle, 1e-9) << c.Name << " at " << s.At;
        }
        // A curve that lands a rounding error short reaches the target exactly
        // a step later.
        u32 t = c.Steps.back().At;
        // Runs the spin out when the table stopped at its target. If 900 wrote the last angle, the
        // step at 901 finds it unpainted and returns true, the body marks it painted, and 902
        // returns false. The limit of 3 keeps a spin that doesn't end from looping for good. The
        // step after the loop checks that a finished run stays finished.
        for (u32 i = 0; i < 3 && e->Step(start + ++t); ++i) h.SpinPending = 0;
        EXPECT_FALSE(e->Step(start + ++t)) << c.Name;
        e->End();
        EXPECT_EQ(h.SpinAngle, f64(c.To)) << c.Name << ": exactly the target";
        // A turned picture is a rendered copy in Cg, with the source and its slot kept in the
        // Unrotated fields. At angle 0 the source must be back in Cg as the same block, not as an
        // equal copy.
        if (c.RotatedAtEnd) {
            EXPECT_EQ(h.UnrotatedCg.Block, picture) << c.Name << ": the source kept";
            EXPECT_EQ(h.UnrotatedSlotNo, 1) << c.Name;
            EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Name;
            ASSERT_NE(h.Cg.Block, nullptr) << c.Name;
            CgHeader rotated = ReadCgHeader(h.Cg);
            // Renders the kept source afresh at the target angle and compares the sizes, which
            // tells a final picture from one left at an earlier angle. The buffer belongs to the
            // test, which releases it below.
            CgBuffer expected;
            ASSERT_TRUE(SpinCg(&h.UnrotatedCg, &expected, c.To));
            CgHeader want = ReadCgHeader(expected);
            EXPECT_EQ(rotated.Width, want.Width) << c.Name << ": rendered at the final angle";
            EXPECT_EQ(rotated.Height, want.Height) << c.Name;
            ReleaseCgBuffer(&expected);
        } else {
            EXPECT_EQ(h.Cg.Block, picture) << c.Name;
            EXPECT_EQ(h.CgSlotNo, 1) << c.Name;
            EXPECT_EQ(h.UnrotatedCg.Block, nullptr) << c.Name << ": the copy freed";
            EXPECT_EQ(h.UnrotatedSlotNo, kSlotOwned) << c.Name;
        }
        EXPECT_EQ(h.KindCount[kTweenSpin], 0) << c.Name;
        EXPECT_EQ(h.EFSCount, 0) << c.Name;
        CsHold render(RenderLock);
        // The order matters: going back to 0 restores the lent slot number 1, so marking the
        // picture as owned first would be undone.
        WriteSpinAngle(h, 0.0);
        h.CgSlotNo = kSlotOwned; // the scene frees its own picture
    }
}

// A turn that reaches its angle by itself ends only once a paint pass has
// taken its last picture: until then its process's effect count (what
// WaitEffect waits on) stays up, so the script cannot go on to a screen
// that still shows the picture before.
TEST_F(LayerTweenMachine, ASpinThatReachesItsAngleEndsOnlyOnceItsLastPictureIsPainted)
{
    struct Case {
        const char* Name;
        i32 To;
        u8 Motion;
    };
    const Case cases[] = {
        {"linear", 45, kMotionLinear},
        {"accelerating", 45, kMotionAccel},
        {"decelerating", 45, kMotionDecel},
        {"back to 0", 0, kMotionLinear},
    };
    for (const Case& c : cases) {
        TestScene scene;
        ObjHalf& h = scene.Put(1, 0, 16, 8, 0xff0000, 8, 8);
        scene.Show(1);
        ASSERT_TRUE(scene.Frame()) << c.Name;
        // The turn back to 0 needs an angle to start from; at 0 the target would already be in
        // force.
        if (c.To == 0) {
            CsHold render(RenderLock);
            WriteSpinAngle(h, 30.0);
        }
        EffectParamsRec p;
        p.Time = 100;
        p.SpinAngle = c.To;
        p.Motion = c.Motion;
        auto e = Prepared(TweenProp::Spin, 1, p);
        Enter(scene, *e);
        u32 start = EffectStartTime.load();
        // 100 ms is the whole duration, so all three curves are at their target here and only the
        // paint is outstanding.
        ASSERT_TRUE(e->Step(start + 100)) << c.Name;
        ASSERT_EQ(h.SpinAngle, f64(c.To)) << c.Name;
        for (u32 t = 101; t < 104; ++t) {
            EXPECT_TRUE(e->Step(start + t)) << c.Name << ": ended before its last picture was painted";
            EXPECT_EQ(EffectCount[0].load(), 1u) << c.Name;
        }
        // A real frame, unlike the flag cleared by hand in the test before. It takes the last
        // picture, and the next step may end the run.
        ASSERT_TRUE(scene.Frame()) << c.Name;
        EXPECT_FALSE(e->Step(start + 104)) << c.Name;
        e->End();
        EXPECT_EQ(EffectCount[0].load(), 0u) << c.Name;
        EXPECT_EQ(h.KindCount[kTweenSpin], 0) << c.Name;
        CsHold render(RenderLock);
        // Unrotates the picture, so that the scene is left with the one it put there and the
        // rendered copy is gone.
        WriteSpinAngle(h, 0.0);
    }
}

// A spin waits for a paint before it goes on or ends. A hidden layer above the top layer isn't
// drawn, so the paint pass must clear its pending flags all the same, or a tween there would wait
// without end.
TEST_F(LayerTweenMachine, APaintPassFreesTheSpinAndPlayersOfHiddenLayersAboveTheTopLayer)
{
    TestScene scene;
    scene.Put(1, 0, 16, 8, 0xff0000, 0, 0);
    scene.Show(1);
    scene.Put(6, 0, 16, 8, 0x00ff00, 0, 0); // above every shown layer, hidden
    ASSERT_TRUE(scene.Frame());
    // The test means something only if layer 6 lies above the range being painted, so that is
    // checked after a first frame has set TopLayer.
    ASSERT_LT(TheCompositor.TopLayer, 6u);
    // Both flags are raised by hand on both halves, as no spin or player runs in this test.
    for (ObjHalf& h : scene.Layer(6).Half) h.SpinPending = h.FramePending = 1;
    ASSERT_TRUE(scene.Frame());
    for (ObjHalf& h : scene.Layer(6).Half) {
        EXPECT_EQ(h.SpinPending.load(), 0);
        EXPECT_EQ(h.FramePending.load(), 0);
    }
}

} // namespace
