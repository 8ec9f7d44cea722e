// The frame-sequence player stepped by hand at chosen clock values: entry
// times, entries left out after the wrap, the once-through, late passes,
// the holds, a turned state, the state followed into Half[0], and the ends.
#include <gtest/gtest.h>

#include <vector>

#include "effects/ani_play.h"
#include "effects/effects.h"
#include "gfx/compositor.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/scene.h"

namespace {

constexpr u32 kGate = 1000;
constexpr int kOver = -1; // the pass ends the player
constexpr u32 kLayer = 1;

struct Entry {
    u32 Ms;
    u8 Skip;
};

// CG buffer n holds a 2x2 picture of colour 0x100 + n; layer 1 is shown and
// its Half[1] shows entry 0's buffer, as SetAniPlay leaves it.
struct SequenceScene {
    explicit SequenceScene(const std::vector<Entry>& entries, u8 mode, int half = 1)
        : Scene(Config(u32(entries.size())))
    {
        CsHold render(RenderLock);
        Compositor& c = TheCompositor;
        for (u32 n = 0; n < c.CgTable.size(); ++n) MakeCg(&c.CgTable[n].Cg, 2, 2, [n](u32, u32) { return 0x100 + n; });
        ObjLayer& l = Scene.Layer(kLayer);
        l.Shown = l.ShownNext = 1;
        ObjHalf& h = l.Half[half];
        for (size_t i = 0; i < entries.size(); ++i) h.FrameTable[i] = AniFrameEntry{entries[i].Ms, u16(i), entries[i].Skip, 0};
        h.FrameCount = u16(entries.size());
        h.AniPlayMode = mode;
        h.CgSlotNo = 0;
        h.Cg = c.CgTable[0].Cg;
        h.SrcRect = h.DestRect = Rect{0, 0, 2, 2};
    }
    static SceneConfig Config(u32 slots)
    {
        SceneConfig c;
        c.CgSlots = slots < 2 ? 2 : slots;
        return c;
    }
    // The CG buffer the state shows (-1: none of them).
    int ShownSlot(const ObjHalf& h) const
    {
        for (size_t n = 0; n < TheCompositor.CgTable.size(); ++n)
            if (h.Cg.Block && h.Cg.Block == TheCompositor.CgTable[n].Cg.Block) return int(n);
        return -1;
    }
    ObjLayer& Layer() { return Scene.Layer(kLayer); }
    TestScene Scene;
};

// A paint pass has taken the frame the player asked for.
bool StepPainted(AniPlayPlayer& p, u32 now)
{
    bool more = p.Step(now);
    TheCompositor.FrameBytes = 0;
    return more;
}

void Enter(AniPlayPlayer& p)
{
    p.Start();
    EffectGate = 1;
    ASSERT_EQ(p.TestGate(), GateResult::Pass);
    ASSERT_TRUE(p.Enter(kGate));
}

class AniPlay : public ::testing::Test {
protected:
    void TearDown() override
    {
        EffectGate = 0;
        EffectGateWaiters = 0;
        ScreenEffectRunning = 0;
        QuitThreads = 0;
        GameSpeedLevel = 0;
        TheCompositor.FrameBytes = 0;
    }
};

TEST_F(AniPlay, EntryTimesWrapsAndLateSteps)
{
    const std::vector<Entry> abc = {{100, 0}, {50, 1}, {100, 0}};
    struct Pass {
        u32 Now;
        int Shown;      // entry (= CG buffer) shown after the pass, or kOver
        u32 EntryStart; // when the entry shown started
    };
    struct Case {
        const char* Name;
        std::vector<Entry> Entries;
        u8 Mode;
        std::vector<Pass> Passes;
    } cases[] = {
        // B is left out once the sequence has wrapped: A, B, C, A, C, A, C.
        {"looping", abc, 2,
         {{kGate + 100, 0, kGate}, {kGate + 101, 1, kGate + 100}, {kGate + 150, 1, kGate + 100},
          {kGate + 151, 2, kGate + 150}, {kGate + 251, 0, kGate + 250}, {kGate + 351, 2, kGate + 350},
          {kGate + 451, 0, kGate + 450}, {kGate + 551, 2, kGate + 550}}},
        {"once", abc, 1, {{kGate + 101, 1, kGate + 100}, {kGate + 151, 2, kGate + 150}, {kGate + 251, kOver, 0}}},
        // A late pass draws only the first entry whose time is not over,
        // timed from the nominal ends of those passed over.
        {"late", abc, 2, {{kGate + 151, 2, kGate + 150}, {kGate + 300, 0, kGate + 250}}},
        // A left-out entry takes no time, also when the pass is late.
        {"late past a left-out entry", abc, 2,
         {{kGate + 251, 0, kGate + 250}, {kGate + 410, 2, kGate + 350}, {kGate + 451, 0, kGate + 450}}},
        // Played once, a late pass past the last entry still leaves it on
        // screen.
        {"once, late past the end", abc, 1, {{kGate + 251, kOver, 0}}},
        // Every entry left out: the entry reached is shown.
        {"all left out", {{10, 1}, {10, 1}}, 2, {{kGate + 11, 1, kGate + 10}, {kGate + 21, 0, kGate + 20}}},
    };
    for (const Case& c : cases) {
        SequenceScene s(c.Entries, c.Mode);
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        for (const Pass& pass : c.Passes) {
            bool more = StepPainted(p, pass.Now);
            ObjHalf& h = s.Layer().Half[1];
            if (pass.Shown == kOver) {
                EXPECT_FALSE(more) << c.Name << " at " << pass.Now;
                EXPECT_EQ(h.AniPlayMode, 0) << c.Name;
                EXPECT_EQ(h.AniWrapped, 0) << c.Name;
                // The last entry stays on screen.
                EXPECT_EQ(s.ShownSlot(h), int(c.Entries.size()) - 1) << c.Name;
                continue;
            }
            ASSERT_TRUE(more) << c.Name << " at " << pass.Now;
            EXPECT_EQ(h.AniFrame, pass.Shown) << c.Name << " at " << pass.Now;
            EXPECT_EQ(s.ShownSlot(h), pass.Shown) << c.Name << " at " << pass.Now;
            EXPECT_EQ(h.CgSlotNo, pass.Shown) << c.Name << " at " << pass.Now;
            EXPECT_EQ(p.EntryStart(), pass.EntryStart) << c.Name << " at " << pass.Now;
        }
    }
}

TEST_F(AniPlay, AFrameChangeAsksForThePaintAtOnce)
{
    SequenceScene s({{10, 0}, {10, 0}}, 2);
    AniPlayPlayer p(&s.Layer());
    Enter(p);
    TheCompositor.FrameBytes = kFrameDirty;
    s.Layer().Dirty = 0;
    ASSERT_TRUE(p.Step(kGate + 11));
    u32 b = FrameBytesNow();
    EXPECT_EQ(b & (kFrameOpen | kFrameCommit | kFrameDirty), kFrameOpen | kFrameCommit);
    EXPECT_EQ(s.Layer().Dirty, 1);
    // An open script batch (not the frame clock's) holds the change.
    TheCompositor.FrameBytes = kFrameOpen;
    ASSERT_TRUE(p.Step(kGate + 22));
    EXPECT_EQ(s.Layer().Half[1].AniFrame, 1);
    TheCompositor.FrameBytes = kFrameOpen | kFrameTick;
    ASSERT_TRUE(p.Step(kGate + 23));
    EXPECT_EQ(s.Layer().Half[1].AniFrame, 0);
}

TEST_F(AniPlay, HoldsRestartTheEntrysFullTime)
{
    enum Hold { kScreenEffect, kHidden };
    for (Hold hold : {kScreenEffect, kHidden}) {
        SequenceScene s({{100, 0}, {50, 0}}, 2);
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        ObjLayer& l = s.Layer();
        ASSERT_TRUE(StepPainted(p, kGate + 50));
        if (hold == kScreenEffect) ScreenEffectRunning = 1;
        else l.Shown = l.ShownNext = l.ShownBefore = 0;
        ASSERT_TRUE(StepPainted(p, kGate + 60));
        ASSERT_TRUE(StepPainted(p, kGate + 500));
        EXPECT_EQ(l.Half[1].AniFrame, 0) << hold;
        ScreenEffectRunning = 0;
        l.Shown = 1;
        // Entry 0 runs its whole 100 ms again from the last held pass.
        ASSERT_TRUE(StepPainted(p, kGate + 600));
        EXPECT_EQ(l.Half[1].AniFrame, 0) << hold;
        ASSERT_TRUE(StepPainted(p, kGate + 601));
        EXPECT_EQ(l.Half[1].AniFrame, 1) << hold;
    }
}

TEST_F(AniPlay, ATurnedStateShowsTurnedCopiesAndKeepsTheSlots)
{
    SequenceScene s({{10, 0}, {10, 0}}, 2);
    ObjHalf& h = s.Layer().Half[1];
    h.SpinAngle = 90.0;
    AniPlayPlayer p(&s.Layer());
    Enter(p);
    for (u32 k = 1; k <= 4; ++k) {
        ASSERT_TRUE(StepPainted(p, kGate + 10 * k + 1));
        u16 slot = u16(k % 2);
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << k;
        EXPECT_EQ(h.UnrotatedSlotNo, slot) << k;
        EXPECT_EQ(h.UnrotatedCg.Block, TheCompositor.CgTable[slot].Cg.Block) << k;
        EXPECT_NE(h.Cg.Block, TheCompositor.CgTable[slot].Cg.Block) << k;
        EXPECT_EQ(h.SpinAngle, 90.0) << k;
    }
    // The slots' pictures were never freed through the layer.
    for (u32 n = 0; n < 2; ++n) EXPECT_EQ(PixelAt(TheCompositor.CgTable[n].Cg, 1, 1), 0x100 + n);
}

TEST_F(AniPlay, TheStateIsFollowedIntoHalf0)
{
    // Bound to Half[1]: the transition's end moves it into Half[0], and
    // the player goes on there.
    {
        SequenceScene s({{10, 0}, {10, 0}}, 2);
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        {
            CsHold render(RenderLock);
            ObjLayerEndTransition(s.Layer());
        }
        ASSERT_TRUE(StepPainted(p, kGate + 11));
        EXPECT_EQ(&p.Half(), &s.Layer().Half[0]);
        EXPECT_EQ(s.ShownSlot(s.Layer().Half[0]), 1);
    }
    // Bound to Half[0] behind a waiting Half[1]: once Half[1] replaced it,
    // the player's state is gone and it ends.
    {
        SequenceScene s({{10, 0}, {10, 0}}, 2, 0);
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        s.Scene.Put(kLayer, 1, 2, 2, 0x777, 0, 0);
        ASSERT_TRUE(StepPainted(p, kGate + 5));
        {
            CsHold render(RenderLock);
            ObjLayerEndTransition(s.Layer());
        }
        EXPECT_FALSE(StepPainted(p, kGate + 11));
        EXPECT_EQ(PixelAt(s.Layer().Half[0].Cg, 0, 0), 0x777u);
    }
}

TEST_F(AniPlay, Ends)
{
    struct Case {
        const char* Name;
        void (*Cause)(ObjHalf& h);
        u8 ModeAfter;
    } cases[] = {
        {"mode 0", [](ObjHalf& h) { h.AniPlayMode = 0; }, 0},
        // An empty table stops the state: a later start is a start.
        {"empty table", [](ObjHalf& h) { h.FrameCount = 0; }, 0},
        {"newer player", [](ObjHalf& h) { h.Gen[kGenAniPlayers] = u8(h.Gen[kGenAniPlayers] + 1); }, 2},
        {"quit", [](ObjHalf&) { QuitThreads = 1; }, 2},
    };
    for (const Case& c : cases) {
        SequenceScene s({{10, 0}, {10, 0}}, 2);
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        c.Cause(s.Layer().Half[1]);
        EXPECT_FALSE(StepPainted(p, kGate + 11)) << c.Name;
        EXPECT_EQ(s.Layer().Half[1].AniPlayMode, c.ModeAfter) << c.Name;
        // The layer keeps its picture.
        EXPECT_EQ(s.ShownSlot(s.Layer().Half[1]), 0) << c.Name;
        QuitThreads = 0;
    }
}

TEST_F(AniPlay, ANewerStartSupersedesTheOlderAtTheGate)
{
    SequenceScene s({{10, 0}, {10, 0}}, 2);
    AniPlayPlayer older(&s.Layer());
    older.Start();
    AniPlayPlayer newer(&s.Layer());
    newer.Start();
    EXPECT_EQ(EffectGateWaiters.load(), 2u);
    EXPECT_EQ(older.TestGate(), GateResult::Superseded);
    older.LeaveGate();
    EXPECT_EQ(newer.TestGate(), GateResult::Wait);
    EffectGate = 1;
    EXPECT_EQ(newer.TestGate(), GateResult::Pass);
    ASSERT_TRUE(newer.Enter(kGate));
    EXPECT_EQ(EffectGateWaiters.load(), 0u);
}

TEST_F(AniPlay, AnEmptiedSlotLeavesTheStateWithoutPicture)
{
    SequenceScene s({{10, 0}, {10, 0}}, 2);
    ReleaseCgBuffer(&TheCompositor.CgTable[1].Cg);
    AniPlayPlayer p(&s.Layer());
    Enter(p);
    ASSERT_TRUE(StepPainted(p, kGate + 11));
    ObjHalf& h = s.Layer().Half[1];
    EXPECT_FALSE(HalfHasPicture(h));
    EXPECT_EQ(h.CgSlotNo, 1);
    EXPECT_EQ(h.DestRect.right, 2);
    EXPECT_EQ(h.DestRect.bottom, 2);
    // The player stays on its state and shows entry 0 again.
    ASSERT_TRUE(StepPainted(p, kGate + 21));
    EXPECT_EQ(s.ShownSlot(h), 0);
}

} // namespace

