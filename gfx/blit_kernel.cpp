// The row kernels of the plain blend, built at -O3 for the vectoriser, with
// an AVX2 form chosen at run time. Both give the bytes of the scalar
// arithmetic (BlendRowPlainScalar).
#include <immintrin.h>
#include <cstring>

#include "blit.h"
#include "blit_clip.h"

namespace {

// d += ((s - d) * a) >> 8 is (d * (256 - a) + s * a) >> 8, which stays
// inside 16 bits, and gives d itself when a is 0 and s when d equals s; a of
// 255 copies. So the blend works byte by byte on an alpha spread over the
// three bytes of its pixel, and only the status needs the pixel: a pixel
// moves part of the way when one of its bytes differs under an alpha other
// than 0 and 255.
__attribute__((always_inline)) inline u8 BlendBytes(u8* __restrict d, const u8* __restrict s,
                                                     const u8* __restrict spread, u32 bytes)
{
    u8 moved = 0;
    for (u32 j = 0; j < bytes; ++j) {
        u16 aj = spread[j], dj = d[j], sj = s[j];
        u16 mixed = u16((dj * u16(256 - aj) + sj * aj) >> 8);
        moved |= (aj != 0) & (aj != 255) & (dj != sj);
        d[j] = u8(aj == 255 ? sj : mixed);
    }
    return moved;
}

__attribute__((always_inline)) inline void AlphaFlags(const u8* __restrict a, u32 n, u8& anyZero, u8& anyDrawn)
{
    u8 zero = 0, drawn = 0;
    for (u32 i = 0; i < n; ++i) {
        zero |= a[i] == 0;
        drawn |= a[i] != 0;
    }
    anyZero |= zero;
    anyDrawn |= drawn;
}

u8 Flags(u8 anyMoved, u8 anyDrawn, u8 anyZero)
{
    return u8((anyMoved ? kPixelMoved : 0) | (anyDrawn && !anyMoved ? kPixelReached : 0) |
              (anyZero ? kPixelNotDrawn : 0));
}

__attribute__((always_inline)) inline void AlphaOf(u8* __restrict alpha, const u8* __restrict mask, size_t step, u32 n,
                                                  u8 opacity)
{
    if (!mask) {
        for (u32 i = 0; i < n; ++i) alpha[i] = opacity;
        return;
    }
    if (step == 1) {
        for (u32 i = 0; i < n; ++i) alpha[i] = u8(u16(mask[i] * u16(opacity)) >> 8);
        return;
    }
    for (u32 i = 0; i < n; ++i) alpha[i] = u8(u16(mask[i * step] * u16(opacity)) >> 8);
}

// The wipe alphas of a row of rule bytes (scaled by their mask bytes) and
// the colour strength of each: 0 at both ends, most in the middle
// (a < 128 ? a : 255 - a, which is the smaller of a and its complement).
__attribute__((always_inline)) inline void RuleAlphaScaled(u8* alpha, const u8* mask, size_t step, u32 n)
{
    if (!mask) return;
    if (step == 1) {
        for (u32 i = 0; i < n; ++i) alpha[i] = u8(u32(alpha[i]) * mask[i] >> 8);
        return;
    }
    for (u32 i = 0; i < n; ++i) alpha[i] = u8(u32(alpha[i]) * mask[step * i] >> 8);
}

__attribute__((always_inline)) inline void RuleStrengthOf(u8* strength, const u8* alpha, u32 n)
{
    if (!strength) return;
    for (u32 i = 0; i < n; ++i) {
        u8 a = alpha[i], b = u8(255 - a);
        strength[i] = a < b ? a : b;
    }
}

void RuleAlphaRowPortableImpl(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n, const u8* table)
{
    RuleAlphaScaled(alpha, mask, step, n);
    for (u32 i = 0; i < n; ++i) alpha[i] = table[alpha[i]];
    RuleStrengthOf(strength, alpha, n);
}

// The table looked up 32 bytes at a time: each sixteenth of it answers the
// bytes whose high half names it.
__attribute__((target("avx2"))) void RuleAlphaRowAvx2(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n,
                                                      const u8* table)
{
    RuleAlphaScaled(alpha, mask, step, n);
    __m256i part[16];
    for (int j = 0; j < 16; ++j)
        part[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * j)));
    const __m256i low = _mm256_set1_epi8(0x0F);
    u32 i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + i));
        __m256i lo = _mm256_and_si256(a, low), hi = _mm256_and_si256(_mm256_srli_epi16(a, 4), low);
        __m256i out = _mm256_setzero_si256();
        for (int j = 0; j < 16; ++j)
            out = _mm256_blendv_epi8(out, _mm256_shuffle_epi8(part[j], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(char(j))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(alpha + i), out);
    }
    for (; i < n; ++i) alpha[i] = table[alpha[i]];
    RuleStrengthOf(strength, alpha, n);
}

