// Rotation: the fixed-point software spin and the scaled, rotated rendering
// of trans windows (nearest sampling for smoothing 0, bilinear otherwise).
#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blit_clip.h"
#include "layer.h"
#include "transform.h"

namespace {

constexpr float kSpinPi = 3.1415927f;
constexpr i32 kSpinFixedShift = 10;
constexpr f64 kPi = 3.14159265358979323846;

i64 FloorDiv(i64 a, i64 b)
{
    i64 q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// Narrows [first, last] to the steps k at which (a0 + step * k) >> 10 plus
// shift lies in 0 .. size - 1.
void SpanInside(i64 a0, i64 step, i64 shift, i64 size, i64* first, i64* last)
{
    i64 lo = -shift * 1024, hi = (size - shift) * 1024 - 1;
    if (step == 0) {
        if (a0 < lo || a0 > hi) *last = *first - 1;
        return;
    }
    i64 kLo = step > 0 ? -FloorDiv(-(lo - a0), step) : -FloorDiv(-(hi - a0), step);
    i64 kHi = step > 0 ? FloorDiv(hi - a0, step) : FloorDiv(lo - a0, step);
    if (kLo > *first) *first = kLo;
    if (kHi < *last) *last = kHi;
}

i64 RotatedExtent(f64 a, f64 b) { return i64(std::trunc(std::fabs(a) + std::fabs(b) + 0.5)); }

bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool TransformHasAvx2 = CpuHasAvx2();

// One channel plane of a transformed draw: the pixel bytes, or the mask
// rows of a picture held by the image library.
struct Plane {
    u8* Base;
    size_t Pitch;
    i32 W, H;
    const u8* At(i32 x, i32 y) const { return Base + size_t(H - 1 - y) * Pitch + 3 * size_t(x); }
    u8* At(i32 x, i32 y) { return Base + size_t(H - 1 - y) * Pitch + 3 * size_t(x); }
};

// The planes one draw writes (the image, and the mask beside it): every
// plane takes its samples at the same source positions.
struct PlanePairs {
    Plane D[2], S[2];
    u32 Count;
};

// What a transformed draw works out once: the turn, the centre, the rows
// and columns it visits, the scale and the sampled area.
struct TransformSetup {
    f64 Cs, Sn, Cx, Cy, Kx, Ky;
    i32 Dx, Dy, Dw, Dh, Sx, Sy;
    i64 X0, X1, Y0, Y1;
    i32 L, T, R, B; // the source rectangle inside the picture
    u8 Smoothing;
};

bool SetUpTransform(const Plane& d, const Plane& s, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw, i32 sh,
                    f64 angle, u8 smoothing, TransformSetup& k)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    bool rotate = (i64(angle) % 360) != 0;
    f64 th = rotate ? angle * kPi / 180.0 : 0.0;
    f64 cs = std::cos(th), sn = std::sin(th);
    // The centre as the stored (bottom-up) rows place it.
    f64 cx = dx + dw / 2, cy = dy + dh - dh / 2;
    f64 hw = 0.5 * std::fabs(dw * cs) + 0.5 * std::fabs(dh * sn), hh = 0.5 * std::fabs(dw * sn) + 0.5 * std::fabs(dh * cs);
    i64 x0 = i64(std::floor(cx - hw)) - 1, x1 = i64(std::ceil(cx + hw)) + 1;
    i64 y0 = i64(std::floor(cy - hh)) - 1, y1 = i64(std::ceil(cy + hh)) + 1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > d.W) x1 = d.W;
    if (y1 > d.H) y1 = d.H;
    // The sampled area: the source rectangle inside the picture.
    i32 l = sx < 0 ? 0 : sx, t = sy < 0 ? 0 : sy;
    i64 r64 = i64(sx) + sw, b64 = i64(sy) + sh;
    i32 r = i32(r64 > s.W ? s.W : r64), b = i32(b64 > s.H ? s.H : b64);
    if (r <= l || b <= t) return false;
    k = TransformSetup{cs, sn, cx, cy, f64(sw) / dw, f64(sh) / dh, dx, dy, dw, dh, sx, sy, x0, x1, y0, y1,
                       l, t, r, b, smoothing};
    return true;
}

// One row's constants: the row's offset from the centre turned.
struct TransformRow {
    i64 Py;
    f64 OySn, OyCs;
};

