// DrawNumberCg: slots of a number picture from a strip of digit glyphs.
#include <gtest/gtest.h>

#include <climits>

#include "gfx/number_cg.h"

namespace {

constexpr u32 kGlyphW = 3, kGlyphH = 2, kStripGlyphs = 12;
constexpr u8 kColourBase = 10;

// A strip of 12 glyphs, glyph i coloured kColourBase + i; the last column
// of every glyph is masked out when the strip has a mask.
void MakeStrip(CgBuffer* strip, bool gdip, bool withMask)
{
    u16 w = kGlyphW * kStripGlyphs;
    if (gdip) CreateGdipCg(strip, w, kGlyphH, withMask);
    else CreateBlankCg(strip, w, kGlyphH, withMask);
    for (u32 x = 0; x < w; ++x)
        for (u32 y = 0; y < kGlyphH; ++y) {
            u8* p = CgPixelPtr(strip, x, y);
            p[0] = u8(kColourBase + x / kGlyphW);
            p[1] = p[2] = 0;
            if (withMask) *CgMaskPtr(strip, x, y) = x % kGlyphW == kGlyphW - 1 ? 0 : 200;
        }
}

// The slots of a number picture: '_' empty, a digit, '-' or '+'.
std::string Slots(const CgBuffer* pic, u32 glyphW)
{
    std::string s;
    for (u32 x = 0; x < CgWidth(*pic); x += glyphW) {
        if (CgGetMask(pic, x, 0) == 0) {
            s += '_';
            continue;
        }
        u32 glyph = CgPixelPtr(pic, x, 0)[0] - kColourBase;
        s += glyph < 10 ? char('0' + glyph) : (glyph == 10 ? '-' : '+');
    }
    return s;
}

} // namespace

TEST(NumberCg, SlotsOfTheNumber)
{
    struct Case {
        u8 Kind, Zeros, Digits;
        i32 Value;
        const char* Slots;
    } cases[] = {
        {1, 0, 5, -42, "___-42"},
        {1, 1, 5, -42, "-00042"},
        {2, 0, 3, 0, "___0"},
        {2, 0, 3, 7, "__+7"},
        {2, 1, 3, 7, "+007"},
        {1, 0, 3, 7, "___7"},
        {0, 0, 4, 1234, "1234"},
        {0, 0, 4, 12, "__12"},
        {0, 1, 4, 12, "0012"},
        {0, 0, 4, -12, "__12"}, // no sign glyph in a strip of digits only
        {1, 0, 10, INT_MIN, "-2147483648"},
        {1, 0, 12, INT_MAX, "___2147483647"},
        {1, 1, 12, 5, "_000000000005"},
        {0, 0, 30, 9, "_____________________________9"},
        {0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        CgBuffer strip, pic;
        MakeStrip(&strip, false, true);
        ASSERT_TRUE(DrawNumberCg(&pic, &strip, c.Kind, c.Zeros, c.Digits, c.Value)) << c.Slots;
        u32 g = kGlyphW * kStripGlyphs / (10 + c.Kind);
        EXPECT_EQ(CgHeight(pic), kGlyphH) << c.Slots;
        EXPECT_EQ(Slots(&pic, g), c.Slots) << c.Slots;
        // Masked-out strip pixels are not copied; copied ones keep their mask.
        for (u32 x = 0; x < CgWidth(pic); ++x) {
            u8 m = CgGetMask(&pic, x, 1);
            EXPECT_TRUE(m == 0 || m == 200) << c.Slots;
            if (x % g == g - 1) {
                EXPECT_EQ(m, 0) << c.Slots;
            }
        }
        ReleaseCgBuffer(&strip);
        ReleaseCgBuffer(&pic);
    }
}

TEST(NumberCg, RefusesAMagnitudeWithoutRoom)
{
    struct Case {
        u8 Kind, Digits;
        i32 Value;
    } cases[] = {
        {0, 2, 100}, {0, 1, 10}, {1, 3, -1000}, {1, 9, INT_MIN}, {2, 9, INT_MAX}, {0, 0, 1}, {1, 0, -1},
    };
    for (const Case& c : cases) {
        CgBuffer strip, pic;
        MakeStrip(&strip, false, true);
        CreateBlankCg(&pic, 5, 5, true);
        u8* before = pic.Block;
        EXPECT_FALSE(DrawNumberCg(&pic, &strip, c.Kind, 0, c.Digits, c.Value)) << c.Value;
        EXPECT_EQ(pic.Block, before) << c.Value; // left as it was
        ReleaseCgBuffer(&strip);
        ReleaseCgBuffer(&pic);
    }
}

TEST(NumberCg, StripKindsAndBackings)
{
    // A kind beyond 2 takes the whole strip as one glyph: only the 0 lies
    // inside it, and the slot after the digits stays empty.
    CgBuffer strip, pic;
    MakeStrip(&strip, false, false);
    ASSERT_TRUE(DrawNumberCg(&pic, &strip, 3, 0, 2, 10));
    EXPECT_EQ(CgWidth(pic), 3 * kGlyphW * kStripGlyphs);
    EXPECT_EQ(Slots(&pic, kGlyphW * kStripGlyphs), "_0_");
    // Without a mask every strip pixel is copied, opaque.
    EXPECT_EQ(CgGetMask(&pic, kGlyphW * kStripGlyphs + kGlyphW - 1, 0), 255);

    // A strip held by the image library makes a picture of the same backing.
    CgBuffer gdip;
    MakeStrip(&gdip, true, true);
    ASSERT_TRUE(DrawNumberCg(&pic, &gdip, 1, 0, 3, -5));
    EXPECT_NE(pic.Gdip, nullptr);
    EXPECT_EQ(Slots(&pic, kGlyphW * kStripGlyphs / 11), "__-5");

    // A block-backed strip counts its glyphs from its x origin.
    CgHeader h = ReadCgHeader(strip);
    h.OriginX = kGlyphW;
    WriteCgHeader(strip, h);
    ASSERT_TRUE(DrawNumberCg(&pic, &strip, 2, 1, 2, 15));
    EXPECT_EQ(Slots(&pic, kGlyphW), "-04"); // every glyph read one glyph to the left
    ReleaseCgBuffer(&strip);
    ReleaseCgBuffer(&gdip);
    ReleaseCgBuffer(&pic);
}
