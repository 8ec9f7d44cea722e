// The trans window's draw of a whole 1280 x 720 picture with its mask into
// a 1280 x 720 target (RotateCgGdip, as the trans-window commands call it):
// range(0) the angle in degrees, range(1) the smoothing, range(2) 1 for the
// vector rows, 0 for the pixel by pixel form they are held to.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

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

} // namespace
