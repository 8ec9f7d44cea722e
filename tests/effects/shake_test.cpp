// The shake lists and the layer shake machine stepped by hand: the
// generated waypoints, the offsets each ms, waypoints of 0 ms and of an
// offset already in force, and the return to rest whatever ends the shake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/effect_thread.h"
#include "effects/layer_tween.h"
#include "effects/shake.h"
#include "gfx/compositor.h"
#include "base/input.h"
#include "base/locks.h"
#include "tests/support/scene.h"

// Lets gtest print waypoints when a vector comparison fails. It stands at global scope, outside
// the unnamed namespace, so that argument-dependent lookup on ShakeWaypoint finds it from inside
// gtest's printer.
static std::ostream& operator<<(std::ostream& os, const ShakeWaypoint& w)
{
    return os << "{" << w.Duration << ", " << w.Dx << ", " << w.Dy << "}";
}

namespace {

TEST(ShakeList, GeneratedWaypoints)
{
    // Each axis turns at the multiples of its period, up to and including Length. The offsets are
    // absolute, not steps: first the amplitude, then twice it with alternating sign. For 2, 20, 3,
    // 30, 60, x turns at 20, 40 and 60 to 2, -4 and 4, and y at 30 and 60 to 3 and -6. A
    // waypoint's duration is the gap since the last turn of either axis: 20, 10, 10, 20.
    struct Case {
        const char* Name;
        // The 2^30 row fits a first offset taken as half of the doubled amplitude: 2^31 wraps to
        // INT32_MIN and half of that is -2^30. Negating INT32_MIN in 32 bits gives INT32_MIN
        // again, so the two later turns are equal.
        i32 Ax;
        u32 Px;
        i32 Ay;
        u32 Py;
        u32 Length;
        std::vector<ShakeWaypoint> Expected;
    } cases[] = {
        {"x alone, every 30 ms", 4, 30, 0, 0, 100, {{30, 4, 0}, {30, -8, 0}, {30, 8, 0}}},
        {"both axes, a change of either closes a waypoint", 2, 20, 3, 30, 60,
         {{20, 2, 0}, {10, 2, 3}, {10, -4, 3}, {20, 4, -6}}},
        {"passes after the last change add nothing", 4, 2, 0, 0, 7, {{2, 4, 0}, {2, -8, 0}, {2, 8, 0}}},
        {"one axis turning repeats the other's offset", 3, 3, 2, 2, 6, {{2, 0, 2}, {1, 3, 2}, {1, 3, -4}, {2, -6, 4}}},
        {"period 0 turns every ms", 1, 0, 0, 0, 3, {{1, 1, 0}, {1, -2, 0}, {1, 2, 0}}},
        {"length 0: no waypoint", 4, 1, 4, 1, 0, {}},
        {"no amplitude: no waypoint", 0, 1, 0, 1, 1000, {}},
        {"a negative amplitude goes the other way first", -3, 5, 0, 0, 10, {{5, -3, 0}, {5, 6, 0}}},
        // Doubled in unsigned 32-bit: the sign wraps, nothing overflows.
        {"an amplitude of 2^30 wraps when doubled", 0x40000000, 1, 0, 0, 3,
         {{1, -0x40000000, 0}, {1, INT32_MIN, 0}, {1, INT32_MIN, 0}}},
        // One waypoint at the very end of a length no list could hold.
        {"the longest length is drawn, not built", 1, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, {{0xFFFFFFFFu, 1, 0}}},
        {"a period past the length adds nothing", 1, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFEu, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShakeWaypoints(ShakeList(ShakeGenerator(c.Ax, c.Px, c.Ay, c.Py, c.Length))), c.Expected) << c.Name;
}

class LayerShakeMachine : public ::testing::Test {
protected:
    // These are globals that outlive the fixture. A failed ASSERT returns from a test at once, so
    // a SkipActive left at 1 would end the next test's shake too early.
    void TearDown() override
    {
        ResetEffectCounts();
        SkipActive = 0;
        TextInstant = 0;
        TheCompositor.FrameBytes = 0;
    }
    // A 16 x 8 picture at rest at (10, 20) on layer 1.
    std::shared_ptr<GatedEffect> Start(ShakeList list, u16 proc = 0)
    {
        Scene.Put(1, 0, 16, 8, 0xff0000, 10, 20);
        EffectParamsRec p;
        p.Proc = proc;
        std::shared_ptr<GatedEffect> e;
        {
            // The hold covers making and preparing the effect and is dropped before the commit;
            // the gate is tested after the commit.
            CsHold render(RenderLock);
            e = MakeLayerShake(1, p, std::move(list));
            e->Prepare();
        }
        Scene.Commit();
        EXPECT_EQ(e->TestGate(), GateResult::Pass);
        EXPECT_TRUE(e->Enter());
        // Clears what the commit left behind, so that a frame flag seen later was raised by the
        // steps or the end of the shake.
        TheCompositor.FrameBytes = 0;
        Start0 = EffectStartTime.load();
        return e;
    }
    Point Offset()
    {
        // Measured against the rest corner (10, 20) given to Start, so a test that puts another
        // picture on the layer has to read DestRect itself.
        const Rect& r = Scene.Layer(1).Half[0].DestRect;
        EXPECT_EQ(r.right - r.left, 16) << "the size kept";
        return Point{r.left - 10, r.top - 20};
    }
    void ExpectAtRest(const char* name)
    {
        // Beyond the rectangle this checks that the tween's bookkeeping is back to zero on the
        // half, the layer and the global count; one left over would keep a script waiting for
        // effects.
        const ObjHalf& h = Scene.Layer(1).Half[0];
        EXPECT_EQ(h.DestRect.left, 10) << name;
        EXPECT_EQ(h.DestRect.top, 20) << name;
        EXPECT_EQ(h.KindCount[kTweenDest], 0) << name;
        EXPECT_EQ(h.EFSCount, 0) << name;
        EXPECT_EQ(Scene.Layer(1).EFCount, 0u) << name;
        EXPECT_EQ(EffectCountAll.load(), 0u) << name;
        EXPECT_TRUE(FrameFlag(kFrameCommit)) << name << ": the rest position is painted";
    }

    TestScene Scene;
    u32 Start0 = 0;
};

TEST_F(LayerShakeMachine, TheOffsetsOfEveryMs)
{
    // ShakeEx 2, 20, 3, 30, 60: {20, 2, 0}, {10, 2, 3}, {10, -4, 3}, {20, 4, -6}.
    // Each waypoint is timed from the pass that reached the last one; the
    // offsets are truncated toward zero.
    const char* expected =
        "0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0 1,0 1,0 1,0 1,0 1,0 1,0 1,0 1,0 1,0 1,0 " // 0..19
        "2,0 2,0 2,0 2,0 2,1 2,1 2,1 2,2 2,2 2,2 "                                         // 20..29
        "2,3 2,3 1,3 1,3 0,3 -1,3 -1,3 -2,3 -2,3 -3,3 "                                    // 30..39
        "-4,3 -4,3 -4,3 -3,2 -3,2 -2,1 -2,1 -2,0 -1,0 -1,-1 "                              // 40..49
        "0,-1 0,-1 0,-2 1,-2 1,-3 2,-3 2,-4 2,-4 3,-5 3,-5 4,-6";                          // 50..60
    auto e = Start(ShakeList(ShakeGenerator(2, 20, 3, 30, 60)));
    EXPECT_EQ(Scene.Layer(1).Half[0].EFSTarget.Dest.left, 10) << "a save keeps the rest position";
    EXPECT_EQ(Scene.Layer(1).Half[0].KindCount[kTweenDest], 1);
    std::string seen;
    u32 t = 0;
    // The change since the last waypoint is truncated, not the sum. At 36 ms x goes from 2 to -4
    // with 6 of 10 ms gone: -3.6 becomes -3, giving -1. The bound of 200 stops a shake that never
    // ends, and comparing the whole string also proves that the step at 61 ms is the first to
    // return false.
    for (; t < 200 && e->Step(Start0 + t); ++t) {
        Point p = Offset();
        if (!seen.empty()) seen += ' ';
        seen += std::to_string(p.x) + "," + std::to_string(p.y);
    }
    EXPECT_EQ(seen, expected);
    e->End();
    ExpectAtRest("after the list");
}

TEST_F(LayerShakeMachine, AWaypointOf0MsIsReachedAtOnceOneAlreadyInForceIsHeld)
{
    // The second waypoint equals the offset the first one set, so it holds for its 10 ms. The
    // third is timed from the pass at 10: y is 4 * 2 / 4 = 2 at 12 ms and 4 at 14 ms.
    auto e = Start(ShakeList({{0, 5, 0}, {10, 5, 0}, {4, 5, 4}}));
    ASSERT_TRUE(e->Step(Start0));
    EXPECT_EQ(Offset().x, 5) << "0 ms: at once";
    for (u32 t = 1; t < 10; ++t) {
        ASSERT_TRUE(e->Step(Start0 + t)) << t;
        EXPECT_EQ(Offset().x, 5) << t;
        EXPECT_EQ(Offset().y, 0) << t << ": held";
    }
    ASSERT_TRUE(e->Step(Start0 + 10)); // the held waypoint's time is up
    ASSERT_TRUE(e->Step(Start0 + 12));
    EXPECT_EQ(Offset().y, 2);
    ASSERT_TRUE(e->Step(Start0 + 14));
    EXPECT_EQ(Offset().y, 4);
    EXPECT_FALSE(e->Step(Start0 + 15));
    e->End();
    ExpectAtRest("after the list");
}

TEST_F(LayerShakeMachine, WhateverEndsItTheLayerGoesBackToRest)
{
    struct Case {
        const char* Name;
        std::function<void(TestScene&)> End;
    } cases[] = {
        {"the layer stop request", [](TestScene& s) { s.Layer(1).EFStop = 1; }},
        {"skip in the main process", [](TestScene&) { SkipActive = 1; }},
        {"the stop flags", [](TestScene&) { RaiseEffectStopAll(); }},
        {"a newer shake", [](TestScene&) {
             // Preparing the newer shake is enough to supersede the running one. It then leaves
             // the gate without entering, and the global count must still come back to 0 once the
             // old shake has ended.
             CsHold render(RenderLock);
             auto newer = MakeLayerShake(1, EffectParamsRec(), ShakeList());
             newer->Prepare();
             newer->LeaveGate();
         }},
    };
    for (const Case& c : cases) {
        auto e = Start(ShakeList({{10, 8, 0}, {1000, 8, 0}}));
        // Halfway to the first waypoint: 8 * 5 / 10 = 4, so the layer is visibly off its rest
        // position when the case ends the shake.
        ASSERT_TRUE(e->Step(Start0 + 5));
        EXPECT_EQ(Offset().x, 4) << c.Name;
        c.End(Scene);
        EXPECT_FALSE(e->Step(Start0 + 6)) << c.Name;
        e->End();
        ExpectAtRest(c.Name);
        // The scene is shared by the cases, so a stop request or skip flag left set would end the
        // next case's shake at its first step.
        Scene.Layer(1).EFStop = 0;
        SkipActive = 0;
        ResetEffectCounts();
        TheCompositor.FrameBytes = 0;
    }
}

TEST_F(LayerShakeMachine, ItsEndWritesTheRestPositionWhileABatchIsOpen)
{
    // A script that opened a batch and waits for the shake: the end does not
    // wait for the batch to close.
    auto e = Start(ShakeList({{10, 8, 0}, {20, 8, 0}}));
    ASSERT_TRUE(e->Step(Start0 + 10));
    EXPECT_EQ(Offset().x, 8);
    TheCompositor.FrameBytes = kFrameOpen;
    // The second waypoint repeats the offset 8 and is held from 10 to 30 ms; the step after that
    // finds the list used up.
    ASSERT_TRUE(e->Step(Start0 + 20));
    ASSERT_TRUE(e->Step(Start0 + 30)) << "the held waypoint moves nothing and needs no frame";
    EXPECT_FALSE(e->Step(Start0 + 31));
    e->End();
    ExpectAtRest("with the batch open");
}

TEST_F(LayerShakeMachine, ANewPictureUnderTheShakeKeepsItsOwnRectangle)
{
    auto e = Start(ShakeList({{10, 8, 0}, {1000, 8, 0}}));
    ASSERT_TRUE(e->Step(Start0 + 10));
    EXPECT_EQ(Offset().x, 8);
    // Replaces the picture the shake was started on. Putting back the saved rest rectangle would
    // now give the new picture a left edge of 10 and a right edge of 26.
    Scene.Put(1, 0, 4, 4, 0x00ff00, 100, 50); // a picture loaded into the state
    EXPECT_FALSE(e->Step(Start0 + 11)) << "the reset ended it";
    e->End();
    const Rect& r = Scene.Layer(1).Half[0].DestRect;
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 104) << "not the old picture's rest rectangle";
    EXPECT_EQ(Scene.Layer(1).Half[0].KindCount[kTweenDest], 0);
}

TEST_F(LayerShakeMachine, ALayerShakeEndsADestinationMoveWhereItStands)
{
    Scene.Put(1, 0, 16, 8, 0xff0000, 10, 20);
    EffectParamsRec move;
    move.Time = 100;
    move.DestRect = Rect{110, 20, 0, 0};
    std::shared_ptr<GatedEffect> tween;
    {
        CsHold render(RenderLock);
        tween = MakeLayerTween(TweenProp::DestPos, 1, move);
        tween->Prepare();
    }
    Scene.Commit();
    ASSERT_TRUE(tween->Enter());
    TheCompositor.FrameBytes = 0;
    u32 start = EffectStartTime.load();
    // Half of the way from 10 to 110 is 60. That differs from both the start and the target, so
    // the last checks can tell a move stopped in place from one undone or completed.
    ASSERT_TRUE(tween->Step(start + 50));
    EXPECT_EQ(Scene.Layer(1).Half[0].DestRect.left, 60);
    {
        CsHold render(RenderLock);
        auto shake = MakeLayerShake(1, EffectParamsRec(), ShakeList({{10, 3, 0}}));
        shake->Prepare();
        // The shake never enters or steps, so the 3 pixel offset is not applied and the rectangle
        // shows what superseding alone does to the move.
        shake->LeaveGate();
    }
    EXPECT_FALSE(tween->Step(start + 60)) << "superseded";
    tween->End();
    EXPECT_EQ(Scene.Layer(1).Half[0].DestRect.left, 60) << "where it stood";
    EXPECT_EQ(Scene.Layer(1).Half[0].KindCount[kTweenDest], 0);
}

} // namespace