TransformRow RowOf(const TransformSetup& k, i64 py)
{
    f64 oy = py + 0.5 - k.Cy;
    return TransformRow{py, oy * k.Sn, oy * k.Cs};
}

// Neighbours outside the sampled area repeat its edge.
inline i32 ClampTo(i64 q, i32 lo, i32 hi) { return i32(q < lo ? lo : (q >= hi ? hi - 1 : q)); }

// One destination pixel, visited through the inverse transform and sampled
// at its centre: the reference arithmetic, which the vector rows repeat
// operation for operation.
inline void TransformPixel(PlanePairs& p, const TransformSetup& k, const TransformRow& row, i64 px)
{
    f64 ox = px + 0.5 - k.Cx;
    f64 qx = ox * k.Cs + row.OySn + k.Cx, qy = -ox * k.Sn + row.OyCs + k.Cy;
    if (qx < k.Dx || qy < k.Dy || qx >= f64(k.Dx) + k.Dw || qy >= f64(k.Dy) + k.Dh) return;
    f64 u = k.Sx + (qx - k.Dx) * k.Kx, v = k.Sy + (qy - k.Dy) * k.Ky;
    if (k.Smoothing == 0) {
        i64 ux = i64(std::floor(u)), vy = i64(std::floor(v));
        if (ux < k.L || vy < k.T || ux >= k.R || vy >= k.B) return;
        for (u32 n = 0; n < p.Count; ++n) std::memcpy(p.D[n].At(i32(px), i32(row.Py)), p.S[n].At(i32(ux), i32(vy)), 3);
        return;
    }
    f64 fu = u - 0.5, fv = v - 0.5;
    if (u < k.L || v < k.T || u >= k.R || v >= k.B) return;
    i64 ux = i64(std::floor(fu)), vy = i64(std::floor(fv));
    f64 ax = fu - ux, ay = fv - vy;
    i32 xa = ClampTo(ux, k.L, k.R), xb = ClampTo(ux + 1, k.L, k.R), ya = ClampTo(vy, k.T, k.B),
        yb = ClampTo(vy + 1, k.T, k.B);
    for (u32 n = 0; n < p.Count; ++n) {
        const Plane& s = p.S[n];
        const u8 *p00 = s.At(xa, ya), *p10 = s.At(xb, ya), *p01 = s.At(xa, yb), *p11 = s.At(xb, yb);
        u8* out = p.D[n].At(i32(px), i32(row.Py));
        for (int c = 0; c < 3; ++c) {
            f64 top = p00[c] + (p10[c] - p00[c]) * ax, bottom = p01[c] + (p11[c] - p01[c]) * ax;
            // Rounded half up: the value is never negative.
            out[c] = u8(top + (bottom - top) * ay + 0.5);
        }
    }
}

void TransformRowsPortable(PlanePairs& p, const TransformSetup& k)
{
    for (i64 py = k.Y0; py < k.Y1; ++py) {
        TransformRow row = RowOf(k, py);
        for (i64 px = k.X0; px < k.X1; ++px) TransformPixel(p, k, row, px);
    }
}

// Three bytes of a pixel as four double lanes (the fourth 0), read without
// touching the byte after them.
__attribute__((target("avx2"), always_inline)) inline __m256d PixelLanes(const u8* q)
{
    u32 v = u32(q[0]) | u32(q[1]) << 8 | u32(q[2]) << 16;
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(i32(v))));
}

// The smoothed sample of one pixel in double lanes, one channel a lane: the
// reference's operations in its order (the differences of two bytes are
// exact either way).
__attribute__((target("avx2"), always_inline)) inline void SmoothPixelAvx2(u8* o, const u8* q00, const u8* q10,
                                                                           const u8* q01, const u8* q11, __m256d ax,
                                                                           __m256d ay)
{
    const __m256d half = _mm256_set1_pd(0.5);
    __m256d p00 = PixelLanes(q00), p10 = PixelLanes(q10), p01 = PixelLanes(q01), p11 = PixelLanes(q11);
    __m256d top = _mm256_add_pd(p00, _mm256_mul_pd(_mm256_sub_pd(p10, p00), ax));
    __m256d bottom = _mm256_add_pd(p01, _mm256_mul_pd(_mm256_sub_pd(p11, p01), ax));
    __m256d out = _mm256_add_pd(_mm256_add_pd(top, _mm256_mul_pd(_mm256_sub_pd(bottom, top), ay)), half);
    __m128i q = _mm256_cvttpd_epi32(out);
    u32 bytes = u32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
    o[0] = u8(bytes), o[1] = u8(bytes >> 8), o[2] = u8(bytes >> 16);
}

