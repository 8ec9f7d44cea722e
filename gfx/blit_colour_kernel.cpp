// The colour operations over a row (saturation, add, light, as
// PixelColourOps applies them to one pixel), built at -O3 for the
// vectoriser with an AVX2 form chosen at run time. The row is taken apart
// into one 32-bit lane per channel a chunk at a time, so that every step is
// a plain loop of lanes; each step is the scalar arithmetic, the float steps
// one IEEE operation each (no fused multiply-add is enabled), so the bytes
// are those of the scalar form.
#include <cstring>

#include "blit.h"
#include "blit_clip.h"

namespace {

constexpr u32 kChunk = 64;

struct Lanes {
    i32 B[kChunk], G[kChunk], R[kChunk];
    i32 F[kChunk];                 // the per-pixel strengths
    i32 OldB[kChunk], OldG[kChunk], OldR[kChunk];
};

__attribute__((always_inline)) inline i32 Clamp(i32 v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

__attribute__((always_inline)) inline i32 Sai(i32 v, i32 m, i32 percent)
{
    float f = float(v - m) / 100.0f;
    f = f * float(percent);
    f = f + float(m);
    return i32(f);
}

__attribute__((always_inline)) inline i32 Light(i32 v, i32 k)
{
    return k < 0 ? Clamp(v + (v * k >> 8)) : Clamp(v + ((255 - v) * k >> 8));
}

// The parameters of lane i: base[k] + F[i] * step[k] (PerPixel), else
// base[k] for every lane, so that the loops below take them as constants.
template <bool PerPixel> struct Params {
    i32 Base[kColourParams], Step[kColourParams];
    __attribute__((always_inline)) inline i32 At(size_t k, const Lanes& l, u32 i) const
    {
        if constexpr (PerPixel) return Base[k] + l.F[i] * Step[k];
        else return Base[k];
    }
};

template <bool PerPixel>
__attribute__((always_inline)) inline void OpsOnLanes(Lanes& l, u32 n, bool sai, const Params<PerPixel>& c)
{
    if (sai) {
        for (u32 i = 0; i < n; ++i) {
            i32 b = l.B[i], g = l.G[i], r = l.R[i];
            i32 pr = c.At(6, l, i), pg = c.At(7, l, i), pb = c.At(8, l, i);
            i32 m = (b + g + r) / 3;
            i32 vb = Sai(b, m, pb), vg = Sai(g, m, pg), vr = Sai(r, m, pr);
            i32 largest = vr > vg ? vr : vg;
            largest = largest > vb ? largest : vb;
            i32 drop = largest >= 256 ? (largest + 1) % 256 : 0;
            vb -= drop, vg -= drop, vr -= drop;
            bool neutral = pr == kNeutralSai && pg == kNeutralSai && pb == kNeutralSai;
            l.B[i] = neutral ? b : (vb < 0 ? 0 : vb) & 0xFF;
            l.G[i] = neutral ? g : (vg < 0 ? 0 : vg) & 0xFF;
            l.R[i] = neutral ? r : (vr < 0 ? 0 : vr) & 0xFF;
        }
    }
    for (u32 i = 0; i < n; ++i) {
        i32 b = Clamp(l.B[i] + c.At(5, l, i)), g = Clamp(l.G[i] + c.At(4, l, i)), r = Clamp(l.R[i] + c.At(3, l, i));
        l.B[i] = Light(b, c.At(2, l, i));
        l.G[i] = Light(g, c.At(1, l, i));
        l.R[i] = Light(r, c.At(0, l, i));
    }
}

// A chunk at a time: the pixels taken apart into lanes, the operations, and
// every byte written back (pixels left out by only get their own bytes).
template <bool PerPixel>
__attribute__((always_inline)) inline void OpsRowT(u8* px, u32 n, const Params<PerPixel>& c, bool sai, const u8* f,
                                                   const u8* only)
{
    Lanes l;
    for (u32 done = 0; done < n; done += kChunk) {
        u32 m = n - done < kChunk ? n - done : kChunk;
        u8* p = px + 3 * size_t(done);
        for (u32 i = 0; i < m; ++i) {
            l.OldB[i] = l.B[i] = p[3 * i];
            l.OldG[i] = l.G[i] = p[3 * i + 1];
            l.OldR[i] = l.R[i] = p[3 * i + 2];
        }
        if constexpr (PerPixel)
            for (u32 i = 0; i < m; ++i) l.F[i] = f[done + i];
        OpsOnLanes(l, m, sai, c);
        if (only) {
            const u8* o = only + done;
            for (u32 i = 0; i < m; ++i) {
                bool keep = o[i] == 0;
                l.B[i] = keep ? l.OldB[i] : l.B[i];
                l.G[i] = keep ? l.OldG[i] : l.G[i];
                l.R[i] = keep ? l.OldR[i] : l.R[i];
            }
        }
        for (u32 i = 0; i < m; ++i) {
            p[3 * i] = u8(l.B[i]);
            p[3 * i + 1] = u8(l.G[i]);
            p[3 * i + 2] = u8(l.R[i]);
        }
    }
}

__attribute__((always_inline)) inline void OpsRow(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                  const u8* only)
{
    bool sai = true;
    if (!f) sai = !(base[6] == kNeutralSai && base[7] == kNeutralSai && base[8] == kNeutralSai);
    else sai = !(step[6] == 0 && step[7] == 0 && step[8] == 0 && base[6] == kNeutralSai && base[7] == kNeutralSai &&
                 base[8] == kNeutralSai);
    if (f) {
        Params<true> c;
        for (size_t k = 0; k < kColourParams; ++k) c.Base[k] = base[k], c.Step[k] = step[k];
        OpsRowT(px, n, c, sai, f, only);
    } else {
        Params<false> c;
        for (size_t k = 0; k < kColourParams; ++k) c.Base[k] = base[k], c.Step[k] = 0;
        OpsRowT(px, n, c, sai, nullptr, only);
    }
}

void ColourOpsRowPortableImpl(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only)
{
    OpsRow(px, n, base, step, f, only);
}

__attribute__((target("avx2"))) void ColourOpsRowAvx2(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                      const u8* only)
{
    OpsRow(px, n, base, step, f, only);
}

using ColourOpsFn = void (*)(u8*, u32, const i32*, const i32*, const u8*, const u8*);

bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const ColourOpsFn TheColourOps = CpuHasAvx2() ? ColourOpsRowAvx2 : ColourOpsRowPortableImpl;

} // namespace

void ColourOpsRow(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only)
{
    TheColourOps(px, n, base, step, f, only);
}

void ColourOpsRowPortable(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only)
{
    ColourOpsRowPortableImpl(px, n, base, step, f, only);
}

void ColourOpsRowScalar(u8* px, u32 n, const i32* base, const i32* step, const u8* f, const u8* only)
{
    for (u32 i = 0; i < n; ++i, px += 3) {
        if (only && only[i] == 0) continue;
        i32 c[kColourParams];
        for (size_t k = 0; k < kColourParams; ++k) c[k] = base[k] + (f ? i32(f[i]) * step[k] : 0);
        PixelColourOps(px, c);
    }
}

u8 BlendRowColoured(u8* d, const u8* s, const u8* alpha, u32 n, const i32* base, const i32* step, const u8* f,
                    bool colourAfter)
{
    u8 acc = 0;
    u8 t[3 * kBlendChunkPixels];
    for (u32 done = 0; done < n; done += kBlendChunkPixels) {
        u32 k = n - done < kBlendChunkPixels ? n - done : kBlendChunkPixels;
        u8* dd = d + 3 * size_t(done);
        const u8* ss = s + 3 * size_t(done);
        const u8* ff = f ? f + done : nullptr;
        if (colourAfter) {
            acc |= BlendRowPlain(dd, ss, alpha + done, k);
            ColourOpsRow(dd, k, base, step, ff, alpha + done);
        } else {
            std::memcpy(t, ss, 3 * size_t(k));
            ColourOpsRow(t, k, base, step, ff, nullptr);
            acc |= BlendRowPlain(dd, t, alpha + done, k);
        }
    }
    return acc;
}
