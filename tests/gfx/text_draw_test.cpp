// DrawTextChar: the line-start rules, the cursor, escapes, results, the
// shadow and mask rules, and the glyph fade-in.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "gfx/text_draw.h"
#include "gfx/text_string.h"
#include "platform/plat_text.h"
#include "tests/support/text_fixture.h"

namespace {

const u8 kWhite[3] = {255, 255, 255};
constexpr i32 kCell = 24;

struct TextDrawTest : ::testing::Test {
    TestFont Gothic{"ＭＳ ゴシック", kCell};
    TestPicture Pic{400, 200};
    TextDraw Td;
    void SetUp() override { TextDrawSetup(&Td, 400, 200, kCell, true); }
    int Draw(const char* utf8, Rect* out = nullptr, u8 rules = 1, u8 overflow = 0, const GameFontRec* font = nullptr)
    {
        std::string cp = Cp932FromUtf8(utf8);
        return DrawTextChar(&Td, &Pic.Cg, font ? font : &Gothic.Rec, kWhite, overflow, cp.c_str(), out, rules);
    }
};

} // namespace

// Five ordinary full-width glyphs fit before the last two ems of the line;
// each case lists the line every glyph of the text lands on.
TEST_F(TextDrawTest, LineStartRules)
{
    struct Case {
        const char* Name;
        const char* Text; // cut into units as the text commands cut it
        u8 Rules;
        const char* Lines;
    } cases[] = {
        {"an ordinary character in the last two ems breaks", "あいうえおか", 1, "000001"},
        {"a full stop hangs", "あいうえお。", 1, "000000"},
        {"a second closing bracket hangs", "あいうえお」」", 1, "0000000"},
        {"a third forbidden character breaks", "あいうえお」」。", 1, "00000001"},
        {"a second forbidden character that is no bracket breaks", "あいうえお。、", 1, "0000001"},
        {"＞ always hangs", "あいうえお」」＞", 1, "00000000"},
        {"≫ always hangs", "あいうえお」」≫", 1, "00000000"},
        {"single-byte forbidden characters weigh one", "あいうえお!!!", 1, "00000001"},
        {"half-width katakana sound marks weigh one", "あいうえおﾞﾟ｡", 1, "00000001"},
        {"an ordinary character ends the run", "あいうえお。か", 1, "0000001"},
        {"a UTF-16 character breaks one em before the limit", "\\u3042\\u3042\\u3042\\u3042\\u3042\\u3042\\u3042",
         1, "0000001"},
        {"without rules only the limit counts", "あいうえおかきく", 0, "00000001"},
        {"without rules a full stop does not hang", "あいうえおかき。", 0, "00000001"},
        {"a forced break", "あい\\Rう", 1, "001"},
    };
    i32 cx = Gothic.Advance("あ");
    i32 em = Gothic.Advance("。");
    ASSERT_EQ(cx, em);
    for (const Case& c : cases) {
        TextDrawClear(&Td, &Pic.Cg);
        TextDrawSetLimitLR(&Td, 0, 2 * em + 5 * (cx - 1));
        std::string lines;
        for (const std::string& unit : CutTextUnits(Cp932FromUtf8(c.Text))) {
            Rect out;
            int r = DrawTextChar(&Td, &Pic.Cg, &Gothic.Rec, kWhite, 0, unit.c_str(), &out, c.Rules);
            EXPECT_EQ(r, kTextDrawn) << c.Name;
            if (unit != "\\R") lines += char('0' + out.top / kCell);
        }
        EXPECT_EQ(lines, c.Lines) << c.Name;
    }
}

