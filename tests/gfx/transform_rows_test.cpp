// The trans windows' transformed draws, eight pixels at a time (and in
// copied runs where the draw is unturned) held byte for byte to the pixel
// by pixel walk through the inverse transform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/transform.h"
#include "tests/support/picture_fixtures.h"

namespace {

size_t ImageBytes(const CgBuffer& cg) { return CgRowBytes(CgWidth(cg)) * CgHeight(cg); }

void Scramble(u8* p, size_t n, std::mt19937& rng)
{
    for (size_t i = 0; i < n; ++i) p[i] = u8(rng());
}

struct Case {
    const char* Name;
    u16 SrcW, SrcH, DestW, DestH;
    i32 Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh;
    f64 Angle;
};

const Case kCases[] = {
    {"same size, no turn", 37, 23, 37, 23, 0, 0, 37, 23, 0, 0, 37, 23, 0},
    {"magnified by 2.5, no turn", 20, 11, 64, 40, 3, 2, 50, 28, 0, 0, 20, 11, 0},
    {"reduced to a third", 90, 61, 40, 30, 1, 1, 30, 20, 0, 0, 90, 61, 360},
    {"turned 30 degrees", 40, 30, 71, 57, 4, 5, 60, 45, 0, 0, 40, 30, 30},
    {"turned 45 degrees and magnified", 16, 16, 53, 53, 2, 2, 48, 48, 0, 0, 16, 16, 45},
    {"quarter turn", 33, 17, 41, 41, 0, 0, 33, 17, 0, 0, 33, 17, 90},
    {"half turn of a window", 50, 40, 50, 40, 5, 5, 40, 30, 7, 6, 30, 25, 180},
    {"negative fraction of a degree", 41, 29, 45, 33, 0, 0, 45, 33, 0, 0, 41, 29, -17.25},
    {"almost a full turn", 29, 31, 35, 35, 0, 0, 29, 31, 0, 0, 29, 31, 359.9},
    {"two turns and a bit", 27, 19, 33, 33, 0, 0, 27, 19, 0, 0, 27, 19, 725.5},
    {"window past the picture's corner", 30, 20, 45, 45, 0, 0, 40, 30, -6, -4, 45, 30, 12},
    {"destination partly off the picture", 30, 20, 31, 23, -9, -7, 44, 33, 0, 0, 30, 20, 200},
    {"one pixel wide", 9, 9, 5, 21, 2, 0, 1, 21, 0, 0, 9, 9, 3},
    {"a wide strip with an odd width", 203, 7, 211, 39, 0, 0, 211, 13, 0, 0, 203, 7, 7.5},
    // Rows without padding: the last pixel of the top row ends the plane.
    {"unpadded rows turned a little", 64, 24, 64, 24, 0, 0, 64, 24, 0, 0, 64, 24, 1},
    {"unpadded rows unturned", 64, 24, 64, 24, 0, 0, 64, 24, 0, 0, 64, 24, 0},
    {"unpadded rows magnified", 32, 12, 96, 40, 0, 0, 96, 36, 0, 0, 32, 12, 0},
    {"unpadded rows reduced a little", 96, 36, 96, 36, 0, 0, 90, 33, 0, 0, 96, 36, 0},
    {"long rows reduced and turned", 400, 30, 300, 60, 0, 0, 300, 40, 0, 0, 400, 30, -3},
    {"a window inside the source, unturned", 80, 60, 64, 48, 0, 0, 64, 48, 8, 6, 64, 48, 0},
    {"sampled area past the left and top", 40, 30, 64, 48, 0, 0, 64, 48, -10, -8, 40, 30, 0},
    // Turned rows are drawn in bands of rows, block by block of columns.
    {"turned over several bands and column blocks", 600, 100, 1150, 300, 3, 2, 1140, 170, 0, 0, 600, 100, 20},
};

} // namespace

