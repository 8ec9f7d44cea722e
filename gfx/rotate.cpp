// Rotation: the fixed-point software spin and the scaled, rotated rendering
// of trans windows (nearest sampling for smoothing 0, bilinear otherwise).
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

// One channel plane of a transformed draw: the pixel bytes, or the mask
// rows of a picture held by the image library.
struct Plane {
    u8* Base;
    size_t Pitch;
    i32 W, H;
    const u8* At(i32 x, i32 y) const { return Base + size_t(H - 1 - y) * Pitch + 3 * size_t(x); }
    u8* At(i32 x, i32 y) { return Base + size_t(H - 1 - y) * Pitch + 3 * size_t(x); }
};

// Draws the source rectangle into the destination rectangle turned by angle
// degrees (clockwise on the screen) about the destination rectangle's
// centre. Destination pixels are visited through the inverse transform and
// sampled at their centres.
void TransformDraw(Plane& d, const Plane& s, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw, i32 sh,
                   f64 angle, u8 smoothing)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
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
    f64 kx = f64(sw) / dw, ky = f64(sh) / dh;
    // The sampled area: the source rectangle inside the picture.
    i32 l = sx < 0 ? 0 : sx, t = sy < 0 ? 0 : sy;
    i64 r64 = i64(sx) + sw, b64 = i64(sy) + sh;
    i32 r = i32(r64 > s.W ? s.W : r64), b = i32(b64 > s.H ? s.H : b64);
    if (r <= l || b <= t) return;
    for (i64 py = y0; py < y1; ++py) {
        f64 oy = py + 0.5 - cy;
        f64 oySn = oy * sn, oyCs = oy * cs;
        for (i64 px = x0; px < x1; ++px) {
            f64 ox = px + 0.5 - cx;
            f64 qx = ox * cs + oySn + cx, qy = -ox * sn + oyCs + cy;
            if (qx < dx || qy < dy || qx >= f64(dx) + dw || qy >= f64(dy) + dh) continue;
            f64 u = sx + (qx - dx) * kx, v = sy + (qy - dy) * ky;
            u8* out = d.At(i32(px), i32(py));
            if (smoothing == 0) {
                i64 ux = i64(std::floor(u)), vy = i64(std::floor(v));
                if (ux < l || vy < t || ux >= r || vy >= b) continue;
                std::memcpy(out, s.At(i32(ux), i32(vy)), 3);
                continue;
            }
            f64 fu = u - 0.5, fv = v - 0.5;
            if (u < l || v < t || u >= r || v >= b) continue;
            i64 ux = i64(std::floor(fu)), vy = i64(std::floor(fv));
            f64 ax = fu - ux, ay = fv - vy;
            auto cl = [](i64 q, i32 lo, i32 hi) { return i32(q < lo ? lo : (q >= hi ? hi - 1 : q)); };
            i32 xa = cl(ux, l, r), xb = cl(ux + 1, l, r), ya = cl(vy, t, b), yb = cl(vy + 1, t, b);
            const u8 *p00 = s.At(xa, ya), *p10 = s.At(xb, ya), *p01 = s.At(xa, yb), *p11 = s.At(xb, yb);
            for (int c = 0; c < 3; ++c) {
                f64 top = p00[c] + (p10[c] - p00[c]) * ax, bottom = p01[c] + (p11[c] - p01[c]) * ax;
                // Rounded half up: the value is never negative.
                out[c] = u8(top + (bottom - top) * ay + 0.5);
            }
        }
    }
}

Plane ImagePlane(const CgBuffer& cg) { return Plane{cg.Pixels, CgRowBytes(CgWidth(cg)), i32(CgWidth(cg)), i32(CgHeight(cg))}; }
Plane MaskPlane(const CgBuffer& cg) { return Plane{cg.Mask, cg.Gdip->Stride, i32(CgWidth(cg)), i32(CgHeight(cg))}; }

} // namespace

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
    Plane d = ImagePlane(*dest), s = ImagePlane(*src);
    TransformDraw(d, s, dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing);
    if (dest->Mask && src->Mask) {
        Plane dm = MaskPlane(*dest), sm = MaskPlane(*src);
        TransformDraw(dm, sm, dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing);
    }
    return true;
}

bool BltGdipRotateFromDib(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy,
                          i32 sw, i32 sh, f64 angle, u8 smoothing)
{
    if (!dest->Block || !dest->Gdip || !src->Block) return false;
    Plane d = ImagePlane(*dest), s = ImagePlane(*src);
    TransformDraw(d, s, dx, dy, dw, dh, sx, sy, sw, sh, angle, smoothing);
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
