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

// Narrows [first, last] to the steps k at which a0 + step * k lies in
// [lo, hi].
void StepsInside(i64 a0, i64 step, i64 lo, i64 hi, i64* first, i64* last)
{
    if (step == 0) {
        if (a0 < lo || a0 > hi) *last = *first - 1;
        return;
    }
    i64 kLo = step > 0 ? -FloorDiv(-(lo - a0), step) : -FloorDiv(-(hi - a0), step);
    i64 kHi = step > 0 ? FloorDiv(hi - a0, step) : FloorDiv(lo - a0, step);
    if (kLo > *first) *first = kLo;
    if (kHi < *last) *last = kHi;
}

// Narrows [first, last] to the steps k at which (a0 + step * k) >> 10 plus
// shift lies in 0 .. size - 1.
void SpanInside(i64 a0, i64 step, i64 shift, i64 size, i64* first, i64* last)
{
    StepsInside(a0, step, -shift * 1024, (size - shift) * 1024 - 1, first, last);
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

// The columns [From, To) a draw wrote in one destination row.
struct ColumnSpan {
    i32 From = 0, To = 0;
};

// The planes one draw writes (the image, and the mask beside it): every
// plane takes its samples at the same source positions. Drawn, when given,
// receives every destination row's written columns.
struct PlanePairs {
    Plane D[2], S[2];
    u32 Count;
    std::vector<ColumnSpan>* Drawn = nullptr;
};

// Source positions are walked in 16.16 fixed point; a smoothed sample
// weighs its neighbours in 1/128ths (the top bits of the fraction).
constexpr i32 kWalkShift = 16;
constexpr i64 kWalkHalf = i64(1) << (kWalkShift - 1);
constexpr i32 kWeightBits = 7;
constexpr u32 kWeightOne = 1u << kWeightBits;
constexpr u32 kWeightMask = kWeightOne - 1;
constexpr i32 kWeightShift = kWalkShift - kWeightBits;
constexpr u32 kBlendShift = 2 * kWeightBits;
constexpr u32 kBlendRound = 1u << (kBlendShift - 1);
constexpr f64 kWalkLimit = f64(1 << 24);

// What a transformed draw works out once: the source position of the
// first visited pixel's centre and its steps along a row and down the
// rows (the inverse of the turn and the scale), the rows and columns it
// visits and the sampled area.
struct TransformWalk {
    i64 U0, V0;
    i64 UxStep, VxStep, UyStep, VyStep;
    i64 X0, X1, Y0, Y1;
    i32 L, T, R, B; // the source rectangle inside the picture
    u8 Smoothing;
};

i64 ToWalk(f64 v) { return i64(std::llround(std::ldexp(v, kWalkShift))); }

// Where a draw puts the source rectangle: the destination rectangle, whose
// corner may fall between pixels, and the centre it is turned about, in
// top-down destination coordinates.
struct DestPlace {
    f64 X, Y;
    i32 W, H;
    f64 Cx, Cy;
};

bool SetUpTransform(const Plane& d, const Plane& s, const DestPlace& at, i32 sx, i32 sy, i32 sw, i32 sh, f64 angle,
                    u8 smoothing, TransformWalk& k)
{
    const f64 dx = at.X, dy = at.Y, cx = at.Cx, cy = at.Cy;
    const i32 dw = at.W, dh = at.H;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
    bool rotate = (i64(angle) % 360) != 0;
    f64 th = rotate ? angle * kPi / 180.0 : 0.0;
    f64 cs = std::cos(th), sn = std::sin(th);
    f64 hw = 0.5 * std::fabs(dw * cs) + 0.5 * std::fabs(dh * sn), hh = 0.5 * std::fabs(dw * sn) + 0.5 * std::fabs(dh * cs);
    i64 x0 = i64(std::floor(cx - hw)) - 1, x1 = i64(std::ceil(cx + hw)) + 1;
    i64 y0 = i64(std::floor(cy - hh)) - 1, y1 = i64(std::ceil(cy + hh)) + 1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > d.W) x1 = d.W;
    if (y1 > d.H) y1 = d.H;
    if (x1 <= x0 || y1 <= y0) return false;
    // The sampled area: the source rectangle inside the picture.
    i32 l = sx < 0 ? 0 : sx, t = sy < 0 ? 0 : sy;
    i64 r64 = i64(sx) + sw, b64 = i64(sy) + sh;
    i32 r = i32(r64 > s.W ? s.W : r64), b = i32(b64 > s.H ? s.H : b64);
    if (r <= l || b <= t) return false;
    // A destination pixel's centre, turned back about the centre, falls at
    // (qx, qy) in the destination rectangle, which maps linearly onto the
    // source rectangle: a pixel inside the one samples inside the other.
    f64 kx = f64(sw) / dw, ky = f64(sh) / dh;
    f64 ox = f64(x0) + 0.5 - cx, oy = f64(y0) + 0.5 - cy;
    f64 qx = ox * cs + oy * sn + cx, qy = -ox * sn + oy * cs + cy;
    f64 u0 = sx + (qx - dx) * kx, v0 = sy + (qy - dy) * ky;
    // A walk that starts or steps past 2^24 pixels (a scale no picture
    // can show: it samples at most one source pixel a row) would overflow
    // its 64 bits over 2^16 rows and columns: it draws nothing.
    for (f64 q : {u0, v0, cs * kx, sn * kx, sn * ky, cs * ky})
        if (!(std::fabs(q) < kWalkLimit)) return false;
    k = TransformWalk{ToWalk(u0),
                      ToWalk(v0),
                      ToWalk(cs * kx),
                      ToWalk(-sn * ky),
                      ToWalk(sn * kx),
                      ToWalk(cs * ky),
                      x0,
                      x1,
                      y0,
                      y1,
                      l,
                      t,
                      r,
                      b,
                      smoothing};
    return true;
}

