// The unscaled and rule blitters: blends, masks, opacity, clipping at every
// edge, statuses, and the vector kernel against the scalar arithmetic.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/blit.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Six zeros and three 100s leave colours alone: BltLayer given this set must match BltLayerPlain,
// and ChooseLayerBlitter answers it with the Opaque and Plain forms.
const i16 kNeutral[9] = {0, 0, 0, 0, 0, 0, 100, 100, 100};

// The multiplication copies the byte into all three channels, so Grey(127) is 0x7F7F7F and one
// comparison checks red, green and blue together.
u32 Grey(u8 v) { return u32(v) * 0x010101u; }
// Source pixels that say where they came from.
u32 Coded(u32 x, u32 y) { return 0x100000u * (1 + y) + 0x10u * (1 + x); }

} // namespace

// White over black makes the result 255 * alpha >> 8. A mask first scales the opacity the same
// way: mask 128 at opacity 255 gives alpha 128 * 255 >> 8 = 127, and the pixel becomes 255 * 127
// >> 8 = 126. Even mask 255 costs one step, alpha 254 and grey 253, so a masked picture at full
// opacity ends as mixed and not as reached.
TEST(BltLayer, OpacityAndMask)
{
    struct Case {
        const char* Name;
        bool WithMask;
        u8 Mask;
        u8 Opacity;
        u8 Expect; // grey level over black from white
        u8 Status;
    } cases[] = {
        {"opaque copies", false, 0, 255, 255, kBlitReached},
        {"opacity 0 draws nothing", false, 0, 0, 0, kBlitNothingDrawn},
        {"opacity 128", false, 0, 128, 127, kBlitMixed},
        {"mask 255 opacity 255 is alpha 254", true, 255, 255, 253, kBlitMixed},
        {"mask 128 opacity 255", true, 128, 255, 126, kBlitMixed},
        {"mask 0", true, 0, 255, 0, kBlitNothingDrawn},
        {"mask 255 opacity 0", true, 255, 0, 0, kBlitNothingDrawn},
    };
    for (const Case& c : cases) {
        // Fresh pictures for each case, since the mask belongs to the source and can't be switched
        // off between cases.
        CgHolder dst, src;
        MakeCg(dst.get(), 4, 3, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 4, 3, [](u32, u32) { return Grey(255); },
               c.WithMask ? LevelAt([&](u32, u32) { return c.Mask; }) : LevelAt());
        Rect sr{0, 0, 4, 3}, drawn;
        u8 status = 99;
        // Both entry points run on the same pictures. With neutral colour the coloured one has to
        // give the same pixel and the same status as the plain one.
        for (bool coloured : {false, true}) {
            // The second form must start from black again. Over the first form's grey 127, opacity
            // 128 would give a brighter pixel than the 127 expected.
            for (u32 y = 0; y < 3; ++y)
                for (u32 x = 0; x < 4; ++x) SetPixel(dst.Cg, x, y, 0);
            bool ok = coloured ? BltLayer(dst.get(), 0, 0, src.get(), &sr, c.Opacity, kNeutral, 0, &drawn, &status)
                               : BltLayerPlain(dst.get(), 0, 0, src.get(), &sr, c.Opacity, &drawn, &status);
            EXPECT_TRUE(ok) << c.Name;
            EXPECT_EQ(status, c.Status) << c.Name << " coloured " << coloured;
            // The last column of the bottom row, so a blit that stops short of either edge fails
            // here.
            EXPECT_EQ(PixelAt(dst.Cg, 3, 2), Grey(c.Expect)) << c.Name << " coloured " << coloured;
        }
    }
}

// The status tells whether the destination now equals the source, not which alpha was used. The
// first call copies; the second blends at opacity 100 over pixels that are already equal, and
// still reports reached.
TEST(BltLayer, SecondOpaqueCallStillReaches)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 2, 2, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 2, 2, Coded);
    Rect sr{0, 0, 2, 2};
    u8 status = 0;
    ASSERT_TRUE(BltLayerPlain(dst.get(), 0, 0, src.get(), &sr, 255, nullptr, &status));
    EXPECT_EQ(status, kBlitReached);
    // Blending a pixel with its own colour has nowhere to move, so the partial opacity neither
    // changes the picture nor turns the status to mixed.
    ASSERT_TRUE(BltLayerPlain(dst.get(), 0, 0, src.get(), &sr, 100, nullptr, &status));
    EXPECT_EQ(status, kBlitReached);
}

