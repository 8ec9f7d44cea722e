// The frame-table commands on the layer bench: the entries written and the
// state they go to, the table's end, the checks and their messages, the
// rewind and its link, and the player's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/ani_play.h"
#include "effects/effects.h"
#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"
#include "tests/support/picture_fixtures.h"

namespace {

// CG buffers 2 (red, 16x8) and 3 (blue, 8x4).
const std::string kSlots = "LoadCGB 2, \"red.cg\"\nLoadCGB 3, \"blue.cg\"\n";

// Entries go to Half[1] unless Half[0] is the only half with a picture. The other half's table has
// to stay empty, since an entry written there would belong to a state the script did not mean.
TEST(AniPatCommands, EntriesGoToThePatternHalf)
{
    struct Case {
        const char* Name;
        bool Front, Back; // Half[0], Half[1] hold a picture before
        int Half;
    } cases[] = {
        {"no picture", false, false, 1},
        {"only Half[0]", true, false, 0},
        {"only Half[1]", false, true, 1},
        {"both", true, true, 1},
    };
    for (const Case& c : cases) {
        LayerBench b;
        // The arguments are layer, CG buffer, duration and the skip-after-wrap flag. Each call
        // appends, so the order of the lines is the order of the entries.
        auto msgs = b.Run(kSlots + "SetAniPat 1, 2, 100, 0\nSetAniPat 1, 3, 50, 1", [&] {
            if (c.Front) b.Scene->Put(1, 0, 4, 4, kBenchGreen, 0, 0);
            if (c.Back) b.Scene->Put(1, 1, 4, 4, kBenchGreen, 0, 0);
        });
        EXPECT_TRUE(msgs.empty()) << c.Name;
        const ObjHalf& h = b.Layer(1).Half[c.Half];
        ASSERT_EQ(h.FrameCount, 2) << c.Name;
        EXPECT_EQ(h.FrameTable[0].Duration, 100u) << c.Name;
        EXPECT_EQ(h.FrameTable[0].CgSlotNo, 2) << c.Name;
        EXPECT_EQ(h.FrameTable[1].Duration, 50u) << c.Name;
        EXPECT_EQ(h.FrameTable[1].CgSlotNo, 3) << c.Name;
        EXPECT_EQ(h.FrameTable[1].SkipAfterWrap, 1) << c.Name;
        EXPECT_EQ(b.Layer(1).Half[1 - c.Half].FrameCount, 0) << c.Name;
        // Nothing is shown or started by filling the table.
        EXPECT_EQ(HalfHasPicture(h), c.Front || c.Back) << c.Name;
        EXPECT_TRUE(LayerBench::SequenceStarts.empty()) << c.Name;
    }
}

TEST(AniPatCommands, ChecksAndMessages)
{
    LayerBench b;
    // Buffer 4 is a valid number but holds nothing, so it gets another message than buffer 8,
    // which is out of range. The layer -1 is reported as 65535 because the number is taken as
    // unsigned 16 bit.
    auto msgs = b.Run(kSlots + "SetAniPat 1, 4, 100, 0\nSetAniPat 1, 8, 100, 0\nSetAniPat 8, 2, 100, 0\n"
                               "SetAniPatEx 1, 0, 65535, 100, 0\nSetAniPatEx -1, 0, 2, 100, 0\n"
                               "ReleaseAniPat 9\nInitAni 10\nSetAniPlay 11, 2\nSetAniPat 1, 2, 70, 0");
    EXPECT_EQ(msgs, (std::vector<std::string>{
                        "ＣＧバッファ「No.4」空のバッファを参照しました",
                        "指定ＣＧバッファ番号「8」が範囲外です",
                        "指定レイヤー番号「8」が範囲外です",
                        "指定ＣＧバッファ番号「65535」が範囲外です",
                        "指定レイヤー番号「65535」が範囲外です",
                        "指定レイヤー番号「9」が範囲外です",
                        "指定レイヤー番号「10」が範囲外です",
                        "指定レイヤー番号「11」が範囲外です",
                    }));
    // Only the last entry was taken.
    const ObjHalf& h = b.Layer(1).Half[1];
    // The valid line comes last, so this also shows that the rejected lines neither ended the
    // script nor used up an entry.
    ASSERT_EQ(h.FrameCount, 1);
    EXPECT_EQ(h.FrameTable[0].Duration, 70u);
}

// SetAniPat writes at the current count: with 999 entries it fills entry 999 and the count becomes
// 1000, and with 1000 it writes nothing. SetAniPatEx writes where it is told, so it can still
// replace entry 4 of a full table, but the count never passes 1000.
TEST(AniPatCommands, TheTableEnds)
{
    struct Case {
        const char* Line;
        u16 CountBefore, CountAfter;
        int Written; // entry written, or -1
    } cases[] = {
        // SetAniPatEx counts one more entry wherever it writes.
        {"SetAniPatEx 1, 5, 2, 30, 0", 0, 1, 5},
        {"SetAniPatEx 1, 999, 2, 30, 0", 3, 4, 999},
        {"SetAniPatEx 1, 1000, 2, 30, 0", 3, 3, -1},
        {"SetAniPat 1, 2, 30, 0", 999, 1000, 999},
        {"SetAniPat 1, 2, 30, 0", 1000, 1000, -1},
        {"SetAniPatEx 1, 4, 2, 30, 0", 1000, 1000, 4},
    };
    for (const Case& c : cases) {
        LayerBench b;
        // The count is set directly instead of adding hundreds of entries. The entries below it
        // stay untouched, so a duration of 30 can only come from the line under test.
        b.Run(kSlots + c.Line, [&] { b.Layer(1).Half[1].FrameCount = c.CountBefore; });
        const ObjHalf& h = b.Layer(1).Half[1];
        EXPECT_EQ(h.FrameCount, c.CountAfter) << c.Line << " after " << c.CountBefore;
        // The whole table is searched, not just the expected place, so that a write to a wrong
        // entry is caught as well. With Written at -1, any hit fails.
        for (size_t i = 0; i < kFrameTableSize; ++i)
            if (h.FrameTable[i].Duration == 30) {
                EXPECT_EQ(int(i), c.Written) << c.Line << " after " << c.CountBefore;
            }
        if (c.Written >= 0) {
            EXPECT_EQ(h.FrameTable[c.Written].Duration, 30u) << c.Line;
        }
    }
}

TEST(AniPatCommands, ReleaseEmptiesTheTableAndStops)
{
    LayerBench b;
    b.Run(kSlots + "SetAniPat 1, 2, 100, 0\nSetAniPat 1, 3, 50, 0\nReleaseAniPat 1\nSetAniPat 1, 3, 60, 0", [&] {
        // The half is set up as a running sequence that has wrapped, so each field the release
        // must clear starts out different from 0.
        ObjHalf& h = b.Layer(1).Half[1];
        h.AniPlayMode = 2;
        h.AniFrame = 1;
        h.AniWrapped = 1;
    });
    const ObjHalf& h = b.Layer(1).Half[1];
    EXPECT_EQ(h.AniPlayMode, 0);
    EXPECT_EQ(h.AniFrame, 0);
    EXPECT_EQ(h.AniWrapped, 0);
    // Only the new entry counts.
    ASSERT_EQ(h.FrameCount, 1);
    EXPECT_EQ(h.FrameTable[0].CgSlotNo, 3);
    // The release resets the count, not the entries: the second entry of the old table is still
    // there behind the new end. Code that reads the table must therefore go by FrameCount and not
    // look for an empty entry.
    EXPECT_EQ(h.FrameTable[1].CgSlotNo, 3);
}

// InitAni sets the sequence back to its start and shows entry 0 by linking its buffer. Sizing
// depends on the half: an empty one takes buffer 3's 8 by 4, while one with a picture keeps its
// rectangle, here 4 by 4 at 5, 6, although the buffer is larger.
TEST(AniPatCommands, InitAniRewindsAndLinksEntryZero)
{
    struct Case {
        const char* Name;
        const char* Lines;
        bool OwnPicture; // Half[0] shows a picture of its own
        int Half;
        bool Linked;
        Rect Dest;
    } cases[] = {
        // The rewind alone.
        {"empty table", "InitAni 1", false, 1, false, Rect{}},
        // Half[1] without picture takes the buffer's size.
        {"Half[1] without picture", "SetAniPat 1, 3, 50, 0\nSetAniPat 1, 2, 50, 0\nInitAni 1", false, 1, true,
         Rect{0, 0, 8, 4}},
        // The owned picture is released (the leak check sees it) and the
        // rectangles stay.
        {"Half[0] with its own picture", "SetAniPat 1, 3, 50, 0\nInitAni 1", true, 0, true, Rect{5, 6, 9, 10}},
    };
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(kSlots + c.Lines, [&] {
            if (c.OwnPicture) b.Scene->Put(1, 0, 4, 4, kBenchGreen, 5, 6);
            ObjHalf& h = b.Layer(1).Half[c.Half];
            // Frame 7 lies beyond every table used here, so the 0 expected later can only come
            // from the rewind.
            h.AniFrame = 7;
            h.AniWrapped = 1;
        });
        const ObjHalf& h = b.Layer(1).Half[c.Half];
        EXPECT_EQ(h.AniFrame, 0) << c.Name;
        EXPECT_EQ(h.AniWrapped, 0) << c.Name;
        EXPECT_EQ(HalfHasPicture(h), c.Linked) << c.Name;
        if (!c.Linked) continue;
        EXPECT_EQ(h.CgSlotNo, 3) << c.Name;
        // The link shares the buffer's pixels and makes no copy, so both name the same block.
        EXPECT_EQ(h.Cg.Block, b.Slot(3).Cg.Block) << c.Name;
        EXPECT_EQ(h.DestRect.left, c.Dest.left) << c.Name;
        EXPECT_EQ(h.DestRect.top, c.Dest.top) << c.Name;
        EXPECT_EQ(h.DestRect.right, c.Dest.right) << c.Name;
        EXPECT_EQ(h.DestRect.bottom, c.Dest.bottom) << c.Name;
        EXPECT_EQ(b.Layer(1).Dirty, 1) << c.Name;
        EXPECT_TRUE(LayerBench::SequenceStarts.empty()) << c.Name;
    }
}