void RowAlphaPortable(u8* alpha, const u8* mask, size_t step, u32 n, u8 opacity)
{
    AlphaOf(alpha, mask, step, n, opacity);
}

__attribute__((target("avx2"))) void RowAlphaAvx2(u8* alpha, const u8* mask, size_t step, u32 n, u8 opacity)
{
    AlphaOf(alpha, mask, step, n, opacity);
}

} // namespace

u8 BlendRowPlainPortable(u8* d, const u8* s, const u8* alpha, u32 n)
{
    u8 spread[3 * kBlendChunkPixels];
    u8 anyZero = 0, anyDrawn = 0, anyMoved = 0;
    for (u32 done = 0; done < n; done += kBlendChunkPixels) {
        u32 m = n - done < kBlendChunkPixels ? n - done : kBlendChunkPixels;
        const u8* a = alpha + done;
        AlphaFlags(a, m, anyZero, anyDrawn);
        for (u32 i = 0; i < m; ++i) spread[3 * i] = spread[3 * i + 1] = spread[3 * i + 2] = a[i];
        anyMoved |= BlendBytes(d + 3 * size_t(done), s + 3 * size_t(done), spread, 3 * m);
    }
    return Flags(anyMoved, anyDrawn, anyZero);
}

namespace {

// Sixteen alphas spread over the 48 bytes of their pixels.
__attribute__((target("avx2"), always_inline)) inline void Spread16(__m128i a, __m128i out[3])
{
    out[0] = _mm_shuffle_epi8(a, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
    out[1] = _mm_shuffle_epi8(a, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
    out[2] = _mm_shuffle_epi8(a, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
}

// Thirty-two bytes of the blend, their alphas already spread. In 16-bit
// lanes (d << 8) + (s - d) * a wraps to the exact value, which never
// passes 65280, so one multiply does; unpacking against zero and packing
// back keeps the byte order within each 128-bit lane.
__attribute__((target("avx2"), always_inline)) inline void Blend32(u8* d, const u8* s, __m256i a, __m256i& moved)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
    __m256i sl = _mm256_unpacklo_epi8(sv, zero), sh = _mm256_unpackhi_epi8(sv, zero);
    __m256i al = _mm256_unpacklo_epi8(a, zero), ah = _mm256_unpackhi_epi8(a, zero);
    __m256i tl = _mm256_add_epi16(_mm256_unpacklo_epi8(zero, dv), _mm256_mullo_epi16(_mm256_sub_epi16(sl, dl), al));
    __m256i th = _mm256_add_epi16(_mm256_unpackhi_epi8(zero, dv), _mm256_mullo_epi16(_mm256_sub_epi16(sh, dh), ah));
    __m256i mixed = _mm256_packus_epi16(_mm256_srli_epi16(tl, 8), _mm256_srli_epi16(th, 8));
    __m256i full = _mm256_cmpeq_epi8(a, _mm256_set1_epi8(-1));
    // Alphas 1..254 are exactly those with (a - 1) <= 253 unsigned.
    __m256i am1 = _mm256_sub_epi8(a, _mm256_set1_epi8(1));
    __m256i partial = _mm256_cmpeq_epi8(_mm256_min_epu8(am1, _mm256_set1_epi8(char(253))), am1);
    moved = _mm256_or_si256(moved, _mm256_andnot_si256(_mm256_cmpeq_epi8(dv, sv), partial));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(mixed, sv, full));
}

// Thirty-two bytes of the blend under one alpha of 1..254 for all of them:
// no spread, no copy test, and every byte that differs moves its pixel.
__attribute__((target("avx2"), always_inline)) inline void BlendUniform32(u8* d, const u8* s, __m256i a16,
                                                                          __m256i& moved)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
    __m256i sl = _mm256_unpacklo_epi8(sv, zero), sh = _mm256_unpackhi_epi8(sv, zero);
    __m256i tl = _mm256_add_epi16(_mm256_slli_epi16(dl, 8), _mm256_mullo_epi16(_mm256_sub_epi16(sl, dl), a16));
    __m256i th = _mm256_add_epi16(_mm256_slli_epi16(dh, 8), _mm256_mullo_epi16(_mm256_sub_epi16(sh, dh), a16));
    moved = _mm256_or_si256(moved, _mm256_xor_si256(_mm256_cmpeq_epi8(dv, sv), _mm256_set1_epi8(-1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                        _mm256_packus_epi16(_mm256_srli_epi16(tl, 8), _mm256_srli_epi16(th, 8)));
}

// Thirty-two pixels of the blend under their alphas a, through the one-alpha
// form when every alpha is the same (a picture's opaque inside, an opacity
// alone). Returns the bits of the pixels whose alpha is 0.
__attribute__((target("avx2"), always_inline)) inline u32 Blend96(u8* d, const u8* s, __m256i a, bool uniform,
                                                                  __m256i& moved)
{
    u32 z = u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_setzero_si256())));
    if (z == 0xFFFFFFFFu) return z; // nothing drawn here
    if (uniform) {
        u8 one = u8(_mm256_cvtsi256_si32(a));
        if (one == 255) {
            // A copy: the pixels reach their source.
            for (int k = 0; k < 3; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * k),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k)));
            return z;
        }
        __m256i a16 = _mm256_set1_epi16(one);
        BlendUniform32(d, s, a16, moved);
        BlendUniform32(d + 32, s + 32, a16, moved);
        BlendUniform32(d + 64, s + 64, a16, moved);
        return z;
    }
    __m128i lo[3], hi[3];
    Spread16(_mm256_castsi256_si128(a), lo);
    Spread16(_mm256_extracti128_si256(a, 1), hi);
    Blend32(d, s, _mm256_set_m128i(lo[1], lo[0]), moved);
    Blend32(d + 32, s + 32, _mm256_set_m128i(hi[0], lo[2]), moved);
    Blend32(d + 64, s + 64, _mm256_set_m128i(hi[2], hi[1]), moved);
    return z;
}