// What is cut from one rectangle must be cut from the other. At (-1, -2) one column and two rows
// of the 3x3 source fall away, the drawn area is {0, 0, 2, 1}, and destination (0, 0) shows source
// pixel (1, 2). A source rectangle starting at -1 works the other way: its missing column pushes
// the first drawn pixel to x 1.
TEST(BltLayer, ClippingAtEveryEdge)
{
    struct Case {
        const char* Name;
        i32 X, Y;
        Rect Src;
        // The source rectangle is measured in a space where the picture starts at its origin. With
        // origin (1, 2) the rectangle {0, 0, 3, 3} meets only two columns and one row, and picture
        // pixel (0, 0) lands on destination (1, 2).
        u16 OriginX, OriginY;
        // Destination coordinates, right and bottom exclusive. An empty result is not normalised:
        // x 5 on a 4-wide destination is expected as left 5, right 4.
        Rect Drawn;
        u32 DestX, DestY, FromX, FromY; // one pixel to check
        u8 Status;
    } cases[] = {
        {"inside", 1, 1, {0, 0, 3, 3}, 0, 0, {1, 1, 4, 4}, 1, 1, 0, 0, kBlitReached},
        {"left and top", -1, -2, {0, 0, 3, 3}, 0, 0, {0, 0, 2, 1}, 0, 0, 1, 2, kBlitReached},
        {"right and bottom", 3, 3, {0, 0, 3, 3}, 0, 0, {3, 3, 4, 4}, 3, 3, 0, 0, kBlitReached},
        {"past the right", 5, 0, {0, 0, 3, 3}, 0, 0, {5, 0, 4, 3}, 0, 0, 0, 0, kBlitEmptyArea},
        {"source beyond the picture", 0, 0, {3, 0, 6, 3}, 0, 0, {0, 0, 0, 3}, 0, 0, 0, 0, kBlitEmptyArea},
        {"source partly left of the picture", 0, 0, {-1, 0, 2, 1}, 0, 0, {1, 0, 3, 1}, 1, 0, 0, 0, kBlitReached},
        {"origin shifts the picture", 0, 0, {0, 0, 3, 3}, 1, 2, {1, 2, 3, 3}, 1, 2, 0, 0, kBlitReached},
    };
    for (const Case& c : cases) {
        CgHolder dst, src;
        MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 3, 3, Coded);
        SetOrigin(src.get(), c.OriginX, c.OriginY);
        Rect drawn;
        u8 status = 99;
        // Having nothing left to draw counts as success. The caller learns of it from
        // kBlitEmptyArea, not from the return value.
        ASSERT_TRUE(BltLayerPlain(dst.get(), c.X, c.Y, src.get(), &c.Src, 255, &drawn, &status)) << c.Name;
        EXPECT_EQ(status, c.Status) << c.Name;
        EXPECT_EQ(drawn.left, c.Drawn.left) << c.Name;
        EXPECT_EQ(drawn.top, c.Drawn.top) << c.Name;
        EXPECT_EQ(drawn.right, c.Drawn.right) << c.Name;
        EXPECT_EQ(drawn.bottom, c.Drawn.bottom) << c.Name;
        // With an empty area the four pixel columns of the table are only fillers, so there is no
        // pixel to look up.
        if (c.Status != kBlitEmptyArea) {
            EXPECT_EQ(PixelAt(dst.Cg, c.DestX, c.DestY), Coded(c.FromX, c.FromY)) << c.Name;
        }
        // Nothing outside the drawn area changed.
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x) {
                // Rect edges are signed, so x and y are cast before the comparison. An inverted
                // rectangle such as left 5, right 4 contains no x at all, and the whole picture is
                // then required to be untouched.
                bool in = i32(x) >= drawn.left && i32(x) < drawn.right && i32(y) >= drawn.top && i32(y) < drawn.bottom;
                if (!in) {
                    EXPECT_EQ(PixelAt(dst.Cg, x, y), 0u) << c.Name << " at " << x << "," << y;
                }
            }
    }
}

