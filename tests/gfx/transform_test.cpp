// Spins, trans-window rendering and frame stretching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/transform.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Gives each pixel a colour that names its own position: red is 1 + y, green is 1 + x and blue is
// 1, so (10, 2) becomes 0x030B01. A failed comparison then shows which source pixel was taken
// instead. No result is 0, so a sample can't be mistaken for a blank destination. Both coordinates
// must stay below 255, or one channel carries into the next.
u32 Coded(u32 x, u32 y) { return 0x10000u * (1 + y) + 0x100u * (1 + x) + 1; }

} // namespace

// Checks the size of the turned picture and the margins in its header. For these cases each margin
// is half the growth of that side, negative when the side shrinks: at 90 degrees (10 - 20) / 2 =
// -5 and (20 - 10) / 2 = 5; at 45 degrees (21 - 20) / 2 truncates to 0.
TEST(SpinCg, Geometry)
{
    struct Case {
        i32 Angle;
        u32 W, H;
        i32 MarginX, MarginY;
    } cases[] = {
        {90, 10, 20, -5, 5},
        {0, 20, 10, 0, 0},
        {180, 20, 10, 0, 0},
        {45, 21, 21, 0, 5},
    };
    for (const Case& c : cases) {
        CgHolder src, out;
        MakeCg(src.get(), 20, 10, Coded);
        ASSERT_TRUE(SpinCg(src.get(), out.get(), c.Angle)) << c.Angle;
        CgHeader h = ReadCgHeader(out.Cg);
        EXPECT_EQ(h.Width, c.W) << c.Angle;
        EXPECT_EQ(h.Height, c.H) << c.Angle;
        EXPECT_EQ(h.MarginX, c.MarginX) << c.Angle;
        EXPECT_EQ(h.MarginY, c.MarginY) << c.Angle;
        // The source was made without a mask function, yet the turned picture has a mask plane,
        // even at angle 0.
        EXPECT_NE(out->Mask, nullptr);
    }
}

TEST(SpinCg, PixelsFollowTheFixedPointTurn)
{
    CgHolder src, out;
    MakeCg(src.get(), 20, 10, Coded);
    ASSERT_TRUE(SpinCg(src.get(), out.get(), 37));
    // The fixed-point factors of 37 degrees are S = 616, C = 817: destination
    // (10, 8), at (-1, -2) from the centre (11, 10) of the 22 x 20 result,
    // shows source ((-817 + 1232) >> 10) + 10, ((-616 - 1634) >> 10) + 5).
    EXPECT_EQ(PixelAt(out.Cg, 10, 8), Coded(10, 2));
    EXPECT_EQ(CgGetMask(out.get(), 10, 8), 255);
    // A zero angle must be an exact copy, with no shift from the centre arithmetic.
    CgHolder same;
    ASSERT_TRUE(SpinCg(src.get(), same.get(), 0));
    for (u32 y = 0; y < 10; ++y)
        for (u32 x = 0; x < 20; ++x) ASSERT_EQ(PixelAt(same.Cg, x, y), Coded(x, y));
}

