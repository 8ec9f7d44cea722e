// Layer copy, move, exchange and the copy of a layer's on-screen state into
// its waiting state, on the records a bench of 8 layers leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"

namespace {

// A shown layer with red (16x8) in Half[0] drawn at (3, 4), opacity 90.
ObjHalf& ShownRed(LayerBench& b, u32 layer)
{
    ObjHalf& h = b.Scene->Put(layer, 0, 16, 8, kBenchRed, 3, 4);
    h.Opacity = 90;
    h.Colour[3] = 12;
    ObjLayer& l = b.Layer(layer);
    l.Shown = l.ShownBefore = l.ShownNext = 1;
    return h;
}

} // namespace

TEST(LayerCopy, EqualNumbersChangeNothing)
{
    for (const char* line : {"CopyOBJ 3, 3", "MoveOBJ 3, 3", "ChengeOBJ 3, 3"}) {
        LayerBench b;
        u8* before = nullptr;
        EXPECT_TRUE(b.Run(line, [&] { before = ShownRed(b, 3).Cg.Block; }).empty()) << line;
        EXPECT_EQ(b.Layer(3).Half[0].Cg.Block, before) << line;
        EXPECT_EQ(b.Layer(3).Shown, 1) << line;
        EXPECT_FALSE(FrameFlag(kFrameOpen)) << line;
    }
    LayerBench b;
    EXPECT_EQ(b.Run("CopyOBJ 8, 1\nMoveOBJ 1, -1"),
              (std::vector<std::string>{"指定レイヤー番号「8」が範囲外です", "指定レイヤー番号「65535」が範囲外です"}));
}

TEST(LayerCopy, ACopyOwnsItsPicturesAndOutlivesTheSource)
{
    LayerBench b;
    b.Run("CopyOBJ 2, 1\nReleaseOBJ 1", [&] {
        ShownRed(b, 1);
        // Layer 2 held a picture of its own before: it is released.
        b.Scene->Put(2, 1, 8, 4, kBenchBlue, 0, 0);
        b.Layer(1).EFMode = kEfFade;
    });
    const ObjLayer& d = b.Layer(2);
    EXPECT_EQ(d.Shown, 1);
    EXPECT_EQ(d.ShownBefore, 1);
    EXPECT_EQ(d.EFMode, kEfNone);
    const ObjHalf& h = d.Half[0];
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_FALSE(HalfHasPicture(d.Half[1]));
    EXPECT_EQ(h.DestRect.left, 3);
    EXPECT_EQ(h.DestRect.bottom, 12);
    EXPECT_EQ(h.Opacity, 90);
    EXPECT_EQ(h.Colour[3], 12);
    EXPECT_EQ(PixelAt(h.Cg, 15, 7), kBenchRed);
    EXPECT_FALSE(LayerHasPicture(b.Layer(1)));
}

TEST(LayerCopy, MoveLeavesTheSourceHiddenAndEmpty)
{
    LayerBench b;
    u8* picture = nullptr;
    b.Run("MoveOBJ 2, 7", [&] { picture = ShownRed(b, 7).Cg.Block; });
    const ObjLayer& src = b.Layer(7);
    EXPECT_FALSE(LayerHasPicture(src));
    EXPECT_EQ(src.Shown | src.ShownNext | src.ShownBefore | src.Held, 0);
    EXPECT_EQ(src.Half[0].FileName[0], 0);
    EXPECT_EQ(b.Layer(2).Half[0].Cg.Block, picture);
    EXPECT_EQ(b.Layer(2).Shown, 1);
    EXPECT_EQ(b.Layer(2).Half[0].Opacity, 90);
}

TEST(LayerCopy, ExchangeSwapsRecordsAndVisibility)
{
    LayerBench b;
    u8 *red = nullptr, *blue = nullptr;
    b.Run("ChengeOBJ 1, 5", [&] {
        red = ShownRed(b, 1).Cg.Block;
        blue = b.Scene->Put(5, 1, 8, 4, kBenchBlue, 0, 0).Cg.Block;
    });
    EXPECT_EQ(b.Layer(5).Half[0].Cg.Block, red);
    EXPECT_EQ(b.Layer(5).Shown, 1);
    EXPECT_EQ(b.Layer(1).Half[1].Cg.Block, blue);
    EXPECT_FALSE(HalfHasPicture(b.Layer(1).Half[0]));
    EXPECT_EQ(b.Layer(1).Shown, 0);
}

