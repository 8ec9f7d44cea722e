// The rule wipes: a pixel's alpha comes from the rule mask byte under it,
// the progress and the softness; bright rule pixels appear first.
#include <cmath>

#include "blit.h"
#include "blit_clip.h"

namespace {

// The alpha of every rule byte for one call: a = trunc((2p - 255 + r) k - c)
// with k = softness / 10 + 1 and c = (255 k - 255) / 2.
void RuleAlphaTable(u32 softness, u8 progress, i32 table[256])
{
    double k = double(softness) / 10.0 + 1.0;
    double c = (k * 255.0 - 255.0) / 2.0;
    for (i32 r = 0; r < 256; ++r) {
        double a = std::trunc((2.0 * progress - 255.0 + r) * k - c);
        table[r] = a > 1e6 ? 1000000 : (a < -1e6 ? -1000000 : i32(a));
    }
}

// The rule value of each source pixel of one row; the source's mask scales
// it.
template <class Draw>
bool RuleBlit(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule,
              i32 ruleX, i32 ruleY, u32 softness, u8 progress, u8* status, Draw draw)
{
    if (!dest->Block || !src->Block) return false;
    UnscaledClip c = ClipUnscaled(*dest, x, y, *src, *srcRect);
    if (RectEmpty(c.I)) {
        if (status) *status = kBlitEmptyArea;
        return true;
    }
    i32 table[256];
    RuleAlphaTable(softness, progress, table);
    PixelRows dr(*dest), sr(*src);
    CgHeader h = ReadCgHeader(*src);
    u8 acc = 0;
    for (i32 row = c.I.top; row < c.I.bottom; ++row) {
        u8* d = dr.At(c.X, c.Y + row - c.I.top);
        const u8* s = sr.At(c.I.left, row);
        const u8* m = sr.MaskRow(row);
        i32 ry = row + h.OriginY - ruleY;
        for (i32 sx = c.I.left; sx < c.I.right; ++sx, d += 3, s += 3) {
            u32 r = MskGetClamped(rule, sx + h.OriginX - ruleX, ry);
            if (m) r = r * m[sr.Mask.Step * size_t(sx)] >> 8;
            acc |= draw(d, s, table[r]);
        }
    }
    if (status) *status = BlitStatusOf(acc);
    return true;
}

} // namespace

bool BltRulePlain(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule,
                  i32 ruleX, i32 ruleY, u32 softness, u8 progress, u8* status)
{
    return RuleBlit(dest, x, y, src, srcRect, rule, ruleX, ruleY, softness, progress, status,
                    [](u8* d, const u8* s, i32 a) -> u8 {
                        if (a <= 0) return kPixelNotDrawn;
                        return PixelBlendToward(d, s, a > 255 ? 255 : u8(a));
                    });
}

bool BltRule(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, const MskBuffer* rule, i32 ruleX,
             i32 ruleY, u32 softness, u8 progress, const i32* colour, u8 colourAfter, u8* status)
{
    // The colour strength follows the pixel's progress: 0 at both ends, most
    // in the middle. Parameters are divided by 128 before they are scaled.
    i32 perStep[kColourParams];
    for (size_t i = 0; i < 6; ++i) perStep[i] = colour[i] / 128;
    for (size_t i = 6; i < kColourParams; ++i) perStep[i] = (colour[i] - kNeutralSai) / 128;
    bool after = colourAfter != 0;
    return RuleBlit(dest, x, y, src, srcRect, rule, ruleX, ruleY, softness, progress, status,
                    [&](u8* d, const u8* s, i32 a) -> u8 {
                        if (a <= 0) return kPixelNotDrawn;
                        if (a > 255) a = 255;
                        i32 f = a < 128 ? a : 255 - a;
                        i32 c[kColourParams];
                        for (size_t i = 0; i < 6; ++i) c[i] = f * perStep[i];
                        for (size_t i = 6; i < kColourParams; ++i) c[i] = f * perStep[i] + kNeutralSai;
                        return BlendColoured(d, s, u8(a), c, after);
                    });
}
