// The colour operations over a row (saturation, add, light, as
// PixelColourOps applies them to one pixel), built at -O3 for the
// vectoriser with an AVX2 form chosen at run time. The row is taken apart
// into one 32-bit lane per channel a chunk at a time, so that every step is
// a plain loop of lanes; each step is the scalar arithmetic, the float steps
// one IEEE operation each (no fused multiply-add is enabled), so the bytes
// are those of the scalar form.
#include <immintrin.h>

#include <atomic>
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

// Eight pixels' channels in 32-bit lanes, from the 28 bytes at p.
__attribute__((target("avx2"), always_inline)) inline void Load8(const u8* p, __m256i& b, __m256i& g, __m256i& r)
{
    const __m256i pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1,
                                           3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i pickG = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                           4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
    const __m256i pickR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                                           5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    __m256i raw =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    b = _mm256_shuffle_epi8(raw, pickB), g = _mm256_shuffle_epi8(raw, pickG), r = _mm256_shuffle_epi8(raw, pickR);
}

// The row eight pixels at a time in registers, as OpsRowT does it: each
// group reads the 28 bytes from its first pixel and writes its own 24 (a
// write never overlaps a later read, which would stall it), so the last
// two pixels and the rest are left to the lanes above; returns the pixels
// done.
__attribute__((target("avx2"))) u32 OpsEightAvx2(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                 const u8* only, bool sai)
{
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
        __m256i b, g, r;
        Load8(p, b, g, r);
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

// Eight pixels as words B | G << 8 | R << 16 written as their 24 bytes at p.
__attribute__((target("avx2"), always_inline)) inline void Store8(u8* p, __m256i words)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, pack), together);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
}

// A channel's difference from its pixel's mean is within -170..170.
constexpr i32 kSaiReach = 170;

// The saturation in whole numbers: m + floor(d * percent / 100) for a
// channel d from its pixel's mean m gives the float steps' bytes for most
// percents (a result below 0 is 0 either way, whatever its value, since the
// largest channel never is). Which percents it holds for is found by trying
// every channel and mean, once for each percent asked, for percents up to
// kSaiWholePercent, with which d * percent stays inside 16 bits.
constexpr i32 kSaiWholePercent = 128;
// floor(x / 100) is (x * kHundredth) >> (16 + kHundredthShift) for every x
// below 43690; d * percent + kHundredthLift is inside 0..43690 (and
// kHundredthLift a multiple of 100, taken off again afterwards).
constexpr u32 kHundredth = 41944, kHundredthShift = 6;
constexpr i32 kHundredthLift = 21800;
static_assert(kSaiReach * kSaiWholePercent <= kHundredthLift && kHundredthLift % 100 == 0 &&
              kSaiReach * kSaiWholePercent + kHundredthLift < 43690);

constexpr bool HundredthByMultiplyHolds()
{
    for (u32 x = 0; x < 43690; ++x)
        if ((x * kHundredth) >> (16 + kHundredthShift) != x / 100) return false;
    return true;
}
static_assert(HundredthByMultiplyHolds());

// Per percent of -kSaiWholePercent..kSaiWholePercent: 0 not yet tried, 1 the
// whole-number form holds, 2 it does not.
std::atomic<u8> SaiWholeKnown[2 * kSaiWholePercent + 1];

bool SaiWholeHolds(i32 percent)
{
    for (i32 m = 0; m <= 255; ++m)
        for (i32 v = 0; v <= 255; ++v) {
            i32 d = v - m;
            if (d < -kSaiReach || d > kSaiReach) continue;
            i32 dp = d * percent;
            i32 whole = m + (dp >= 0 ? dp / 100 : -((-dp + 99) / 100));
            i32 exact = SaiChannel(v, m, percent);
            if ((whole < 0 ? 0 : whole) != (exact < 0 ? 0 : exact)) return false;
        }
    return true;
}

