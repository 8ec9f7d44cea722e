// The pixel operations with the values their integer arithmetic gives.
#include <gtest/gtest.h>

#include "gfx/pixel_ops.h"

namespace {

// Fields follow the byte order the operations use, so braces in the case tables list blue first.
struct Px {
    u8 B, G, R;
};

} // namespace

// Each channel moves by (to - from) * alpha >> 8. From 0 to 255 at 128 that is 32640 >> 8 = 127.
// The arithmetic shift rounds down, so -200 * 1 >> 8 gives -1 and 200 becomes 199. Alpha 255 has
// to copy, since 1 * 255 >> 8 would be 0.
TEST(PixelOps, BlendToward)
{
    struct Case {
        const char* Name;
        Px From, To;
        u8 Alpha;
        Px Expect;
        // kPixelMoved means the target is not reached yet, even when the step rounds to 0, as 1 *
        // 200 >> 8 does.
        u8 Result;
    } cases[] = {
        {"0 toward 255 at 128", {0, 0, 0}, {255, 255, 255}, 128, {127, 127, 127}, kPixelMoved},
        {"already there", {10, 20, 30}, {10, 20, 30}, 7, {10, 20, 30}, kPixelReached},
        {"255 copies", {0, 0, 0}, {1, 2, 3}, 255, {1, 2, 3}, kPixelReached},
        {"downward shifts arithmetically", {200, 200, 200}, {0, 100, 199}, 1, {199, 199, 199}, kPixelMoved},
        {"a small step may not move", {100, 100, 100}, {101, 100, 100}, 200, {100, 100, 100}, kPixelMoved},
    };
    for (const Case& c : cases) {
        u8 p[3] = {c.From.B, c.From.G, c.From.R};
        u8 t[3] = {c.To.B, c.To.G, c.To.R};
        EXPECT_EQ(PixelBlendToward(p, t, c.Alpha), c.Result) << c.Name;
        EXPECT_EQ(p[0], c.Expect.B) << c.Name;
        EXPECT_EQ(p[1], c.Expect.G) << c.Name;
        EXPECT_EQ(p[2], c.Expect.R) << c.Name;
    }
}

TEST(PixelOps, LightAddAndSaturation)
{
    enum Op { Light, Add, Sai };
    struct Case {
        const char* Name;
        Op Kind;
        Px From;
        // Red first, the reverse of Px: 256ths for Light, plain steps for Add, percent for Sai.
        // Light +128 on 100 adds 155 * 128 >> 8 = 77. Sai at 200 on pure red 200 has mean 66, so
        // red comes to 66 + 134 * 2 = 334, 79 over 255.
        i32 R, G, B;
        Px Expect;
    } cases[] = {
        {"light 256 whitens red", Light, {10, 20, 30}, 256, 0, 0, {10, 20, 255}},
        {"light -256 blackens red", Light, {10, 20, 30}, -256, 0, 0, {10, 20, 0}},
        {"light +128 and -128", Light, {100, 100, 100}, 128, -128, 0, {100, 50, 177}},
        {"light -1 floors", Light, {100, 100, 100}, 0, 0, -1, {99, 100, 100}},
        {"light beyond 256 holds white", Light, {100, 100, 100}, 0, 0, 600, {255, 100, 100}},
        {"light beyond -256 holds black", Light, {100, 100, 100}, -600, 0, 0, {100, 100, 0}},
        {"add clamps", Add, {250, 5, 100}, 1, -10, 10, {255, 0, 101}},
        {"add of zero changes nothing", Add, {1, 2, 3}, 0, 0, 0, {1, 2, 3}},
        {"200% on pure red drops all by 79", Sai, {0, 0, 200}, 200, 200, 200, {0, 0, 255}},
        {"200% around the mean", Sai, {90, 60, 30}, 200, 200, 200, {120, 60, 0}},
        {"0% greys", Sai, {90, 60, 30}, 0, 0, 0, {60, 60, 60}},
        {"100% is neutral", Sai, {1, 2, 3}, 100, 100, 100, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        u8 p[3] = {c.From.B, c.From.G, c.From.R};
        if (c.Kind == Light) PixelLight(p, c.R, c.G, c.B);
        if (c.Kind == Add) PixelColorAdd(p, c.R, c.G, c.B);
        if (c.Kind == Sai) PixelSai(p, c.R, c.G, c.B);
        EXPECT_EQ(p[0], c.Expect.B) << c.Name;
        EXPECT_EQ(p[1], c.Expect.G) << c.Name;
        EXPECT_EQ(p[2], c.Expect.R) << c.Name;
    }
}

TEST(PixelOps, SaiCopyWritesTheDestinationOnly)
{
    u8 src[3] = {0, 0, 200}, dst[3] = {7, 7, 7};
    PixelSaiCopy(src, dst, 200, 200, 200);
    EXPECT_EQ(dst[2], 255);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(src[2], 200);
    // Neutral percentages must give the source's 200 again; working from the previous dst would
    // leave 255.
    PixelSaiCopy(src, dst, 100, 100, 100);
    EXPECT_EQ(dst[2], 200);
}

TEST(PixelOps, StatusFromTheResults)
{
    EXPECT_EQ(BlitStatusOf(kPixelReached), kBlitReached);
    EXPECT_EQ(BlitStatusOf(kPixelNotDrawn), kBlitNothingDrawn);
    // Results combine as flags; both together no longer count as either pure status.
    EXPECT_EQ(BlitStatusOf(kPixelReached | kPixelNotDrawn), kBlitMixed);
    EXPECT_EQ(BlitStatusOf(kPixelMoved), kBlitMixed);
}
