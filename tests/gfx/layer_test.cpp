// The layer records' small operations: the area a state covers, the update
// rectangle, the layer ranges, the resets and the move to Half[1].
#include <gtest/gtest.h>

#include "gfx/compositor.h"
#include "gfx/layer.h"
#include "tests/support/scene.h"

namespace {

// Checks the layer operations against rectangles, ranges and counters worked out by hand, mostly
// as tables of cases. The first test uses bare ObjHalf records; the others build a TestScene
// first, because their calls act on the global TheCompositor. What one case leaves there is still
// present in the next, so the tests clear or save the values they compare.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

void SetMargins(CgBuffer* cg, i32 mx, i32 my)
{
    CgHeader h = ReadCgHeader(*cg);
    h.MarginX = mx;
    h.MarginY = my;
    WriteCgHeader(*cg, h);
}

} // namespace

TEST(Layer, RedrawRectOfAState)
{
    // The expected rectangles have one extra pixel on each side. Unscaled and unturned, the origin
    // shifts the destination: left is 10 + 4 - 1 = 13. Otherwise the margins widen it, times the
    // magnification in whole numbers: 50 / 20 gives 2 and 24 / 8 gives 3, so margins of 3 and 2
    // both become 6 and left is 0 - 6 - 1 = -7. An empty source allows no division, and its
    // margins count once.
    struct Case {
        const char* Name;
        u16 W, H, OriginX, OriginY;
        i32 MarginX, MarginY;
        Rect Dest, Src;
        f64 Spin;
        Rect Expect;
        u32 Result;
    } cases[] = {
        {"unscaled at its origin", 20, 8, 4, 2, 0, 0, {10, 10, 30, 18}, {0, 0, 20, 8}, 0, {13, 11, 35, 21}, 0},
        {"scaled: the destination", 20, 8, 0, 0, 0, 0, {0, 0, 40, 16}, {0, 0, 20, 8}, 0, {-1, -1, 41, 17}, 1},
        {"turned: the destination with its margins", 20, 8, 0, 0, 3, 2, {5, 5, 25, 13}, {0, 0, 20, 8}, 30.0,
         {1, 2, 29, 16}, 1},
        {"margins times the whole magnification", 20, 8, 0, 0, 3, 2, {0, 0, 50, 24}, {0, 0, 20, 8}, 30.0,
         {-7, -7, 57, 31}, 1},
        {"an empty source takes the margin alone", 20, 8, 0, 0, 3, 2, {0, 0, 10, 10}, {0, 0, 0, 0}, 0,
         {-4, -3, 14, 13}, 1},
    };
    for (const Case& c : cases) {
        ObjHalf h;
        MakeCg(&h.Cg, c.W, c.H, [](u32, u32) { return 0u; });
        SetOrigin(&h.Cg, c.OriginX, c.OriginY);
        SetMargins(&h.Cg, c.MarginX, c.MarginY);
        h.DestRect = c.Dest;
        h.SrcRect = c.Src;
        h.SpinAngle = c.Spin;
        Rect r;
        EXPECT_EQ(GetLayerRedrawRect(&r, &h), c.Result) << c.Name;
        EXPECT_TRUE(SameRect(r, c.Expect)) << c.Name << ": " << Str(r);
        ReleaseCgBuffer(&h.Cg);
    }
    ObjHalf none;
    Rect r{1, 2, 3, 4};
    // A state without a picture also answers 0, like an unscaled one, so the caller has to look at
    // the rectangle, which must be emptied whatever it held.
    EXPECT_EQ(GetLayerRedrawRect(&r, &none), 0u);
    EXPECT_TRUE(RectIsEmpty(r));
}

TEST(Layer, DirtyRectUnionsWhatMeetsTheScreen)
{
    SceneConfig cfg;
    cfg.W = 64;
    cfg.H = 48;
    TestScene s(cfg);
    // Right and bottom are exclusive: on a screen 64 wide, a left of 64 or a right of 0 misses it.
    // In the last row the first rectangle must replace the empty start value, because a plain
    // union with (0,0,0,0) would give a left of 0 instead of 1.
    struct Case {
        const char* Name;
        std::vector<Rect> Add;
        Rect Expect;
    } cases[] = {
        {"half outside: stored unclipped", {{-10, -10, 5, 5}}, {-10, -10, 5, 5}},
        {"wholly outside: nothing", {{64, 0, 80, 10}, {-5, -5, 0, 0}}, {}},
        {"empty: nothing", {{5, 5, 5, 9}}, {}},
        {"two: their union", {{1, 1, 3, 3}, {10, 10, 12, 12}}, {1, 1, 12, 12}},
    };
    for (const Case& c : cases) {
        CsHold render(RenderLock);
        TheCompositor.PendingDirtyRect = Rect();
        for (const Rect& r : c.Add) AddDirtyRect(&r);
        EXPECT_TRUE(SameRect(TheCompositor.PendingDirtyRect, c.Expect))
            << c.Name << ": " << Str(TheCompositor.PendingDirtyRect);
    }
}

TEST(Layer, SetObjStockTakesOnlyOrderedRanges)
{
    SceneConfig cfg;
    cfg.Layers = 50;
    TestScene s(cfg);
    // The values are three pairs of start and end. A start may equal its end, but an end must lie
    // below the next start, and the last end below the layer count: with 50 layers 49 passes and
    // 50 fails.
    struct Case {
        const char* Name;
        i32 V[6];
        bool Ok;
    } cases[] = {
        {"ordered", {0, 10, 20, 30, 40, 49}, true},
        {"touching ends are refused (b must be below c)", {0, 10, 10, 20, 30, 40}, false},
        {"the last end at the layer count", {0, 10, 20, 30, 40, 50}, false},
        {"a negative start", {-1, 10, 20, 30, 40, 45}, false},
        {"empty ranges", {3, 3, 4, 4, 5, 5}, true},
    };
    for (const Case& c : cases) {
        // A refused call must leave all six values alone. They are saved for each case, since the
        // ranges of an earlier accepted row are still in force.
        u32 before[6];
        for (int i = 0; i < 6; ++i) before[i] = TheCompositor.ObjStockRanges[i];
        EXPECT_EQ(SetObjStock(c.V[0], c.V[1], c.V[2], c.V[3], c.V[4], c.V[5]), c.Ok) << c.Name;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(TheCompositor.ObjStockRanges[i], c.Ok ? u32(c.V[i]) : before[i]) << c.Name << " " << i;
    }
}

