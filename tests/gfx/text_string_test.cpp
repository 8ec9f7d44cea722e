// DrawTextGdip: the whole-string extent, the clip, escapes and coverage.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/text_string.h"
#include "platform/plat_text.h"
#include "tests/support/text_fixture.h"

namespace {

constexpr i32 kCell = 24;
constexpr u32 kWhite = 0xFFFFFF;

struct TextStringTest : ::testing::Test {
    TestFont Gothic{"ＭＳ ゴシック", kCell};
    TestFont Proportional{"ＭＳ Ｐゴシック", kCell};
    TextDraw Td;
    void SetUp() override { TextDrawSetup(&Td, 300, 60, 0, true); }
    int Draw(CgBuffer* target, const char* utf8, TextExtent* out, const TestFont& font)
    {
        return DrawTextGdip(&Td, target, &font.Rec, kWhite, Cp932FromUtf8(utf8).c_str(), out);
    }
};

} // namespace

// The extent is the sum of the advances; the text's ink lies in that box.
TEST_F(TextStringTest, ExtentIsTheSumOfTheAdvances)
{
    struct Case {
        const char* Text;
        const TestFont* Font;
        std::vector<const char*> Chars;
    } cases[] = {
        {"田中", &Gothic, {"田", "中"}},
        {"Abc 123", &Gothic, {"A", "b", "c", " ", "1", "2", "3"}},
        {"Wild iris", &Proportional, {"W", "i", "l", "d", " ", "i", "r", "i", "s"}},
        {"はい、いいえ", &Proportional, {"は", "い", "、", "い", "い", "え"}},
        {"\\u3042\\U3044", &Gothic, {"あ", "い"}},
        {"a\x01" "b", &Gothic, {"a", "b"}}, // a control character has no width
    };
    for (const Case& c : cases) {
        TestPicture pic(300, 60);
        TextDrawSetPosX(&Td, 5);
        TextDrawSetPosY(&Td, 7);
        TextExtent out;
        ASSERT_EQ(Draw(&pic.Cg, c.Text, &out, *c.Font), kTextDrawn) << c.Text;
        i32 w = 0;
        for (const char* ch : c.Chars) w += c.Font->Advance(ch);
        EXPECT_EQ(out.cx, w) << c.Text;
        EXPECT_EQ(out.cy, kCell) << c.Text;
        EXPECT_EQ(Td.LastRight, 5 + w) << c.Text;
        EXPECT_EQ(Td.LastBottom, 7 + kCell) << c.Text;
        i32 x, y;
        TextDrawGetPos(&Td, &x, &y);
        EXPECT_EQ(x, 5) << c.Text;
        EXPECT_EQ(y, 7) << c.Text;
        Rect ink = pic.InkBox();
        EXPECT_GE(ink.left, 5) << c.Text;
        EXPECT_LE(ink.right, 5 + w) << c.Text;
        EXPECT_GE(ink.top, 7) << c.Text;
        EXPECT_LE(ink.bottom, 7 + kCell) << c.Text;
        EXPECT_GT(ink.right - ink.left, w / 2) << c.Text;
    }
}

// Glyphs follow each other one column short of their advance, so a string
// sits a pixel tighter per glyph than the same glyphs drawn apart.
TEST_F(TextStringTest, GlyphsArePlacedOneColumnShortOfTheirAdvance)
{
    TestPicture one(300, 60), two(300, 60);
    TextExtent out;
    ASSERT_EQ(Draw(&one.Cg, "中", &out, Gothic), kTextDrawn);
    ASSERT_EQ(Draw(&two.Cg, "中中", &out, Gothic), kTextDrawn);
    i32 cx = Gothic.Advance("中");
    // The second glyph is the first moved by cx - 1 (where they overlap the
    // coverage only grows).
    for (i32 y = 0; y < kCell; ++y)
        for (i32 x = 0; x < cx; ++x) EXPECT_GE(two.Mask(x + cx - 1, y), one.Mask(x, y)) << x << "," << y;
    EXPECT_EQ(two.InkBox().right, one.InkBox().right + cx - 1);
}