// The thread's sleep after a pass ends exactly where the next step is due
// (a frame shown late by a sleep that overshoots is the fault), shortened
// by the game speed, bounded so that the EffectClock never sees a gap it
// takes for a suspend; a hold is slept through until a wake, and the entry
// starts its full time at the wake.
TEST_F(AniPlay, TheSleepEndsWhereTheNextEntryIsDue)
{
    struct Case {
        const char* Name;
        u32 EntryMs;
        u32 StepAt; // ms past the gate
        u32 Speed;  // GameSpeedLevel
        u32 SleepMs;
    };
    const Case cases[] = {
        {"start of the entry", 100, 0, 0, 101},
        {"part way", 100, 30, 0, 71},
        {"the last ms before due", 100, 100, 0, 1},
        {"double speed rounds down", 100, 30, 1, 35},
        {"a long entry is bounded", 5000, 10, 0, 500},
    };
    for (const Case& k : cases) {
        SequenceScene s({{k.EntryMs, 0}, {10, 0}}, 2);
        GameSpeedLevel = k.Speed; // after the scene, which starts at the normal speed
        AniPlayPlayer p(&s.Layer());
        Enter(p);
        ASSERT_TRUE(StepPainted(p, kGate + k.StepAt));
        EXPECT_EQ(s.Layer().Half[1].AniFrame, 0) << k.Name;
        EXPECT_EQ(p.NextPassMs(), k.SleepMs) << k.Name;
        // Woken at the end of the sleep, the entry is due exactly then.
        if (k.Speed == 0 && k.SleepMs < 500) {
            ASSERT_TRUE(StepPainted(p, kGate + k.StepAt + k.SleepMs - 1));
            EXPECT_EQ(s.Layer().Half[1].AniFrame, 0) << k.Name;
            ASSERT_TRUE(StepPainted(p, kGate + k.StepAt + k.SleepMs));
            EXPECT_EQ(s.Layer().Half[1].AniFrame, 1) << k.Name;
        }
    }
    GameSpeedLevel = 0;

    SequenceScene s({{100, 0}, {50, 0}}, 2);
    AniPlayPlayer p(&s.Layer());
    Enter(p);
    ObjLayer& l = s.Layer();
    ASSERT_TRUE(StepPainted(p, kGate + 20));
    ScreenEffectRunning = 1;
    ASSERT_TRUE(p.StepAfterSleep(kGate + 30));
    EXPECT_EQ(p.NextPassMs(), 500u);
    ScreenEffectRunning = 0;
    // The hold's end woke the thread 300 ms later: entry 0 runs 100 ms from then.
    ASSERT_TRUE(p.StepAfterSleep(kGate + 330));
    EXPECT_EQ(p.EntryStart(), kGate + 330);
    EXPECT_EQ(p.NextPassMs(), 101u);
    ASSERT_TRUE(p.StepAfterSleep(kGate + 431));
    EXPECT_EQ(l.Half[1].AniFrame, 1);
}
