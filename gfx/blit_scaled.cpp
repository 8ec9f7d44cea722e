// The scaled blitters: nearest sampling driven by the destination, and the
// smoothed form driven by the source, which fills each source pixel's block
// by bilinear interpolation when magnifying.
#include <cmath>
#include <cstring>
#include <vector>

#include "blit.h"
#include "blit_clip.h"
#include "paint_bands.h"

namespace {

struct ScaledClip {
    Rect D, I;
    double Rx = 0, Ry = 0; // source pixels per destination pixel
};

i64 TruncDiv(i64 over, double ratio) { return i64(std::trunc(double(over) / ratio)); }
i64 TruncMul(i64 over, double ratio) { return i64(std::trunc(double(over) * ratio)); }

struct Box {
    i64 l, t, r, b;
};

Box IntersectBox(const Box& a, const Box& b)
{
    return Box{a.l > b.l ? a.l : b.l, a.t > b.t ? a.t : b.t, a.r < b.r ? a.r : b.r, a.b < b.b ? a.b : b.b};
}

// False when nothing is to be drawn; drawn receives the destination area.
// Script values can be anything, so the arithmetic runs in 64 bits.
bool ClipScaled(const CgBuffer& dest, const Rect& destRect, const CgBuffer& src, const Rect& srcRect, ScaledClip& c,
                Rect* drawn)
{
    if (RectEmpty(destRect) || RectEmpty(srcRect)) return false;
    CgHeader h = ReadCgHeader(src);
    i64 pw = h.Width, ph = h.Height;
    i64 dw = CgWidth(dest), dh = CgHeight(dest);
    c.Rx = double(i64(srcRect.right) - srcRect.left) / double(i64(destRect.right) - destRect.left);
    c.Ry = double(i64(srcRect.bottom) - srcRect.top) / double(i64(destRect.bottom) - destRect.top);
    Box s{i64(srcRect.left) - h.OriginX, i64(srcRect.top) - h.OriginY, i64(srcRect.right) - h.OriginX,
          i64(srcRect.bottom) - h.OriginY};
    Box d{destRect.left, destRect.top, destRect.right, destRect.bottom};
    if (s.l < 0) d.l += TruncDiv(-s.l, c.Rx);
    if (s.t < 0) d.t += TruncDiv(-s.t, c.Ry);
    if (s.r > pw) d.r -= TruncDiv(s.r - pw, c.Rx);
    if (s.b > ph) d.b -= TruncDiv(s.b - ph, c.Ry);
    Box i = IntersectBox(s, Box{0, 0, pw, ph});
    if (d.l < 0) i.l += TruncMul(-d.l, c.Rx);
    if (d.t < 0) i.t += TruncMul(-d.t, c.Ry);
    if (d.r > dw) i.r -= TruncMul(d.r - dw, c.Rx);
    if (d.b > dh) i.b -= TruncMul(d.b - dh, c.Ry);
    d = IntersectBox(d, Box{0, 0, dw, dh});
    bool empty = d.r <= d.l || d.b <= d.t || i.r <= i.l || i.b <= i.t;
    if (d.r <= d.l || d.b <= d.t) d = Box{0, 0, 0, 0};
    c.D = Rect{i32(d.l), i32(d.t), i32(d.r), i32(d.b)};
    if (drawn) *drawn = c.D;
    if (empty) return false;
    c.I = Rect{i32(i.l), i32(i.t), i32(i.r), i32(i.b)};
    return true;
}

bool Inside(const Rect* clip, i32 x, i32 y)
{
    return !clip || (x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom);
}

// The source column of every destination column and the source row of
// every destination row, stepped as the sampling walks them (columns from
// the left, rows from the bottom).
void NearestSteps(const ScaledClip& c, std::vector<i32>& cols, std::vector<i32>& rows)
{
    cols.resize(size_t(c.D.right - c.D.left));
    i32 sx = c.I.left;
    double colAcc = 0;
    for (i32& col : cols) {
        col = sx;
        double next = colAcc + c.Rx;
        sx += i32(std::floor(next)) - i32(std::floor(colAcc));
        colAcc = next;
        if (sx >= c.I.right) sx = c.I.right - 1;
    }
    rows.resize(size_t(c.D.bottom - c.D.top));
    i32 sy = c.I.bottom - 1;
    double rowAcc = 0;
    for (i32 dy = c.D.bottom - 1; dy >= c.D.top; --dy) {
        rows[size_t(dy - c.D.top)] = sy;
        double next = rowAcc + c.Ry;
        sy -= i32(std::floor(next)) - i32(std::floor(rowAcc));
        rowAcc = next;
        if (sy < c.I.top) sy = c.I.top;
    }
}

// Nearest sampling: each destination row inside the clip gathers its source
// pixels and alphas a chunk at a time and draws them with blendRow (n
// pixels from their alphas, as the unscaled rows do).
template <class BlendRow>
bool NearestBlit(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                 Rect* drawn, u8* status, const Rect* clip, BlendRow blendRow)
{
    if (!dest->Block || !src->Block) return false;
    ScaledClip c;
    if (!ClipScaled(*dest, *destRect, *src, *srcRect, c, drawn)) return true;
    PixelRows dr(*dest), sr(*src);
    std::vector<i32> cols, rows;
    NearestSteps(c, cols, rows);
    Rect area = clip ? Intersect(c.D, *clip) : c.D;
    if (RectEmpty(area)) return true;
    u8 acc = ForEachBand(area.top, area.bottom, area.right - area.left, [&](i32 top, i32 bottom) -> u8 {
        u8 band = 0;
        // One byte more than the pixels: a pixel is gathered as four bytes,
        // the fourth overwritten by the next pixel.
        u8 px[3 * kBlendChunkPixels + 1];
        u8 alpha[kBlendChunkPixels];
        for (i32 dy = top; dy < bottom; ++dy) {
            i32 sy = rows[size_t(dy - c.D.top)];
            const u8* srow = sr.Row(sy);
            const u8* mrow = sr.MaskRow(sy);
            // Every row but the last one in memory (the top row) has bytes
            // after it to read past its last pixel.
            bool wide = sy > 0;
            for (i32 x0 = area.left; x0 < area.right; x0 += i32(kBlendChunkPixels)) {
                u32 n = u32(area.right - x0) < kBlendChunkPixels ? u32(area.right - x0) : kBlendChunkPixels;
                const i32* col = cols.data() + (x0 - c.D.left);
                if (wide) {
                    for (u32 i = 0; i < n; ++i) std::memcpy(px + 3 * i, srow + 3 * size_t(col[i]), 4);
                } else {
                    for (u32 i = 0; i < n; ++i) std::memcpy(px + 3 * i, srow + 3 * size_t(col[i]), 3);
                }
                if (mrow) {
                    for (u32 i = 0; i < n; ++i) alpha[i] = u8(u32(mrow[sr.Mask.Step * size_t(col[i])]) * opacity >> 8);
                } else {
                    std::memset(alpha, opacity, n);
                }
                band |= blendRow(dr.At(x0, dy), px, alpha, n);
            }
        }
        return band;
    });
    // Nothing visited (every pixel outside the clip): the status stays.
    if (status && acc) *status = BlitStatusOf(acc);
    return true;
}

// The destination span [Start, Start + Len) each source column or row
// covers, from the running sum of destination pixels per source pixel.
struct Span {
    i32 Start, Len;
};

std::vector<Span> Spans(i32 first, i32 count, double perSource)
{
    std::vector<Span> out(size_t(count > 0 ? count : 0));
    double accum = first;
    constexpr double kLimit = 1 << 30; // spans past this lie outside every picture
    auto at = [&](double v) { return i32(v > kLimit ? kLimit : (v < -kLimit ? -kLimit : std::floor(v))); };
    for (Span& s : out) {
        i32 a = at(accum), b = at(accum + perSource);
        s = Span{a, b - a};
        accum += perSource;
    }
    return out;
}

template <class Blend>
bool SmoothBlit(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                Rect* drawn, u8* status, const Rect* clip, Blend blend)
{
    if (!dest->Block || !src->Block) return false;
    ScaledClip c;
    if (!ClipScaled(*dest, *destRect, *src, *srcRect, c, drawn)) return true;
    PixelRows dr(*dest), sr(*src);
    std::vector<Span> cols = Spans(c.D.left, c.I.right - c.I.left, 1.0 / c.Rx);
    std::vector<Span> rows = Spans(c.D.top, c.I.bottom - c.I.top, 1.0 / c.Ry);
    bool hasMask = sr.Mask.Base != nullptr;
    auto maskAt = [&](i32 x, i32 y) -> i32 { return hasMask ? sr.MaskRow(y)[sr.Mask.Step * size_t(x)] : 255; };
    auto alphaOf = [&](i32 m) -> u8 { return hasMask ? u8(u32(m) * opacity >> 8) : opacity; };
    Rect area = clip ? Intersect(c.D, *clip) : c.D;
    if (RectEmpty(area)) return true;
    // Bands split the destination rows; a band visits the source rows whose
    // blocks meet its rows and puts only the pixels of its rows, so every
    // pixel sees the blends of one band, in the order of one band.
    u8 acc = ForEachBand(area.top, area.bottom, area.right - area.left, [&](i32 bandTop, i32 bandBottom) -> u8 {
        auto put = [&](i32 x, i32 y, const u8* px, u8 a, u8& acc) {
            if (x < c.D.left || x >= c.D.right || y < bandTop || y >= bandBottom || !Inside(clip, x, y)) return;
            acc |= blend(dr.At(x, y), px, a);
        };
        u8 acc = 0;
        for (i32 j = 0; j < c.I.bottom - c.I.top; ++j) {
            i32 sy = c.I.top + j;
            i32 by = rows[size_t(j)].Start, bh = rows[size_t(j)].Len;
            if (by >= bandBottom || by + (bh > 1 ? bh : 1) <= bandTop) continue;
            bool downOut = sy + 1 >= sr.H;
            i32 syDown = downOut ? sy : sy + 1;
            for (i32 i = 0; i < c.I.right - c.I.left; ++i) {
                i32 sx = c.I.left + i;
                i32 bx = cols[size_t(i)].Start, bw = cols[size_t(i)].Len;
                if (clip && (bx < clip->left - bw || by < clip->top - bh || bx >= clip->right || by >= clip->bottom))
                    continue;
                if (bw < 1 && bh < 1) continue;
                const u8* p = sr.At(sx, sy);
                if (bw <= 1 && bh <= 1) {
                    i32 m = maskAt(sx, sy);
                    if (hasMask && m == 0) continue;
                    put(bx, by, p, alphaOf(m), acc);
                    continue;
                }
                // Neighbours outside the picture repeat the pixel; the diagonal
                // one follows whichever neighbour was replaced.
                bool rightOut = sx + 1 >= sr.W;
                i32 sxRight = rightOut ? sx : sx + 1;
                const u8* r = sr.At(sxRight, sy);
                const u8* dn = sr.At(sx, syDown);
                const u8* dg = sr.At(sxRight, syDown);
                i32 mp = maskAt(sx, sy), mr = maskAt(sxRight, sy), md = maskAt(sx, syDown), mdg = maskAt(sxRight, syDown);
                if (hasMask && mp == 0 && mr == 0 && md == 0 && mdg == 0) continue;
                // Only the part of the block inside the drawn area is visited.
                i32 y0 = bandTop - by > 0 ? bandTop - by : 0, y1 = bandBottom - by < bh ? bandBottom - by : bh;
                i32 x0 = c.D.left - bx > 0 ? c.D.left - bx : 0, x1 = c.D.right - bx < bw ? c.D.right - bx : bw;
                for (i32 yy = y0; yy < y1; ++yy) {
                    for (i32 xx = x0; xx < x1; ++xx) {
                        u8 px[3];
                        for (int ch = 0; ch < 3; ++ch) {
                            i32 top = p[ch] + (r[ch] - p[ch]) * xx / bw;
                            i32 bottom = dn[ch] + (dg[ch] - dn[ch]) * xx / bw;
                            px[ch] = u8(top + (bottom - top) * yy / bh);
                        }
                        i32 mt = mp + (mr - mp) * xx / bw;
                        i32 mb = md + (mdg - md) * xx / bw;
                        put(bx + xx, by + yy, px, alphaOf(mt + (mb - mt) * yy / bh), acc);
                    }
                }
            }
        }
        return acc;
    });
    if (status && acc) *status = BlitStatusOf(acc);
    return true;
}

auto PlainBlend()
{
    return [](u8* d, const u8* s, u8 a) -> u8 { return a ? PixelBlendToward(d, s, a) : kPixelNotDrawn; };
}

auto ColouredBlend(const i16* colour, u8 colourAfter)
{
    return [colour, colourAfter](u8* d, const u8* s, u8 a) -> u8 {
        return BlendColoured(d, s, a, colour, colourAfter != 0);
    };
}

auto PlainRow()
{
    return [](u8* d, const u8* s, const u8* alpha, u32 n) -> u8 { return BlendRowPlain(d, s, alpha, n); };
}

// The colour as the row kernels take it.
struct RowColour {
    i32 Base[kColourParams];
    explicit RowColour(const i16* colour)
    {
        for (size_t i = 0; i < kColourParams; ++i) Base[i] = colour[i];
    }
};

auto ColouredRow(const RowColour& colour, u8 colourAfter)
{
    return [&colour, colourAfter](u8* d, const u8* s, const u8* alpha, u32 n) -> u8 {
        return BlendRowColoured(d, s, alpha, n, colour.Base, nullptr, nullptr, colourAfter != 0);
    };
}

} // namespace