TEST_F(TextDrawTest, CursorAndHangingIndent)
{
    i32 cx = Gothic.Advance("あ");
    i32 bracket = Gothic.Advance("「");
    const i32 left = 10;
    // The last two ems begin two columns after the third glyph's end.
    TextDrawSetLimitLR(&Td, left, left + 2 * cx + 3 * (cx - 1) + 2);
    TextDrawSetPosX(&Td, left);
    // 「 starts the text: lines after the first begin after its width.
    std::vector<Rect> outs;
    for (const std::string& unit : CutTextUnits(Cp932FromUtf8("「あいうえお"))) {
        Rect out;
        ASSERT_EQ(DrawTextChar(&Td, &Pic.Cg, &Gothic.Rec, kWhite, 0, unit.c_str(), &out, 1), kTextDrawn);
        outs.push_back(out);
    }
    EXPECT_EQ(Td.HangW, bracket);
    EXPECT_EQ(Td.HangH, kCell);
    // Along a line each glyph starts on the last column of the one before.
    EXPECT_EQ(outs[0].left, left + bracket - 1);
    EXPECT_EQ(outs[1].left, left + bracket - 1 + cx - 1);
    // う (index 3) is the first glyph of the second line: at left + indent,
    // and the cursor after it a whole advance further.
    EXPECT_EQ(outs[2].top, 0);
    EXPECT_EQ(outs[3].top, kCell);
    EXPECT_EQ(outs[3].left, left + bracket + cx);
    EXPECT_EQ(outs[3].right, left + bracket + cx);
    EXPECT_EQ(outs[3].bottom, 2 * kCell);
    EXPECT_EQ(outs[4].left, left + bracket + cx + cx - 1);

    // A forced break goes to the indent as well.
    ASSERT_EQ(Draw("\\R"), kTextDrawn);
    i32 x, y;
    TextDrawGetPos(&Td, &x, &y);
    EXPECT_EQ(x, left + bracket);
    EXPECT_EQ(y, 3 * kCell); // お broke to the third line

    // Without rules the bracket sets no indent.
    TextDrawClear(&Td, &Pic.Cg);
    ASSERT_EQ(Draw("「", nullptr, 0), kTextDrawn);
    EXPECT_EQ(Td.HangW, 0);
    // Nor in the middle of a text.
    ASSERT_EQ(Draw("「", nullptr, 1), kTextDrawn);
    EXPECT_EQ(Td.HangW, 0);
    TextDrawNewText(&Td);
    ASSERT_EQ(Draw("（", nullptr, 1), kTextDrawn);
    EXPECT_EQ(Td.HangW, Gothic.Advance("（"));
}

TEST_F(TextDrawTest, GlyphBoxSitsOnTheLineBottom)
{
    TextDrawSetKaigyou(&Td, 40);
    TextDrawSetPosX(&Td, 30);
    TextDrawSetPosY(&Td, 50);
    Rect out;
    ASSERT_EQ(Draw("漢", &out), kTextDrawn);
    i32 cx = Gothic.Advance("漢");
    Rect ink = Pic.InkBox();
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.right, 30 + cx);
    EXPECT_GE(ink.top, 50 + 40 - kCell);
    EXPECT_LE(ink.bottom, 50 + 40);
    EXPECT_GT(ink.right - ink.left, cx * 3 / 4);
    EXPECT_EQ(out.right, 30 + cx - 1);
    EXPECT_EQ(out.bottom, 50 + kCell);
}

TEST_F(TextDrawTest, Results)
{
    // A line advance equal to the font height is never too small.
    EXPECT_EQ(Draw("あ"), kTextDrawn);
    TextDrawSetKaigyou(&Td, kCell - 1);
    EXPECT_EQ(Draw("あ"), kTextTallerThanLine);
    EXPECT_GT(Pic.InkBox().right, 0);

    CgBuffer noMask;
    CreateBlankCg(&noMask, 50, 50, false);
    std::string a = Cp932FromUtf8("あ");
    EXPECT_EQ(DrawTextChar(&Td, &noMask, &Gothic.Rec, kWhite, 0, a.c_str(), nullptr, 1), kTextNoTarget);
    CgBuffer empty;
    EXPECT_EQ(DrawTextChar(&Td, &empty, &Gothic.Rec, kWhite, 0, a.c_str(), nullptr, 1), kTextNoTarget);
    ReleaseCgBuffer(&noMask);
}