// Lanes whose (x, y) lie in [l, r) x [t, b).
__attribute__((target("avx2"), always_inline)) inline __m256d InBox(__m256d x, __m256d y, __m256d l, __m256d t,
                                                                    __m256d r, __m256d b)
{
    return _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, l, _CMP_GE_OQ), _mm256_cmp_pd(y, t, _CMP_GE_OQ)),
                         _mm256_and_pd(_mm256_cmp_pd(x, r, _CMP_LT_OQ), _mm256_cmp_pd(y, b, _CMP_LT_OQ)));
}

// The rows four pixels at a time in double lanes: every lane takes the
// reference's operations in its order (additions, multiplications,
// comparisons and floors are exact IEEE operations, and no multiply-add is
// fused in this target), so each pixel gets the reference's bytes; the
// samples are then taken lane by lane.
__attribute__((target("avx2"))) void TransformRowsAvx2(PlanePairs& p, const TransformSetup& k)
{
    const __m256d cs = _mm256_set1_pd(k.Cs), sn = _mm256_set1_pd(k.Sn), cx = _mm256_set1_pd(k.Cx),
                  cy = _mm256_set1_pd(k.Cy), half = _mm256_set1_pd(0.5);
    const __m256d dxl = _mm256_set1_pd(f64(k.Dx)), dyt = _mm256_set1_pd(f64(k.Dy)),
                  dxr = _mm256_set1_pd(f64(k.Dx) + k.Dw), dyb = _mm256_set1_pd(f64(k.Dy) + k.Dh);
    const __m256d kx = _mm256_set1_pd(k.Kx), ky = _mm256_set1_pd(k.Ky), sx = _mm256_set1_pd(f64(k.Sx)),
                  sy = _mm256_set1_pd(f64(k.Sy));
    const __m256d l = _mm256_set1_pd(k.L), t = _mm256_set1_pd(k.T), r = _mm256_set1_pd(k.R), b = _mm256_set1_pd(k.B);
    const __m256d steps = _mm256_setr_pd(0, 1, 2, 3), sign = _mm256_set1_pd(-0.0);
    for (i64 py = k.Y0; py < k.Y1; ++py) {
        TransformRow row = RowOf(k, py);
        const __m256d oySn = _mm256_set1_pd(row.OySn), oyCs = _mm256_set1_pd(row.OyCs);
        i64 px = k.X0;
        for (; px + 4 <= k.X1; px += 4) {
            __m256d x = _mm256_add_pd(_mm256_set1_pd(f64(px)), steps);
            __m256d ox = _mm256_sub_pd(_mm256_add_pd(x, half), cx);
            __m256d qx = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ox, cs), oySn), cx);
            __m256d qy = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_xor_pd(ox, sign), sn), oyCs), cy);
            __m256d in = InBox(qx, qy, dxl, dyt, dxr, dyb);
            if (_mm256_movemask_pd(in) == 0) continue;
            __m256d u = _mm256_add_pd(sx, _mm256_mul_pd(_mm256_sub_pd(qx, dxl), kx));
            __m256d v = _mm256_add_pd(sy, _mm256_mul_pd(_mm256_sub_pd(qy, dyt), ky));
            if (k.Smoothing == 0) {
                __m256d fu = _mm256_floor_pd(u), fv = _mm256_floor_pd(v);
                __m256d ok = _mm256_and_pd(in, InBox(fu, fv, l, t, r, b));
                int mask = _mm256_movemask_pd(ok);
                if (mask == 0) continue;
                alignas(16) i32 ux[4], vy[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(ux), _mm256_cvttpd_epi32(_mm256_blendv_pd(l, fu, ok)));
                _mm_store_si128(reinterpret_cast<__m128i*>(vy), _mm256_cvttpd_epi32(_mm256_blendv_pd(t, fv, ok)));
                for (int j = 0; j < 4; ++j) {
                    if (!(mask >> j & 1)) continue;
                    for (u32 n = 0; n < p.Count; ++n)
                        std::memcpy(p.D[n].At(i32(px + j), i32(py)), p.S[n].At(ux[j], vy[j]), 3);
                }
                continue;
            }
            __m256d ok = _mm256_and_pd(in, InBox(u, v, l, t, r, b));
            int mask = _mm256_movemask_pd(ok);
            if (mask == 0) continue;
            __m256d fu = _mm256_sub_pd(u, half), fv = _mm256_sub_pd(v, half);
            __m256d flu = _mm256_floor_pd(fu), flv = _mm256_floor_pd(fv);
            alignas(32) f64 ax[4], ay[4];
            _mm256_store_pd(ax, _mm256_sub_pd(fu, flu));
            _mm256_store_pd(ay, _mm256_sub_pd(fv, flv));
            // Lanes not drawn hold the area's corner, inside every picture.
            alignas(16) i32 ux[4], vy[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(ux), _mm256_cvttpd_epi32(_mm256_blendv_pd(l, flu, ok)));
            _mm_store_si128(reinterpret_cast<__m128i*>(vy), _mm256_cvttpd_epi32(_mm256_blendv_pd(t, flv, ok)));
            for (int j = 0; j < 4; ++j) {
                if (!(mask >> j & 1)) continue;
                i32 xa = ClampTo(ux[j], k.L, k.R), xb = ClampTo(i64(ux[j]) + 1, k.L, k.R);
                i32 ya = ClampTo(vy[j], k.T, k.B), yb = ClampTo(i64(vy[j]) + 1, k.T, k.B);
                __m256d axv = _mm256_set1_pd(ax[j]), ayv = _mm256_set1_pd(ay[j]);
                for (u32 n = 0; n < p.Count; ++n) {
                    const Plane& s = p.S[n];
                    SmoothPixelAvx2(p.D[n].At(i32(px + j), i32(py)), s.At(xa, ya), s.At(xb, ya), s.At(xa, yb),
                                    s.At(xb, yb), axv, ayv);
                }
            }
        }
        for (; px < k.X1; ++px) TransformPixel(p, k, row, px);
    }
}