bool SaiWhole(i32 percent)
{
    if (percent < -kSaiWholePercent || percent > kSaiWholePercent) return false;
    std::atomic<u8>& known = SaiWholeKnown[percent + kSaiWholePercent];
    u8 k = known.load(std::memory_order_relaxed);
    if (k == 0) {
        k = SaiWholeHolds(percent) ? 1 : 2;
        known.store(k, std::memory_order_relaxed);
    }
    return k == 1;
}

// The largest percent whose saturated channels stay inside 16 bits: a
// channel is at most 170 from its pixel's mean.
constexpr i32 kSai16Percent = 10000;

// The row sixteen pixels at a time with the parameters the whole row shares:
// the saturation's float steps in 32-bit lanes as OpsEightAvx2 takes them,
// then the rest in 16-bit lanes. An add beyond -255..255 and a light beyond
// -256..256 give the bytes of their ends, so they are held there; the light
// is then v + (part * k >> 8) with part v (darker) or 255 - v (brighter),
// the product's top half of (part << 7) * (2k); an add or light of 0 is
// skipped. Returns the pixels done
// (none when a percent would leave 16 bits).
__attribute__((target("avx2"))) u32 OpsSixteenAvx2(u8* px, u32 n, const i32* base, const u8* only, bool sai)
{
    for (size_t k = 6; k < kColourParams; ++k)
        if (base[k] > kSai16Percent || base[k] < -kSai16Percent) return 0;
    const __m256i zero = _mm256_setzero_si256(), byte16 = _mm256_set1_epi16(0xFF), one16 = _mm256_set1_epi16(1),
                  third = _mm256_set1_epi32(43691);
    // Channels in the order B, G, R.
    __m256 percent[3];
    __m256i add[3], flip[3], light[3];
    for (int c = 0; c < 3; ++c) {
        percent[c] = _mm256_set1_ps(float(base[8 - c]));
        i32 a = base[5 - c], k = base[2 - c];
        a = a < -255 ? -255 : (a > 255 ? 255 : a);
        k = k < -256 ? -256 : (k > 256 ? 256 : k);
        add[c] = _mm256_set1_epi16(i16(a));
        flip[c] = _mm256_set1_epi16(k < 0 ? 0 : 0xFF);
        light[c] = _mm256_set1_epi16(i16(2 * k));
    }
    const bool whole = sai && SaiWhole(base[8]) && SaiWhole(base[7]) && SaiWhole(base[6]);
    // With every percent within 0..100 the whole-number form keeps each
    // channel between it and the mean: nothing to drop or clamp.
    bool inByte = whole;
    for (size_t k = 6; k < kColourParams; ++k) inByte = inByte && base[k] >= 0 && base[k] <= kNeutralSai;
    bool addOn[3], lightOn[3];
    for (int c = 0; c < 3; ++c) addOn[c] = base[5 - c] != 0, lightOn[c] = base[2 - c] != 0;
    const __m256i third16 = _mm256_set1_epi16(i16(43691)), lift = _mm256_set1_epi16(kHundredthLift / 100),
                  offset = _mm256_set1_epi16(kHundredthLift), hundredth = _mm256_set1_epi16(i16(kHundredth));
    __m256i percent16[3];
    for (int c = 0; c < 3; ++c) percent16[c] = _mm256_set1_epi16(i16(base[8 - c]));
    // The groups that can read the 52 bytes from their first pixel are done
    // in place, the last pixels in a copy with that room.
    const u32 inPlace = n >= 18 ? ((n - 18) / 16 + 1) * 16 : 0, rest = n - inPlace;
    u8 t[3 * 34] = {}, tOnly[32] = {};
    for (int area = 0; area < 2; ++area) {
        u8* row = px;
        const u8* rowOnly = only;
        u32 count = inPlace;
        if (area == 1) {
            if (rest == 0) break;
            std::memcpy(t, px + 3 * size_t(inPlace), 3 * size_t(rest));
            if (only) std::memcpy(tOnly, only + inPlace, rest);
            row = t, rowOnly = only ? tOnly : nullptr, count = rest;
        }
    for (u32 i = 0; i < count; i += 16) {
        u8* p = row + 3 * size_t(i);
        const u8* o16 = rowOnly ? rowOnly + i : nullptr;
        __m256i ch[2][3];
        Load8(p, ch[0][0], ch[0][1], ch[0][2]);
        Load8(p + 24, ch[1][0], ch[1][1], ch[1][2]);
        // Pixels left out keep their words; most groups have none.
        bool someLeft = o16 && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o16)),
                                                                _mm_setzero_si128())) != 0;
        __m256i was[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()}; // read only when someLeft
        if (someLeft)
            for (int h = 0; h < 2; ++h)
                was[h] = _mm256_or_si256(_mm256_or_si256(ch[h][0], _mm256_slli_epi32(ch[h][1], 8)),
                                         _mm256_slli_epi32(ch[h][2], 16));
        if (sai && !whole)
            for (int h = 0; h < 2; ++h) {
                __m256i sum = _mm256_add_epi32(_mm256_add_epi32(ch[h][0], ch[h][1]), ch[h][2]);
                __m256i m = _mm256_srli_epi32(_mm256_mullo_epi32(sum, third), 17);
                __m256 mf = _mm256_cvtepi32_ps(m);
                for (int c = 0; c < 3; ++c) {
                    __m256 f = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(ch[h][c], m)), _mm256_set1_ps(100.0f));
                    ch[h][c] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(f, percent[c]), mf));
                }
            }
        // Sixteen pixels a channel; the two halves' words come back apart below.
        __m256i v[3];
        for (int c = 0; c < 3; ++c) v[c] = _mm256_packs_epi32(ch[0][c], ch[1][c]);
        if (whole) {
            // m + floor(d * percent / 100), the division by a multiply-high.
            __m256i sum = _mm256_add_epi16(_mm256_add_epi16(v[0], v[1]), v[2]);
            __m256i m = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, third16), 1);
            __m256i mBase = _mm256_sub_epi16(m, lift);
            for (int c = 0; c < 3; ++c) {
                __m256i dp = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(v[c], m), percent16[c]), offset);
                v[c] = _mm256_add_epi16(mBase, _mm256_srli_epi16(_mm256_mulhi_epu16(dp, hundredth), kHundredthShift));
            }
        }
        if (sai && !inByte) {
            __m256i largest = _mm256_max_epi16(_mm256_max_epi16(v[2], v[1]), v[0]);
            __m256i drop = _mm256_and_si256(_mm256_cmpgt_epi16(largest, byte16),
                                            _mm256_and_si256(_mm256_add_epi16(largest, one16), byte16));
            for (int c = 0; c < 3; ++c)
                v[c] = _mm256_and_si256(_mm256_max_epi16(_mm256_sub_epi16(v[c], drop), zero), byte16);
        }
        for (int c = 0; c < 3; ++c) {
            if (addOn[c]) v[c] = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(v[c], add[c]), zero), byte16);
            if (lightOn[c])
                v[c] = _mm256_add_epi16(v[c], _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_xor_si256(v[c], flip[c]), 7),
                                                                 light[c]));
        }
        __m256i bg = _mm256_or_si256(v[0], _mm256_slli_epi16(v[1], 8));
        __m256i words[2] = {_mm256_unpacklo_epi16(bg, v[2]), _mm256_unpackhi_epi16(bg, v[2])};
        for (int h = 0; h < 2; ++h) {
            if (someLeft) {
                __m256i o = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o16 + 8 * h)));
                words[h] = _mm256_blendv_epi8(words[h], was[h], _mm256_cmpeq_epi32(o, zero));
            }
            Store8(p + 24 * h, words[h]);
        }
    }
        if (area == 1) std::memcpy(px + 3 * size_t(inPlace), t, 3 * size_t(rest));
    }
    return n;
}

__attribute__((target("avx2"))) void ColourOpsRowAvx2(u8* px, u32 n, const i32* base, const i32* step, const u8* f,
                                                      const u8* only)
{
    bool sai = SaiNeeded(base, step, f);
    u32 done = f ? 0 : OpsSixteenAvx2(px, n, base, only, sai);
    done += OpsEightAvx2(px + 3 * size_t(done), n - done, base, step, f, only ? only + done : nullptr, sai);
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