TEST(TextDraw, OverflowDrawsNothingButMovesTheCursor)
{
    TestFont font("ＭＳ ゴシック", kCell);
    TestPicture pic(60, 30);
    TextDraw td;
    TextDrawSetup(&td, 60, 30, kCell, true);
    std::string a = Cp932FromUtf8("あ");
    i32 cx = font.Advance("あ");
    // Past the bottom of the clip.
    TextDrawSetPosY(&td, 10);
    Rect out;
    EXPECT_EQ(DrawTextChar(&td, &pic.Cg, &font.Rec, kWhite, 0, a.c_str(), &out, 0), kTextOverflow);
    EXPECT_EQ(pic.InkBox().right, 0);
    EXPECT_EQ(out.left, cx - 1);
    EXPECT_EQ(td.GlyphCount, 1u);
    // Allowed to overflow, the visible part is drawn.
    TextDrawSetPosX(&td, 0);
    EXPECT_EQ(DrawTextChar(&td, &pic.Cg, &font.Rec, kWhite, 1, a.c_str(), nullptr, 0), kTextDrawn);
    EXPECT_GT(pic.InkBox().right, 0);
    // Past the right edge.
    TestPicture pic2(60, 30);
    TextDrawClear(&td, &pic2.Cg);
    TextDrawSetLimitLR(&td, 0, 1000);
    TextDrawSetPosX(&td, 60 - cx + 2);
    EXPECT_EQ(DrawTextChar(&td, &pic2.Cg, &font.Rec, kWhite, 0, a.c_str(), nullptr, 0), kTextOverflow);
    EXPECT_EQ(pic2.InkBox().right, 0);
}

TEST_F(TextDrawTest, EscapesAndBadCharacters)
{
    // Each case draws a text at the origin of a cleared picture and compares
    // the mask and cursor with those of a reference text.
    struct Case {
        const char* Name;
        std::string Text;      // CP932
        std::string Reference; // CP932; "" for nothing drawn
    } cases[] = {
        {"\\U and four digits", "\\U3042", Cp932FromUtf8("あ")},
        {"lower-case \\u", "\\u3042", Cp932FromUtf8("あ")},
        {"more digits keep the low 16 bits", "\\U13042", Cp932FromUtf8("あ")},
        {"two backslashes draw one", "\\\\", "\\"},
        {"a cut double-byte character draws a question mark", "\x82", "?"},
        {"an unassigned double-byte code draws a question mark", "\x85\x40", "?"},
        {"a lone surrogate draws nothing", "\\uD800", ""},
        {"a control byte draws nothing", "\x01", ""},
        {"a line feed draws nothing", "\n", ""},
        {"\\U without digits draws nothing", "\\Uxyzw", ""},
        {"an empty string draws nothing", "", ""},
    };
    for (const Case& c : cases) {
        TestPicture ref(100, 40);
        TextDraw rd;
        TextDrawSetup(&rd, 100, 40, kCell, true);
        Rect refOut{};
        if (!c.Reference.empty()) {
            ASSERT_EQ(DrawTextChar(&rd, &ref.Cg, &Gothic.Rec, kWhite, 0, c.Reference.c_str(), &refOut, 0), kTextDrawn);
        }
        TestPicture pic(100, 40);
        TextDraw td;
        TextDrawSetup(&td, 100, 40, kCell, true);
        Rect out{};
        EXPECT_EQ(DrawTextChar(&td, &pic.Cg, &Gothic.Rec, kWhite, 0, c.Text.c_str(), &out, 0), kTextDrawn) << c.Name;
        EXPECT_EQ(out.left, rd.X) << c.Name;
        EXPECT_EQ(std::memcmp(pic.Cg.Mask, ref.Cg.Mask, 100 * 40), 0) << c.Name;
        if (c.Reference.empty()) {
            EXPECT_EQ(td.X, 0) << c.Name;
            EXPECT_EQ(td.GlyphCount, 0u) << c.Name;
        }
    }
}