Rect ScaledDrawnArea(const CgBuffer& dest, const Rect& destRect, const CgBuffer& src, const Rect& srcRect)
{
    Rect drawn;
    ScaledClip c;
    if (dest.Block && src.Block) ClipScaled(dest, destRect, src, srcRect, c, &drawn);
    return drawn;
}

bool BltScaledPlain(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                    Rect* drawn, u8* status, const Rect* clip)
{
    return NearestBlit(dest, destRect, src, srcRect, opacity, drawn, status, clip, PlainRow());
}

bool BltScaled(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
               const i16* colour, u8 colourAfter, Rect* drawn, u8* status, const Rect* clip)
{
    RowColour c(colour);
    return NearestBlit(dest, destRect, src, srcRect, opacity, drawn, status, clip, ColouredRow(c, colourAfter));
}

bool BltScaledSmoothPlain(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                          Rect* drawn, u8* status, const Rect* clip)
{
    return SmoothBlit(dest, destRect, src, srcRect, opacity, drawn, status, clip, PlainBlend());
}

bool BltScaledSmooth(CgBuffer* dest, const Rect* destRect, const CgBuffer* src, const Rect* srcRect, u8 opacity,
                     const i16* colour, u8 colourAfter, Rect* drawn, u8* status, const Rect* clip)
{
    return SmoothBlit(dest, destRect, src, srcRect, opacity, drawn, status, clip, ColouredBlend(colour, colourAfter));
}