__attribute__((target("avx2"), always_inline)) inline bool AllSame(__m256i a)
{
    return u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, _mm256_broadcastb_epi8(_mm256_castsi256_si128(a))))) ==
           0xFFFFFFFFu;
}

// Thirty-two pixels of the masked row: their alphas from the mask (null:
// the opacity), then the blend.
__attribute__((target("avx2"), always_inline)) inline u32 Masked32(u8* d, const u8* s, const u8* mask, __m256i op,
                                                                   u8 opacity, __m256i& moved)
{
    const __m256i zero = _mm256_setzero_si256();
    if (!mask) return Blend96(d, s, _mm256_set1_epi8(char(opacity)), true, moved);
    __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask));
    __m256i pl = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(mv, zero), op), 8);
    __m256i ph = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(mv, zero), op), 8);
    __m256i a = _mm256_packus_epi16(pl, ph);
    return Blend96(d, s, a, AllSame(a), moved);
}

// Thirty-two pixels of a row under given alphas.
__attribute__((target("avx2"), always_inline)) inline u32 Alphas32(u8* d, const u8* s, const u8* alpha,
                                                                   __m256i& moved)
{
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha));
    return Blend96(d, s, a, AllSame(a), moved);
}

// A row under given alphas in one pass, thirty-two pixels at a time; the
// last few pixels as in the masked row below, in a padded copy.
__attribute__((target("avx2"))) u8 BlendRowAvx2(u8* d, const u8* s, const u8* alpha, u32 n)
{
    __m256i moved = _mm256_setzero_si256();
    u32 zeroBits = 0, drawnBits = 0;
    u32 i = 0;
    for (; i + 32 <= n; i += 32) {
        u32 z = Alphas32(d + 3 * size_t(i), s + 3 * size_t(i), alpha + i, moved);
        zeroBits |= z;
        drawnBits |= ~z;
    }
    if (i < n) {
        u32 m = n - i;
        alignas(32) u8 dt[96] = {}, st[96] = {}, at[32] = {};
        std::memcpy(dt, d + 3 * size_t(i), 3 * size_t(m));
        std::memcpy(st, s + 3 * size_t(i), 3 * size_t(m));
        std::memcpy(at, alpha + i, m);
        u32 valid = (1u << m) - 1; // m < 32
        u32 z = Alphas32(dt, st, at, moved);
        zeroBits |= z & valid;
        drawnBits |= ~z & valid;
        std::memcpy(d + 3 * size_t(i), dt, 3 * size_t(m));
    }
    u8 anyMoved = !_mm256_testz_si256(moved, moved);
    return Flags(anyMoved, drawnBits != 0, zeroBits != 0);
}