TEST_F(TextDrawTest, GlyphOverAStrongerMaskOnlyTints)
{
    // The coverage of the glyph, drawn alone.
    TestPicture alone(100, 40);
    TextDraw td;
    TextDrawSetup(&td, 100, 40, kCell, true);
    std::string ch = Cp932FromUtf8("漢");
    ASSERT_EQ(DrawTextChar(&td, &alone.Cg, &Gothic.Rec, kWhite, 0, ch.c_str(), nullptr, 0), kTextDrawn);

    // The same over an opaque blue picture.
    TestPicture over(100, 40);
    Rect all{0, 0, 100, 40};
    FillCgRect(&over.Cg, &all, 0x0000FF);
    FillCgMask(&over.Cg, 255);
    TextDrawClear(&td, nullptr);
    const u8 red[3] = {0, 0, 255};
    ASSERT_EQ(DrawTextChar(&td, &over.Cg, &Gothic.Rec, red, 0, ch.c_str(), nullptr, 0), kTextDrawn);
    int tinted = 0, full = 0;
    for (i32 y = 0; y < 40; ++y)
        for (i32 x = 0; x < 100; ++x) {
            u8 a = alone.Mask(x, y);
            const u8* p = over.Pixel(x, y);
            EXPECT_EQ(over.Mask(x, y), 255);
            if (a == 0) {
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[2], 0);
            } else if (a == 255) {
                EXPECT_EQ(p[0], 0);
                EXPECT_EQ(p[2], 255);
                ++full;
            } else {
                // Blue moves toward 0 and red toward 255 by a / 256.
                EXPECT_EQ(p[0], u8(255 + ((-255 * a) >> 8)));
                EXPECT_EQ(p[2], u8((255 * a) >> 8));
                ++tinted;
            }
        }
    EXPECT_GT(tinted, 0);
    EXPECT_GT(full, 0);
}

TEST_F(TextDrawTest, Shadow)
{
    // Each case: shadow offset and strength, the drawer's switch, and
    // whether a shadow is expected.
    struct Case {
        const char* Name;
        i32 Dx, Dy;
        u8 Strength;
        u8 DrawerOn;
        bool Expect;
    } cases[] = {
        {"down right at 60 percent", 2, 2, 60, 1, true},
        {"up left at 100 percent", -2, -1, 100, 1, true},
        {"over 100 percent is a full mask", 3, 0, 250, 1, true},
        {"no offset, no shadow", 0, 0, 100, 1, false},
        {"no strength, no shadow", 2, 2, 0, 1, false},
        {"switched off in the drawer", 2, 2, 100, 0, false},
    };
    TestPicture alone(100, 40);
    TextDraw td;
    TextDrawSetup(&td, 100, 40, kCell, true);
    std::string ch = Cp932FromUtf8("漢");
    TextDrawSetPosX(&td, 10);
    TextDrawSetPosY(&td, 5);
    ASSERT_EQ(DrawTextChar(&td, &alone.Cg, &Gothic.Rec, kWhite, 0, ch.c_str(), nullptr, 0), kTextDrawn);

    for (const Case& c : cases) {
        GameFontRec rec = Gothic.Rec;
        rec.ShadowX = c.Dx;
        rec.ShadowY = c.Dy;
        rec.ShadowAlpha = c.Strength;
        rec.ShadowColor[0] = 10;
        rec.ShadowColor[1] = 20;
        rec.ShadowColor[2] = 30;
        TestPicture pic(100, 40);
        TextDrawClear(&td, nullptr);
        TextDrawSetShadow(&td, c.DrawerOn);
        TextDrawSetPosX(&td, 10);
        TextDrawSetPosY(&td, 5);
        ASSERT_EQ(DrawTextChar(&td, &pic.Cg, &rec, kWhite, 0, ch.c_str(), nullptr, 0), kTextDrawn) << c.Name;
        int shadowPixels = 0;
        for (i32 y = 0; y < 40; ++y)
            for (i32 x = 0; x < 100; ++x) {
                u8 glyph = alone.Mask(x, y);
                if (glyph != 0) {
                    // The glyph is never covered by its own shadow.
                    EXPECT_GE(pic.Mask(x, y), glyph) << c.Name;
                    continue;
                }
                u8 src = alone.Mask(x - c.Dx, y - c.Dy);
                if (!c.Expect || src == 0 || x - c.Dx < 0 || y - c.Dy < 0) {
                    EXPECT_EQ(pic.Mask(x, y), 0) << c.Name << " at " << x << "," << y;
                    continue;
                }
                EXPECT_EQ(pic.Mask(x, y), std::min(255, c.Strength * src / 100)) << c.Name;
                const u8* p = pic.Pixel(x, y);
                EXPECT_EQ(p[0], 10);
                EXPECT_EQ(p[2], 30);
                ++shadowPixels;
            }
        if (c.Expect) {
            EXPECT_GT(shadowPixels, 0) << c.Name;
        }
    }
}

