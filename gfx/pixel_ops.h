// Operations on one 24-bit pixel (bytes B, G, R), with the exact integer
// arithmetic the blitters and effects share. Colour parameters come as nine
// values: light for red, green, blue; add for red, green, blue; saturation
// percent for red, green, blue (neutral 0, 0, 0, 0, 0, 0, 100, 100, 100).
#pragma once
#include "../platform/plat_types.h"

constexpr size_t kColourParams = 9;
constexpr i32 kNeutralSai = 100;

// Per-pixel results the blitters OR together into their status.
constexpr u8 kPixelReached = 1, kPixelMoved = 2, kPixelNotDrawn = 4;
// The status byte.
constexpr u8 kBlitNothingDrawn = 0, kBlitReached = 1, kBlitMixed = 2, kBlitEmptyArea = 3;

inline u8 BlitStatusOf(u8 orOfResults)
{
    if (orOfResults == kPixelReached) return kBlitReached;
    if (orOfResults == kPixelNotDrawn) return kBlitNothingDrawn;
    return kBlitMixed;
}

inline u8 Clamp8(i32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline u8 PixelBlendToward(u8* p, const u8* t, u8 a)
{
    if (p[0] == t[0] && p[1] == t[1] && p[2] == t[2]) return kPixelReached;
    if (a == 255) {
        p[0] = t[0], p[1] = t[1], p[2] = t[2];
        return kPixelReached;
    }
    for (int c = 0; c < 3; ++c) p[c] = u8(p[c] + ((i32(t[c]) - i32(p[c])) * i32(a) >> 8));
    return kPixelMoved;
}

// Amounts beyond -256..256 are held at black and white instead of wrapping
// round through the byte.
inline u8 LightChannel(u8 v, i32 k)
{
    if (k < 0) return Clamp8(v + (i32(v) * k >> 8));
    return Clamp8(v + ((255 - i32(v)) * k >> 8));
}

inline void PixelLight(u8* p, i32 r, i32 g, i32 b)
{
    if (r == 0 && g == 0 && b == 0) return;
    p[0] = LightChannel(p[0], b);
    p[1] = LightChannel(p[1], g);
    p[2] = LightChannel(p[2], r);
}

inline void PixelColorAdd(u8* p, i32 r, i32 g, i32 b)
{
    if (r == 0 && g == 0 && b == 0) return;
    p[0] = Clamp8(p[0] + b);
    p[1] = Clamp8(p[1] + g);
    p[2] = Clamp8(p[2] + r);
}

// Single precision, one operation a statement (so that no compiler fuses a
// multiply and an add), so that every build gives the same bytes.
inline i32 SaiChannel(i32 v, i32 m, i32 percent)
{
    float f = float(v - m) / 100.0f;
    f = f * float(percent);
    f = f + float(m);
    return i32(f);
}

inline void PixelSaiCopy(const u8* src, u8* dst, i32 r, i32 g, i32 b)
{
    if (r == kNeutralSai && g == kNeutralSai && b == kNeutralSai) {
        dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
        return;
    }
    i32 m = (i32(src[0]) + src[1] + src[2]) / 3;
    i32 vb = SaiChannel(src[0], m, b), vg = SaiChannel(src[1], m, g), vr = SaiChannel(src[2], m, r);
    i32 largest = (vr >= vg && vr >= vb) ? vr : (vg >= vb ? vg : vb);
    if (largest >= 256) {
        i32 drop = (largest + 1) % 256;
        vr -= drop, vg -= drop, vb -= drop;
    }
    dst[0] = u8(vb < 0 ? 0 : vb);
    dst[1] = u8(vg < 0 ? 0 : vg);
    dst[2] = u8(vr < 0 ? 0 : vr);
}

inline void PixelSai(u8* p, i32 r, i32 g, i32 b)
{
    u8 src[3] = {p[0], p[1], p[2]};
    PixelSaiCopy(src, p, r, g, b);
}

// Saturation, add, then light, as every coloured blit applies them.
template <class T> inline void PixelColourOps(u8* p, const T* c)
{
    PixelSai(p, c[6], c[7], c[8]);
    PixelColorAdd(p, c[3], c[4], c[5]);
    PixelLight(p, c[0], c[1], c[2]);
}

template <class T> inline bool ColoursNeutral(const T* c)
{
    for (size_t i = 0; i < 6; ++i)
        if (c[i] != 0) return false;
    return c[6] == kNeutralSai && c[7] == kNeutralSai && c[8] == kNeutralSai;
}

// One pixel of a coloured blend: the colour operations act on a copy of the
// source before the blend, or on the destination after it.
template <class T> inline u8 BlendColoured(u8* d, const u8* s, u8 a, const T* colour, bool colourAfter)
{
    if (a == 0) return kPixelNotDrawn;
    if (colourAfter) {
        u8 r = PixelBlendToward(d, s, a);
        PixelColourOps(d, colour);
        return r;
    }
    u8 t[3] = {s[0], s[1], s[2]};
    PixelColourOps(t, colour);
    return PixelBlendToward(d, t, a);
}