TEST(Layer, ResetsReleaseOwnedPicturesAndForgetBorrowedOnes)
{
    SceneConfig cfg;
    TestScene s(cfg);
    CgSlot& slot = TheCompositor.CgTable[1];
    MakeCg(&slot.Cg, 4, 4, [](u32, u32) { return 0x123456u; });
    struct Case {
        const char* Name;
        void (*Reset)(ObjHalf*);
        bool Borrowed;
        bool AniGensKept;
        bool FrameTableKept;
    } cases[] = {
        {"reset, owned", ObjLayerHalfReset, false, false, false},
        {"reset, borrowed", ObjLayerHalfReset, true, false, false},
        {"image reset, owned", ObjLayerHalfResetImage, false, true, true},
        {"image reset, borrowed", ObjLayerHalfResetImage, true, true, true},
    };
    for (const Case& c : cases) {
        ObjHalf h;
        if (c.Borrowed) {
            // The copy shares the slot's pixel block, and CgSlotNo marks it as borrowed. If a
            // reset freed it, slot.Cg would point at released memory, which is why the slot's
            // pixel is read after each reset.
            h.Cg = slot.Cg;
            h.CgSlotNo = 1;
        } else {
            MakeCg(&h.Cg, 4, 4, [](u32, u32) { return 0u; });
        }
        h.FrameCount = 3;
        h.FrameTable[2].Duration = 40;
        h.Trans = TransWindow{1, 2, 3, 4, 5.0};
        h.TransSmooth = 7;
        h.SpinAngle = 12.0;
        std::snprintf(h.FileName, sizeof h.FileName, "a.g00");
        u8 gens[kGenCount];
        // Starting at 250 lets the counters come close to their limit: one at 255 has to step to
        // 0, hence the u8 cast in the comparison below.
        for (u8 g = 0; g < kGenCount; ++g) h.Gen[g] = gens[g] = u8(250 + g);
        c.Reset(&h);
        EXPECT_FALSE(HalfHasPicture(h)) << c.Name;
        EXPECT_EQ(h.CgSlotNo, kSlotOwned) << c.Name;
        EXPECT_EQ(h.FileName[0], 0) << c.Name;
        EXPECT_EQ(h.SpinAngle, 0.0) << c.Name;
        EXPECT_EQ(h.TransSmooth, kDefaultTransSmooth) << c.Name;
        EXPECT_EQ(h.Trans.W, 0) << c.Name;
        EXPECT_EQ(h.FrameCount, c.FrameTableKept ? 3 : 0) << c.Name;
        EXPECT_EQ(h.FrameTable[2].Duration, c.FrameTableKept ? 40u : 0u) << c.Name;
        for (u8 g = 0; g < kGenCount; ++g) {
            bool kept = c.AniGensKept && (g == kGenAniPlayers || g == kGenResetOnly);
            EXPECT_EQ(h.Gen[g].load(), kept ? gens[g] : u8(gens[g] + 1)) << c.Name << " gen " << int(g);
        }
        ASSERT_NE(slot.Cg.Block, nullptr) << c.Name;
        EXPECT_EQ(PixelAt(slot.Cg, 3, 3), 0x123456u) << c.Name << ": the slot's picture stays";
    }
}

TEST(Layer, ToBackMovesAShownStateIntoAnEmptyHalf1)
{
    SceneConfig cfg;
    TestScene s(cfg);
    s.Put(2, 0, 4, 4, 0xFF0000, 6, 6);
    {
        // Clearing after Put leaves only the area that ObjLayerToBack adds. The 4 by 4 picture at
        // 6,6 covers (6,6,10,10), and one pixel more on each side gives (5,5,11,11).
        CsHold render(RenderLock);
        TheCompositor.PendingDirtyRect = Rect();
    }
    // Read before the move, because the counter travels with the state into Half[1] while the one
    // in Half[0] steps on.
    u8 gen = s.Layer(2).Half[0].Gen[kGenOpacity];
    ObjLayerToBack(2);
    ObjLayer& l = s.Layer(2);
    EXPECT_FALSE(HalfHasPicture(l.Half[0]));
    ASSERT_TRUE(HalfHasPicture(l.Half[1]));
    EXPECT_EQ(l.Half[1].DestRect.left, 6);
    EXPECT_EQ(l.Half[1].Gen[kGenOpacity].load(), gen);
    EXPECT_EQ(l.Half[0].Gen[kGenOpacity].load(), u8(gen + 1)) << "threads on the old state end";
    EXPECT_TRUE(SameRect(TheCompositor.PendingDirtyRect, Rect{5, 5, 11, 11}));

    // With a picture in Half[1] already it does nothing.
    s.Put(2, 0, 2, 2, 0x00FF00, 0, 0);
    ObjLayerToBack(2);
    ASSERT_TRUE(HalfHasPicture(l.Half[0]));
    EXPECT_EQ(PixelAt(l.Half[0].Cg, 0, 0), 0x00FF00u);
    EXPECT_EQ(PixelAt(l.Half[1].Cg, 0, 0), 0xFF0000u);
}