// The columns of row py (as steps from X0) whose source position lies in
// the sampled area, and the position at step 0; false when there are none.
bool RowSpan(const TransformWalk& k, i64 py, i64* u, i64* v, i64* first, i64* last)
{
    i64 j = py - k.Y0;
    *u = k.U0 + j * k.UyStep;
    *v = k.V0 + j * k.VyStep;
    *first = 0;
    *last = k.X1 - k.X0 - 1;
    StepsInside(*u, k.UxStep, i64(k.L) << kWalkShift, (i64(k.R) << kWalkShift) - 1, first, last);
    StepsInside(*v, k.VxStep, i64(k.T) << kWalkShift, (i64(k.B) << kWalkShift) - 1, first, last);
    return *first <= *last;
}

inline void MarkDrawn(PlanePairs& p, const TransformWalk& k, i64 py, i64 first, i64 last)
{
    if (p.Drawn) (*p.Drawn)[size_t(py)] = ColumnSpan{i32(k.X0 + first), i32(k.X0 + last + 1)};
}

// Clears a row's bytes outside the span (three a pixel) and gives the
// span's bytes; an empty span leaves the whole row outside.
void ClearOutsideSpan(u8* row, size_t pitch, const ColumnSpan& c, size_t* from, size_t* to)
{
    *from = 3 * size_t(c.From);
    *to = 3 * size_t(c.To);
    if (*to <= *from) *from = *to = 0;
    std::memset(row, 0, *from);
    std::memset(row + *to, 0, pitch - *to);
}

// Clears every destination plane's bytes that the draw did not write.
void ClearUndrawn(PlanePairs& p)
{
    for (u32 n = 0; n < p.Count; ++n) {
        Plane& d = p.D[n];
        size_t from, to;
        for (i32 y = 0; y < d.H; ++y) ClearOutsideSpan(d.At(0, y), d.Pitch, (*p.Drawn)[size_t(y)], &from, &to);
    }
}

// Neighbours outside the sampled area repeat its edge.
inline i32 ClampTo(i64 q, i32 lo, i32 hi) { return i32(q < lo ? lo : (q >= hi ? hi - 1 : q)); }

// The four neighbours of a smoothed sample and their weights.
struct BilinearTaps {
    i32 Xa, Xb, Ya, Yb;
    u32 Wx, Wy;
};

inline BilinearTaps TapsAt(const TransformWalk& k, i64 u, i64 v)
{
    i64 fu = u - kWalkHalf, fv = v - kWalkHalf;
    i64 ux = fu >> kWalkShift, vy = fv >> kWalkShift;
    return BilinearTaps{ClampTo(ux, k.L, k.R),         ClampTo(ux + 1, k.L, k.R),
                        ClampTo(vy, k.T, k.B),         ClampTo(vy + 1, k.T, k.B),
                        u32(fu >> kWeightShift) & kWeightMask, u32(fv >> kWeightShift) & kWeightMask};
}

// One channel of a smoothed sample: each column's two rows first, then
// the two columns (every sum is exact in 16 and 32 bits).
inline u8 Bilinear(u32 p00, u32 p10, u32 p01, u32 p11, u32 wx, u32 wy)
{
    u32 left = p00 * (kWeightOne - wy) + p01 * wy, right = p10 * (kWeightOne - wy) + p11 * wy;
    return u8((left * (kWeightOne - wx) + right * wx + kBlendRound) >> kBlendShift);
}

// One destination pixel (column px of row py) from the source position
// (u, v) inside the sampled area: the reference the vector rows repeat.
inline void TransformPixel(PlanePairs& p, const TransformWalk& k, i64 px, i64 py, i64 u, i64 v)
{
    if (k.Smoothing == 0) {
        i32 x = i32(u >> kWalkShift), y = i32(v >> kWalkShift);
        for (u32 n = 0; n < p.Count; ++n) std::memcpy(p.D[n].At(i32(px), i32(py)), p.S[n].At(x, y), 3);
        return;
    }
    BilinearTaps t = TapsAt(k, u, v);
    for (u32 n = 0; n < p.Count; ++n) {
        const Plane& s = p.S[n];
        const u8 *p00 = s.At(t.Xa, t.Ya), *p10 = s.At(t.Xb, t.Ya), *p01 = s.At(t.Xa, t.Yb), *p11 = s.At(t.Xb, t.Yb);
        u8* out = p.D[n].At(i32(px), i32(py));
        for (int c = 0; c < 3; ++c) out[c] = Bilinear(p00[c], p10[c], p01[c], p11[c], t.Wx, t.Wy);
    }
}