TEST(SpinCg, EveryPixelAtAnyAngleFollowsTheFixedPointTurn)
{
    // The whole result against the rule pixel by pixel: each destination
    // pixel shows the source pixel its turned centre offset lands on, or
    // nothing (mask 0) when that lies outside the picture.
    CgHolder src;
    // Odd sides make the halved centre round down: 23 / 2 is 11 and 11 / 2 is 5.
    MakeCg(src.get(), 23, 11, Coded);
    // These angles reach all four quadrants, so both factors take both signs, and none is a whole
    // quarter turn, which follows a different mapping.
    for (i32 angle : {1, 37, 137, 200, 271, -45, 359}) {
        CgHolder out;
        ASSERT_TRUE(SpinCg(src.get(), out.get(), angle)) << angle;
        // The conversion to radians is done in float and widened only afterwards. Doing it in
        // double could move a product across a whole number and change the truncated factor below
        // by one, which shifts pixels far from the centre.
        f64 th = f64(float(angle) * 3.1415927f / 180.0f);
        // Factors are scaled by 1024, which the shift by 10 undoes. They are truncated towards
        // zero: at -45 degrees the sine gives -724.07, so S is -724 and not -725.
        i32 S = i32(std::trunc(std::sin(th) * 1024)), C = i32(std::trunc(std::cos(th) * 1024));
        i32 W = i32(CgWidth(out.Cg)), H = i32(CgHeight(out.Cg));
        for (i32 y = 0; y < H; ++y)
            for (i32 x = 0; x < W; ++x) {
                i32 ox = x - W / 2, oy = y - H / 2;
                // The shift rounds down for negative sums, unlike a division: -2250 >> 10 is -3,
                // where -2250 / 1024 would be -2. The source centre is added after the shift, so
                // the rounding applies to the offset alone.
                i32 fx = ((C * ox - S * oy) >> 10) + 23 / 2, fy = ((S * ox + C * oy) >> 10) + 11 / 2;
                bool inside = fx >= 0 && fy >= 0 && fx < 23 && fy < 11;
                ASSERT_EQ(CgGetMask(out.get(), u32(x), u32(y)), inside ? 255 : 0) << angle << " at " << x << "," << y;
                // Outside the source only the mask is specified; the colour there is left
                // unchecked.
                if (inside) {
                    ASSERT_EQ(PixelAt(out.Cg, u32(x), u32(y)), Coded(u32(fx), u32(fy))) << angle;
                }
            }
    }
}

// Turning whole offsets from W / 2 would not achieve this on even sides: in a half turn of a
// picture 20 wide, column 0 would land on 10 - (0 - 10) = 20, one past the last column.
TEST(SpinCg, AQuarterTurnShowsEveryPixelOnce)
{
    // A whole number of quarter turns maps the pixels' centres onto each
    // other: every source pixel is shown once, whatever the parity of the
    // sides, and the mask is opaque all over.
    struct Case {
        i32 Angle;
        // The angle reduced by hand to 0 to 3 quarters, so -90 counts as 3 and 450 as 1.
        int Quarters;
    } cases[] = {{90, 1}, {180, 2}, {270, 3}, {-90, 3}, {360, 0}, {450, 1}, {-180, 2}, {720, 0}};
    // The four sizes cover every pairing of odd and even sides.
    struct Size {
        u32 W, H;
    } sizes[] = {{23, 11}, {20, 10}, {101, 60}, {8, 9}};
    for (const Size& z : sizes) {
        CgHolder src;
        MakeCg(src.get(), u16(z.W), u16(z.H), Coded);
        for (const Case& c : cases) {
            CgHolder out;
            ASSERT_TRUE(SpinCg(src.get(), out.get(), c.Angle)) << c.Angle;
            bool across = c.Quarters % 2 == 1;
            u32 W = across ? z.H : z.W, H = across ? z.W : z.H;
            ASSERT_EQ(CgWidth(out.Cg), W) << c.Angle << " of " << z.W << " x " << z.H;
            ASSERT_EQ(CgHeight(out.Cg), H) << c.Angle << " of " << z.W << " x " << z.H;
            for (u32 y = 0; y < H; ++y)
                for (u32 x = 0; x < W; ++x) {
                    u32 sx = x, sy = y;
                    // One quarter turn here is counter-clockwise: the top row of the result shows
                    // the source's right column. For 23 x 11, destination (0, 0) takes source (22,
                    // 0). RotateCgGdip turns the other way for the same angle.
                    if (c.Quarters == 1) sx = z.W - 1 - y, sy = x;
                    if (c.Quarters == 2) sx = z.W - 1 - x, sy = z.H - 1 - y;
                    if (c.Quarters == 3) sx = y, sy = z.H - 1 - x;
                    ASSERT_EQ(PixelAt(out.Cg, x, y), Coded(sx, sy))
                        << c.Angle << " of " << z.W << " x " << z.H << " at " << x << "," << y;
                    ASSERT_EQ(CgGetMask(out.get(), x, y), 255) << c.Angle << " at " << x << "," << y;
                }
        }
    }
}

