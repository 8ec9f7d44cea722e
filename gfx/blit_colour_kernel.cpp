// The colour operations over a row (saturation, add, light, as
// PixelColourOps applies them to one pixel), built at -O3 for the
// vectoriser with an AVX2 form chosen at run time. The row is taken apart
// into one 32-bit lane per channel a chunk at a time, so that every step is
// a plain loop of lanes; each step is the scalar arithmetic, the float steps
// one IEEE operation each (no fused multiply-add is enabled), so the bytes
// are those of the scalar form.
#include <immintrin.h>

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

// Some pixel of the row may take a saturation other than the neutral one.
// True when every pixel's parameters are the neutral ones (a strength that
// scales steps of zero changes nothing): the row is then left as it is.
bool OpsLeaveRow(const i32* base, const i32* step, const u8* f)
{
    if (!ColoursNeutral(base)) return false;
    if (f)
        for (size_t k = 0; k < kColourParams; ++k)
            if (step[k] != 0) return false;
    return true;
}

bool SaiNeeded(const i32* base, const i32* step, const u8* f)
{
    bool neutral = base[6] == kNeutralSai && base[7] == kNeutralSai && base[8] == kNeutralSai;
    return !neutral || (f && !(step[6] == 0 && step[7] == 0 && step[8] == 0));
}

__attribute__((always_inline)) inline void OpsRow(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                  const u8* only)
{
    bool sai = SaiNeeded(base, step, f);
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

// One channel's add and light on eight lanes, as Clamp then Light do it
// (a light below 0 darkens, else it brightens).
__attribute__((target("avx2"), always_inline)) inline __m256i AddLight8(__m256i v, __m256i add, __m256i k)
{
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    v = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(v, add), zero), top);
    __m256i part = _mm256_blendv_epi8(_mm256_sub_epi32(top, v), v, _mm256_cmpgt_epi32(zero, k));
    v = _mm256_add_epi32(v, _mm256_srai_epi32(_mm256_mullo_epi32(part, k), 8));
    return _mm256_min_epi32(_mm256_max_epi32(v, zero), top);
}

// One channel's saturation on eight lanes: Sai's float steps, one IEEE
// operation each.
__attribute__((target("avx2"), always_inline)) inline __m256i Sai8(__m256i v, __m256i m, __m256 mf, __m256i percent)
{
    __m256 f = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(v, m)), _mm256_set1_ps(100.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, _mm256_cvtepi32_ps(percent)), mf));
}

// The row eight pixels at a time in registers, as OpsRowT does it: each
// group reads the 28 bytes from its first pixel and writes its own 24 (a
// write never overlaps a later read, which would stall it), so the last
// two pixels and the rest are left to the lanes above; returns the pixels
// done.
__attribute__((target("avx2"))) u32 OpsEightAvx2(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                 const u8* only, bool sai)
{
    const __m256i pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1,
                                           3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i pickG = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                           4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i pickR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                                           5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The two lanes' twelve bytes side by side.
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(0xFF), limit = _mm256_set1_epi32(255),
                  neutral = _mm256_set1_epi32(kNeutralSai);
    const __m256i third = _mm256_set1_epi32(43691); // (s * 43691) >> 17 is s / 3 for every s up to 765
    __m256i baseV[kColourParams], stepV[kColourParams];
    // step is read only with per-pixel strengths (it may be null without).
    for (size_t k = 0; k < kColourParams; ++k)
        baseV[k] = _mm256_set1_epi32(base[k]), stepV[k] = _mm256_set1_epi32(f ? step[k] : 0);
    u32 i = 0;
    for (; i + 10 <= n; i += 8) {
        u8* p = px + 3 * size_t(i);
        __m256i raw = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        __m256i b = _mm256_shuffle_epi8(raw, pickB), g = _mm256_shuffle_epi8(raw, pickG),
                r = _mm256_shuffle_epi8(raw, pickR);
        __m256i c[kColourParams];
        if (f) {
            __m256i fi = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + i)));
            for (size_t k = 0; k < kColourParams; ++k) c[k] = _mm256_add_epi32(baseV[k], _mm256_mullo_epi32(fi, stepV[k]));
        } else {
            for (size_t k = 0; k < kColourParams; ++k) c[k] = baseV[k];
        }
        __m256i was = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
        if (sai) {
            __m256i sum = _mm256_add_epi32(_mm256_add_epi32(b, g), r);
            __m256i m = _mm256_srli_epi32(_mm256_mullo_epi32(sum, third), 17);
            __m256 mf = _mm256_cvtepi32_ps(m);
            __m256i vb = Sai8(b, m, mf, c[8]), vg = Sai8(g, m, mf, c[7]), vr = Sai8(r, m, mf, c[6]);
            __m256i largest = _mm256_max_epi32(_mm256_max_epi32(vr, vg), vb);
            // largest + 1 is positive where it is kept: its remainder is its low byte.
            __m256i drop = _mm256_and_si256(_mm256_cmpgt_epi32(largest, limit),
                                            _mm256_and_si256(_mm256_add_epi32(largest, _mm256_set1_epi32(1)), byte));
            __m256i same = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(c[6], neutral),
                                                             _mm256_cmpeq_epi32(c[7], neutral)),
                                            _mm256_cmpeq_epi32(c[8], neutral));
            b = _mm256_blendv_epi8(_mm256_and_si256(_mm256_max_epi32(_mm256_sub_epi32(vb, drop), zero), byte), b, same);
            g = _mm256_blendv_epi8(_mm256_and_si256(_mm256_max_epi32(_mm256_sub_epi32(vg, drop), zero), byte), g, same);
            r = _mm256_blendv_epi8(_mm256_and_si256(_mm256_max_epi32(_mm256_sub_epi32(vr, drop), zero), byte), r, same);
        }
        b = AddLight8(b, c[5], c[2]);
        g = AddLight8(g, c[4], c[1]);
        r = AddLight8(r, c[3], c[0]);
        __m256i out = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
        if (only) {
            __m256i o = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(only + i)));
            out = _mm256_blendv_epi8(out, was, _mm256_cmpeq_epi32(o, zero));
        }
        out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(out, pack), together);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
    }
    return i;
}

__attribute__((target("avx2"))) void ColourOpsRowAvx2(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                      const u8* only)
{
    u32 done = OpsEightAvx2(px, n, base, step, f, only, SaiNeeded(base, step, f));
    OpsRow(px + 3 * size_t(done), n - done, base, step, f ? f + done : nullptr, only ? only + done : nullptr);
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
    if (OpsLeaveRow(base, step, f)) return;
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
    if (OpsLeaveRow(base, step, f)) return BlendRowPlain(d, s, alpha, n);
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
