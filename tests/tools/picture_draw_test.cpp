// The shape drawer of vanu-picture: pixel values of each shape, painting
// over and cutting, the picture it hands to the VANUCG00 writer, and the
// errors of bad descriptions.
#include <gtest/gtest.h>

#include "gfx/cg_file.h"
#include "picture_draw.h"
#include "picture_tools.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Channels are held as R, G, B, A, the order in which the descriptions write colours, so expected
// values can be copied from the source text. EXPECT_EQ needs the comparison.
struct Px {
    int R, G, B, A;
    bool operator==(const Px&) const = default;
};

// GoogleTest finds this through the namespace of Px and prints the channels when a comparison
// fails.
std::ostream& operator<<(std::ostream& os, const Px& p)
{
    return os << "(" << p.R << "," << p.G << "," << p.B << "," << p.A << ")";
}

// The pixel at (x, y) counted from the top.
Px At(const DrawnPicture& pic, u32 x, u32 y)
{
    // Rows are stored from the bottom up: in a picture 3 high, y = 0 is row 2. The colour bytes
    // and the alpha bytes share this order, but colour rows are Stride bytes apart and alpha rows
    // Width bytes.
    u32 row = pic.Image.Height - 1 - y;
    const u8* p = pic.Image.Bgr.data() + size_t(row) * pic.Image.Stride + 3 * x;
    return Px{p[2], p[1], p[0], pic.Alpha[size_t(row) * pic.Image.Width + x]};
}

DrawnPicture Draw(const std::string& source)
{
    DrawnPicture pic;
    std::string error;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failure the picture comes back as DrawPicture left it.
    EXPECT_TRUE(DrawPicture(source, pic, error)) << source << error;
    return pic;
}

} // namespace

