// A page of Shift-JIS text typed glyph by glyph into a message picture (with
// shadow, line-start rules and the glyph fade), a speaker name and three
// choice lines drawn whole, in the Japanese faces.
#include <gtest/gtest.h>

#include "gfx/text_rules.h"
#include "gfx/text_string.h"
#include "platform/plat_text.h"
#include "tests/support/text_fixture.h"

namespace {

constexpr i32 kCell = 24;
constexpr i32 kAdvance = 28;
constexpr u16 kPageW = 480, kPageH = 5 * kAdvance;
const u8 kTextColour[3] = {240, 240, 255};

struct Glyph {
    std::string Unit; // CP932
    Rect Box;         // the cell the glyph was drawn into
    i32 Line;
};

} // namespace

TEST(TextPage, MessagePageGlyphByGlyph)
{
    TestFont font("ＭＳ ゴシック", kCell);
    font.Rec.ShadowX = 2;
    font.Rec.ShadowY = 2;
    font.Rec.ShadowAlpha = 60;
    TestPicture page(kPageW, kPageH);
    TextDraw td;
    TextDrawSetup(&td, kPageW, kPageH, kAdvance, true);
    TextDrawClear(&td, &page.Cg);
    TextDrawSetSubBuffer(&td, 1);

    const char* text = "「今日はいい天気ですね。散歩にでも行きませんか？」\\R"
                       "彼女はそう言って、窓の外を指さした。空には雲ひとつなく、遠くの山まではっきりと見えていた……。";
    i32 em = font.Advance("。");
    std::vector<Glyph> glyphs;
    for (const std::string& unit : CutTextUnits(Cp932FromUtf8(text))) {
        i32 x0, y0;
        TextDrawGetPos(&td, &x0, &y0);
        Rect out;
        ASSERT_EQ(DrawTextChar(&td, &page.Cg, &font.Rec, kTextColour, 0, unit.c_str(), &out, 1), kTextDrawn)
            << Utf8FromCp932(unit);
        if (unit == "\\R") continue;
        i32 cx = GlyphAdvance(font.Font(), Utf16FromCp932(unit)[0]);
        bool broke = out.top != y0;
        i32 left = broke ? td.LeftLimit + td.HangW : x0;
        // The cursor ends on the glyph's last column, or a whole advance on
        // after a break.
        EXPECT_EQ(out.left, left + cx - (broke ? 0 : 1)) << Utf8FromCp932(unit);
        EXPECT_EQ(out.bottom, out.top + kCell);
        Rect cell{left, out.top + kAdvance - kCell, left + cx, out.top + kAdvance};
        glyphs.push_back({unit, cell, out.top / kAdvance});
    }
    while (UpdateTextFadeMask(&td, &page.Cg)) {}
    EXPECT_FALSE(HasTextFadeRects(&td));

    // Lines: the opening bracket's width indents every line after the first.
    std::vector<std::string> lines;
    for (const Glyph& g : glyphs) {
        if (g.Line >= i32(lines.size())) {
            lines.resize(g.Line + 1);
            EXPECT_EQ(g.Box.left, g.Line == 0 ? 0 : font.Advance("「")) << g.Line;
        }
        lines[g.Line] += Utf8FromCp932(g.Unit);
    }
    // 24-pixel ideographs one column apart: the first line holds 18 before
    // its last two ems, the indented ones 17 and a character that may not
    // start a line; the forced break ends the second line.
    std::vector<std::string> expected = {
        "「今日はいい天気ですね。散歩にでも行",
        "きませんか？」",
        "彼女はそう言って、窓の外を指さした。",
        "空には雲ひとつなく、遠くの山まではっ",
        "きりと見えていた……。",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

    for (const Glyph& g : glyphs) {
        std::string name = Utf8FromCp932(g.Unit);
        // Only characters that may not start a line reach into the last two ems.
        EXPECT_LE(g.Box.right - 1, td.RightLimit) << name;
        if (LineStartWeight(g.Unit.c_str()) == 0) {
            EXPECT_LE(g.Box.right - 1, td.RightLimit - 2 * em) << name;
        }
        // Every glyph has ink in its cell.
        EXPECT_GT(page.MaskSum(g.Box), 255u * 4) << name;
    }

    // Coverage: when the fade is done the mask of every glyph cell is the
    // glyph plane's; the plane holds nothing but glyphs and their shadows,
    // and the fade shows only the cells.
    for (i32 y = 0; y < kPageH; ++y)
        for (i32 x = 0; x < kPageW; ++x) {
            u8 m = page.Mask(x, y), p = *MskPixelPtr(&td.GlyphPlane, x, y);
            bool inCell = false, inShadow = false;
            for (const Glyph& g : glyphs) {
                inCell = inCell || (x >= g.Box.left && x < g.Box.right && y >= g.Box.top && y < g.Box.bottom);
                inShadow = inShadow || (x >= g.Box.left + 2 && x < g.Box.right + 2 && y >= g.Box.top + 2 &&
                                        y < g.Box.bottom + 2);
            }
            if (inCell) {
                ASSERT_EQ(m, p) << x << "," << y;
                continue;
            }
            ASSERT_EQ(m, 0) << x << "," << y;
            if (p != 0) {
                ASSERT_TRUE(inShadow) << x << "," << y;
                EXPECT_LE(p, 255 * 60 / 100) << x << "," << y;
            }
        }
}

TEST(TextPage, SpeakerNameAndChoices)
{
    TestFont nameFont("ＭＳ Ｐゴシック", 22);
    TestFont choiceFont("ＭＳ 明朝", kCell);
    nameFont.Rec.ShadowX = nameFont.Rec.ShadowY = 1;
    nameFont.Rec.ShadowAlpha = 80;

    TestPicture name(160, 26);
    TextDraw nameTd;
    TextDrawSetup(&nameTd, 160, 26, 0, true);
    TextDrawClear(&nameTd, &name.Cg);
    TextExtent nameExtent;
    std::string speaker = Cp932FromUtf8("綾瀬 美咲");
    ASSERT_EQ(DrawTextGdip(&nameTd, &name.Cg, &nameFont.Rec, 0xFFFFFF, speaker.c_str(), &nameExtent), kTextDrawn);
    i32 nameW = 0;
    for (const char* c : {"綾", "瀬", " ", "美", "咲"}) nameW += nameFont.Advance(c);
    EXPECT_EQ(nameExtent.cx, nameW);
    EXPECT_EQ(nameExtent.cy, 22);
    Rect ink = name.InkBox();
    EXPECT_GE(ink.left, 0);
    EXPECT_LE(ink.right, nameW + 1); // the shadow one pixel further
    EXPECT_LE(ink.bottom, 22 + 1);
    EXPECT_GT(ink.right, nameW * 3 / 4);

    const char* choices[] = {"はい", "いいえ、まだです", "もう一度聞く"};
    TextDraw selTd;
    TextDrawSetup(&selTd, 400, 30, 0, true);
    std::vector<i32> widths;
    for (const char* choice : choices) {
        TestPicture row(400, 30);
        TextDrawClear(&selTd, &row.Cg);
        TextExtent e;
        ASSERT_EQ(DrawTextGdip(&selTd, &row.Cg, &choiceFont.Rec, 0xFFFF00, Cp932FromUtf8(choice).c_str(), &e),
                  kTextDrawn)
            << choice;
        // Every character of the fixed-pitch face is one em here.
        std::u16string units = Utf16FromCp932(Cp932FromUtf8(choice));
        EXPECT_EQ(e.cx, i32(units.size()) * choiceFont.Advance("。")) << choice;
        Rect r = row.InkBox();
        EXPECT_LE(r.right, e.cx) << choice;
        EXPECT_LE(r.bottom, kCell) << choice;
        EXPECT_GT(r.right, e.cx - choiceFont.Advance("。")) << choice;
        widths.push_back(e.cx);
    }
    EXPECT_LT(widths[0], widths[2]);
    EXPECT_LT(widths[2], widths[1]);
}