TEST_F(TextStringTest, PastTheClipNothingIsDrawn)
{
    TestPicture pic(300, 60);
    Rect all{0, 0, 300, 60};
    FillCgRect(&pic.Cg, &all, 0x123456);
    std::vector<u8> before(pic.Cg.Pixels, pic.Cg.Pixels + CgRowBytes(300) * 60);
    TextExtent out{1, 1};
    // 14 ideographs are wider than the 300-pixel clip.
    EXPECT_EQ(Draw(&pic.Cg, "一二三四五六七八九十百千万億", &out, Gothic), kTextOverflow);
    EXPECT_EQ(out.cx, 0);
    EXPECT_EQ(out.cy, 0);
    EXPECT_EQ(pic.InkBox().right, 0);
    EXPECT_EQ(std::memcmp(before.data(), pic.Cg.Pixels, before.size()), 0);
    // Below the clip.
    TextDrawSetPosY(&Td, 60 - kCell + 1);
    EXPECT_EQ(Draw(&pic.Cg, "一", &out, Gothic), kTextOverflow);
    // No mask, no picture.
    CgBuffer noMask;
    CreateBlankCg(&noMask, 10, 10, false);
    EXPECT_EQ(Draw(&noMask, "一", &out, Gothic), kTextNoTarget);
    CgBuffer empty;
    EXPECT_EQ(Draw(&empty, "一", &out, Gothic), kTextNoTarget);
    ReleaseCgBuffer(&noMask);
}

// Left of the picture the box may be wider than the canvas: only the part
// inside the canvas is read and only the part inside the target written.
TEST_F(TextStringTest, LeftOfThePictureOnlyTheCanvasIsRead)
{
    TextDraw small;
    TextDrawSetup(&small, 40, 30, 0, true);
    TestPicture pic(40, 30);
    TextDrawSetPosX(&small, -100);
    TextExtent out;
    std::string text = Cp932FromUtf8("一二三四");
    ASSERT_EQ(DrawTextGdip(&small, &pic.Cg, &Gothic.Rec, kWhite, text.c_str(), &out), kTextDrawn);
    EXPECT_EQ(out.cx, 4 * Gothic.Advance("一"));
    // The canvas holds the first 40 columns of the text, which land left of
    // the picture.
    EXPECT_EQ(pic.InkBox().right, 0);
    // Two ideographs from x = -10: a box 48 wide, of which the canvas holds
    // 40 columns, up to x = 30.
    TextDrawSetPosX(&small, -10);
    std::string two = Cp932FromUtf8("一二");
    ASSERT_EQ(DrawTextGdip(&small, &pic.Cg, &Gothic.Rec, kWhite, two.c_str(), &out), kTextDrawn);
    ASSERT_GT(out.cx, 40);
    Rect ink = pic.InkBox();
    EXPECT_EQ(ink.left, 0);
    EXPECT_LE(ink.right, 30);
    EXPECT_GT(ink.right, 20);
}

TEST_F(TextStringTest, ShadowAndFadePlane)
{
    GameFontRec rec = Gothic.Rec;
    rec.ShadowX = 2;
    rec.ShadowY = 2;
    rec.ShadowAlpha = 100;
    TestPicture plain(300, 60), shadowed(300, 60);
    TextExtent out;
    ASSERT_EQ(DrawTextGdip(&Td, &plain.Cg, &Gothic.Rec, kWhite, Cp932FromUtf8("影").c_str(), &out), kTextDrawn);
    ASSERT_EQ(DrawTextGdip(&Td, &shadowed.Cg, &rec, kWhite, Cp932FromUtf8("影").c_str(), &out), kTextDrawn);
    Rect a = plain.InkBox(), b = shadowed.InkBox();
    EXPECT_EQ(b.right, a.right + 2);
    EXPECT_EQ(b.bottom, a.bottom + 2);
    // The colour is taken as 0x00RRGGBB.
    TestPicture red(300, 60);
    ASSERT_EQ(DrawTextGdip(&Td, &red.Cg, &Gothic.Rec, 0xFF0000, Cp932FromUtf8("一").c_str(), &out), kTextDrawn);
    Rect r = red.InkBox();
    const u8* px = red.Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[0], 0);
    // While fading, the coverage goes into the glyph plane.
    TextDrawSetSubBuffer(&Td, 1);
    TestPicture faded(300, 60);
    ASSERT_EQ(DrawTextGdip(&Td, &faded.Cg, &Gothic.Rec, kWhite, Cp932FromUtf8("影").c_str(), &out), kTextDrawn);
    EXPECT_EQ(faded.InkBox().right, 0);
    u8 planeMax = 0;
    for (i32 x = 0; x < out.cx; ++x)
        for (i32 y = 0; y < out.cy; ++y) planeMax = std::max(planeMax, *MskPixelPtr(&Td.GlyphPlane, x, y));
    EXPECT_GT(planeMax, 200);
}