TEST(LayerCopy, BakToOBJCopiesTheOnScreenState)
{
    struct Case {
        const char* Line;
        bool Back;      // Half[1] holds blue before
        bool Front;     // Half[0] holds red before
        u32 BackAfter;  // colour of Half[1] after, 0: none
    } cases[] = {
        {"BakToOBJ 1, 0", false, true, kBenchRed},
        {"BakToOBJ 1, 1", true, true, kBenchBlue},
        {"BakToOBJ 1, 256", true, true, kBenchRed}, // the low byte of the flag
        {"BakToOBJ 1, 0", true, true, kBenchRed},
        {"BakToOBJ 1, 0", true, false, kBenchBlue},
        {"AllBakToOBJ 1, 1", false, true, kBenchRed},
        {"AllBakToOBJ 2, 0", true, true, kBenchBlue},
        {"AllBakToOBJ 1, 1", true, true, kBenchBlue},
    };
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(c.Line, [&] {
            if (c.Front) ShownRed(b, 1);
            if (c.Back) b.Scene->Put(1, 1, 8, 4, kBenchBlue, 0, 0);
        });
        const ObjLayer& l = b.Layer(1);
        ASSERT_TRUE(HalfHasPicture(l.Half[1])) << c.Line;
        EXPECT_EQ(PixelAt(l.Half[1].Cg, 0, 0), c.BackAfter) << c.Line;
        if (c.Front) {
            EXPECT_NE(l.Half[1].Cg.Block, l.Half[0].Cg.Block) << c.Line;
            if (c.BackAfter == kBenchRed) {
                EXPECT_EQ(l.Half[1].Opacity, 90) << c.Line;
            }
        }
    }
}

TEST(LayerCopy, ACopiedRunningClockGoesOnAlone)
{
    LayerBench b;
    b.Run("CopyOBJ 2, 1\nChengeOBJ 3, 1", [&] {
        ShownRed(b, 1);
        TimerSetMs(b.Layer(1).LayerTimer, 500);
        TimerStart(b.Layer(1).LayerTimer, 1);
    });
    // Layer 1 now holds layer 3's stopped clock; 2 and 3 run on their own.
    EXPECT_FALSE(TimerRunning(b.Layer(1).LayerTimer));
    for (u32 n : {2u, 3u}) {
        Timer& t = b.Layer(n).LayerTimer;
        EXPECT_TRUE(TimerRunning(t)) << n;
        EXPECT_GE(TimerGetMs(t), 500u) << n;
    }
    TimerStop(b.Layer(3).LayerTimer);
    EXPECT_TRUE(TimerRunning(b.Layer(2).LayerTimer));
    TimerStop(b.Layer(2).LayerTimer);
}

TEST(LayerCopy, CopiesOfPlayingLayersStartTheirPlayers)
{
    struct Case {
        const char* Line;
        std::vector<u16> Layers;
    } cases[] = {
        {"CopyOBJ 2, 1", {2}},
        {"MoveOBJ 2, 1", {2}},
        {"ChengeOBJ 1, 6", {6}},
        {"ChengeOBJ 6, 1", {6}},
        {"BakToOBJ 1, 0", {1}},
        {"AllBakToOBJ 1, 0", {}},
        {"CopyOBJ 2, 3", {}}, // a stopped file
    };
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(c.Line, [&] {
            for (u32 n : {1u, 3u}) {
                ObjHalf& h = ShownRed(b, n);
                std::snprintf(h.FileName, sizeof h.FileName, "a.anm");
                h.SourceIsAnim = 1;
                h.AniMoveMode = n == 1 ? 2 : 0;
            }
        });
        std::vector<u16> got;
        for (const PlayerStartSeen& s : LayerBench::Starts) got.push_back(s.Layer);
        EXPECT_EQ(got, c.Layers) << c.Line;
    }
}