// An unturned draw (cosine 1, sine 0 exactly): the other axis's term in
// each coordinate is a signed zero and the offsets from the centre are
// never zero (pixel centres lie half a pixel from the whole-numbered
// centre), so a column's source column and a row's source row are
// independent of each other and worked out once each, by the reference's
// own operations.
struct AxisSample {
    i32 A, B; // the sample (nearest) or the two neighbours (smoothed)
    f64 Frac;
    bool Ok;
};

void AxisSamples(i64 first, i64 last, f64 c, i32 d0, i32 dn, i32 s0, f64 scale, i32 lo, i32 hi, u8 smoothing,
                 std::vector<AxisSample>& out)
{
    out.assign(size_t(last > first ? last - first : 0), AxisSample{0, 0, 0.0, false});
    for (i64 at = first; at < last; ++at) {
        AxisSample& a = out[size_t(at - first)];
        f64 o = at + 0.5 - c;
        f64 q = o + c;
        if (q < d0 || q >= f64(d0) + dn) continue;
        f64 t = s0 + (q - d0) * scale;
        if (smoothing == 0) {
            f64 f = std::floor(t);
            if (f < lo || f >= hi) continue;
            a = AxisSample{i32(f), i32(f), 0.0, true};
            continue;
        }
        if (t < lo || t >= hi) continue;
        f64 ft = t - 0.5;
        i64 fl = i64(std::floor(ft));
        a = AxisSample{ClampTo(fl, lo, hi), ClampTo(fl + 1, lo, hi), ft - fl, true};
    }
}

// Runs of nearest columns whose sources follow each other: each is one copy.
struct ColumnRun {
    i32 Dest, Src, Len;
};

// One smoothed row of an unturned draw from its two source rows.
void SmoothRowPortable(u8* d, const u8* ra, const u8* rb, const std::vector<AxisSample>& cols, f64 ay)
{
    for (size_t i = 0; i < cols.size(); ++i) {
        const AxisSample& cx = cols[i];
        if (!cx.Ok) continue;
        const u8 *p00 = ra + 3 * size_t(cx.A), *p10 = ra + 3 * size_t(cx.B), *p01 = rb + 3 * size_t(cx.A),
                 *p11 = rb + 3 * size_t(cx.B);
        u8* out = d + 3 * i;
        f64 ax = cx.Frac;
        for (int c = 0; c < 3; ++c) {
            f64 top = p00[c] + (p10[c] - p00[c]) * ax, bottom = p01[c] + (p11[c] - p01[c]) * ax;
            out[c] = u8(top + (bottom - top) * ay + 0.5);
        }
    }
}