TEST(PictureDraw, ShapesGiveTheirPixels)
{
    struct Probe {
        u32 X, Y;
        Px Want;
    };
    // Most probes come in pairs, just inside and just outside an edge. The rect 2 3 4 2 covers
    // columns 2 to 5 and rows 3 to 4, so (5, 4) is painted while (6, 4) and (2, 5) are not. In the
    // gradient 5 rows high, row 2 lies 2/4 of the way down, which turns 200,100,40 into 100,50,20.
    struct Case {
        const char* Name;
        const char* Source;
        // The blending cases fix that colour is stored without being multiplied by alpha. White at
        // 128 over opaque black gives 255 * 128 / 255 = 128 and stays opaque; over nothing,
        // 90,60,30 keeps its values and only alpha becomes 128.
        std::vector<Probe> Probes;
    } cases[] = {
        {"a new canvas is transparent black", "size 4 3\n", {{0, 0, {0, 0, 0, 0}}, {3, 2, {0, 0, 0, 0}}}},
        {"fill sets every pixel", "size 4 3\nfill 10,20,30\n", {{0, 0, {10, 20, 30, 255}}, {3, 2, {10, 20, 30, 255}}}},
        {"a rect covers whole pixels, its end excluded", "size 8 8\nrect 2 3 4 2 200,100,50\n",
         {{2, 3, {200, 100, 50, 255}}, {5, 4, {200, 100, 50, 255}}, {6, 4, {0, 0, 0, 0}}, {2, 5, {0, 0, 0, 0}},
          {1, 3, {0, 0, 0, 0}}}},
        {"a vertical gradient runs from the first colour on its top row to the second on its last",
         "size 2 5\nvgradient 0 0 2 5 0,0,0 200,100,40\n",
         {{0, 0, {0, 0, 0, 255}}, {1, 2, {100, 50, 20, 255}}, {0, 4, {200, 100, 40, 255}}}},
        {"a horizontal gradient runs left to right", "size 3 1\nhgradient 0 0 3 1 0,0,0 100,200,250\n",
         {{0, 0, {0, 0, 0, 255}}, {1, 0, {50, 100, 125, 255}}, {2, 0, {100, 200, 250, 255}}}},
        {"half-transparent paint over an opaque pixel mixes the colours",
         "size 1 1\nfill 0,0,0\nrect 0 0 1 1 255,255,255,128\n", {{0, 0, {128, 128, 128, 255}}}},
        {"half-transparent paint over nothing keeps its own colour",
         "size 1 1\nrect 0 0 1 1 90,60,30,128\n", {{0, 0, {90, 60, 30, 128}}}},
        {"cut replaces colour and alpha", "size 3 1\nfill 255,0,0\ncut rect 1 0 1 1 0,0,0,0\n",
         {{0, 0, {255, 0, 0, 255}}, {1, 0, {0, 0, 0, 0}}, {2, 0, {255, 0, 0, 255}}}},
        {"an ellipse covers its centre fully and leaves the box corners",
         "size 21 21\nellipse 10 10 8 5 0,255,0\n",
         {{10, 10, {0, 255, 0, 255}}, {3, 10, {0, 255, 0, 255}}, {10, 6, {0, 255, 0, 255}}, {2, 5, {0, 0, 0, 0}},
          {10, 4, {0, 0, 0, 0}}}},
        {"a polygon fills its inside only", "size 10 10\npolygon 0,0,255 0 0 10 0 0 10\n",
         {{1, 1, {0, 0, 255, 255}}, {8, 8, {0, 0, 0, 0}}, {4, 1, {0, 0, 255, 255}}}},
        {"a rounded rect leaves its corners and fills its edges' middles",
         "size 20 20\nroundrect 0 0 20 20 6 9,9,9\n",
         {{0, 0, {0, 0, 0, 0}}, {0, 10, {9, 9, 9, 255}}, {10, 0, {9, 9, 9, 255}}, {19, 19, {0, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        DrawnPicture pic = Draw(c.Source);
        for (const Probe& p : c.Probes) EXPECT_EQ(At(pic, p.X, p.Y), p.Want) << c.Name << " at " << p.X << "," << p.Y;
    }
}

TEST(PictureDraw, EdgesArePartlyCovered)
{
    // A diagonal edge through the pixel grid covers the pixels it crosses
    // by about half, and the two halves of a symmetric shape match.
    DrawnPicture pic = Draw("size 8 8\npolygon 255,255,255 0 0 8 8 0 8\n");
    // The diagonal runs from corner to corner of this pixel, so the exact cover is one half, about
    // 127. The wide bounds leave room for the way cover is sampled.
    Px onEdge = At(pic, 3, 3);
    EXPECT_GT(onEdge.A, 64);
    EXPECT_LT(onEdge.A, 192);
    DrawnPicture disc = Draw("size 16 16\nellipse 8 8 6 6 255,255,255\n");
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) {
            // The centre (8, 8) is a grid corner, so column x mirrors to 15 - x. Together with the
            // swap of x and y below, this also ties the upper half to the lower.
            EXPECT_EQ(At(disc, x, y).A, At(disc, 15 - x, y).A) << x << "," << y;
            EXPECT_EQ(At(disc, x, y).A, At(disc, y, x).A) << x << "," << y;
        }
}

TEST(PictureDraw, StarsAreFixedBySeed)
{
    std::string source = "size 32 32\nstars 20 5 0 0 32 32 255,255,255\n";
    DrawnPicture a = Draw(source), b = Draw(source), other = Draw("size 32 32\nstars 20 6 0 0 32 32 255,255,255\n");
    // The first number is the count and the second the seed. Every star is white, so where they
    // fall shows in the alpha alone.
    EXPECT_EQ(a.Alpha, b.Alpha);
    EXPECT_NE(a.Alpha, other.Alpha);
    // Only fully opaque pixels are counted. Twenty stars may light at most 20 of them, and fewer
    // when some coincide, hence the loose lower bound.
    size_t lit = 0;
    for (u8 v : a.Alpha) lit += v == 255;
    EXPECT_GT(lit, 10u);
    EXPECT_LE(lit, 20u);
}

TEST(PictureDraw, PictureFileKeepsTheMask)
{
    DrawnPicture pic = Draw("size 6 4\noffset 1 -1\nrect 0 2 2 2 40,50,60\n");
    EXPECT_FALSE(pic.Opaque);
    std::vector<u8> file;
    BuildCg00(pic.Image, pic.Alpha.data(), 0, 0, file);
    CgHolder cg;
    // ASSERT stops the test here, since the reads below need a decoded picture of the right size.
    ASSERT_TRUE(DecodeCg00(cg.get(), file.data(), file.size()));
    ASSERT_EQ(CgWidth(cg.Cg), 6u);
    ASSERT_EQ(CgHeight(cg.Cg), 4u);
    // The offset 1 -1 moves the rect from (0, 2) to (1, 1), so it covers columns and rows 1 to 2.
    // Bytes lie blue first, so 40,50,60 reads back as 60, 50, 40.
    const u8* p = CgPixelPtr(cg.get(), 1, 1);
    EXPECT_EQ(p[0], 60);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 40);
    EXPECT_EQ(*CgMaskPtr(cg.get(), 2, 2), 255);
    EXPECT_EQ(*CgMaskPtr(cg.get(), 0, 0), 0);
    EXPECT_EQ(*CgMaskPtr(cg.get(), 3, 1), 0);
    EXPECT_TRUE(Draw("size 2 2\nfill 1,2,3\n").Opaque);
}

TEST(PictureDraw, BadDescriptionsAreRefusedWithTheirLine)
{
    struct Case {
        const char* Source;
        const char* Error;
    } cases[] = {
        {"", "no size given"},
        {"rect 0 0 1 1 1,2,3\n", "line 1: the size comes first"},
        {"size 4 4\nsize 4 4\n", "line 2: size W H, once, first"},
        {"size 0 4\n", "line 1: size W H, once, first"},
        {"size 4 4\n# fine\ncircle 1 1 1 1,2,3\n", "line 3: unknown item: circle"},
        {"size 4 4\nrect 0 0 1 1 1,2\n", "line 2: bad operands for rect"},
        {"size 4 4\nrect 0 0 1 1 1,2,300\n", "line 2: bad operands for rect"},
        {"size 4 4\nrect 0 0 1 1 1,2,3 extra\n", "line 2: bad operands for rect"},
        {"size 4 4\npolygon 1,2,3 0 0 1 1\n", "line 2: bad operands for polygon"},
        {"size 4 4\nroundrect 0 0 4 4 3 1,2,3\n", "line 2: bad operands for roundrect"},
        {"size 4 4\nellipse 1 1 0 2 1,2,3\n", "line 2: bad operands for ellipse"},
    };
    for (const Case& c : cases) {
        // Both start afresh for each case, so a message left by an earlier case cannot match.
        DrawnPicture pic;
        std::string error;
        EXPECT_FALSE(DrawPicture(c.Source, pic, error)) << c.Source;
        EXPECT_EQ(error, c.Error) << c.Source;
    }
}
