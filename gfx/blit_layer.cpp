// The unscaled blitters: the opaque row copy and the layer blends with mask,
// opacity and colour operations. The plain blend's rows go through the
// vectorised kernels of blit_kernel.cpp.
#include <cstring>

#include "blit.h"
#include "blit_clip.h"
#include "paint_bands.h"

namespace {

void SetDrawn(Rect* drawn, const UnscaledClip& c)
{
    if (drawn)
        *drawn = Rect{c.X, c.Y, FitI32(i64(c.X) + c.I.right - c.I.left), FitI32(i64(c.Y) + c.I.bottom - c.I.top)};
}

} // namespace

u8 BlendRowPlainScalar(u8* d, const u8* s, const u8* alpha, u32 n)
{
    u8 acc = 0;
    for (u32 i = 0; i < n; ++i, d += 3, s += 3) acc |= alpha[i] ? PixelBlendToward(d, s, alpha[i]) : kPixelNotDrawn;
    return acc;
}

bool BltOpaque(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect)
{
    if (!dest->Block || !src->Block) return false;
    PixelRows dr(*dest), sr(*src);
    // Scripts can put the source rectangle anywhere: it is held inside the
    // source picture as well as the destination.
    Rect r = *srcRect;
    if (r.left < 0) x -= r.left, r.left = 0;
    if (r.top < 0) y -= r.top, r.top = 0;
    if (r.right > sr.W) r.right = sr.W;
    if (r.bottom > sr.H) r.bottom = sr.H;
    if (x + (r.right - r.left) > dr.W) r.right = r.left + (dr.W - x);
    if (y + (r.bottom - r.top) > dr.H) r.bottom = r.top + (dr.H - y);
    if (x < 0) r.left -= x, x = 0;
    if (y < 0) r.top -= y, y = 0;
    if (RectEmpty(r)) return true;
    size_t bytes = 3 * size_t(r.right - r.left);
    ForEachBand(r.top, r.bottom, r.right - r.left, [&](i32 top, i32 bottom) -> u8 {
        for (i32 row = top; row < bottom; ++row) std::memcpy(dr.At(x, y + row - r.top), sr.At(r.left, row), bytes);
        return 0;
    });
    return true;
}

namespace {

// The layer blends ask for the cache lines of the next row (destination,
// source, mask) while they draw a row: a sprite's row is a short run in a
// page of its own, which the processor's prefetch would only pick up after
// a few misses. This took a quarter off a frame of 32 masked sprites.
constexpr i32 kAhead = 1;
inline void PrefetchRow(const u8* p, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
}

// What the layer blends share: clipping, the drawn area, the empty and the
// invisible cases, and the status. blendRow draws n pixels of one row from
// source column left; mask is the row's mask bytes (step apart) or null.
template <class BlendRow>
bool LayerBlit(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, u8 opacity, Rect* drawn,
               u8* status, BlendRow blendRow)
{
    if (!dest->Block || !src->Block) return false;
    UnscaledClip c = ClipUnscaled(*dest, x, y, *src, *srcRect);
    SetDrawn(drawn, c);
    if (RectEmpty(c.I)) {
        if (status) *status = kBlitEmptyArea;
        return true;
    }
    PixelRows dr(*dest), sr(*src);
    if (!sr.Mask.Base && opacity == 0) {
        if (status) *status = kBlitNothingDrawn;
        return true;
    }
    u32 n = u32(c.I.right - c.I.left);
    u8 acc = ForEachBand(c.I.top, c.I.bottom, n, [&](i32 top, i32 bottom) -> u8 {
        u8 band = 0;
        for (i32 row = top; row < bottom; ++row) {
            if (row + kAhead < bottom) {
                const u8* m = sr.MaskRow(row + kAhead);
                PrefetchRow(dr.At(c.X, c.Y + row + kAhead - c.I.top), 3 * size_t(n));
                PrefetchRow(sr.At(c.I.left, row + kAhead), 3 * size_t(n));
                if (m) PrefetchRow(m + sr.Mask.Step * size_t(c.I.left), sr.Mask.Step * size_t(n));
            }
            band |= blendRow(dr.At(c.X, c.Y + row - c.I.top), sr.At(c.I.left, row), sr.MaskRow(row), sr.Mask.Step,
                             c.I.left, n);
        }
        return band;
    });
    if (status) *status = BlitStatusOf(acc);
    return true;
}

} // namespace

bool BltLayerPlain(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, u8 opacity, Rect* drawn,
                   u8* status)
{
    return LayerBlit(dest, x, y, src, srcRect, opacity, drawn, status,
                     [opacity](u8* d, const u8* s, const u8* m, size_t step, i32 left, u32 n) -> u8 {
                         if (!m || step == 1) return BlendRowMasked(d, s, m ? m + left : nullptr, opacity, n);
                         // A mask held by the image library: its alphas are gathered first.
                         u8 acc = 0;
                         u8 alpha[kBlendChunkPixels];
                         for (u32 done = 0; done < n; done += kBlendChunkPixels) {
                             u32 k = n - done < kBlendChunkPixels ? n - done : kBlendChunkPixels;
                             RowAlpha(alpha, m + step * (size_t(left) + done), step, k, opacity);
                             acc |= BlendRowPlain(d + 3 * size_t(done), s + 3 * size_t(done), alpha, k);
                         }
                         return acc;
                     });
}

bool BltLayer(CgBuffer* dest, i32 x, i32 y, const CgBuffer* src, const Rect* srcRect, u8 opacity, const i16* colour,
              u8 colourAfter, Rect* drawn, u8* status)
{
    bool after = colourAfter != 0;
    i32 base[kColourParams];
    for (size_t i = 0; i < kColourParams; ++i) base[i] = colour[i];
    return LayerBlit(dest, x, y, src, srcRect, opacity, drawn, status,
                     [&](u8* d, const u8* s, const u8* m, size_t step, i32 left, u32 n) -> u8 {
                         u8 acc = 0;
                         u8 alpha[kBlendChunkPixels];
                         for (u32 done = 0; done < n; done += kBlendChunkPixels) {
                             u32 k = n - done < kBlendChunkPixels ? n - done : kBlendChunkPixels;
                             RowAlpha(alpha, m ? m + step * (size_t(left) + done) : nullptr, step, k, opacity);
                             acc |= BlendRowColoured(d + 3 * size_t(done), s + 3 * size_t(done), alpha, k, base,
                                                     nullptr, nullptr, after);
                         }
                         return acc;
                     });
}

LayerBlitter ChooseLayerBlitter(bool scaled, bool smooth, const i16* colour, bool hasMask, u8 opacity)
{
    bool neutral = ColoursNeutral(colour);
    if (scaled && smooth) return neutral ? LayerBlitter::ScaledSmoothPlain : LayerBlitter::ScaledSmooth;
    if (scaled) return neutral ? LayerBlitter::ScaledPlain : LayerBlitter::Scaled;
    if (!hasMask && neutral && opacity == 255) return LayerBlitter::Opaque;
    return neutral ? LayerBlitter::LayerPlain : LayerBlitter::Layer;
}