namespace {

// Every generation byte of the layer set to g.
void SetGens(ObjLayer& l, u8 g)
{
    for (ObjHalf& h : l.Half)
        for (auto& b : h.Gen) b = g;
    l.EFGen = g;
    l.ProgEFAlphaGen = g;
    l.ProgEFMskGen = g;
}

// Running threads counted on the layer: n of each kind.
void SetCounts(ObjLayer& l, u8 n)
{
    l.EFCount = n;
    l.ProgEFCount = n;
    for (ObjHalf& h : l.Half) {
        h.EFSCount = n;
        for (i16& k : h.KindCount) k = n;
    }
}

std::vector<u8> GensOf(const ObjHalf& h)
{
    std::vector<u8> v;
    for (const auto& b : h.Gen) v.push_back(b);
    return v;
}

bool AllUnlike(const std::vector<u8>& gens, u8 a, u8 b)
{
    for (u8 g : gens)
        if (g == a || g == b) return false;
    return true;
}

} // namespace

// Threads work on a layer number: a record copied in starts with no threads
// counted and generations no thread of either record holds; an exchange ends
// the threads of both layers and leaves each its counts.
TEST(LayerCopy, CopiedRecordsGetFreshGenerationsAndNoCounts)
{
    struct Case {
        const char* Line;
        u32 Dest;           // the layer that received a record
        bool DestKeepsCounts; // the exchange: counts stay in place
        u32 Other;          // the other layer, which keeps its counts
        bool OtherFresh;    // its generations moved as well
    } cases[] = {
        {"CopyOBJ 2, 1", 2, false, 1, false},
        {"MoveOBJ 2, 1", 2, false, 1, false},
        {"ChengeOBJ 2, 1", 2, true, 1, true},
    };
    // The source's generations are one above the target's: a target that
    // only raised its own would take the source's threads.
    constexpr u8 kSrcGen = 5, kDestGen = 4, kSrcCount = 2, kDestCount = 1;
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(c.Line, [&] {
            ShownRed(b, 1);
            b.Scene->Put(2, 0, 8, 4, kBenchBlue, 0, 0);
            SetGens(b.Layer(1), kSrcGen);
            SetCounts(b.Layer(1), kSrcCount);
            SetGens(b.Layer(2), kDestGen);
            SetCounts(b.Layer(2), kDestCount);
        });
        const ObjLayer& d = b.Layer(c.Dest);
        const ObjLayer& o = b.Layer(c.Other);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(AllUnlike(GensOf(d.Half[k]), kSrcGen, kDestGen)) << c.Line << " half " << k;
            u8 n = c.DestKeepsCounts ? kDestCount : 0;
            EXPECT_EQ(d.Half[k].EFSCount, n) << c.Line << " half " << k;
            for (i16 kind : d.Half[k].KindCount) EXPECT_EQ(kind, n) << c.Line << " half " << k;
            EXPECT_EQ(o.Half[k].EFSCount, kSrcCount) << c.Line << " half " << k;
            if (c.OtherFresh) {
                EXPECT_TRUE(AllUnlike(GensOf(o.Half[k]), kSrcGen, kDestGen)) << c.Line << " half " << k;
            }
        }
        for (u8 g : {d.EFGen.load(), d.ProgEFAlphaGen.load(), d.ProgEFMskGen.load()})
            EXPECT_TRUE(g != kSrcGen && g != kDestGen) << c.Line;
        EXPECT_EQ(d.EFCount, c.DestKeepsCounts ? kDestCount : 0u) << c.Line;
        EXPECT_EQ(d.ProgEFCount, c.DestKeepsCounts ? kDestCount : 0u) << c.Line;
        EXPECT_EQ(o.EFCount, kSrcCount) << c.Line;
        EXPECT_EQ(o.ProgEFCount, kSrcCount) << c.Line;
    }

    LayerBench b;
    b.Run("BakToOBJ 1, 0", [&] {
        ShownRed(b, 1);
        ObjLayer& l = b.Layer(1);
        SetCounts(l, kSrcCount);
        for (auto& g : l.Half[0].Gen) g = kSrcGen;
        for (auto& g : l.Half[1].Gen) g = kDestGen;
    });
    const ObjLayer& l = b.Layer(1);
    EXPECT_TRUE(AllUnlike(GensOf(l.Half[1]), kSrcGen, kDestGen));
    EXPECT_EQ(l.Half[1].EFSCount, 0);
    for (i16 kind : l.Half[1].KindCount) EXPECT_EQ(kind, 0);
    EXPECT_EQ(l.Half[0].EFSCount, kSrcCount) << "the copied state keeps its tweens";
    EXPECT_EQ(GensOf(l.Half[0]), std::vector<u8>(kGenCount, kSrcGen));
}
