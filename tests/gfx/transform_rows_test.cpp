// The trans windows' transformed draws, four pixels at a time and pixel by
// pixel, held byte for byte to the reference arithmetic below (the draw as
// it was first written: one pixel at a time through the inverse transform).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/transform.h"
#include "tests/support/picture_fixtures.h"

namespace {

struct RefPlane {
    u8* Base;
    size_t Pitch;
    i32 W, H;
    u8* At(i32 x, i32 y) const { return Base + size_t(H - 1 - y) * Pitch + 3 * size_t(x); }
};

void ReferenceDraw(const RefPlane& d, const RefPlane& s, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw,
                   i32 sh, f64 angle, u8 smoothing)
{
    constexpr f64 kPi = 3.14159265358979323846;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    bool rotate = (i64(angle) % 360) != 0;
    f64 th = rotate ? angle * kPi / 180.0 : 0.0;
    f64 cs = std::cos(th), sn = std::sin(th);
    f64 cx = dx + dw / 2, cy = dy + dh - dh / 2;
    f64 hw = 0.5 * std::fabs(dw * cs) + 0.5 * std::fabs(dh * sn), hh = 0.5 * std::fabs(dw * sn) + 0.5 * std::fabs(dh * cs);
    i64 x0 = i64(std::floor(cx - hw)) - 1, x1 = i64(std::ceil(cx + hw)) + 1;
    i64 y0 = i64(std::floor(cy - hh)) - 1, y1 = i64(std::ceil(cy + hh)) + 1;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > d.W) x1 = d.W;
    if (y1 > d.H) y1 = d.H;
    f64 kx = f64(sw) / dw, ky = f64(sh) / dh;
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
                out[c] = u8(top + (bottom - top) * ay + 0.5);
            }
        }
    }
}

RefPlane ImageOf(const CgBuffer& cg)
{
    return RefPlane{cg.Pixels, CgRowBytes(CgWidth(cg)), i32(CgWidth(cg)), i32(CgHeight(cg))};
}
RefPlane MaskOf(const CgBuffer& cg) { return RefPlane{cg.Mask, cg.Gdip->Stride, i32(CgWidth(cg)), i32(CgHeight(cg))}; }

size_t ImageBytes(const CgBuffer& cg) { return CgRowBytes(CgWidth(cg)) * CgHeight(cg); }

void Scramble(u8* p, size_t n, std::mt19937& rng)
{
    for (size_t i = 0; i < n; ++i) p[i] = u8(rng());
}

struct Case {
    const char* Name;
    u16 SrcW, SrcH, DestW, DestH;
    i32 Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh;
    f64 Angle;
};

const Case kCases[] = {
    {"same size, no turn", 37, 23, 37, 23, 0, 0, 37, 23, 0, 0, 37, 23, 0},
    {"magnified by 2.5, no turn", 20, 11, 64, 40, 3, 2, 50, 28, 0, 0, 20, 11, 0},
    {"reduced to a third", 90, 61, 40, 30, 1, 1, 30, 20, 0, 0, 90, 61, 360},
    {"turned 30 degrees", 40, 30, 71, 57, 4, 5, 60, 45, 0, 0, 40, 30, 30},
    {"turned 45 degrees and magnified", 16, 16, 53, 53, 2, 2, 48, 48, 0, 0, 16, 16, 45},
    {"quarter turn", 33, 17, 41, 41, 0, 0, 33, 17, 0, 0, 33, 17, 90},
    {"half turn of a window", 50, 40, 50, 40, 5, 5, 40, 30, 7, 6, 30, 25, 180},
    {"negative fraction of a degree", 41, 29, 45, 33, 0, 0, 45, 33, 0, 0, 41, 29, -17.25},
    {"almost a full turn", 29, 31, 35, 35, 0, 0, 29, 31, 0, 0, 29, 31, 359.9},
    {"two turns and a bit", 27, 19, 33, 33, 0, 0, 27, 19, 0, 0, 27, 19, 725.5},
    {"window past the picture's corner", 30, 20, 45, 45, 0, 0, 40, 30, -6, -4, 45, 30, 12},
    {"destination partly off the picture", 30, 20, 31, 23, -9, -7, 44, 33, 0, 0, 30, 20, 200},
    {"one pixel wide", 9, 9, 5, 21, 2, 0, 1, 21, 0, 0, 9, 9, 3},
    {"a wide strip with an odd width", 203, 7, 211, 39, 0, 0, 211, 13, 0, 0, 203, 7, 7.5},
};

} // namespace

// Every case drawn with the vector rows and pixel by pixel over a scrambled
// destination, image and mask, nearest and smoothed, from an image-library
// source and from a block-backed one; each is compared byte for byte with
// the reference.
TEST(TransformDraw, RowsGiveTheReferenceBytes)
{
    std::mt19937 rng(11);
    for (const Case& c : kCases) {
        for (u8 smoothing : {u8(0), u8(1)}) {
            for (bool vector : {true, false}) {
                for (bool fromBlock : {false, true}) {
                    std::string what = std::string(c.Name) + (smoothing ? ", smoothed" : ", nearest") +
                                       (vector ? ", vector" : ", pixel by pixel") +
                                       (fromBlock ? ", block source" : "");
                    CgHolder src, dest;
                    auto black = [](u32, u32) { return 0u; };
                    if (fromBlock) MakeCg(src.get(), c.SrcW, c.SrcH, black);
                    else MakeGdipCg(src.get(), c.SrcW, c.SrcH, black, [](u32, u32) { return u8(0); });
                    ASSERT_TRUE(CreateGdipCg(dest.get(), c.DestW, c.DestH, true)) << what;
                    Scramble(src->Pixels, ImageBytes(src.Cg), rng);
                    if (!fromBlock) Scramble(src->Mask, size_t(src->Gdip->Stride) * c.SrcH, rng);
                    Scramble(dest->Pixels, ImageBytes(dest.Cg), rng);
                    Scramble(dest->Mask, size_t(dest->Gdip->Stride) * c.DestH, rng);
                    std::vector<u8> image(dest->Pixels, dest->Pixels + ImageBytes(dest.Cg));
                    std::vector<u8> mask(dest->Mask, dest->Mask + size_t(dest->Gdip->Stride) * c.DestH);
                    RefPlane refImage{image.data(), CgRowBytes(c.DestW), c.DestW, c.DestH};
                    RefPlane refMask{mask.data(), dest->Gdip->Stride, c.DestW, c.DestH};
                    ReferenceDraw(refImage, ImageOf(src.Cg), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx, c.Sy, c.Sw, c.Sh, c.Angle,
                                  smoothing);
                    if (!fromBlock)
                        ReferenceDraw(refMask, MaskOf(src.Cg), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx, c.Sy, c.Sw, c.Sh,
                                      c.Angle, smoothing);
                    TransformVectorAllowed = vector;
                    bool ok = fromBlock ? BltGdipRotateFromDib(dest.get(), src.get(), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx,
                                                               c.Sy, c.Sw, c.Sh, c.Angle, smoothing)
                                        : BltGdipRotate(dest.get(), src.get(), c.Dx, c.Dy, c.Dw, c.Dh, c.Sx, c.Sy,
                                                        c.Sw, c.Sh, c.Angle, smoothing);
                    TransformVectorAllowed = true;
                    ASSERT_TRUE(ok) << what;
                    EXPECT_TRUE(std::equal(image.begin(), image.end(), dest->Pixels)) << what;
                    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), dest->Mask)) << what;
                }
            }
        }
    }
}