// UpdateTextFadeMask on a plane of known bytes: each case sets one
// rectangle as the newest and checks the target mask after each call.
TEST(TextFade, ThreeStepsOfAGlyph)
{
    struct Case {
        const char* Name;
        Rect R;
        u8 Plane;
    } cases[] = {
        {"22 wide: step 5", {10, 2, 32, 12}, 255},
        {"200 wide: step 0", {0, 0, 200, 4}, 200},
        {"1 wide: step 128", {7, 7, 8, 9}, 255},
        {"clipped by the target", {290, 30, 330, 50}, 255},
        {"clipped at the origin", {-5, -5, 5, 5}, 100},
    };
    for (const Case& c : cases) {
        TextDraw td;
        TextDrawSetSubBuffer(&td, 1);
        TextDrawSetup(&td, 300, 40, kCell, true);
        TestPicture pic(300, 40);
        FillMsk(&td.GlyphPlane, c.Plane);
        td.FadeRects[kFadeNewest] = c.R;
        i32 w = c.R.right - c.R.left;
        i32 step = 128 / w;
        auto level = [&](i32 start, i32 x) { return ((start - step * (x - c.R.left)) * c.Plane) >> 8; };
        i32 l = std::max(c.R.left, 0), r = std::min(c.R.right, 300) - 1, t = std::max(c.R.top, 0);
        ASSERT_LE(l, r);
        // The first call (the one DrawTextChar makes).
        EXPECT_TRUE(UpdateTextFadeMask(&td, &pic.Cg)) << c.Name;
        EXPECT_EQ(pic.Mask(l, t), level(128, l)) << c.Name;
        EXPECT_EQ(pic.Mask(r, t), level(128, r)) << c.Name;
        EXPECT_LE(pic.Mask(l, t), c.Plane / 2) << c.Name;
        EXPECT_TRUE(HasTextFadeRects(&td));
        EXPECT_TRUE(UpdateTextFadeMask(&td, &pic.Cg)) << c.Name;
        EXPECT_EQ(pic.Mask(l, t), level(255, l)) << c.Name;
        EXPECT_EQ(pic.Mask(r, t), level(255, r)) << c.Name;
        EXPECT_FALSE(UpdateTextFadeMask(&td, &pic.Cg)) << c.Name;
        EXPECT_EQ(pic.Mask(l, t), c.Plane) << c.Name;
        EXPECT_EQ(pic.Mask(r, t), c.Plane) << c.Name;
        EXPECT_FALSE(HasTextFadeRects(&td));
        // Nothing outside the rectangle changed.
        if (c.R.top > 0) {
            EXPECT_EQ(pic.Mask(l, c.R.top - 1), 0) << c.Name;
        }
        EXPECT_FALSE(UpdateTextFadeMask(&td, &pic.Cg)) << c.Name;
    }
}

TEST(TextFade, EmptyRectanglesAndFadeOff)
{
    TextDraw td;
    TestPicture pic(50, 30);
    TextDrawSetup(&td, 50, 30, kCell, true);
    td.FadeRects[kFadeNewest] = Rect{5, 0, 5, 10};
    EXPECT_FALSE(UpdateTextFadeMask(&td, &pic.Cg)); // fade off: nothing
    EXPECT_FALSE(HasTextFadeRects(&td));
    TextDrawSetSubBuffer(&td, 1);
    FillMsk(&td.GlyphPlane, 255);
    td.FadeRects[kFadeNewest] = Rect{5, 0, 5, 10}; // a glyph of no width
    EXPECT_FALSE(UpdateTextFadeMask(&td, &pic.Cg));
    EXPECT_EQ(pic.InkBox().right, 0);
    // A plane smaller than the target bounds the fade too.
    TestPicture big(200, 100);
    td.FadeRects[kFadeOldest] = Rect{0, 0, 200, 100};
    UpdateTextFadeMask(&td, &big.Cg);
    EXPECT_EQ(big.InkBox().right, 50);
    EXPECT_EQ(big.InkBox().bottom, 30);
}