// The columns first .. last of row py, pixel by pixel.
void TransformSpanPortable(PlanePairs& p, const TransformWalk& k, i64 py, i64 u, i64 v, i64 first, i64 last)
{
    for (i64 j = first; j <= last; ++j) TransformPixel(p, k, k.X0 + j, py, u + j * k.UxStep, v + j * k.VxStep);
}

void TransformRowsPortable(PlanePairs& p, const TransformWalk& k)
{
    for (i64 py = k.Y0; py < k.Y1; ++py) {
        i64 u, v, first, last;
        if (!RowSpan(k, py, &u, &v, &first, &last)) continue;
        MarkDrawn(p, k, py, first, last);
        TransformSpanPortable(p, k, py, u, v, first, last);
    }
}

// The vector rows hold positions, offsets and steps in 32-bit lanes: the
// pictures, the sampled area and eight steps of a row must fit.
bool FitsVectorLanes(const PlanePairs& p, const TransformWalk& k)
{
    constexpr i64 kLaneMax = std::numeric_limits<i32>::max();
    if ((i64(k.R) << kWalkShift) > kLaneMax || (i64(k.B) << kWalkShift) > kLaneMax) return false;
    if (8 * (k.UxStep < 0 ? -k.UxStep : k.UxStep) > kLaneMax) return false;
    if (8 * (k.VxStep < 0 ? -k.VxStep : k.VxStep) > kLaneMax) return false;
    for (u32 n = 0; n < p.Count; ++n)
        for (const Plane* q : {&p.D[n], &p.S[n]})
            if (i64(q->Pitch) * q->H > kLaneMax) return false;
    return true;
}

// A plane's row and column offsets in lanes; Limit is the last offset from
// which four bytes can be read (a pixel's three and the byte after it).
struct PlaneLanes {
    const int* Base;
    __m256i Top, Pitch;
    i64 Limit;
};

__attribute__((target("avx2"))) PlaneLanes LanesOf(const Plane& s)
{
    return PlaneLanes{reinterpret_cast<const int*>(s.Base), _mm256_set1_epi32(s.H - 1), _mm256_set1_epi32(i32(s.Pitch)),
                      i64(s.Pitch) * s.H - 4};
}

__attribute__((target("avx2"), always_inline)) inline __m256i OffsetsOf(const PlaneLanes& s, __m256i x, __m256i y)
{
    __m256i row = _mm256_mullo_epi32(_mm256_sub_epi32(s.Top, y), s.Pitch);
    return _mm256_add_epi32(row, _mm256_add_epi32(x, _mm256_slli_epi32(x, 1)));
}

// Some lane's four-byte read would pass the plane's end.
__attribute__((target("avx2"), always_inline)) inline bool PastEnd(const PlaneLanes& s, __m256i off)
{
    return s.Limit < 0 || _mm256_movemask_epi8(_mm256_cmpgt_epi32(off, _mm256_set1_epi32(i32(s.Limit)))) != 0;
}

// Eight four-byte reads: one by one, which the processors we run on take
// sooner than a gather.
__attribute__((target("avx2"), always_inline)) inline __m256i Gather(const PlaneLanes& s, __m256i off)
{
    alignas(32) i32 at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), off);
    const u8* b = reinterpret_cast<const u8*>(s.Base);
    auto read = [b](i32 o) {
        i32 v;
        std::memcpy(&v, b + o, 4);
        return v;
    };
    return _mm256_setr_epi32(read(at[0]), read(at[1]), read(at[2]), read(at[3]), read(at[4]), read(at[5]), read(at[6]),
                             read(at[7]));
}

// Eight pixels of four bytes each written as 24 bytes from d; the four
// bytes after them are written too (the caller's next pixels).
__attribute__((target("avx2"), always_inline)) inline void StoreEight(u8* d, __m256i g)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m256i q = _mm256_shuffle_epi8(g, pack);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(q, 1));
}

// One column of four pixels' neighbours blended down, in 16-bit lanes:
// top * 128 + (bottom - top) * w wraps to the reference's value.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendDown(__m256i top, __m256i bottom, __m256i w)
{
    return _mm256_add_epi16(_mm256_slli_epi16(top, kWeightBits), _mm256_mullo_epi16(_mm256_sub_epi16(bottom, top), w));
}

// One pixel's left and right (interleaved 16-bit lanes) blended across in
// 32-bit multiply-adds, rounded and cut to the byte's range.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendAcross(__m256i leftRight, __m256i w)
{
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(leftRight, w), _mm256_set1_epi32(i32(kBlendRound))),
                             kBlendShift);
}

