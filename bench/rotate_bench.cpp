// The trans window's draw of a whole 1280 x 720 picture with its mask into
// a 1280 x 720 target (RotateCgGdip, as the trans-window commands call it):
// range(0) the angle in degrees, range(1) the smoothing, range(2) 1 for the
// vector rows, 0 for the pixel by pixel form they are held to. Beside it,
// pixman's nearest and bilinear affine draw of the same picture through
// its mask at the same angles, as a yardstick for the turned rows (its
// filters are not the engine's, so the bytes differ).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gfx/transform.h"

namespace {

constexpr u16 kW = 1280, kH = 720;

void BM_TransformDraw1280(benchmark::State& state)
{
    CgBuffer src, out;
    if (!CreateGdipCg(&src, kW, kH, true)) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    std::mt19937 rng(3);
    for (size_t i = 0; i < size_t(src.Gdip->Stride) * kH; ++i) src.Pixels[i] = src.Mask[i] = u8(rng());
    f64 angle = f64(state.range(0));
    u8 smoothing = u8(state.range(1));
    TransformVectorAllowed = state.range(2) != 0;
    for (auto _ : state) {
        u32 w = 0, h = 0;
        bool ok = RotateCgGdip(&out, &src, &w, &h, kW, kH, 0, 0, kW, kH, angle, smoothing);
        benchmark::DoNotOptimize(ok);
    }
    TransformVectorAllowed = true;
    state.SetLabel(std::to_string(state.range(0)) + " degrees, " + (smoothing ? "smoothed" : "nearest") + ", " +
                   (state.range(2) ? "vector rows" : "pixel by pixel"));
    ReleaseCgBuffer(&out);
    ReleaseCgBuffer(&src);
}
BENCHMARK(BM_TransformDraw1280)
    ->ArgsProduct({{0, 30}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// range(0) the angle in degrees, range(1) 0 nearest, 1 bilinear.
void BM_PixmanTransform1280(benchmark::State& state)
{
    std::mt19937 rng(3);
    std::vector<u32> pixels(size_t(kW) * kH), out(size_t(kW) * kH);
    std::vector<u8> mask(size_t(kW) * kH);
    for (u32& p : pixels) p = u32(rng()) & 0xFFFFFF;
    for (u8& m : mask) m = u8(rng());
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, pixels.data(), kW * 4);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, out.data(), kW * 4);
    // The destination's pixel (x, y) samples the source turned about the
    // picture's centre.
    f64 a = f64(state.range(0)) * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    f64 cx = kW / 2.0, cy = kH / 2.0;
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    f.m[0][0] = c;
    f.m[0][1] = s;
    f.m[0][2] = cx - c * cx - s * cy;
    f.m[1][0] = -s;
    f.m[1][1] = c;
    f.m[1][2] = cy + s * cx - c * cy;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_filter_t filter = state.range(1) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
    for (pixman_image_t* i : {src, msk}) {
        pixman_image_set_transform(i, &t);
        pixman_image_set_filter(i, filter, nullptr, 0);
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, msk, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(state.range(0)) + " degrees, pixman " + (state.range(1) ? "bilinear" : "nearest"));
    pixman_image_unref(src);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanTransform1280)->ArgsProduct({{0, 30}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