// Every case drawn with the fast rows and pixel by pixel over a scrambled
// destination, image and mask, nearest and smoothed, from an image-library
// source and from a block-backed one; each is compared byte for byte with
// the pixel by pixel draw.
TEST(TransformDraw, RowsGiveTheReferenceBytes)
{
    std::mt19937 rng(11);
    for (const Case& c : kCases) {
        for (u8 smoothing : {u8(0), u8(1)}) {
            for (bool vector : {true, false}) {
                for (bool fromBlock : {false, true}) {
                    std::string what = std::string(c.Name) + (smoothing ? ", smoothed" : ", nearest") +
                                       (vector ? ", vector" : ", pixel by pixel") +
                                       (fromBlock ? ", block source" : "");
                    CgHolder src, dest;
                    auto black = [](u32, u32) { return 0u; };
                    if (fromBlock) MakeCg(src.get(), c.SrcW, c.SrcH, black);
                    else MakeGdipCg(src.get(), c.SrcW, c.SrcH, black, [](u32, u32) { return u8(0); });
                    ASSERT_TRUE(CreateGdipCg(dest.get(), c.DestW, c.DestH, true)) << what;
                    Scramble(src->Pixels, ImageBytes(src.Cg), rng);
                    if (!fromBlock) Scramble(src->Mask, size_t(src->Gdip->Stride) * c.SrcH, rng);
                    Scramble(dest->Pixels, ImageBytes(dest.Cg), rng);
                    Scramble(dest->Mask, size_t(dest->Gdip->Stride) * c.DestH, rng);
                    std::vector<u8> image(dest->Pixels, dest->Pixels + ImageBytes(dest.Cg));
                    std::vector<u8> mask(dest->Mask, dest->Mask + size_t(dest->Gdip->Stride) * c.DestH);
                    auto draw = [&](CgBuffer* into, bool fast) {
                        TransformVectorAllowed = fast;
                        bool ok = fromBlock ? BltGdipRotateFromDib(into, src.get(), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx,
                                                                   c.Sy, c.Sw, c.Sh, c.Angle, smoothing)
                                            : BltGdipRotate(into, src.get(), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx, c.Sy,
                                                            c.Sw, c.Sh, c.Angle, smoothing);
                        TransformVectorAllowed = true;
                        return ok;
                    };
                    CgHolder ref;
                    ASSERT_TRUE(CreateGdipCg(ref.get(), c.DestW, c.DestH, true)) << what;
                    std::copy(image.begin(), image.end(), ref->Pixels);
                    std::copy(mask.begin(), mask.end(), ref->Mask);
                    ASSERT_TRUE(draw(ref.get(), false)) << what;
                    // The case draws something, so that equal bytes say something.
                    EXPECT_FALSE(std::equal(image.begin(), image.end(), ref->Pixels)) << what;
                    image.assign(ref->Pixels, ref->Pixels + ImageBytes(ref.Cg));
                    mask.assign(ref->Mask, ref->Mask + size_t(ref->Gdip->Stride) * c.DestH);
                    bool ok = draw(dest.get(), vector);
                    ASSERT_TRUE(ok) << what;
                    EXPECT_TRUE(std::equal(image.begin(), image.end(), dest->Pixels)) << what;
                    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), dest->Mask)) << what;
                }
            }
        }
    }
}

// A source rectangle of a size no walk can step through (a script's
// numbers) draws nothing, pixel by pixel or in vector rows.
TEST(TransformDraw, AnAbsurdScaleDrawsNothing)
{
    struct Case {
        const char* Name;
        i32 Dw, Dh, Sx, Sw, Sh;
        f64 Angle;
    } cases[] = {
        {"two thousand million columns into one", 1, 40, 0, 2000000000, 20, 30},
        {"a start far past the picture", 40, 40, -2000000000, 2000000000, 20, 0},
        {"the widest source into the narrowest window, turned", 1, 1, 0, 2147483647, 2147483647, 45},
    };
    for (const Case& c : cases)
        for (bool vector : {true, false}) {
            CgHolder src, dest;
            MakeGdipCg(src.get(), 30, 20, [](u32 x, u32) { return 0x10101u * x; }, [](u32, u32) { return u8(200); });
            ASSERT_TRUE(CreateGdipCg(dest.get(), 40, 40, true)) << c.Name;
            std::vector<u8> before(dest->Pixels, dest->Pixels + ImageBytes(dest.Cg));
            TransformVectorAllowed = vector;
            bool ok = BltGdipRotate(dest.get(), src.get(), 0, 0, c.Dw, c.Dh, c.Sx, 0, c.Sw, c.Sh, c.Angle, 1);
            TransformVectorAllowed = true;
            EXPECT_TRUE(ok) << c.Name;
            EXPECT_TRUE(std::equal(before.begin(), before.end(), dest->Pixels)) << c.Name;
        }
}