__attribute__((target("avx2"))) void SmoothRowAvx2(u8* d, const u8* ra, const u8* rb,
                                                   const std::vector<AxisSample>& cols, f64 ay)
{
    __m256d ayv = _mm256_set1_pd(ay);
    for (size_t i = 0; i < cols.size(); ++i) {
        const AxisSample& cx = cols[i];
        if (!cx.Ok) continue;
        SmoothPixelAvx2(d + 3 * i, ra + 3 * size_t(cx.A), ra + 3 * size_t(cx.B), rb + 3 * size_t(cx.A),
                        rb + 3 * size_t(cx.B), _mm256_set1_pd(cx.Frac), ayv);
    }
}

// A source row blended across for every destination column of the span
// [c0, c1) (the columns that are drawn, one run in an unturned draw):
// h[3i + c] = a + (b - a) * ax, a and b the bytes of the column's two
// neighbours, as the reference's top and bottom are. h holds one double
// more than the span for the last pixel's fourth lane.
__attribute__((target("avx2"))) void BlendAcrossAvx2(const u8* srow, const std::vector<AxisSample>& cols, size_t c0,
                                                     size_t c1, f64* h)
{
    for (size_t i = c0; i < c1; ++i) {
        const AxisSample& cx = cols[i];
        __m256d a = PixelLanes(srow + 3 * size_t(cx.A)), b = PixelLanes(srow + 3 * size_t(cx.B));
        __m256d ax = _mm256_set1_pd(cx.Frac);
        _mm256_storeu_pd(h + 3 * (i - c0), _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), ax)));
    }
}

// A destination row from two blended source rows: top + (bottom - top) * ay
// + 0.5, cut to a byte, for the 3 * count bytes from d.
__attribute__((target("avx2"))) void BlendDownAvx2(u8* d, const f64* top, const f64* bottom, size_t bytes, f64 ay)
{
    const __m256d ayv = _mm256_set1_pd(ay), half = _mm256_set1_pd(0.5);
    size_t j = 0;
    for (; j + 4 <= bytes; j += 4) {
        __m256d t = _mm256_loadu_pd(top + j), b = _mm256_loadu_pd(bottom + j);
        __m128i q = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_add_pd(t, _mm256_mul_pd(_mm256_sub_pd(b, t), ayv)), half));
        u32 four = u32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
        std::memcpy(d + j, &four, 4);
    }
    for (; j < bytes; ++j) d[j] = u8(top[j] + (bottom[j] - top[j]) * ay + 0.5);
}

// The smoothed rows of an unturned draw whose planes are apart and whose
// drawn columns are one run: each source row is blended across once and
// kept while the destination rows read it.
__attribute__((target("avx2"))) void SmoothUnturnedAvx2(PlanePairs& p, const TransformSetup& k,
                                                        const std::vector<AxisSample>& cols,
                                                        const std::vector<AxisSample>& rows, size_t c0, size_t c1)
{
    size_t bytes = 3 * (c1 - c0);
    std::vector<f64> store(4 * (bytes + 1));
    for (u32 n = 0; n < p.Count; ++n) {
        f64* kept[2] = {store.data() + 2 * n * (bytes + 1), store.data() + (2 * n + 1) * (bytes + 1)};
        i32 keptRow[2] = {-1, -1};
        const Plane& s = p.S[n];
        auto across = [&](i32 y) -> const f64* {
            for (int e = 0; e < 2; ++e)
                if (keptRow[e] == y) return kept[e];
            // Replace the one the current row does not need.
            int e = keptRow[0] == -1 ? 0 : keptRow[1] == -1 ? 1 : (keptRow[0] < keptRow[1] ? 0 : 1);
            BlendAcrossAvx2(s.At(0, y), cols, c0, c1, kept[e]);
            keptRow[e] = y;
            return kept[e];
        };
        for (size_t j = 0; j < rows.size(); ++j) {
            const AxisSample& ry = rows[j];
            if (!ry.Ok) continue;
            const f64* top = across(ry.A);
            // The second row must not push out the first.
            i32 hold = keptRow[0] == ry.A ? 0 : 1;
            const f64* bottom;
            if (ry.B == ry.A) {
                bottom = top;
            } else if (keptRow[1 - hold] == ry.B) {
                bottom = kept[1 - hold];
            } else {
                BlendAcrossAvx2(s.At(0, ry.B), cols, c0, c1, kept[1 - hold]);
                keptRow[1 - hold] = ry.B;
                bottom = kept[1 - hold];
            }
            BlendDownAvx2(p.D[n].At(i32(k.X0 + i64(c0)), i32(k.Y0 + i64(j))), top, bottom, bytes, ry.Frac);
        }
    }
}