// The masked row in one pass, thirty-two pixels at a time; the last few
// pixels are drawn the same way in a copy padded with pixels that are not
// drawn (alpha 0, destination equal to source), whose bits are left out.
__attribute__((target("avx2"))) u8 BlendRowMaskedAvx2(u8* d, const u8* s, const u8* mask, u8 opacity, u32 n)
{
    const __m256i op = _mm256_set1_epi16(opacity);
    __m256i moved = _mm256_setzero_si256();
    u32 zeroBits = 0, drawnBits = 0;
    u32 i = 0;
    for (; i + 32 <= n; i += 32) {
        u32 z = Masked32(d + 3 * size_t(i), s + 3 * size_t(i), mask ? mask + i : nullptr, op, opacity, moved);
        zeroBits |= z;
        drawnBits |= ~z;
    }
    if (i < n) {
        u32 m = n - i;
        alignas(32) u8 dt[96] = {}, st[96] = {}, mt[32] = {};
        std::memcpy(dt, d + 3 * size_t(i), 3 * size_t(m));
        std::memcpy(st, s + 3 * size_t(i), 3 * size_t(m));
        if (mask) std::memcpy(mt, mask + i, m);
        u32 valid = (1u << m) - 1; // m < 32
        u32 z = Masked32(dt, st, mask ? mt : nullptr, op, opacity, moved);
        zeroBits |= z & valid;
        drawnBits |= ~z & valid;
        std::memcpy(d + 3 * size_t(i), dt, 3 * size_t(m));
    }
    u8 anyMoved = !_mm256_testz_si256(moved, moved);
    return Flags(anyMoved, drawnBits != 0, zeroBits != 0);
}

} // namespace

u8 BlendRowMaskedPortable(u8* d, const u8* s, const u8* mask, u8 opacity, u32 n)
{
    u8 alpha[kBlendChunkPixels];
    u8 acc = 0;
    for (u32 done = 0; done < n; done += kBlendChunkPixels) {
        u32 m = n - done < kBlendChunkPixels ? n - done : kBlendChunkPixels;
        RowAlpha(alpha, mask ? mask + done : nullptr, 1, m, opacity);
        acc |= BlendRowPlainPortable(d + 3 * size_t(done), s + 3 * size_t(done), alpha, m);
    }
    return acc;
}

namespace {

using BlendRowFn = u8 (*)(u8*, const u8*, const u8*, u32);
using BlendRowMaskedFn = u8 (*)(u8*, const u8*, const u8*, u8, u32);
using RowAlphaFn = void (*)(u8*, const u8*, size_t, u32, u8);
using RuleAlphaRowFn = void (*)(u8*, u8*, const u8*, size_t, u32, const u8*);

// Chosen when the program's objects are built, not by the loader (an ifunc
// resolver runs before the sanitizers' run-times are ready).
bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool HasAvx2 = CpuHasAvx2();
const BlendRowFn TheBlendRow = HasAvx2 ? BlendRowAvx2 : BlendRowPlainPortable;
const BlendRowMaskedFn TheBlendRowMasked = HasAvx2 ? BlendRowMaskedAvx2 : BlendRowMaskedPortable;
const RowAlphaFn TheRowAlpha = HasAvx2 ? RowAlphaAvx2 : RowAlphaPortable;
const RuleAlphaRowFn TheRuleAlphaRow = HasAvx2 ? RuleAlphaRowAvx2 : RuleAlphaRowPortableImpl;

} // namespace

u8 BlendRowPlain(u8* d, const u8* s, const u8* alpha, u32 n) { return TheBlendRow(d, s, alpha, n); }

u8 BlendRowMasked(u8* d, const u8* s, const u8* mask, u8 opacity, u32 n)
{
    return TheBlendRowMasked(d, s, mask, opacity, n);
}

void RowAlpha(u8* alpha, const u8* mask, size_t step, u32 n, u8 opacity) { TheRowAlpha(alpha, mask, step, n, opacity); }

void RuleAlphaRow(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n, const u8* table)
{
    TheRuleAlphaRow(alpha, strength, mask, step, n, table);
}

void RuleAlphaRowPortable(u8* alpha, u8* strength, const u8* mask, size_t step, u32 n, const u8* table)
{
    RuleAlphaRowPortableImpl(alpha, strength, mask, step, n, table);
}