TEST(SpinCg, KeepsTheSourceMaskAndRefusesDib)
{
    CgHolder src, out, dib;
    // The mask varies by column, so a copied mask can be told from one filled with 255.
    MakeCg(src.get(), 4, 4, Coded, [](u32 x, u32) { return u8(x * 10); });
    ASSERT_TRUE(SpinCg(src.get(), out.get(), 0));
    EXPECT_EQ(CgGetMask(out.get(), 3, 1), 30);
    ASSERT_TRUE(CreateDibCg(dib.get(), 4, 4));
    // Refusal is by return value, for a DIB-backed source here and for an empty one below.
    EXPECT_FALSE(SpinCg(dib.get(), out.get(), 0));
    CgHolder empty;
    EXPECT_FALSE(SpinCg(empty.get(), out.get(), 10));
}

TEST(RotateCgGdip, SizeAndSamples)
{
    struct Case {
        f64 Angle;
        // Size of the window before it is turned; W and H below are the size of the picture that
        // comes out.
        i32 TW, TH;
        u32 W, H;
        u32 DX, DY, SX, SY; // a nearest sample
        bool Masked;        // a turned render has a mask, also from a source without one
    } cases[] = {
        {0, 40, 20, 40, 20, 5, 3, 2, 1, false},     // scaled by two
        {360.5, 40, 20, 40, 20, 5, 3, 2, 1, false}, // the integer part modulo 360 is 0: no turn
        {180, 20, 10, 20, 10, 0, 0, 19, 9, true},   // a half turn mirrors both ways
        {90, 20, 10, 10, 20, 7, 2, 2, 2, true},     // a quarter turn clockwise, centred in the picture
    };
    for (const Case& c : cases) {
        CgHolder src, out;
        MakeGdipCg(src.get(), 20, 10, Coded);
        u32 w = 0, h = 0;
        // Smoothing 0 takes the nearest sample at pixel centres: at double size, destination (5,
        // 3) maps to (5.5 / 2, 3.5 / 2) = (2.75, 1.75), which is source pixel (2, 1).
        ASSERT_TRUE(RotateCgGdip(out.get(), src.get(), &w, &h, c.TW, c.TH, 0, 0, 20, 10, c.Angle, 0)) << c.Angle;
        EXPECT_EQ(w, c.W) << c.Angle;
        EXPECT_EQ(h, c.H) << c.Angle;
        EXPECT_EQ(CgBackingOf(out.Cg), CgBacking::GdipCg);
        CgHeader hd = ReadCgHeader(out.Cg);
        EXPECT_EQ(std::string(hd.Magic, 8), "VANUCG01");
        EXPECT_EQ(hd.Width, c.W);
        EXPECT_EQ(PixelAt(out.Cg, c.DX, c.DY), Coded(c.SX, c.SY)) << c.Angle;
        EXPECT_EQ(out->Mask != nullptr, c.Masked) << c.Angle;
        if (c.Masked) { EXPECT_EQ(CgGetMask(out.get(), c.DX, c.DY), 255) << c.Angle; }
    }
}

