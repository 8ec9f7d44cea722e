// The paint pass in bands: the split of rows into bands, and every layer
// path and whole-screen mode composed in 2, 3 and 4 bands giving the bytes
// of one band, over the whole screen, a single row, an area narrower than a
// vector and an inner block. The bands run on the calling thread here (no
// pool is started); paint_bands_thread_test.cpp runs them on the pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "gfx/blit.h"
#include "gfx/compositor.h"
#include "gfx/paint.h"
#include "gfx/paint_bands.h"
#include "tests/support/paint_bands_cases.h"
#include "tests/support/scene.h"

TEST(PaintBands, TheSplitCoversTheRowsOnceAndKeepsSmallAreasWhole)
{
    struct Case {
        const char* Name;
        u32 Bands, MinPixels;
        i32 Top, Bottom;
        i64 Width;
        u32 Expect;
    } cases[] = {
        {"four threads, small bands", 4, 1, 0, 720, 1280, 4 * kBandsPerThread},
        {"two threads", 2, 1, 0, 720, 1280, 2 * kBandsPerThread},
        {"one row", 4, 1, 10, 11, 1280, 1},
        {"two rows into at most two", 4, 1, 10, 12, 1280, 2},
        {"three rows into three", 4, 1, 0, 3, 1, 3},
        {"a 200 x 100 rectangle at the default minimum", 4, kBandMinPixelsDefault, 0, 100, 200, 1},
        {"a whole frame at the default minimum", 4, kBandMinPixelsDefault, 0, 720, 1280, 4 * kBandsPerThread},
        {"a sprite of 400 x 400", 4, kBandMinPixelsDefault, 0, 400, 400, 400 * 400 / kBandMinPixelsDefault},
        {"two bands' worth of pixels", 4, 1000, 0, 20, 100, 2},
        {"one band asked", 1, 1, 0, 720, 1280, 1},
        {"no width", 4, 1, 0, 720, 0, 1},
        {"an empty range", 4, 1, 5, 5, 100, 1},
    };
    for (const Case& c : cases) {
        PaintBands = c.Bands;
        BandMinPixels = c.MinPixels;
        u32 n;
        {
            PaintBandScope scope;
            n = BandsFor(c.Top, c.Bottom, c.Width);
        }
        EXPECT_EQ(n, c.Expect) << c.Name;
        EXPECT_EQ(BandsFor(c.Top, c.Bottom, c.Width), 1u) << c.Name << ": no scope, one band";
        // The bands are contiguous, in order, and none is empty.
        EXPECT_EQ(BandRow(c.Top, c.Bottom, 0, n), c.Top) << c.Name;
        EXPECT_EQ(BandRow(c.Top, c.Bottom, n, n), c.Bottom) << c.Name;
        for (u32 k = 0; k < n && c.Bottom > c.Top; ++k)
            EXPECT_LT(BandRow(c.Top, c.Bottom, k, n), BandRow(c.Top, c.Bottom, k + 1, n)) << c.Name << " band " << k;
    }
    PaintBands = 1;
    BandMinPixels = kBandMinPixelsDefault;
}

TEST(PaintBands, EveryBandRunsOnceAndTheResultsAreCombined)
{
    std::vector<int> seen(40, 0);
    struct Ctx {
        std::vector<int>* Seen;
    } ctx{&seen};
    u8 acc = RunBands(3, 37, 4,
                      [](void* p, i32 top, i32 bottom) -> u8 {
                          for (i32 r = top; r < bottom; ++r) ++(*static_cast<Ctx*>(p)->Seen)[size_t(r)];
                          return u8(1u << (top % 3));
                      },
                      &ctx);
    for (i32 r = 0; r < 40; ++r) EXPECT_EQ(seen[size_t(r)], r >= 3 && r < 37 ? 1 : 0) << "row " << r;
    EXPECT_NE(acc, 0);
}

TEST(PaintBands, EveryLayerPathAndScreenModeGivesTheBytesOfOneBand)
{
    for (const BandScene& scene : BandScenes())
        for (const BandArea& area : BandAreas()) {
            std::vector<u8> one = ComposeInBands(scene, area, 1);
            ASSERT_FALSE(one.empty()) << scene.Name;
            for (u32 bands : {2u, 3u, 4u})
                EXPECT_TRUE(ComposeInBands(scene, area, bands) == one)
                    << scene.Name << ", " << area.Name << ", " << bands << " bands";
        }
}