// Bilinear of eight pixels, every channel as the reference computes it.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEight(__m256i g00, __m256i g10, __m256i g01,
                                                                         __m256i g11, __m256i wx, __m256i wy)
{
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(i32(kWeightOne));
    __m256i wy16 = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
    __m256i wyLo = _mm256_unpacklo_epi32(wy16, wy16), wyHi = _mm256_unpackhi_epi32(wy16, wy16);
    __m256i wxPair = _mm256_or_si256(_mm256_sub_epi32(one, wx), _mm256_slli_epi32(wx, 16));
    __m256i leftLo = BlendDown(_mm256_unpacklo_epi8(g00, zero), _mm256_unpacklo_epi8(g01, zero), wyLo);
    __m256i leftHi = BlendDown(_mm256_unpackhi_epi8(g00, zero), _mm256_unpackhi_epi8(g01, zero), wyHi);
    __m256i rightLo = BlendDown(_mm256_unpacklo_epi8(g10, zero), _mm256_unpacklo_epi8(g11, zero), wyLo);
    __m256i rightHi = BlendDown(_mm256_unpackhi_epi8(g10, zero), _mm256_unpackhi_epi8(g11, zero), wyHi);
    __m256i q0 = BlendAcross(_mm256_unpacklo_epi16(leftLo, rightLo), _mm256_shuffle_epi32(wxPair, 0x00));
    __m256i q1 = BlendAcross(_mm256_unpackhi_epi16(leftLo, rightLo), _mm256_shuffle_epi32(wxPair, 0x55));
    __m256i q2 = BlendAcross(_mm256_unpacklo_epi16(leftHi, rightHi), _mm256_shuffle_epi32(wxPair, 0xAA));
    __m256i q3 = BlendAcross(_mm256_unpackhi_epi16(leftHi, rightHi), _mm256_shuffle_epi32(wxPair, 0xFF));
    return _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3));
}

// Eight pixels from column px of row py whose positions are in (u, v):
// false (nothing drawn) when a read would pass a plane's end.
__attribute__((target("avx2"), always_inline)) inline bool TransformEightAvx2(PlanePairs& p, const TransformWalk& k,
                                                                              const PlaneLanes* s, i64 px, i64 py,
                                                                              __m256i u, __m256i v)
{
    if (k.Smoothing == 0) {
        __m256i x = _mm256_srai_epi32(u, kWalkShift), y = _mm256_srai_epi32(v, kWalkShift);
        __m256i off[2];
        for (u32 n = 0; n < p.Count; ++n) {
            off[n] = OffsetsOf(s[n], x, y);
            if (PastEnd(s[n], off[n])) return false;
        }
        for (u32 n = 0; n < p.Count; ++n) StoreEight(p.D[n].At(i32(px), i32(py)), Gather(s[n], off[n]));
        return true;
    }
    const __m256i half = _mm256_set1_epi32(i32(kWalkHalf)), wm = _mm256_set1_epi32(i32(kWeightMask));
    const __m256i l = _mm256_set1_epi32(k.L), t = _mm256_set1_epi32(k.T), r = _mm256_set1_epi32(k.R - 1),
                  b = _mm256_set1_epi32(k.B - 1), one = _mm256_set1_epi32(1);
    __m256i fu = _mm256_sub_epi32(u, half), fv = _mm256_sub_epi32(v, half);
    __m256i ux = _mm256_srai_epi32(fu, kWalkShift), vy = _mm256_srai_epi32(fv, kWalkShift);
    __m256i wx = _mm256_and_si256(_mm256_srli_epi32(fu, kWeightShift), wm),
            wy = _mm256_and_si256(_mm256_srli_epi32(fv, kWeightShift), wm);
    __m256i xa = _mm256_min_epi32(_mm256_max_epi32(ux, l), r), xb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ux, one), l), r);
    __m256i ya = _mm256_min_epi32(_mm256_max_epi32(vy, t), b), yb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(vy, one), t), b);
    __m256i o00[2], o10[2], o01[2], o11[2];
    for (u32 n = 0; n < p.Count; ++n) {
        o00[n] = OffsetsOf(s[n], xa, ya);
        o10[n] = OffsetsOf(s[n], xb, ya);
        o01[n] = OffsetsOf(s[n], xa, yb);
        o11[n] = OffsetsOf(s[n], xb, yb);
        // The top row's right neighbour is the highest address.
        if (PastEnd(s[n], o10[n])) return false;
    }
    for (u32 n = 0; n < p.Count; ++n) {
        __m256i g = BlendEight(Gather(s[n], o00[n]), Gather(s[n], o10[n]), Gather(s[n], o01[n]), Gather(s[n], o11[n]),
                               wx, wy);
        StoreEight(p.D[n].At(i32(px), i32(py)), g);
    }
    return true;
}

