// The scaled blitters: nearest sampling, the smoothed fill, clipping, the
// optional clip rectangle and empty rectangles.
#include <gtest/gtest.h>

#include "gfx/blit.h"
#include "tests/support/picture_fixtures.h"

namespace {

// The same values as the neutral set of the colour kernel test. With them the coloured blitters
// must give what the plain ones give, so one expectation serves both.
const i16 kNeutral[9] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
// Gives each position its own colour, so a wrong sample shows which pixel was taken: (0, 0) is
// 0x100010, (1, 0) is 0x100020 and (0, 1) is 0x200010. Adding 1 to both keeps the result from ever
// being 0, the colour the destinations start with.
u32 Coded(u32 x, u32 y) { return 0x100000u * (1 + y) + 0x10u * (1 + x); }

} // namespace

// DX, DY is the destination pixel looked at and SX, SY the source pixel it must show. When
// halving, rows are sampled from the bottom: destination row 0 is one above the bottom, which
// leads to two above the bottom in the source, row 1. Columns count from the left, so column 1
// takes column 2. Clipping must not shift the sampling: with the destination starting at -2 and
// doubled, column 0 lies two pixels in and shows source column 1.
TEST(BltScaled, NearestSamples)
{
    struct Case {
        const char* Name;
        Rect Dest, Src;
        u32 DX, DY, SX, SY;
    } cases[] = {
        {"double: top-left block", {0, 0, 4, 4}, {0, 0, 2, 2}, 1, 1, 0, 0},
        {"double: bottom-right block", {0, 0, 4, 4}, {0, 0, 2, 2}, 2, 3, 1, 1},
        {"half: every other pixel from the bottom", {0, 0, 2, 2}, {0, 0, 4, 4}, 0, 0, 0, 1},
        {"half: bottom-right", {0, 0, 2, 2}, {0, 0, 4, 4}, 1, 1, 2, 3},
        {"one to one", {1, 1, 3, 3}, {0, 0, 2, 2}, 2, 2, 1, 1},
        {"destination partly off the left", {-2, 0, 2, 4}, {0, 0, 2, 2}, 0, 0, 1, 0},
        {"source partly off the picture", {0, 0, 4, 4}, {-1, 0, 1, 2}, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (bool coloured : {false, true}) {
            CgHolder dst, src;
            MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
            MakeCg(src.get(), 4, 4, Coded);
            // Starts at an arbitrary value, so the check below shows that the blitter wrote the
            // status itself.
            u8 status = 99;
            Rect drawn;
            bool ok = coloured ? BltScaled(dst.get(), &c.Dest, src.get(), &c.Src, 255, kNeutral, 0, &drawn, &status, nullptr)
                               : BltScaledPlain(dst.get(), &c.Dest, src.get(), &c.Src, 255, &drawn, &status, nullptr);
            ASSERT_TRUE(ok) << c.Name;
            EXPECT_EQ(PixelAt(dst.Cg, c.DX, c.DY), Coded(c.SX, c.SY)) << c.Name;
            EXPECT_EQ(status, kBlitReached) << c.Name;
        }
    }
}

TEST(BltScaled, DrawnAreaAfterClipping)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 2, 2, Coded);
    // The source reaches one pixel past the picture on the right: at a ratio
    // of 0.5 the destination loses two columns there.
    Rect dest{-1, 0, 5, 4}, sr{0, 0, 3, 2}, drawn;
    ASSERT_TRUE(BltScaledPlain(dst.get(), &dest, src.get(), &sr, 255, &drawn, nullptr, nullptr));
    // The left edge is cut from -1 to the picture's 0. On the right, 5 less the two lost columns
    // gives 3, so column 3 lies inside the picture but stays black, as the last check confirms.
    EXPECT_EQ(drawn.left, 0);
    EXPECT_EQ(drawn.right, 3);
    EXPECT_EQ(drawn.top, 0);
    EXPECT_EQ(drawn.bottom, 4);
    EXPECT_EQ(PixelAt(dst.Cg, 3, 0), 0u);
}

// Having nothing to draw counts as success: the call returns true, leaves the caller's status
// alone and touches no pixel. Whoever reads the status must therefore set it beforehand.
TEST(BltScaled, EmptyRectanglesLeaveTheStatus)
{
    struct Case {
        const char* Name;
        Rect Dest, Src;
    } cases[] = {
        {"empty destination", {2, 2, 2, 4}, {0, 0, 2, 2}},
        {"inverted destination", {3, 0, 1, 2}, {0, 0, 2, 2}},
        {"empty source", {0, 0, 4, 4}, {1, 1, 1, 2}},
        {"inverted source", {0, 0, 4, 4}, {0, 2, 2, 0}},
        {"source wholly off the picture", {0, 0, 4, 4}, {5, 5, 7, 7}},
        {"destination wholly off the picture", {9, 9, 12, 12}, {0, 0, 2, 2}},
    };
    for (const Case& c : cases) {
        for (bool smooth : {false, true}) {
            CgHolder dst, src;
            MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
            MakeCg(src.get(), 2, 2, Coded);
            u8 status = 77;
            bool ok = smooth ? BltScaledSmoothPlain(dst.get(), &c.Dest, src.get(), &c.Src, 255, nullptr, &status, nullptr)
                             : BltScaledPlain(dst.get(), &c.Dest, src.get(), &c.Src, 255, nullptr, &status, nullptr);
            EXPECT_TRUE(ok) << c.Name;
            EXPECT_EQ(status, 77) << c.Name << " smooth " << smooth;
            for (u32 y = 0; y < 4; ++y)
                for (u32 x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(dst.Cg, x, y), 0u) << c.Name;
        }
    }
}

