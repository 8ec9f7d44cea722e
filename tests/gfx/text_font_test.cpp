// Game fonts: face substitution, the cell of positive, zero and negative
// height requests, width and weight, the fallback face, and the glyph cache.
#include <gtest/gtest.h>

#include <climits>

#include "platform/plat_text.h"
#include "tests/support/text_fixture.h"

namespace {

constexpr u32 kIdeograph = 0x6F22; // 漢
constexpr u32 kFullStop = 0x3002;  // 。
constexpr u32 kHangul = 0xD55C;    // 한, missing from the IPA faces

} // namespace

TEST(GameFont, FaceNamesMapThroughTheSubstitutionTable)
{
    struct Case {
        const char* Face;
        const char* Family;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"MS Gothic", "IPAGothic"},
        {"ms　ゴシック", "IPAGothic"}, // ideographic space, half-width letters
        {"@ＭＳ ゴシック", "IPAGothic"}, // the vertical variant
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"メイリオ", "Noto Sans CJK JP"},
        {"IPAMincho", "IPAMincho"},         // an installed face by its own name
        {"No Such Face 12", "IPAGothic"},   // the default
        {"", "IPAGothic"},
    };
    for (const Case& c : cases) {
        TestFont f(c.Face, 24);
        ASSERT_NE(f.Font(), nullptr) << c.Face;
        EXPECT_EQ(f.Font()->Metrics.Family, c.Family) << c.Face;
    }
}

TEST(GameFont, CellHeightFollowsTheSignOfTheRequest)
{
    struct Case {
        const char* Name;
        const char* Face;
        i32 Height;
        i32 Cell;      // expected cell height, or 0: see Em
        i32 Em;        // expected em for character heights (0: not checked)
    } cases[] = {
        // The MS faces' cell is one em: a cell request is the em as well.
        {"cell 24 gothic", "ＭＳ ゴシック", 24, 24, 24},
        {"cell 25 mincho", "ＭＳ 明朝", 25, 25, 25},
        {"cell 17 proportional", "ＭＳ Ｐゴシック", 17, 17, 17},
        {"cell 24 installed face", "IPAGothic", 24, 24, 0},
        {"cell 30 tall face", "メイリオ", 30, 30, 0},
        {"cell 1", "ＭＳ ゴシック", 1, 1, 0},
        {"default size", "ＭＳ ゴシック", 0, 16, 0},
        {"character 24", "ＭＳ ゴシック", -24, 0, 24},
        {"character 24 tall face", "メイリオ", -24, 0, 24},
        {"clamped above", "ＭＳ ゴシック", 5000, 1000, 0},
        {"clamped INT_MIN", "ＭＳ ゴシック", INT_MIN, 0, 1000},
    };
    for (const Case& c : cases) {
        TestFont f(c.Face, c.Height);
        ASSERT_NE(f.Font(), nullptr) << c.Name;
        const PlatFontMetrics& m = f.Font()->Metrics;
        EXPECT_EQ(m.Ascent + m.Descent, m.Height) << c.Name;
        EXPECT_EQ(FontCellHeight(f.Font()), m.Height) << c.Name;
        if (c.Cell) {
            EXPECT_EQ(m.Height, c.Cell) << c.Name;
        }
        if (c.Em) {
            EXPECT_EQ(m.Height - m.InternalLeading, c.Em) << c.Name;
            EXPECT_GE(m.Height, c.Em) << c.Name;
        }
        EXPECT_GE(m.InternalLeading, 0) << c.Name;
    }
}

// A character or cell height request gives the ideographs of the fixed-pitch
// MS faces an advance of the em, and half of it to the ASCII letters, as on
// Windows.
TEST(GameFont, AdvancesOfFixedPitchFaces)
{
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝"})
        for (i32 height : {-24, 24}) {
            TestFont f(face, height);
            EXPECT_EQ(GlyphAdvance(f.Font(), kIdeograph), 24) << face << height;
            EXPECT_EQ(GlyphAdvance(f.Font(), kFullStop), 24) << face << height;
            EXPECT_EQ(GlyphAdvance(f.Font(), 'A'), 12) << face << height;
            EXPECT_EQ(GlyphAdvance(f.Font(), 'i'), 12) << face << height;
        }
    TestFont p("ＭＳ Ｐゴシック", -24);
    EXPECT_LT(GlyphAdvance(p.Font(), 'i'), GlyphAdvance(p.Font(), 'W'));
}

TEST(GameFont, WidthScalesAgainstTheAverageCharacterWidth)
{
    TestFont natural("ＭＳ ゴシック", -24);
    i32 avg = natural.Font()->Metrics.AveCharWidth;
    ASSERT_EQ(avg, 12);
    TestFont same("ＭＳ ゴシック", -24, avg);
    TestFont wide("ＭＳ ゴシック", -24, 2 * avg);
    TestFont narrowNegative("ＭＳ ゴシック", -24, -avg / 2);
    EXPECT_EQ(GlyphAdvance(same.Font(), kIdeograph), 24);
    EXPECT_EQ(GlyphAdvance(wide.Font(), kIdeograph), 48);
    EXPECT_EQ(GlyphAdvance(narrowNegative.Font(), kIdeograph), 12);
    // The cell keeps its height.
    EXPECT_EQ(wide.Font()->Metrics.Height, natural.Font()->Metrics.Height);
    const CachedGlyph* g = GlyphFor(wide.Font(), kIdeograph);
    EXPECT_GT(g->Width, 40u);
}