// A render into a picture of the size it makes keeps the picture's pages
// and leaves the bytes a render into nothing leaves: the earlier render's
// pixels, mask, header fields and file name do not show through.
TEST(RotateCgGdip, ARenderIntoItsOwnSizeEqualsAFreshOne)
{
    struct Case {
        const char* Name;
        // The first angle and width shape the picture that is then rendered into again. Turns of
        // 30, -30 and 210 degrees have the same absolute sine and cosine, hence the same bounding
        // box, so those cases keep their size.
        f64 FirstAngle, Angle;
        i32 FirstW, W;
        bool Kept; // the size holds
    } cases[] = {
        {"unturned again", 0, 0, 40, 40, true},
        {"turned the other way", 30, -30, 40, 40, true},
        {"turned half a turn further", 30, 210, 40, 40, true},
        {"turned after unturned: a larger picture", 0, 30, 40, 40, false},
        {"another size", 0, 0, 40, 30, false},
    };
    for (const Case& c : cases) {
        CgHolder src, fresh, reused;
        MakeGdipCg(src.get(), 40, 20, Coded, [](u32 x, u32) { return u8(x * 6); });
        ASSERT_TRUE(RotateCgGdip(reused.get(), src.get(), nullptr, nullptr, c.FirstW, 20, 0, 0, 40, 20, c.FirstAngle, 1))
            << c.Name;
        CgHeader h = ReadCgHeader(reused.Cg);
        // Header fields and a file name are planted so that leftovers from the earlier picture
        // would be noticed.
        h.MarginX = 7;
        h.OriginY = 3;
        WriteCgHeader(reused.Cg, h);
        ASSERT_TRUE(SetCgFileName(reused->FileName, "old.cg")) << c.Name;
        const u8* pages = reused->Pixels;
        ASSERT_TRUE(RotateCgGdip(reused.get(), src.get(), nullptr, nullptr, c.W, 20, 0, 0, 40, 20, c.Angle, 1)) << c.Name;
        ASSERT_TRUE(RotateCgGdip(fresh.get(), src.get(), nullptr, nullptr, c.W, 20, 0, 0, 40, 20, c.Angle, 1)) << c.Name;
        // (A new picture may be given the freed pages again.)
        if (c.Kept) {
            EXPECT_EQ(reused->Pixels, pages) << c.Name;
        }
        // Sizes must match before the byte comparisons, which read as many bytes from the reused
        // picture as the fresh one has.
        ASSERT_EQ(CgWidth(reused.Cg), CgWidth(fresh.Cg)) << c.Name;
        ASSERT_EQ(CgHeight(reused.Cg), CgHeight(fresh.Cg)) << c.Name;
        // Whole strides are compared, so any row padding must be equal too.
        size_t bytes = size_t(fresh->Gdip->Stride) * CgHeight(fresh.Cg);
        EXPECT_TRUE(std::equal(fresh->Header, fresh->Header + kCgHeaderSize, reused->Header)) << c.Name;
        EXPECT_TRUE(std::equal(fresh->Pixels, fresh->Pixels + bytes, reused->Pixels)) << c.Name;
        ASSERT_NE(reused->Mask, nullptr) << c.Name;
        EXPECT_TRUE(std::equal(fresh->Mask, fresh->Mask + bytes, reused->Mask)) << c.Name;
        EXPECT_EQ(reused->FileName, nullptr) << c.Name;
    }
}