// The clip limits which pixels are written but does not move the sampling, which still counts from
// the destination rectangle: pixel (2, 2) is 2 / 2 = 1 into the source. Counted from the clip's
// corner it would show Coded(0, 0). Right and bottom are exclusive, so (3, 3) stays black.
TEST(BltScaled, ClipRectangleSkipsPixels)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 2, 2, Coded);
    Rect dest{0, 0, 4, 4}, sr{0, 0, 2, 2}, clip{1, 1, 3, 3};
    ASSERT_TRUE(BltScaledPlain(dst.get(), &dest, src.get(), &sr, 255, nullptr, nullptr, &clip));
    EXPECT_EQ(PixelAt(dst.Cg, 0, 0), 0u);
    EXPECT_EQ(PixelAt(dst.Cg, 1, 1), Coded(0, 0));
    EXPECT_EQ(PixelAt(dst.Cg, 2, 2), Coded(1, 1));
    EXPECT_EQ(PixelAt(dst.Cg, 3, 3), 0u);
}

TEST(BltScaledSmooth, BilinearBlocks)
{
    // One channel (blue) of a 2 x 2 source: 0, 100 over 200, 100.
    u8 level[2][2] = {{0, 100}, {200, 100}};
    CgHolder dst, src;
    MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 2, 2, [&](u32 x, u32 y) { return u32(level[y][x]); });
    Rect dest{0, 0, 4, 4}, sr{0, 0, 2, 2};
    u8 status = 0;
    ASSERT_TRUE(BltScaledSmoothPlain(dst.get(), &dest, src.get(), &sr, 255, nullptr, &status, nullptr));
    // At double size, odd destination pixels fall halfway between two source pixels. (1, 0) is the
    // mean of 0 and 100, and (0, 1) that of 0 and 200. (1, 1) averages 50 from the upper row and
    // 150 from the lower one, giving 100. On the last source column or row there is no further
    // neighbour to mix in.
    struct Case {
        u32 X, Y;
        u32 Blue;
    } cases[] = {
        {0, 0, 0}, {1, 0, 50}, {0, 1, 100}, {1, 1, 100}, // inside the first block
        {2, 0, 100}, {3, 0, 100},                       // the right edge repeats its pixel
        {0, 2, 200}, {1, 2, 150}, {1, 3, 150},          // the bottom row interpolates along x only
    };
    for (const Case& c : cases) EXPECT_EQ(PixelAt(dst.Cg, c.X, c.Y), c.Blue) << c.X << "," << c.Y;
}

TEST(BltScaledSmooth, OneToOneCopiesAndMaskZeroSkips)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 3, 1, [](u32, u32) { return 0u; });
    // Only the middle pixel has mask 0, so it must keep the destination's black even when it is
    // drawn at full opacity.
    MakeCg(src.get(), 3, 1, Coded, [](u32 x, u32) { return u8(x == 1 ? 0 : 255); });
    Rect dest{0, 0, 3, 1}, sr{0, 0, 3, 1};
    for (bool coloured : {false, true}) {
        bool ok = coloured ? BltScaledSmooth(dst.get(), &dest, src.get(), &sr, 255, kNeutral, 0, nullptr, nullptr, nullptr)
                           : BltScaledSmoothPlain(dst.get(), &dest, src.get(), &sr, 255, nullptr, nullptr, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(PixelAt(dst.Cg, 1, 0), 0u);
        // Coded never yields 0, so a nonzero pixel here proves that the fill did write where the
        // mask is 255.
        EXPECT_NE(PixelAt(dst.Cg, 0, 0), 0u);
    }
}

TEST(BltScaledSmooth, HugeMagnificationOnlyVisitsTheDestination)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 8, 8, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 1, 1, [](u32, u32) { return 0x123456u; });
    // The sides are 2,000,000,000 long, which still fits a signed 32-bit integer. Walking the
    // whole rectangle would mean 4 * 10^18 pixels, so the test can finish only if the loops are
    // cut to the 64 pixels of the picture first. With a single source pixel, each of them must
    // come out in its colour.
    Rect dest{-1000000000, -1000000000, 1000000000, 1000000000}, sr{0, 0, 1, 1};
    ASSERT_TRUE(BltScaledSmoothPlain(dst.get(), &dest, src.get(), &sr, 255, nullptr, nullptr, nullptr));
    EXPECT_EQ(PixelAt(dst.Cg, 7, 7), 0x123456u);
}