TEST(GameFont, BoldWithoutABoldStyleIsSynthetic)
{
    TestFont regular("ＭＳ ゴシック", -24);
    TestFont bold("ＭＳ ゴシック", -24, 0, 700);
    TestFont semibold("ＭＳ ゴシック", -24, 0, 600);
    TestFont medium("ＭＳ ゴシック", -24, 0, 599);
    TestFont realBold("Noto Sans CJK JP", -24, 0, 700);
    EXPECT_FALSE(regular.Font()->Metrics.SyntheticBold);
    EXPECT_TRUE(bold.Font()->Metrics.SyntheticBold);
    EXPECT_TRUE(semibold.Font()->Metrics.SyntheticBold);
    EXPECT_FALSE(medium.Font()->Metrics.SyntheticBold);
    EXPECT_FALSE(realBold.Font()->Metrics.SyntheticBold);
    // Emboldened glyphs are one pixel wider at this size, and carry more ink.
    EXPECT_EQ(GlyphAdvance(bold.Font(), kIdeograph), GlyphAdvance(regular.Font(), kIdeograph) + 1);
    auto ink = [](const CachedGlyph* g) {
        u64 s = 0;
        for (u8 a : g->Coverage) s += a;
        return s;
    };
    u64 regularInk = ink(GlyphFor(regular.Font(), kIdeograph));
    EXPECT_GT(ink(GlyphFor(bold.Font(), kIdeograph)), regularInk + regularInk / 10);
}

// A character the chosen face lacks is drawn from the fallback face: it has
// ink, it lies in the chosen face's cell, and the cell stays the chosen one.
TEST(GameFont, FallbackGlyphKeepsTheChosenCell)
{
    for (i32 height : {24, -24, 40}) {
        TestFont f("ＭＳ ゴシック", height);
        PlatGlyph pg;
        ASSERT_TRUE(PlatFontRenderGlyph(f.Font()->Face, kHangul, &pg));
        EXPECT_TRUE(pg.Fallback) << height;
        const CachedGlyph* g = GlyphFor(f.Font(), kHangul);
        i32 cell = FontCellHeight(f.Font());
        EXPECT_EQ(cell, f.Font()->Metrics.Height) << height;
        EXPECT_GT(g->Width, 0u) << height;
        EXPECT_GE(g->Top, 0) << height;
        EXPECT_LE(g->Top + i32(g->Height), cell) << height;
        // Sized as the chosen face's em, not shrunk into the fallback's cell.
        i32 em = f.Font()->Metrics.Height - f.Font()->Metrics.InternalLeading;
        EXPECT_GE(g->Advance, em * 8 / 10) << height;
        EXPECT_LE(g->Advance, em) << height;
    }
    // A character of the chosen face itself does not come from the fallback.
    TestFont f("ＭＳ ゴシック", 24);
    PlatGlyph pg;
    ASSERT_TRUE(PlatFontRenderGlyph(f.Font()->Face, kIdeograph, &pg));
    EXPECT_FALSE(pg.Fallback);
}

TEST(GameFont, ControlCharactersAndLoneSurrogatesHaveNoGlyph)
{
    TestFont f("ＭＳ ゴシック", 24);
    for (u32 cp : {0u, 1u, 9u, 0x1Fu, 0x7Fu, 0xD800u, 0xDC00u, 0xDFFFu}) {
        const CachedGlyph* g = GlyphFor(f.Font(), cp);
        ASSERT_NE(g, nullptr) << cp;
        EXPECT_FALSE(g->Drawable) << cp;
        EXPECT_EQ(g->Advance, 0) << cp;
    }
    // A character no installed face has still draws a visible box.
    const CachedGlyph* missing = GlyphFor(f.Font(), 0x10FFFD);
    EXPECT_TRUE(missing->Drawable);
    EXPECT_GT(missing->Advance, 0);
}

TEST(GameFont, GlyphsComeFromTheCacheAcrossFontHandles)
{
    ClearGlyphCache();
    {
        TestFont f("ＭＳ ゴシック", 24);
        GlyphFor(f.Font(), kIdeograph);
    }
    size_t bytes = GlyphCacheBytes();
    EXPECT_GT(bytes, 0u);
    TestFont again("MS Gothic", 24);
    const CachedGlyph* g = GlyphFor(again.Font(), kIdeograph);
    EXPECT_EQ(GlyphCacheBytes(), bytes);
    EXPECT_GT(g->Width, 0u);
    TestFont other("ＭＳ ゴシック", 25);
    GlyphFor(other.Font(), kIdeograph);
    EXPECT_GT(GlyphCacheBytes(), bytes);
}

TEST(GameFont, RecreateReplacesTheFontInItsSlot)
{
    GameFontRec rec;
    rec.Height = 24;
    rec.Font = CreateGameFont(24, 0, 400, Cp932FromUtf8("ＭＳ ゴシック").c_str());
    RecreateGameFont(&rec.Font, 24, 0, 400, Cp932FromUtf8("ＭＳ 明朝").c_str());
    ASSERT_NE(rec.Font, nullptr);
    EXPECT_EQ(GameFontOf(&rec)->Metrics.Family, "IPAMincho");
    DeleteGameFont(GameFontOf(&rec));
    // A record without a font draws in the stock font.
    GameFontRec empty;
    ASSERT_NE(GameFontOf(&empty), nullptr);
    EXPECT_EQ(GameFontOf(&empty)->Metrics.Height, 16);
}