// Columns *j .. of row py eight at a time while a group starts before
// stop (and its reads stay inside the row's span, up to last); *j is left
// at the first column not drawn. Planes must be apart: the stores run four
// bytes ahead, over pixels a later group or the tail draws again.
__attribute__((target("avx2"), always_inline)) inline void TransformGroupsAvx2(PlanePairs& p, const TransformWalk& k,
                                                                               const PlaneLanes* s, i64 py, i64 u,
                                                                               i64 v, i64* j, i64 stop, i64 last)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i uLane = _mm256_mullo_epi32(steps, _mm256_set1_epi32(i32(k.UxStep))),
                  vLane = _mm256_mullo_epi32(steps, _mm256_set1_epi32(i32(k.VxStep)));
    const __m256i uEight = _mm256_set1_epi32(i32(8 * k.UxStep)), vEight = _mm256_set1_epi32(i32(8 * k.VxStep));
    i64 c = *j;
    // Every lane of a group lies inside the span, so its position fits.
    __m256i uv = _mm256_add_epi32(_mm256_set1_epi32(i32(u + c * k.UxStep)), uLane);
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(i32(v + c * k.VxStep)), vLane);
    // Two pixels more than the group hold the four bytes stored after it.
    for (; c < stop && c + 10 <= last + 1; c += 8) {
        if (!TransformEightAvx2(p, k, s, k.X0 + c, py, uv, vv))
            for (i64 e = c; e < c + 8; ++e) TransformPixel(p, k, k.X0 + e, py, u + e * k.UxStep, v + e * k.VxStep);
        uv = _mm256_add_epi32(uv, uEight);
        vv = _mm256_add_epi32(vv, vEight);
    }
    *j = c;
}

// The columns first .. last of row py eight at a time, the last few (and
// any eight a read past a plane's end would take) pixel by pixel.
__attribute__((target("avx2"))) void TransformSpanAvx2(PlanePairs& p, const TransformWalk& k, const PlaneLanes* s,
                                                       i64 py, i64 u, i64 v, i64 first, i64 last)
{
    i64 j = first;
    TransformGroupsAvx2(p, k, s, py, u, v, &j, last + 1, last);
    TransformSpanPortable(p, k, py, u, v, j, last);
}

// The same for a caller compiled without the vector unit: the lanes are
// made here, as only code built for the unit keeps their 32-byte alignment.
__attribute__((target("avx2"))) void TransformSpanAvx2(PlanePairs& p, const TransformWalk& k, i64 py, i64 u, i64 v,
                                                       i64 first, i64 last)
{
    PlaneLanes s[2];
    for (u32 n = 0; n < p.Count; ++n) s[n] = LanesOf(p.S[n]);
    TransformSpanAvx2(p, k, s, py, u, v, first, last);
}

// A turned row reads its sources along a slant: the rows are drawn in
// bands, each band column block by column block, so that the sources a
// block reads stay in the cache for the band's next rows.
constexpr i64 kBandRows = 64, kBlockColumns = 512;

struct BandRow {
    i64 U, V, Next, Last;
};

__attribute__((target("avx2"))) void TransformRowsAvx2(PlanePairs& p, const TransformWalk& k)
{
    PlaneLanes s[2];
    for (u32 n = 0; n < p.Count; ++n) s[n] = LanesOf(p.S[n]);
    BandRow rows[kBandRows];
    for (i64 y0 = k.Y0; y0 < k.Y1; y0 += kBandRows) {
        i64 count = k.Y1 - y0 < kBandRows ? k.Y1 - y0 : kBandRows, lo = std::numeric_limits<i64>::max(), hi = -1;
        for (i64 r = 0; r < count; ++r) {
            BandRow& b = rows[r];
            i64 first;
            if (!RowSpan(k, y0 + r, &b.U, &b.V, &first, &b.Last)) {
                b = BandRow{0, 0, 0, -1};
                continue;
            }
            MarkDrawn(p, k, y0 + r, first, b.Last);
            b.Next = first;
            if (first < lo) lo = first;
            if (b.Last > hi) hi = b.Last;
        }
        for (i64 c = lo; c <= hi; c += kBlockColumns)
            for (i64 r = 0; r < count; ++r) {
                BandRow& b = rows[r];
                if (b.Next <= b.Last) TransformGroupsAvx2(p, k, s, y0 + r, b.U, b.V, &b.Next, c + kBlockColumns, b.Last);
            }
        for (i64 r = 0; r < count; ++r) TransformSpanPortable(p, k, y0 + r, rows[r].U, rows[r].V, rows[r].Next, rows[r].Last);
    }
}

// Runs of columns whose sources follow each other: each is one copy.
struct ColumnRun {
    i32 Dest, Src, Len;
};