// A state turned by ObjSpin keeps its angle through the rewind and its
// link: the player then shows every entry turned.
TEST(AniPatCommands, TheRewindKeepsTheTurn)
{
    struct Case {
        const char* Name;
        const char* Lines;
    } cases[] = {
        {"InitAni", "InitAni 1\nSetAniPlay 1, 2"},
        {"InitAni twice", "InitAni 1\nInitAni 1\nSetAniPlay 1, 2"},
        {"SetAniPlay alone", "SetAniPlay 1, 2"},
    };
    for (const Case& c : cases) {
        LayerBench b;
        // The turn is made before the table is filled, so every later command has to carry the
        // angle along when it replaces the picture.
        auto msgs = b.Run(kSlots + "ObjSpin 1, 90\nSetAniPat 1, 2, 10, 0\nSetAniPat 1, 3, 10, 0\n" + c.Lines,
                          [&] { b.Scene->Put(1, 1, 4, 4, kBenchGreen, 0, 0); });
        EXPECT_TRUE(msgs.empty()) << c.Name;
        ObjLayer& l = b.Layer(1);
        ObjHalf& h = l.Half[1];
        EXPECT_EQ(h.SpinAngle, 90.0) << c.Name;
        {
            CsHold render(RenderLock);
            l.Shown = l.ShownNext = 1;
            TheCompositor.FrameBytes = 0;
        }
        // The player is driven by hand with chosen times, which makes each change of entry exact
        // and needs no thread.
        AniPlayPlayer p(&l);
        p.Start();
        EffectGate = 1;
        ASSERT_EQ(p.TestGate(), GateResult::Pass) << c.Name;
        ASSERT_TRUE(p.Enter(1000)) << c.Name;
        // Entries 1 (buffer 3) and 0 (buffer 2) in turn, each a turned copy.
        for (u32 k = 1; k <= 2; ++k) {
            // Each entry lasts 10 and the sequence is entered at 1000, so the steps at 1011 and
            // 1021 each fall just past the end of one entry. The first goes on to entry 1, the
            // second wraps to entry 0.
            ASSERT_TRUE(p.Step(1000 + 10 * k + 1)) << c.Name;
            TheCompositor.FrameBytes = 0;
            u32 slot = k == 1 ? 3 : 2;
            EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Name << ", entry " << k % 2;
            // The unturned picture stays linked to the buffer while Cg holds the turned rendering.
            // Each entry is thus turned from its original, not from the result of the entry
            // before.
            EXPECT_EQ(h.UnrotatedCg.Block, b.Slot(slot).Cg.Block) << c.Name << ", entry " << k % 2;
            EXPECT_EQ(h.SpinAngle, 90.0) << c.Name << ", entry " << k % 2;
        }
        // Mode 0 is how a running player is told to end: its next step returns false.
        h.AniPlayMode = 0;
        EXPECT_FALSE(p.Step(1100)) << c.Name;
        EffectGate = 0;
    }
}

