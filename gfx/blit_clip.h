// Clipping and addressing shared by the blitters.
#pragma once
#include <cstdint>

#include "cg_buffer.h"

// Rows of the plain blend are staged this many pixels at a time.
constexpr u32 kBlendChunkPixels = 1024;

inline bool RectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

inline Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
           a.bottom < b.bottom ? a.bottom : b.bottom};
    return r;
}

inline i32 FitI32(i64 v) { return i32(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v)); }

// Row pointers of a picture, y counted from the top.
struct PixelRows {
    u8* Pixels = nullptr;
    size_t Stride = 0;
    i32 W = 0, H = 0;
    CgMaskView Mask;

    explicit PixelRows(const CgBuffer& cg)
        : Pixels(cg.Pixels), Stride(CgRowBytes(CgWidth(cg))), W(i32(CgWidth(cg))), H(i32(CgHeight(cg))),
          Mask(CgMaskLayout(cg))
    {
    }
    u8* Row(i32 y) const { return Pixels + size_t(H - 1 - y) * Stride; }
    u8* At(i32 x, i32 y) const { return Row(y) + 3 * size_t(x); }
    const u8* MaskRow(i32 y) const { return Mask.Base ? Mask.Base + size_t(H - 1 - y) * Mask.Pitch : nullptr; }
};

// The unscaled clip: the source area I inside the picture (after the
// origin) and the destination position of its top-left pixel.
struct UnscaledClip {
    Rect I;
    i32 X = 0, Y = 0;
};

// Script values can be anything: the arithmetic runs in 64 bits and the
// result is held inside the pictures.
inline UnscaledClip ClipUnscaled(const CgBuffer& dest, i32 x32, i32 y32, const CgBuffer& src, const Rect& srcRect)
{
    CgHeader h = ReadCgHeader(src);
    i64 ox = h.OriginX, oy = h.OriginY, x = x32, y = y32;
    i64 l = i64(srcRect.left) - ox, t = i64(srcRect.top) - oy, r = i64(srcRect.right) - ox,
        b = i64(srcRect.bottom) - oy;
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (r > h.Width) r = h.Width;
    if (b > h.Height) b = h.Height;
    if (ox - srcRect.left > 0) x += ox - srcRect.left;
    if (oy - srcRect.top > 0) y += oy - srcRect.top;
    i64 dw = CgWidth(dest), dh = CgHeight(dest);
    if (x + (r - l) > dw) r = l + (dw - x);
    if (y + (b - t) > dh) b = t + (dh - y);
    if (x < 0) l += -x, x = 0;
    if (y < 0) t += -y, y = 0;
    // An empty I keeps its (possibly inverted) extent, as the drawn area
    // reports it.
    auto fit = FitI32;
    UnscaledClip c;
    c.I = Rect{fit(l), fit(t), fit(r), fit(b)};
    c.X = fit(x);
    c.Y = fit(y);
    return c;
}