TEST_F(TextDrawTest, DrawnGlyphsFadeInThroughThePlane)
{
    TextDrawSetSubBuffer(&Td, 1);
    TextDrawClear(&Td, &Pic.Cg);
    Rect out;
    ASSERT_EQ(Draw("漢", &out), kTextDrawn);
    i32 cx = Gothic.Advance("漢");
    Rect box{0, 0, cx, kCell};
    u64 plane = 0;
    for (i32 y = 0; y < kCell; ++y)
        for (i32 x = 0; x < cx; ++x) plane += *MskPixelPtr(&Td.GlyphPlane, x, y);
    u64 first = Pic.MaskSum(box);
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, plane / 2);
    EXPECT_TRUE(UpdateTextFadeMask(&Td, &Pic.Cg));
    u64 second = Pic.MaskSum(box);
    EXPECT_GT(second, first);
    EXPECT_LT(second, plane);
    EXPECT_FALSE(UpdateTextFadeMask(&Td, &Pic.Cg));
    EXPECT_EQ(Pic.MaskSum(box), plane);
    for (i32 y = 0; y < kCell; ++y)
        for (i32 x = 0; x < cx; ++x) ASSERT_EQ(Pic.Mask(x, y), *MskPixelPtr(&Td.GlyphPlane, x, y));

    // Clearing forgets the plane and the pending fades.
    ASSERT_EQ(Draw("字"), kTextDrawn);
    EXPECT_TRUE(HasTextFadeRects(&Td));
    TextDrawClear(&Td, &Pic.Cg);
    EXPECT_FALSE(HasTextFadeRects(&Td));
    EXPECT_EQ(Pic.InkBox().right, 0);
    TextDrawSetSubBuffer(&Td, 0);
    EXPECT_EQ(Td.GlyphPlane.Block, nullptr);
}

// Positions, advances and shadow offsets at the ends of their range draw
// nothing outside the picture and leave the drawer usable.
TEST_F(TextDrawTest, ExtremeValuesAreHarmless)
{
    struct Case {
        const char* Name;
        i32 X, Y, Advance, Left, Right, ShadowX, ShadowY;
    } cases[] = {
        {"cursor at the largest x", INT_MAX, 0, kCell, 0, INT_MAX, 0, 0},
        {"cursor at the smallest x", INT_MIN, 0, kCell, INT_MIN, INT_MIN, 0, 0},
        {"largest line advance", 0, INT_MAX, INT_MAX, 0, 10, 0, 0},
        {"smallest line advance", 0, 0, INT_MIN, 0, 10, 0, 0},
        {"limits reversed", 0, 0, kCell, INT_MAX, INT_MIN, 0, 0},
        {"shadow offsets at the ends", 10, 10, kCell, 0, 400, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        GameFontRec rec = Gothic.Rec;
        rec.ShadowX = c.ShadowX;
        rec.ShadowY = c.ShadowY;
        rec.ShadowAlpha = 100;
        TextDrawSetSubBuffer(&Td, 1);
        TextDrawClear(&Td, &Pic.Cg);
        TextDrawSetKaigyou(&Td, c.Advance);
        TextDrawSetLimitLR(&Td, c.Left, c.Right);
        TextDrawSetPosX(&Td, c.X);
        TextDrawSetPosY(&Td, c.Y);
        for (const char* ch : {"漢", "。", "\\R", "\\u3042", "」"})
            for (u8 rules : {0, 1}) Draw(ch, nullptr, rules, 1, &rec);
        while (UpdateTextFadeMask(&Td, &Pic.Cg)) {}
        std::string text = Cp932FromUtf8("字");
        TextExtent e;
        EXPECT_LE(DrawTextGdip(&Td, &Pic.Cg, &rec, 0xFFFFFF, text.c_str(), &e), kTextOverflow) << c.Name;
        TextDrawSetSubBuffer(&Td, 0);
    }
}