void TransformRowsUnturned(PlanePairs& p, const TransformSetup& k, bool avx2)
{
    std::vector<AxisSample> cols, rows;
    AxisSamples(k.X0, k.X1, k.Cx, k.Dx, k.Dw, k.Sx, k.Kx, k.L, k.R, k.Smoothing, cols);
    AxisSamples(k.Y0, k.Y1, k.Cy, k.Dy, k.Dh, k.Sy, k.Ky, k.T, k.B, k.Smoothing, rows);
    if (k.Smoothing != 0 && avx2) {
        // The drawn columns: one run when nothing in between is left out.
        size_t c0 = 0, c1 = cols.size();
        while (c0 < c1 && !cols[c0].Ok) ++c0;
        while (c1 > c0 && !cols[c1 - 1].Ok) --c1;
        bool oneRun = true;
        for (size_t i = c0; i < c1; ++i) oneRun = oneRun && cols[i].Ok;
        if (c0 == c1) return;
        if (oneRun) {
            SmoothUnturnedAvx2(p, k, cols, rows, c0, c1);
            return;
        }
    }
    std::vector<ColumnRun> runs;
    if (k.Smoothing == 0) {
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!cols[i].Ok) continue;
            i32 x = i32(k.X0 + i64(i));
            ColumnRun* last = runs.empty() ? nullptr : &runs.back();
            if (last && last->Dest + last->Len == x && last->Src + last->Len == cols[i].A)
                ++last->Len;
            else
                runs.push_back(ColumnRun{x, cols[i].A, 1});
        }
    }
    for (size_t j = 0; j < rows.size(); ++j) {
        const AxisSample& ry = rows[j];
        if (!ry.Ok) continue;
        i32 py = i32(k.Y0 + i64(j));
        for (u32 n = 0; n < p.Count; ++n) {
            u8* d = p.D[n].At(0, py);
            const Plane& s = p.S[n];
            if (k.Smoothing == 0) {
                const u8* srow = s.At(0, ry.A);
                for (const ColumnRun& r : runs)
                    std::memcpy(d + 3 * size_t(r.Dest), srow + 3 * size_t(r.Src), 3 * size_t(r.Len));
                continue;
            }
            const u8 *ra = s.At(0, ry.A), *rb = s.At(0, ry.B);
            if (avx2) SmoothRowAvx2(d + 3 * size_t(k.X0), ra, rb, cols, ry.Frac);
            else SmoothRowPortable(d + 3 * size_t(k.X0), ra, rb, cols, ry.Frac);
        }
    }
}

// Draws the source rectangle into the destination rectangle turned by angle
// degrees (clockwise on the screen) about the destination rectangle's
// centre, into every plane of p.
void TransformDraw(PlanePairs& p, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw, i32 sh, f64 angle,
                   u8 smoothing)
{
    TransformSetup k;
    if (!SetUpTransform(p.D[0], p.S[0], dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing, k)) return;
    bool fast = TransformVectorAllowed.load();
    // The unturned rows copy and blend whole runs: only where no plane is
    // drawn into itself, so that the order of the reads cannot matter.
    bool apart = true;
    for (u32 n = 0; n < p.Count; ++n)
        for (u32 m = 0; m < p.Count; ++m) apart = apart && p.D[n].Base != p.S[m].Base;
    if (fast && apart && k.Cs == 1.0 && k.Sn == 0.0) TransformRowsUnturned(p, k, TransformHasAvx2);
    else if (fast && TransformHasAvx2) TransformRowsAvx2(p, k);
    else TransformRowsPortable(p, k);
}