// A trans render turned by a whole number of quarter turns, at the window's
// own size, maps every pixel's centre onto one of the source: each source
// pixel shows once, from either backing, in the vector rows and the pixel
// by pixel ones, nearest or smoothed.
TEST(RotateCgGdip, AQuarterTurnShowsEveryPixelOnce)
{
    struct Size {
        u16 W, H;
    } sizes[] = {{23, 11}, {20, 10}, {41, 24}};
    for (bool vector : {true, false})
        for (bool image : {true, false})
            for (const Size& z : sizes)
                for (int angle : {90, 180, 270, -90, 450})
                    for (u8 smoothing : {u8(0), u8(2)}) {
                        TransformVectorAllowed = vector;
                        CgHolder src, out;
                        if (image) MakeGdipCg(src.get(), z.W, z.H, Coded);
                        else MakeCg(src.get(), z.W, z.H, Coded);
                        u32 w = 0, h = 0;
                        ASSERT_TRUE(RotateCgGdip(out.get(), src.get(), &w, &h, z.W, z.H, 0, 0, z.W, z.H, angle,
                                                 smoothing));
                        // The remainder keeps the sign of a negative angle, hence the added 360:
                        // -90 becomes 270 and then 3, while 450 becomes 1.
                        int q = ((angle % 360) + 360) % 360 / 90;
                        std::string name = std::to_string(angle) + " of " + std::to_string(z.W) + " x " +
                                           std::to_string(z.H) + (vector ? ", vector" : ", pixel by pixel") +
                                           (image ? ", image" : ", block") + ", smoothing " +
                                           std::to_string(smoothing);
                        ASSERT_EQ(w, q % 2 ? z.H : z.W) << name;
                        ASSERT_EQ(h, q % 2 ? z.W : z.H) << name;
                        for (u32 y = 0; y < h; ++y)
                            for (u32 x = 0; x < w; ++x) {
                                u32 sx = x, sy = y;
                                // Clockwise: the top row shows the source's left column read from
                                // the bottom up, the opposite of SpinCg's quarter turn.
                                if (q == 1) sx = y, sy = z.H - 1 - x;
                                if (q == 2) sx = z.W - 1 - x, sy = z.H - 1 - y;
                                if (q == 3) sx = z.W - 1 - y, sy = x;
                                // Exact equality is required of smoothed renders as well: a sample
                                // that falls on a pixel's centre has nothing to blend with its
                                // neighbours.
                                ASSERT_EQ(PixelAt(out.Cg, x, y), Coded(sx, sy)) << name << " at " << x << "," << y;
                            }
                    }
    // The last pass leaves the switch false, and tests that run later in the same program would
    // then skip the vector rows.
    TransformVectorAllowed = true;
}

TEST(RotateCgGdip, SmoothingFiltersWithinTolerance)
{
    CgHolder src, out;
    // A horizontal ramp of blue.
    MakeGdipCg(src.get(), 16, 16, [](u32 x, u32) { return x * 16; }, [](u32, u32) { return u8(255); });
    u32 w = 0, h = 0;
    ASSERT_TRUE(RotateCgGdip(out.get(), src.get(), &w, &h, 32, 32, 0, 0, 16, 16, 0, 2));
    ASSERT_NE(out->Mask, nullptr);
    // Two columns at either edge are left out, since the filter there reaches past the ramp.
    for (u32 x = 2; x < 30; ++x) {
        // The position is cut to a whole source column before scaling. For x = 10 it is 4.75,
        // giving 64, while exact interpolation gives 76; the tolerance of 16, one step of the
        // ramp, covers that gap.
        i32 expect = i32((x + 0.5) / 2 - 0.5) * 16; // between the two nearest samples
        i32 got = i32(PixelAt(out.Cg, x, 10) & 0xFF);
        EXPECT_LE(std::abs(got - expect), 16) << x;
    }
    EXPECT_EQ(CgGetMask(out.get(), 10, 10), 255);
}

TEST(RotateCgGdip, FromABlockPicture)
{
    CgHolder src, out;
    // Uneven weights for x and y expose swapped axes: (6, 1) gives 181 but (1, 6) gives 36. The
    // largest value, 217, still fits a byte.
    MakeCg(src.get(), 8, 8, Coded, [](u32 x, u32 y) { return u8(30 * x + y); });
    u32 w = 0, h = 0;
    ASSERT_TRUE(RotateCgGdip(out.get(), src.get(), &w, &h, 8, 8, 0, 0, 8, 8, 0, 0));
    EXPECT_EQ(PixelAt(out.Cg, 6, 1), Coded(6, 1));
    // The block picture's own mask goes with its image.
    ASSERT_NE(out->Mask, nullptr);
    EXPECT_EQ(CgGetMask(out.get(), 6, 1), u8(181));
    EXPECT_EQ(CgGetMask(out.get(), 0, 7), u8(7));
    CgHolder empty;
    EXPECT_FALSE(RotateCgGdip(out.get(), empty.get(), &w, &h, 8, 8, 0, 0, 8, 8, 0, 0));
    // The source was block-backed, but the picture rendered from it has no block.
    EXPECT_EQ(out->Block, nullptr);
}