// A player is started only when none runs for the state. A second SetAniPlay just changes the
// mode, which the running player picks up, whereas going through mode 0 first leads to a second
// start.
TEST(AniPatCommands, SetAniPlayStartsOnePlayer)
{
    struct Case {
        const char* Name;
        const char* Lines;
        size_t Starts;
        u8 Mode;
    } cases[] = {
        {"once", "SetAniPlay 1, 1", 1, 1},
        {"twice looping", "SetAniPlay 1, 2\nSetAniPlay 1, 2", 1, 2},
        {"stopped and started again", "SetAniPlay 1, 2\nSetAniPlay 1, 0\nSetAniPlay 1, 2", 2, 2},
        // The running player takes the new mode.
        {"loop, then once", "SetAniPlay 1, 2\nSetAniPlay 1, 1", 1, 1},
        {"stopped", "SetAniPlay 1, 0", 0, 0},
    };
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(kSlots + "SetAniPat 1, 2, 100, 0\nSetAniPat 1, 3, 50, 0\n" + c.Lines,
              [&] { b.Layer(1).Half[1].AniMoveMode = 2; });
        const ObjHalf& h = b.Layer(1).Half[1];
        // The expected list is layer 1 repeated Starts times, so the check covers both the number
        // of starts and their layer.
        EXPECT_EQ(LayerBench::SequenceStarts, std::vector<u16>(c.Starts, 1)) << c.Name;
        EXPECT_EQ(h.AniPlayMode, c.Mode) << c.Name;
        // A layer without picture shows entry 0 at its size.
        EXPECT_EQ(h.Cg.Block, b.Slot(2).Cg.Block) << c.Name;
        EXPECT_EQ(h.CgSlotNo, 2) << c.Name;
        EXPECT_EQ(h.DestRect.right, 16) << c.Name;
        EXPECT_EQ(h.DestRect.bottom, 8) << c.Name;
        // A start ends the state's animation file.
        EXPECT_EQ(h.AniMoveMode, c.Starts ? 0 : 2) << c.Name;
        EXPECT_EQ(b.Layer(1).Dirty, 1) << c.Name;
    }
}

TEST(AniPatCommands, SetAniPlayWithoutAPictureToLink)
{
    // An empty table links nothing; an emptied buffer leaves the state
    // without picture and its rectangles unsized, still linked.
    struct Case {
        const char* Name;
        const char* Lines;
        i16 Slot;
    } cases[] = {
        {"empty table", "SetAniPlay 1, 2", kSlotOwned},
        {"emptied buffer", "SetAniPat 1, 2, 100, 0\nReleaseCGB 2\nSetAniPlay 1, 2", 2},
    };
    for (const Case& c : cases) {
        LayerBench b;
        auto msgs = b.Run(kSlots + c.Lines);
        EXPECT_TRUE(msgs.empty()) << c.Name;
        const ObjHalf& h = b.Layer(1).Half[1];
        EXPECT_FALSE(HalfHasPicture(h)) << c.Name;
        // With an empty table the slot stays at its unlinked value. With a released buffer the
        // number 2 is kept although there is no picture.
        EXPECT_EQ(h.CgSlotNo, c.Slot) << c.Name;
        EXPECT_EQ(h.DestRect.right, 0) << c.Name;
        EXPECT_FALSE(HalfHasPicture(b.Layer(1).Half[0])) << c.Name;
    }
}

} // namespace