// An unturned draw: a column's source position does not change down the
// rows and a row's does not change along it. Columns that all take one
// source column (nearest, or smoothed with no weight across) are copied
// in runs; a smoothed row with a weight down takes the general rows.
void TransformRowsUnturned(PlanePairs& p, const TransformWalk& k, bool avx2)
{
    i64 first = 0, last = k.X1 - k.X0 - 1;
    StepsInside(k.U0, k.UxStep, i64(k.L) << kWalkShift, (i64(k.R) << kWalkShift) - 1, &first, &last);
    if (first > last) return;
    std::vector<ColumnRun> runs;
    bool copies = true;
    for (i64 j = first; j <= last && copies; ++j) {
        i64 uj = k.U0 + j * k.UxStep;
        i32 src = i32(uj >> kWalkShift);
        if (k.Smoothing != 0) {
            BilinearTaps t = TapsAt(k, uj, k.V0);
            copies = t.Wx == 0;
            src = t.Xa;
        }
        i32 x = i32(k.X0 + j);
        ColumnRun* r = runs.empty() ? nullptr : &runs.back();
        if (r && r->Dest + r->Len == x && r->Src + r->Len == src) ++r->Len;
        else runs.push_back(ColumnRun{x, src, 1});
    }
    for (i64 py = k.Y0; py < k.Y1; ++py) {
        i64 rv = k.V0 + (py - k.Y0) * k.VyStep;
        if (rv < (i64(k.T) << kWalkShift) || rv > (i64(k.B) << kWalkShift) - 1) continue;
        MarkDrawn(p, k, py, first, last);
        i32 row = i32(rv >> kWalkShift);
        bool copy = copies;
        if (k.Smoothing != 0 && copy) {
            BilinearTaps t = TapsAt(k, k.U0 + first * k.UxStep, rv);
            copy = t.Wy == 0;
            row = t.Ya;
        }
        if (!copy) {
            if (avx2) TransformSpanAvx2(p, k, py, k.U0, rv, first, last);
            else TransformSpanPortable(p, k, py, k.U0, rv, first, last);
            continue;
        }
        for (u32 n = 0; n < p.Count; ++n) {
            u8* d = p.D[n].At(0, i32(py));
            const u8* srow = p.S[n].At(0, row);
            for (const ColumnRun& r : runs)
                std::memcpy(d + 3 * size_t(r.Dest), srow + 3 * size_t(r.Src), 3 * size_t(r.Len));
        }
    }
}

// Draws the source rectangle into the destination rectangle turned by angle
// degrees (clockwise on the screen) about the place's centre, into every
// plane of p.
void TransformDraw(PlanePairs& p, const DestPlace& at, i32 sx, i32 sy, i32 sw, i32 sh, f64 angle, u8 smoothing)
{
    TransformWalk k;
    if (!SetUpTransform(p.D[0], p.S[0], at, sx, sy, sw, sh, angle, smoothing, k)) return;
    // The fast rows copy whole runs and store ahead: only where no plane is
    // drawn into itself, so that the order of the reads cannot matter.
    bool apart = true;
    for (u32 n = 0; n < p.Count; ++n)
        for (u32 m = 0; m < p.Count; ++m) apart = apart && p.D[n].Base != p.S[m].Base;
    bool fast = TransformVectorAllowed.load() && apart;
    bool avx2 = fast && TransformHasAvx2 && FitsVectorLanes(p, k);
    if (fast && k.UyStep == 0 && k.VxStep == 0) TransformRowsUnturned(p, k, avx2);
    else if (avx2) TransformRowsAvx2(p, k);
    else TransformRowsPortable(p, k);
}

Plane ImagePlane(const CgBuffer& cg) { return Plane{cg.Pixels, CgRowBytes(CgWidth(cg)), i32(CgWidth(cg)), i32(CgHeight(cg))}; }
Plane MaskPlane(const CgBuffer& cg) { return Plane{cg.Mask, cg.Gdip->Stride, i32(CgWidth(cg)), i32(CgHeight(cg))}; }

} // namespace

std::atomic<bool> TransformVectorAllowed{true};