Plane ImagePlane(const CgBuffer& cg) { return Plane{cg.Pixels, CgRowBytes(CgWidth(cg)), i32(CgWidth(cg)), i32(CgHeight(cg))}; }
Plane MaskPlane(const CgBuffer& cg) { return Plane{cg.Mask, cg.Gdip->Stride, i32(CgWidth(cg)), i32(CgHeight(cg))}; }

} // namespace

std::atomic<bool> TransformVectorAllowed{true};

bool SpinCg(const CgBuffer* src, CgBuffer* dest, i32 angle)
{
    if (!src->Block || src->Dib) return false;
    float thf = float(angle) * kSpinPi / 180.0f;
    f64 th = thf;
    f64 s = std::sin(th), c = std::cos(th);
    CgHeader sh = ReadCgHeader(*src);
    i32 w = sh.Width, h = sh.Height;
    i64 W = RotatedExtent(h * s, w * c), H = RotatedExtent(h * c, w * s);
    CgBuffer out;
    if (W > 0xFFFF || H > 0xFFFF || !CreateBlankCg(&out, u16(W), u16(H), true)) return false;
    FillCgMask(&out, 0);
    i32 S = i32(std::trunc(s * 1024)), C = i32(std::trunc(c * 1024));
    i32 scx = w / 2 - sh.OriginX, scy = h / 2 - sh.OriginY;
    i32 dcx = i32(W / 2), dcy = i32(H / 2);
    PixelRows sr(*src), dr(out);
    // Rows are stored bottom-up: row y starts at top - y * stride.
    const u8* srcTop = sr.Row(0);
    const u8* maskTop = sr.MaskRow(0);
    const ptrdiff_t srcStride = ptrdiff_t(sr.Stride), maskPitch = ptrdiff_t(sr.Mask.Pitch);
    const size_t maskStep = sr.Mask.Step;
    // The start of every source row, top first, for the scattered reads.
    std::vector<const u8*> srcRows(static_cast<size_t>(h)), maskRows(static_cast<size_t>(h));
    for (i32 r = 0; r < h; ++r) {
        srcRows[size_t(r)] = srcTop - ptrdiff_t(r) * srcStride;
        maskRows[size_t(r)] = maskTop ? maskTop - ptrdiff_t(r) * maskPitch : nullptr;
    }
    for (i32 y = 0; y < i32(H); ++y) {
        i32 oy = y - dcy;
        // The source point of each pixel, in 1/1024 pixels, stepped along the
        // row; only the span of the row that falls inside the picture is
        // visited.
        i32 ax0 = -C * dcx - S * oy, ay0 = -S * dcx + C * oy;
        i64 first = 0, last = i64(W) - 1;
        SpanInside(ax0, C, scx, w, &first, &last);
        SpanInside(ay0, S, scy, h, &first, &last);
        if (first > last) continue;
        u8* d = dr.Row(y) + 3 * size_t(first);
        u8* dm = dr.Mask.Base + size_t(H - 1 - y) * dr.Mask.Pitch;
        i32 ax = ax0 + C * i32(first), ay = ay0 + S * i32(first);
        for (i32 x = i32(first); x <= i32(last); ++x, ax += C, ay += S, d += 3) {
            i32 fx = (ax >> kSpinFixedShift) + scx;
            i32 fy = (ay >> kSpinFixedShift) + scy;
            if (u32(fx) >= u32(w) || u32(fy) >= u32(h)) continue;
            const u8* s3 = srcRows[size_t(fy)] + 3 * size_t(fx);
            d[0] = s3[0];
            d[1] = s3[1];
            d[2] = s3[2];
            dm[x] = maskTop ? maskRows[size_t(fy)][maskStep * size_t(fx)] : 255;
        }
    }
    CgHeader oh = ReadCgHeader(out);
    // A file's margins can be anything: the 32-bit arithmetic wraps.
    oh.MarginX = i32(u32(W / 2) - u32(sh.MarginX) - u32(w / 2));
    oh.MarginY = i32(u32(H / 2) - u32(sh.MarginY) - u32(h / 2));
    WriteCgHeader(out, oh);
    ReleaseCgBuffer(dest);
    *dest = out;
    return true;
}