// This call returns neither a drawn rectangle nor a status, so the clipping is judged by how many
// pixels changed and by one pixel that shows the shift. At (-1, -1) a 2x2 part of the 3x3 source
// remains: 4 pixels, the first of them source pixel (1, 1).
TEST(BltOpaque, ClipsToBothPictures)
{
    struct Case {
        const char* Name;
        i32 X, Y;
        Rect Src;
        u32 DestX, DestY, FromX, FromY;
        u32 Changed; // pixels that changed
    } cases[] = {
        {"whole", 0, 0, {0, 0, 3, 3}, 2, 2, 2, 2, 9},
        {"negative destination", -1, -1, {0, 0, 3, 3}, 0, 0, 1, 1, 4},
        {"source left and top of the picture", 0, 0, {-1, -1, 2, 2}, 1, 1, 0, 0, 4},
        {"source past the picture", 0, 0, {2, 2, 5, 5}, 0, 0, 2, 2, 1},
        {"past the destination", 3, 0, {0, 0, 3, 3}, 3, 0, 0, 0, 3},
        {"wholly outside", 0, 0, {5, 5, 8, 8}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CgHolder dst, src;
        MakeCg(dst.get(), 4, 4, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 3, 3, Coded);
        // A source rectangle wholly outside the picture still returns true; only the count of 0
        // shows that nothing was drawn.
        ASSERT_TRUE(BltOpaque(dst.get(), c.X, c.Y, src.get(), &c.Src)) << c.Name;
        u32 changed = 0;
        // Counting non-zero pixels counts written ones, because the destination starts at 0 and
        // the smallest value Coded can give here is 0x100010.
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x) changed += PixelAt(dst.Cg, x, y) != 0;
        EXPECT_EQ(changed, c.Changed) << c.Name;
        if (c.Changed) {
            EXPECT_EQ(PixelAt(dst.Cg, c.DestX, c.DestY), Coded(c.FromX, c.FromY)) << c.Name;
        }
    }
}

// A holder that was never given a picture stands for the missing one. The rectangle fits the
// picture that does exist, so the refusal can't come from clipping.
TEST(BltLayer, MissingPicturesAreRefused)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 2, 2, [](u32, u32) { return 0u; });
    Rect sr{0, 0, 2, 2};
    EXPECT_FALSE(BltLayerPlain(dst.get(), 0, 0, src.get(), &sr, 255, nullptr, nullptr));
    // The roles are swapped here: the missing picture is now the destination and the valid one the
    // source.
    EXPECT_FALSE(BltOpaque(src.get(), 0, 0, dst.get(), &sr));
}

// The order shows because red saturates. Before the blend, red 100 goes to 255 and is then halved
// to 127; after it, the halved 50 goes up to 255. Green and blue end at 100 * 128 >> 8 = 50 (0x32)
// both ways, so the light must not leak into them.
TEST(BltLayer, ColourBeforeAndAfterTheBlend)
{
    // Light +256 on red of a half-opaque grey 100 over black.
    i16 colour[9] = {256, 0, 0, 0, 0, 0, 100, 100, 100};
    struct Case {
        // Passed straight to BltLayer: 0 applies the colour to the source before blending, 1
        // applies it to the blended result.
        u8 After;
        u32 Expect;
    } cases[] = {
        {0, 0x7F3232},  // source turned (255, 100, 100), then half of it
        {1, 0xFF3232},  // half of the source (50, 50, 50), then red to white
    };
    for (const Case& c : cases) {
        CgHolder dst, src;
        MakeCg(dst.get(), 1, 1, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 1, 1, [](u32, u32) { return Grey(100); });
        Rect sr{0, 0, 1, 1};
        u8 status = 0;
        ASSERT_TRUE(BltLayer(dst.get(), 0, 0, src.get(), &sr, 128, colour, c.After, nullptr, &status));
        EXPECT_EQ(PixelAt(dst.Cg, 0, 0), c.Expect) << "after " << int(c.After);
        EXPECT_EQ(status, kBlitMixed);
    }
}

