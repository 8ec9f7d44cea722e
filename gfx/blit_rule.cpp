// The rule wipes: a pixel's alpha comes from the rule mask byte under it,
// the progress and the softness; bright rule pixels appear first.
#include <cmath>
#include <cstring>

#include "blit.h"
#include "blit_clip.h"
#include "paint_bands.h"

namespace {

// The alpha of every rule byte for one call: a = trunc((2p - 255 + r) k - c)
// with k = softness / 10 + 1 and c = (255 k - 255) / 2, held at 255 above
// it; 0 (nothing drawn) for a at or below 0.
void RuleAlphaTable(u32 softness, u8 progress, u8 table[256])
{
    double k = double(softness) / 10.0 + 1.0;
    double c = (k * 255.0 - 255.0) / 2.0;
    for (i32 r = 0; r < 256; ++r) {
        double a = std::trunc((2.0 * progress - 255.0 + r) * k - c);
        table[r] = u8(a <= 0 ? 0 : (a > 255 ? 255 : a));
    }
}

// The wipe alpha of n source pixels of one row: the rule byte under each,
// from rule column rx0 on (coordinates held inside the rule; 0xFF for an
// empty rule), scaled by the source mask bytes (step apart, or none),
// through the table; and each one's colour strength (strength not null).
void RuleRowAlpha(u8* out, u8* strength, const MskBuffer* rule, i64 rx0, i64 ry, u32 n, const u8* mask, size_t step,
                  const u8 table[256])
{
    i64 rw = MskWidth(*rule), rh = MskHeight(*rule);
    if (!rule->Block || rw == 0 || rh == 0) {
        std::memset(out, 0xFF, n);
    } else {
        ry = ry < 0 ? 0 : (ry >= rh ? rh - 1 : ry);
        const u8* rrow = rule->Pixels + size_t(rh - 1 - ry) * size_t(rw);
        // Left of the rule, inside it, right of it.
        i64 in0 = -rx0 < 0 ? 0 : (-rx0 > n ? n : -rx0);
        i64 in1 = rw - rx0 < in0 ? in0 : (rw - rx0 > n ? n : rw - rx0);
        std::memset(out, rrow[0], size_t(in0));
        if (in1 > in0) std::memcpy(out + in0, rrow + (rx0 + in0), size_t(in1 - in0));
        std::memset(out + in1, rrow[rw - 1], size_t(n - in1));
    }
    RuleAlphaRow(out, strength, mask, step, n, table);
}

// What both wipes share: clipping, the alpha table, the rule placement and
// the status. drawRow draws n pixels from their wipe alphas and colour
// strengths (worked out when withStrength).
template <class DrawRow>
bool RuleBlit(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule,
              i32 ruleX, i32 ruleY, u32 softness, u8 progress, u8* status, bool withStrength, DrawRow drawRow)
{
    if (!dest->Block || !src->Block) return false;
    UnscaledClip c = ClipUnscaled(*dest, x, y, *src, *srcRect);
    if (RectEmpty(c.I)) {
        if (status) *status = kBlitEmptyArea;
        return true;
    }
    u8 table[256];
    RuleAlphaTable(softness, progress, table);
    PixelRows dr(*dest), sr(*src);
    CgHeader h = ReadCgHeader(*src);
    u8 acc = ForEachBand(c.I.top, c.I.bottom, c.I.right - c.I.left, [&](i32 top, i32 bottom) -> u8 {
        u8 band = 0;
        u8 alpha[kBlendChunkPixels], strength[kBlendChunkPixels];
        for (i32 row = top; row < bottom; ++row) {
            u8* d = dr.At(c.X, c.Y + row - c.I.top);
            const u8* s = sr.At(c.I.left, row);
            const u8* m = sr.MaskRow(row);
            // Rule coordinates are those of the source area, origin included.
            i64 ry = i64(row) + h.OriginY - ruleY;
            for (i32 x0 = c.I.left; x0 < c.I.right; x0 += i32(kBlendChunkPixels)) {
                u32 n = u32(c.I.right - x0) < kBlendChunkPixels ? u32(c.I.right - x0) : kBlendChunkPixels;
                RuleRowAlpha(alpha, withStrength ? strength : nullptr, rule, i64(x0) + h.OriginX - ruleX, ry, n,
                             m ? m + sr.Mask.Step * size_t(x0) : nullptr, sr.Mask.Step, table);
                size_t at = 3 * size_t(x0 - c.I.left);
                band |= drawRow(d + at, s + at, alpha, strength, n);
            }
        }
        return band;
    });
    if (status) *status = BlitStatusOf(acc);
    return true;
}

} // namespace

bool BltRulePlain(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule,
                  i32 ruleX, i32 ruleY, u32 softness, u8 progress, u8* status)
{
    // A wipe alpha of 255 copies and one of 0 draws nothing, as the plain
    // blend's rows treat them.
    return RuleBlit(dest, x, y, src, srcRect, rule, ruleX, ruleY, softness, progress, status, false,
                    [](u8* d, const u8* s, const u8* alpha, const u8*, u32 n) -> u8 {
                        return BlendRowPlain(d, s, alpha, n);
                    });
}

bool BltRule(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule, i32 ruleX,
             i32 ruleY, u32 softness, u8 progress, const i32* colour, u8 colourAfter, u8* status)
{
    // The colour strength follows the pixel's progress (RuleAlphaRow's).
    // Parameters are divided by 128 before they are scaled.
    i32 perStep[kColourParams];
    for (size_t i = 0; i < 6; ++i) perStep[i] = colour[i] / 128;
    for (size_t i = 6; i < kColourParams; ++i) perStep[i] = (colour[i] - kNeutralSai) / 128;
    bool after = colourAfter != 0;
    i32 base[kColourParams] = {0, 0, 0, 0, 0, 0, kNeutralSai, kNeutralSai, kNeutralSai};
    return RuleBlit(dest, x, y, src, srcRect, rule, ruleX, ruleY, softness, progress, status, true,
                    [&](u8* d, const u8* s, const u8* alpha, const u8* strength, u32 n) -> u8 {
                        return BlendRowColoured(d, s, alpha, n, base, perStep, strength, after);
                    });
}