namespace {

// Whole degrees of an angle, truncated toward zero.
i32 WholeDegrees(f64 a)
{
    if (std::isnan(a)) return 0;
    if (a <= -2147483648.0) return std::numeric_limits<i32>::min();
    if (a >= 2147483647.0) return std::numeric_limits<i32>::max();
    return i32(a);
}

void Unspin(ObjHalf& h)
{
    if (!h.UnrotatedCg.Block) return;
    if (h.CgSlotNo >= 0) h.Cg = CgBuffer();
    else ReleaseCgBuffer(&h.Cg);
    h.Cg = h.UnrotatedCg;
    h.CgSlotNo = h.UnrotatedSlotNo;
    h.UnrotatedCg = CgBuffer();
    h.UnrotatedSlotNo = kSlotOwned;
}

} // namespace

bool SpinHalfRendered(const ObjHalf& h, f64 angle)
{
    return angle != 0.0 && h.SpinAngle != 0.0 && h.UnrotatedCg.Block && h.Cg.Block &&
           WholeDegrees(h.SpinAngle) == WholeDegrees(angle);
}

bool ShowHalfSpun(ObjHalf& h, f64 angle)
{
    if (angle == 0.0) {
        Unspin(h);
        return true;
    }
    if (!h.UnrotatedCg.Block) {
        if (!h.Cg.Block) return true;
        h.UnrotatedCg = h.Cg;
        h.UnrotatedSlotNo = h.CgSlotNo;
        h.Cg = CgBuffer();
        h.CgSlotNo = kSlotRendered;
    }
    if (SpinCg(&h.UnrotatedCg, &h.Cg, WholeDegrees(angle))) return true;
    Unspin(h);
    return false;
}

bool BltGdipRotate(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw,
                   i32 sh, f64 angle, u8 smoothing)
{
    if (!dest->Block || !dest->Gdip || !src->Block || !src->Gdip) return false;
    PlanePairs p{{ImagePlane(*dest), ImagePlane(*dest)}, {ImagePlane(*src), ImagePlane(*src)}, 1};
    if (dest->Mask && src->Mask) {
        p.D[1] = MaskPlane(*dest);
        p.S[1] = MaskPlane(*src);
        p.Count = 2;
    }
    TransformDraw(p, dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing);
    return true;
}

bool BltGdipRotateFromDib(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy,
                          i32 sw, i32 sh, f64 angle, u8 smoothing)
{
    if (!dest->Block || !dest->Gdip || !src->Block) return false;
    PlanePairs p{{ImagePlane(*dest), ImagePlane(*dest)}, {ImagePlane(*src), ImagePlane(*src)}, 1};
    TransformDraw(p, dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing);
    return true;
}

bool RotateCgGdip(CgBuffer* dest, const CgBuffer* src, u32* outW, u32* outH, i32 targetW, i32 targetH, i32 x, i32 y,
                  i32 w, i32 h, f64 angle, u8 smoothing)
{
    ReleaseCgBuffer(dest);
    if (!src->Block) return false;
    f64 th = angle * kPi / 180.0;
    i64 W = RotatedExtent(f64(targetH) * std::sin(th), f64(targetW) * std::cos(th));
    i64 H = RotatedExtent(f64(targetH) * std::cos(th), f64(targetW) * std::sin(th));
    bool withMask = src->Gdip && src->Mask;
    if (W > 0xFFFF || H > 0xFFFF || !CreateGdipCg(dest, u16(W), u16(H), withMask)) return false;
    bool ok = src->Gdip ? BltGdipRotate(dest, src, 0, 0, targetW, targetH, x, y, w, h, angle, smoothing)
                        : BltGdipRotateFromDib(dest, src, 0, 0, targetW, targetH, x, y, w, h, angle, smoothing);
    if (!ok) {
        ReleaseCgBuffer(dest);
        return false;
    }
    CgHeader hd = ReadCgHeader(*dest);
    std::memcpy(hd.Magic, kCgMagicImage, kCgMagicSize);
    hd.OriginX = hd.OriginY = 0;
    hd.MarginX = hd.MarginY = hd.Reserved0 = hd.Reserved1 = 0;
    WriteCgHeader(*dest, hd);
    if (outW) *outW = u32(W);
    if (outH) *outH = u32(H);
    return true;
}