// This backing keeps three mask bytes per pixel where the block backing keeps one. A blitter that
// stepped one byte at a time would take column 1's alpha from a byte of column 0 and draw where
// the mask says 0.
TEST(BltLayer, MaskOfAnImageLibraryPicture)
{
    CgHolder dst, src;
    MakeCg(dst.get(), 3, 2, [](u32, u32) { return 0u; });
    MakeGdipCg(src.get(), 3, 2, [](u32, u32) { return Grey(255); }, [](u32 x, u32) { return u8(x == 1 ? 0 : 255); });
    Rect sr{0, 0, 3, 2};
    u8 status = 0;
    ASSERT_TRUE(BltLayerPlain(dst.get(), 0, 0, src.get(), &sr, 255, nullptr, &status));
    EXPECT_EQ(PixelAt(dst.Cg, 0, 1), Grey(253)); // alpha 255 * 255 >> 8
    EXPECT_EQ(PixelAt(dst.Cg, 1, 1), 0u);
    // Columns 0 and 2 are blended at alpha 254 and column 1 is left alone, so the row has neither
    // reached the source nor stayed undrawn.
    EXPECT_EQ(status, kBlitMixed);
}

// BlendRowPlainScalar is the reference. Both the chosen and the portable row functions must give
// its bytes and its status on the same input, so a faster kernel can be swapped in only if it
// rounds exactly as the scalar code does.
TEST(BltLayer, VectorRowsEqualTheScalarArithmetic)
{
    using PlainRow = u8 (*)(u8*, const u8*, const u8*, u32);
    using MaskedRow = u8 (*)(u8*, const u8*, const u8*, u8, u32);
    struct Form {
        const char* Name;
        PlainRow Plain;
        MaskedRow Masked;
    } forms[] = {{"chosen", BlendRowPlain, BlendRowMasked}, {"portable", BlendRowPlainPortable, BlendRowMaskedPortable}};
    // The fixed seed repeats the same rows on each run, so a failure reported by length and
    // variant can be reproduced. Adding or removing a draw changes the data that follows it.
    std::mt19937 rng(7);
    for (const Form& form : forms) {
        // Lengths just below, on and just above 16, 32 and 1024 exercise the tail handling around
        // block borders; 1 and 2 are too short for a vector at all.
        for (u32 n : {1u, 2u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 63u, 64u, 400u, 1023u, 1024u, 1025u, 3000u}) {
            // 0: all copies; 1: nothing drawn; 2, 3: mixed alphas (3: every
            // pixel already equal); 4, 5: one alpha for the whole row (5:
            // every pixel already equal); 6: one alpha with a run of others.
            for (int variant = 0; variant < 7; ++variant) {
                std::vector<u8> d(3 * n), s(3 * n), a(n);
                for (auto& v : d) v = u8(rng());
                for (auto& v : s) v = u8(rng());
                for (u32 i = 0; i < n; ++i) {
                    // In variants 2 and 3 an eighth of the alphas are set to 0 and an eighth to
                    // 255; the rest take any byte.
                    u32 r = rng() % 8;
                    // Mostly edge alphas and equal pixels, where the status turns.
                    a[i] = variant == 0 ? 255 : variant == 1 ? 0 : r == 0 ? 0 : r == 1 ? 255 : u8(rng());
                    // In variant 6 pixels 61 to 69 of each 70 get their own index as alpha and the
                    // rest keep 128, so a shortcut for constant alpha has to notice the break and
                    // resume after it. Rows shorter than 62 pixels never reach the break and are
                    // constant.
                    if (variant >= 4) a[i] = variant == 6 && i % 70 > 60 ? u8(i) : 128;
                    // Variants 3 and 5 make each destination pixel equal to its source; elsewhere
                    // about one in four is. The end is written as pointer plus 3 because indexing
                    // s at 3 * i + 3 would run past the vector on the last pixel.
                    if (variant == 3 || variant == 5 || rng() % 4 == 0) std::copy(&s[3 * i], &s[3 * i] + 3, &d[3 * i]);
                }
                std::string what = std::string(form.Name) + " n " + std::to_string(n) + " variant " +
                                   std::to_string(variant);
                // The row functions blend in place, so each gets its own copy of the same starting
                // row.
                std::vector<u8> fast = d, slow = d;
                u8 f = form.Plain(fast.data(), s.data(), a.data(), n);
                u8 r = BlendRowPlainScalar(slow.data(), s.data(), a.data(), n);
                EXPECT_EQ(fast, slow) << what;
                // The returned bytes are compared only after BlitStatusOf, so two forms may differ
                // in the raw value as long as it means the same status.
                EXPECT_EQ(BlitStatusOf(f), BlitStatusOf(r)) << what;
                // The one-pass form takes the mask and the opacity itself.
                for (u8 opacity : {u8(255), u8(200), u8(0)}) {
                    for (bool withMask : {true, false}) {
                        std::vector<u8> alpha(n);
                        // The alpha the masked form has to arrive at by itself. With a mask it is
                        // the scaled product, for example 128 * 200 >> 8 = 100; without one it is
                        // the opacity unchanged. A null mask is therefore not the same as a mask
                        // of 255, which turns opacity 255 into 254.
                        for (u32 i = 0; i < n; ++i) alpha[i] = withMask ? u8(u32(a[i]) * opacity >> 8) : opacity;
                        // Both rows were blended by the comparison before, so they are put back to
                        // the starting pixels.
                        fast = d;
                        slow = d;
                        f = form.Masked(fast.data(), s.data(), withMask ? a.data() : nullptr, opacity, n);
                        r = BlendRowPlainScalar(slow.data(), s.data(), alpha.data(), n);
                        std::string how = what + " opacity " + std::to_string(opacity) + (withMask ? " mask" : "");
                        EXPECT_EQ(fast, slow) << how;
                        EXPECT_EQ(BlitStatusOf(f), BlitStatusOf(r)) << how;
                    }
                }
            }
        }
    }
}