namespace {

// The number of quarter turns (0 to 3) of an angle that is a whole number
// of them, else -1.
int QuarterTurns(i32 angle)
{
    if (angle % 90 != 0) return -1;
    i32 r = angle % 360;
    return (r < 0 ? r + 360 : r) / 90;
}

// A quarter turn maps every pixel onto one of the source, the turn taken
// about the pixels' centres: the pixel at (x, y) takes the source pixel
// (X0 + XStep * x + XRow * y, Y0 + YStep * x + YRow * y). The fixed-point
// steps of the other angles fall a hair short of a whole pixel here and
// would lose a row and a column.
struct QuarterMap {
    i32 X0, XStep, XRow, Y0, YStep, YRow;
};

QuarterMap QuarterMapOf(int q, i32 w, i32 h, i32 ox, i32 oy)
{
    switch (q) {
    case 1: return QuarterMap{w - 1 - ox, 0, -1, -oy, 1, 0};
    case 2: return QuarterMap{w - 1 - ox, -1, 0, h - 1 - oy, 0, -1};
    case 3: return QuarterMap{-ox, 0, 1, h - 1 - oy, -1, 0};
    default: return QuarterMap{-ox, 1, 0, -oy, 0, 1};
    }
}

// The pixels of a quarter turn, each row's span inside the source copied
// with one step through the source rows.
void SpinQuarter(const PixelRows& sr, PixelRows& dr, int q, i32 ox, i32 oy)
{
    const i32 w = sr.W, h = sr.H;
    QuarterMap m = QuarterMapOf(q, w, h, ox, oy);
    const u8* maskTop = sr.MaskRow(0);
    const ptrdiff_t srcStep = 3 * ptrdiff_t(m.XStep) - ptrdiff_t(m.YStep) * ptrdiff_t(sr.Stride);
    const ptrdiff_t maskStep = ptrdiff_t(sr.Mask.Step) * m.XStep - ptrdiff_t(m.YStep) * ptrdiff_t(sr.Mask.Pitch);
    for (i32 y = 0; y < dr.H; ++y) {
        i64 sx0 = i64(m.X0) + i64(m.XRow) * y, sy0 = i64(m.Y0) + i64(m.YRow) * y;
        i64 first = 0, last = i64(dr.W) - 1;
        StepsInside(sx0, m.XStep, 0, w - 1, &first, &last);
        StepsInside(sy0, m.YStep, 0, h - 1, &first, &last);
        if (first > last) continue;
        i32 sx = i32(sx0 + m.XStep * first), sy = i32(sy0 + m.YStep * first);
        const u8* s = sr.At(sx, sy);
        u8* d = dr.At(i32(first), y);
        u8* dm = dr.Mask.Base + size_t(dr.H - 1 - y) * dr.Mask.Pitch;
        if (srcStep == 3) {
            std::memcpy(d, s, 3 * size_t(last - first + 1));
        } else {
            for (i64 x = first; x <= last; ++x, s += srcStep, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        if (!maskTop) {
            std::memset(dm + first, 255, size_t(last - first + 1));
            continue;
        }
        const u8* sm = sr.MaskRow(sy) + sr.Mask.Step * size_t(sx);
        for (i64 x = first; x <= last; ++x, sm += maskStep) dm[x] = *sm;
    }
}

// The pixels of any other angle by the fixed-point steps S and C (sine and
// cosine in 1/1024ths) about the source centre (scx, scy) and the
// destination's.
void SpinFixedPoint(const PixelRows& sr, PixelRows& dr, i32 S, i32 C, i32 scx, i32 scy)
{
    const i32 w = sr.W, h = sr.H, W = dr.W, H = dr.H;
    const i32 dcx = W / 2, dcy = H / 2;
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
    for (i32 y = 0; y < H; ++y) {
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
}

} // namespace

bool SpinCg(const CgBuffer* src, CgBuffer* dest, i32 angle)
{
    if (!src->Block || src->Dib) return false;
    float thf = float(angle) * kSpinPi / 180.0f;
    f64 th = thf;
    f64 s = std::sin(th), c = std::cos(th);
    CgHeader sh = ReadCgHeader(*src);
    i32 w = sh.Width, h = sh.Height;
    int quarter = QuarterTurns(angle);
    i64 W = RotatedExtent(h * s, w * c), H = RotatedExtent(h * c, w * s);
    if (quarter >= 0) {
        W = quarter % 2 ? h : w;
        H = quarter % 2 ? w : h;
    }
    CgBuffer out;
    if (W > 0xFFFF || H > 0xFFFF || !CreateBlankCg(&out, u16(W), u16(H), true)) return false;
    FillCgMask(&out, 0);
    PixelRows sr(*src), dr(out);
    if (quarter >= 0) {
        SpinQuarter(sr, dr, quarter, sh.OriginX, sh.OriginY);
    } else {
        i32 S = i32(std::trunc(s * 1024)), C = i32(std::trunc(c * 1024));
        SpinFixedPoint(sr, dr, S, C, w / 2 - sh.OriginX, h / 2 - sh.OriginY);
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

namespace {

// A blit's destination rectangle, turned about its centre as the stored
// (bottom-up) rows place it.
DestPlace BlitPlace(i32 dx, i32 dy, i32 dw, i32 dh)
{
    return DestPlace{f64(dx), f64(dy), dw, dh, f64(dx) + dw / 2, f64(dy) + dh - dh / 2};
}

// A target of tw x th in the middle of a w x h picture. A turned target is
// turned about the picture's own centre, so that every pixel of it lands
// inside; an unturned one keeps whole-pixel corners.
DestPlace CentredPlace(i64 w, i64 h, i32 tw, i32 th, bool turns)
{
    if (turns) return DestPlace{(f64(w) - tw) / 2, (f64(h) - th) / 2, tw, th, f64(w) / 2, f64(h) / 2};
    return BlitPlace(i32(FloorDiv(w - tw, 2)), i32(FloorDiv(h - th, 2)), tw, th);
}

// A block picture's 8-bit mask laid out as the image library holds one
// (three bytes a pixel, rows padded as the image's), in rows.
Plane WideMaskPlane(const CgBuffer& cg, std::vector<u8>& rows)
{
    CgMaskView v = CgMaskLayout(cg);
    u32 w = CgWidth(cg), h = CgHeight(cg);
    size_t pitch = CgRowBytes(w);
    rows.assign(pitch * h, 0);
    for (u32 r = 0; r < h; ++r) {
        const u8* from = v.Base + size_t(r) * v.Pitch;
        u8* to = rows.data() + size_t(r) * pitch;
        for (u32 x = 0; x < w; ++x) std::memset(to + 3 * size_t(x), from[size_t(x) * v.Step], 3);
    }
    return Plane{rows.data(), pitch, i32(w), i32(h)};
}

// The image (and the mask, when both pictures have one and withMask)
// drawn through the transform; a block source's own mask is widened for
// the draw. With drawn given, the spans each row wrote; with clearUndrawn
// too, every byte the draw did not write is cleared (pages kept from an
// earlier picture).
void RotateBlt(CgBuffer* dest, const CgBuffer* src, bool withMask, const DestPlace& at, i32 sx, i32 sy, i32 sw, i32 sh,
               f64 angle, u8 smoothing, std::vector<ColumnSpan>* drawn, bool clearUndrawn)
{
    PlanePairs p{{ImagePlane(*dest), ImagePlane(*dest)}, {ImagePlane(*src), ImagePlane(*src)}, 1, drawn};
    std::vector<u8> wide;
    if (withMask && dest->Mask && src->Mask) {
        p.D[1] = MaskPlane(*dest);
        p.S[1] = src->Gdip ? MaskPlane(*src) : WideMaskPlane(*src, wide);
        p.Count = 2;
    }
    if (drawn) drawn->assign(size_t(p.D[0].H), ColumnSpan{});
    TransformDraw(p, at, sx, sy, sw, sh, angle, smoothing);
    if (drawn && clearUndrawn) ClearUndrawn(p);
}

// The mask of a picture drawn from a source without one: opaque where the
// draw wrote, clear elsewhere.
void MaskDrawnArea(const CgBuffer& cg, const std::vector<ColumnSpan>& drawn)
{
    Plane m = MaskPlane(cg);
    for (i32 y = 0; y < m.H; ++y) {
        u8* row = m.At(0, y);
        size_t from, to;
        ClearOutsideSpan(row, m.Pitch, drawn[size_t(y)], &from, &to);
        std::memset(row + from, 0xFF, to - from);
    }
}

} // namespace

bool BltGdipRotate(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw,
                   i32 sh, f64 angle, u8 smoothing)
{
    if (!dest->Block || !dest->Gdip || !src->Block || !src->Gdip) return false;
    RotateBlt(dest, src, true, BlitPlace(dx, dy, dw, dh), sx, sy, sw, sh, angle, smoothing, nullptr, false);
    return true;
}

bool BltGdipRotateFromDib(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy,
                          i32 sw, i32 sh, f64 angle, u8 smoothing)
{
    if (!dest->Block || !dest->Gdip || !src->Block) return false;
    RotateBlt(dest, src, false, BlitPlace(dx, dy, dw, dh), sx, sy, sw, sh, angle, smoothing, nullptr, false);
    return true;
}

bool RotateCgGdip(CgBuffer* dest, const CgBuffer* src, u32* outW, u32* outH, i32 targetW, i32 targetH, i32 x, i32 y,
                  i32 w, i32 h, f64 angle, u8 smoothing)
{
    // The destination's pages are kept when its size holds (never when it
    // is the source itself).
    if (!src->Block || dest->Block == src->Block) ReleaseCgBuffer(dest);
    if (!src->Block) return false;
    f64 th = angle * kPi / 180.0;
    i64 W = RotatedExtent(f64(targetH) * std::sin(th), f64(targetW) * std::cos(th));
    i64 H = RotatedExtent(f64(targetH) * std::cos(th), f64(targetW) * std::sin(th));
    bool turns = TransTurns(angle);
    // A source's own mask goes with it, whichever its backing: a block
    // picture's transparent pixels stay transparent in the render.
    bool sourceMask = src->Mask != nullptr;
    // A picture the target does not fill (turned, or its box another size)
    // has a mask, clear around the target, also from a source without one.
    bool maskDrawn = !sourceMask && (turns || W != targetW || H != targetH);
    // Kept pages are not cleared first: the draw clears what it leaves.
    bool kept = false;
    if (W > 0xFFFF || H > 0xFFFF || !RemakeGdipCg(dest, u16(W), u16(H), sourceMask || maskDrawn, &kept)) {
        ReleaseCgBuffer(dest);
        return false;
    }
    std::vector<ColumnSpan> drawn;
    RotateBlt(dest, src, true, CentredPlace(W, H, targetW, targetH, turns), x, y, w, h, angle,
              smoothing, kept || maskDrawn ? &drawn : nullptr, kept);
    if (maskDrawn) MaskDrawnArea(*dest, drawn);
    CgHeader hd = ReadCgHeader(*dest);
    std::memcpy(hd.Magic, kCgMagicImage, kCgMagicSize);
    hd.OriginX = hd.OriginY = 0;
    hd.MarginX = hd.MarginY = hd.Reserved0 = hd.Reserved1 = 0;
    WriteCgHeader(*dest, hd);
    if (outW) *outW = u32(W);
    if (outH) *outH = u32(H);
    return true;
}