TEST(BltGdipRotate, NeedsImageLibraryPictures)
{
    CgHolder a, b;
    MakeCg(a.get(), 4, 4, Coded);
    MakeGdipCg(b.get(), 4, 4, Coded);
    // A block picture is refused as source and, in the next call, as destination.
    // BltGdipRotateFromDib accepts the same block source as long as the destination is an
    // image-library picture.
    EXPECT_FALSE(BltGdipRotate(b.get(), a.get(), 0, 0, 4, 4, 0, 0, 4, 4, 0, 0));
    EXPECT_FALSE(BltGdipRotate(a.get(), b.get(), 0, 0, 4, 4, 0, 0, 4, 4, 0, 0));
    EXPECT_TRUE(BltGdipRotateFromDib(b.get(), a.get(), 0, 0, 4, 4, 0, 0, 4, 4, 0, 0));
}

TEST(StretchWindowFrame, WidensAndNarrows)
{
    struct Case {
        const char* Name;
        u16 DestW;
        // Column K is where the frame is altered. A positive N shows it N + 1 times; a negative N
        // drops -N columns, ending just before K, or in centre mode starting at K + N / 2. With K
        // 10 and N -4 centred, columns 8 to 11 go, so destination 8 shows source 12.
        u16 K;
        i32 N;
        u8 Centre;
        // In these cases the destination width plus N, not the width drawn: 35 + 5 = 40.
        i32 Result;
        std::vector<std::pair<u32, u32>> Columns; // destination column: source column
        std::vector<u32> Clear;                   // destination columns with mask 0
    } cases[] = {
        {"k 10, n 5 repeats column 10 six times", 35, 10, 5, 0, 40,
         {{9, 9}, {10, 10}, {11, 10}, {15, 10}, {16, 11}, {34, 29}}, {}},
        {"n -5 skips the columns before k", 25, 10, -5, 0, 20, {{4, 4}, {5, 10}, {24, 29}}, {}},
        {"centre mode marks k + n / 2", 26, 10, -4, 1, 22, {{7, 7}, {8, 12}, {25, 29}}, {}},
        {"a wider destination ends transparent", 40, 10, 5, 0, 45, {{34, 29}}, {35, 39}},
    };
    for (const Case& c : cases) {
        CgHolder src, dst;
        MakeCg(src.get(), 30, 2, Coded, [](u32, u32) { return u8(200); });
        // The destination starts with mask 1, so both the copied 200 and the cleared 0 prove that
        // a column was written.
        MakeCg(dst.get(), c.DestW, 2, [](u32, u32) { return 0u; }, [](u32, u32) { return u8(1); });
        EXPECT_EQ(StretchWindowFrame(dst.get(), src.get(), c.K, c.N, c.Centre), c.Result) << c.Name;
        for (auto [d, s] : c.Columns) {
            EXPECT_EQ(PixelAt(dst.Cg, d, 1), Coded(s, 1)) << c.Name << " column " << d;
            EXPECT_EQ(CgGetMask(dst.get(), d, 1), 200) << c.Name << " column " << d;
        }
        for (u32 d : c.Clear) EXPECT_EQ(CgGetMask(dst.get(), d, 0), 0) << c.Name << " column " << d;
    }
}

TEST(StretchWindowFrame, TooNarrowIsAScriptError)
{
    CgHolder src, dst;
    MakeCg(src.get(), 30, 2, Coded);
    MakeCg(dst.get(), 34, 2, [](u32, u32) { return 0u; });
    // The frame needs 30 + 5 = 35 columns and the destination has 34, so the call returns 0 and
    // the first pixel keeps its blank colour.
    EXPECT_EQ(StretchWindowFrame(dst.get(), src.get(), 10, 5, 0), 0);
    EXPECT_EQ(PixelAt(dst.Cg, 0, 0), 0u);
}