// At progress 128 and softness 0 the alpha is the rule byte plus one: rule 100 gives 101 and white
// becomes 255 * 101 >> 8 = 100. Rule 255 would give 256, is held at 255 and copies. With softness
// 10 the same rule must end at 73, which takes alpha 74.
TEST(BltRule, WipeAlphas)
{
    struct Case {
        const char* Name;
        u32 Softness;
        u8 Progress;
        u8 Rule;
        // Leaves the rule holder without a picture instead of filling it with c.Rule.
        bool EmptyRule;
        u8 Expect; // white over black
        u8 Status;
    } cases[] = {
        {"progress 128 shows rule+1", 0, 128, 100, false, 100, kBlitMixed},
        {"rule 255 at 128 copies", 0, 128, 255, false, 255, kBlitReached},
        {"progress 0 draws nothing", 0, 0, 200, false, 0, kBlitNothingDrawn},
        {"progress 255 copies", 0, 255, 0, false, 255, kBlitReached},
        {"softness 10 narrows", 10, 128, 100, false, 73, kBlitMixed},
        {"empty rule reads 255", 0, 128, 0, true, 255, kBlitReached},
    };
    for (const Case& c : cases) {
        CgHolder dst, src;
        MskHolder rule;
        MakeCg(dst.get(), 2, 2, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 2, 2, [](u32, u32) { return Grey(255); });
        // An unfilled rule is valid input and reads as 255 everywhere, so at progress 128 the
        // source is copied in full.
        if (!c.EmptyRule) MakeMsk(rule.get(), 2, 2, [&](u32, u32) { return c.Rule; });
        Rect sr{0, 0, 2, 2};
        u8 status = 99;
        // The two zeros after the rule are its position; softness and progress follow.
        ASSERT_TRUE(BltRulePlain(dst.get(), 0, 0, src.get(), &sr, rule.get(), 0, 0, c.Softness, c.Progress, &status));
        EXPECT_EQ(PixelAt(dst.Cg, 1, 1), Grey(c.Expect)) << c.Name;
        EXPECT_EQ(status, c.Status) << c.Name;
    }
}

