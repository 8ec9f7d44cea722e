// The software spin of a 640 x 480 picture with its mask, the cost of every
// rendered step of a spin tween (the goal: under 4 ms), at angles that turn
// the picture a little, by a right angle and by an odd one.
#include <benchmark/benchmark.h>

#include "gfx/transform.h"
#include "tests/support/picture_fixtures.h"

namespace {

void BM_SpinCg640x480(benchmark::State& state)
{
    CgBuffer src, out;
    MakeCg(&src, 640, 480, [](u32 x, u32 y) { return (x * 7 + y * 3) & 0xFFFFFF; }, [](u32 x, u32 y) { return u8(x ^ y); });
    i32 angle = i32(state.range(0));
    for (auto _ : state) {
        bool ok = SpinCg(&src, &out, angle);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.Block);
    }
    state.SetLabel(std::to_string(angle) + " degrees");
    ReleaseCgBuffer(&out);
    ReleaseCgBuffer(&src);
}
BENCHMARK(BM_SpinCg640x480)->Arg(5)->Arg(90)->Arg(137)->Unit(benchmark::kMillisecond);

} // namespace