TEST(BltRule, RuleIsPlacedAndClamped)
{
    // The rule is 2 wide at x 1: source column 0 reads its column 0 (clamped),
    // column 3 its column 1.
    CgHolder dst, src;
    MskHolder rule;
    MakeCg(dst.get(), 4, 1, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 4, 1, [](u32, u32) { return Grey(255); });
    // Source columns 1 and 2 lie under the rule and read its 0 and 255. The columns on either side
    // have no rule of their own and take the nearest one.
    MakeMsk(rule.get(), 2, 1, [](u32 x, u32) { return u8(x == 0 ? 0 : 255); });
    Rect sr{0, 0, 4, 1};
    u8 status = 0;
    ASSERT_TRUE(BltRulePlain(dst.get(), 0, 0, src.get(), &sr, rule.get(), 1, 0, 0, 128, &status));
    EXPECT_EQ(PixelAt(dst.Cg, 0, 0), Grey(255 * 1 >> 8)); // alpha 1
    EXPECT_EQ(PixelAt(dst.Cg, 1, 0), Grey(0));            // alpha 1 from 0: 255*1>>8 = 0
    // Rule column 2 - 1 = 1 holds 255, so the alpha is capped at 255 and the pixel is copied.
    // Column 3 gets the same through clamping.
    EXPECT_EQ(PixelAt(dst.Cg, 2, 0), Grey(255));
    EXPECT_EQ(PixelAt(dst.Cg, 3, 0), Grey(255));
    EXPECT_EQ(status, kBlitMixed);
}

TEST(BltRule, SourceMaskScalesTheRule)
{
    CgHolder dst, src;
    MskHolder rule;
    MakeCg(dst.get(), 1, 1, [](u32, u32) { return 0u; });
    MakeCg(src.get(), 1, 1, [](u32, u32) { return Grey(255); }, [](u32, u32) { return u8(128); });
    MakeMsk(rule.get(), 1, 1, [](u32, u32) { return u8(200); });
    Rect sr{0, 0, 1, 1};
    // The source mask scales the rule byte before it becomes an alpha. Scaling the alpha
    // afterwards would give 201 * 128 >> 8 = 100 and grey 99, one less than the value checked
    // here.
    ASSERT_TRUE(BltRulePlain(dst.get(), 0, 0, src.get(), &sr, rule.get(), 0, 0, 0, 128, nullptr));
    // r = 200 * 128 >> 8 = 100, a = 101.
    EXPECT_EQ(PixelAt(dst.Cg, 0, 0), Grey(255 * 101 >> 8));
}

// Colour strength follows each pixel's own alpha: it rises to the middle of the wipe and falls
// back to 0 when the pixel is fully shown, so the finished picture carries no tint.
TEST(BltRule, ColourFollowsThePixelProgress)
{
    struct Case {
        const char* Name;
        // The parameter is divided by 128 as an integer before the strength multiplies it, so 127
        // becomes 0 and leaves plain grey.
        i32 LightRed;
        u8 Rule;
        u32 Expect;
    } cases[] = {
        // a = 64: strength 64, light 256 / 128 = 2 -> 128; red 100 -> 177, a quarter of it.
        {"light at a quarter", 256, 63, 0x2C0000 | 0x1919},
        {"parameters below 128 vanish", 127, 63, 0x191919},
        // a = 256 is held at 255: strength 0, a copy.
        {"full progress has no colour", 256, 255, 0x646464},
    };
    for (const Case& c : cases) {
        CgHolder dst, src;
        MskHolder rule;
        MakeCg(dst.get(), 1, 1, [](u32, u32) { return 0u; });
        MakeCg(src.get(), 1, 1, [](u32, u32) { return Grey(100); });
        MakeMsk(rule.get(), 1, 1, [&](u32, u32) { return c.Rule; });
        Rect sr{0, 0, 1, 1};
        // Unlike BltLayer, the rule blitter takes its nine colour values as i32. For the first
        // case red ends at 177 * 64 >> 8 = 44 (0x2C), the other channels at 100 * 64 >> 8 = 25
        // (0x19).
        i32 colour[9] = {c.LightRed, 0, 0, 0, 0, 0, 100, 100, 100};
        ASSERT_TRUE(BltRule(dst.get(), 0, 0, src.get(), &sr, rule.get(), 0, 0, 0, 128, colour, 0, nullptr));
        EXPECT_EQ(PixelAt(dst.Cg, 0, 0), c.Expect) << c.Name;
    }
}

// The wipe alphas of a row, 32 at a time and byte by byte, held to the
// scaling, the table and the strength as the wipe states them: every rule
// byte, masks one and three bytes apart, lengths around the vector's.
TEST(BltRule, AlphaRowsEqualTheByteArithmetic)
{
    struct Case {
        const char* Name;
        u32 N;
        size_t Step; // 0: no mask
        // When false the function gets a null strength pointer and has to produce the alphas
        // alone.
        bool Strength;
    } cases[] = {
        {"every rule byte, no mask", 256, 0, true},
        {"a plane mask", 300, 1, true},
        {"an image-library mask", 97, 3, true},
        {"shorter than a vector", 31, 1, false},
        {"one vector and one byte", 33, 0, false},
    };
    struct Form {
        const char* Name;
        void (*Fn)(u8*, u8*, const u8*, size_t, u32, const u8*);
    } forms[] = {{"chosen", RuleAlphaRow}, {"portable", RuleAlphaRowPortable}};
    std::mt19937 rng(5);
    for (const Case& c : cases)
        for (const Form& f : forms) {
            // The table has no order, so a lookup that hits a neighbouring entry is likely to
            // return a different byte.
            u8 table[256];
            for (u8& t : table) t = u8(rng());
            // With step 0 the mask buffer is still filled but a null pointer is passed, so its
            // bytes play no part.
            std::vector<u8> rule(c.N), mask(c.N * (c.Step ? c.Step : 1));
            // The 256-long case counts through the rule bytes, so each table entry is looked up
            // once.
            for (u32 i = 0; i < c.N; ++i) rule[i] = u8(c.N == 256 ? i : rng());
            for (u8& m : mask) m = u8(rng());
            std::vector<u8> expect(c.N), strength(c.N);
            for (u32 i = 0; i < c.N; ++i) {
                // With a mask the index is the scaled rule byte: 200 under mask 128 reads entry
                // 100. Rule 255 under mask 255 reads 254, so a masked row can't reach the last
                // entry.
                u32 r = c.Step ? rule[i] * u32(mask[c.Step * i]) >> 8 : rule[i];
                expect[i] = table[r];
            }
            // The row function works in place: it is handed the rule bytes and leaves the alphas
            // there. The 0xEE filler makes strength bytes it skipped stand out.
            std::vector<u8> got = rule, gotStrength(c.N, 0xEE);
            f.Fn(got.data(), c.Strength ? gotStrength.data() : nullptr, c.Step ? mask.data() : nullptr, c.Step, c.N,
                 table);
            EXPECT_EQ(got, expect) << c.Name << ", " << f.Name;
            for (u32 i = 0; i < c.N; ++i) {
                // Strength is the distance to the nearer end of the wipe: 64 stays 64, 127 and 128
                // both give 127, 200 gives 55 and 255 gives 0.
                u8 want = c.Strength ? u8(expect[i] < 128 ? expect[i] : 255 - expect[i]) : u8(0xEE);
                EXPECT_EQ(gotStrength[i], want) << c.Name << ", " << f.Name << ", byte " << i;
            }
        }
}

// Scaling is decided first, and only then does smoothing matter. An unscaled layer becomes Opaque
// only with neutral colour, no mask and opacity 255; losing the opacity by one step, to 254, is
// enough to need LayerPlain.
TEST(ChooseLayerBlitter, ByScaleMaskColourAndOpacity)
{
    // One value away from neutral is enough to rule out the Plain forms.
    i16 tinted[9] = {0, 0, 0, 5, 0, 0, 100, 100, 100};
    struct Case {
        bool Scaled, Smooth;
        const i16* Colour;
        bool Mask;
        u8 Opacity;
        LayerBlitter Expect;
    } cases[] = {
        {true, true, kNeutral, true, 255, LayerBlitter::ScaledSmoothPlain},
        {true, true, tinted, false, 255, LayerBlitter::ScaledSmooth},
        {true, false, kNeutral, false, 255, LayerBlitter::ScaledPlain},
        {true, false, tinted, false, 255, LayerBlitter::Scaled},
        {false, true, kNeutral, false, 255, LayerBlitter::Opaque},
        {false, false, kNeutral, true, 255, LayerBlitter::LayerPlain},
        {false, false, kNeutral, false, 254, LayerBlitter::LayerPlain},
        {false, false, tinted, false, 255, LayerBlitter::Layer},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ChooseLayerBlitter(c.Scaled, c.Smooth, c.Colour, c.Mask, c.Opacity), c.Expect) << "case " << i;
    }
}
