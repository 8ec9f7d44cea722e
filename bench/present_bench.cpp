// The headless renderer's software present of a 1280 x 720 picture (the
// main thread's part of a frame on that backend): shown 1:1 in a client of
// its size, and stretched into a 1920 x 1080 client with borders. Each run
// times the row-wise present and the pixel-by-pixel form it replaced in
// turn; ratio = the old form's time / the present's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/plat_driver.h"
#include "platform/plat_present.h"
#include "platform/plat_window.h"
#include "tests/support/present_reference.h"

namespace {

constexpr u32 kW = 1280, kH = 720;

void BM_HeadlessPresent(benchmark::State& state)
{
    const PlatVideoDriver* saved = PlatCurrentDriver();
    PlatUseDriver(PlatHeadlessDriver());
    bool stretched = state.range(0) != 0;
    i32 cw = stretched ? 1920 : i32(kW), ch = stretched ? 1080 : i32(kH);
    Rect outer = PlatAdjustWindowRect(Rect{0, 0, cw, ch}, WS_CAPTION);
    if (!PlatCreateMainWindow("present", WS_CAPTION, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                              PlatDefWindowProc) ||
        !PlatPresenterCreate(PlatPresenterKind::Software, kW, kH)) {
        state.SkipWithError("the window or its renderer could not be made");
        PlatUseDriver(saved);
        return;
    }
    std::vector<u8> tex(size_t(kW) * kH * 3);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = u8(i * 7 + i / 193);
    PlatPresenterUpload(tex.data(), kW * 3, kW, kH, Rect{0, 0, i32(kW), i32(kH)});
    PlatPresentParams p;
    p.SourceW = kW;
    p.SourceH = kH;
    // Stretched: 1.4 times across and 1.5 down, with borders left and right.
    p.Target = stretched ? Rect{60, 0, 1860, 1080} : Rect{0, 0, i32(kW), i32(kH)};
    p.Border[0] = 0x10;
    f64 now = 0, old = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PlatPresenterPresent(p);
        auto t1 = std::chrono::steady_clock::now();
        std::vector<u8> client = ReferencePresent(tex, kW, kH, cw, ch, p);
        benchmark::DoNotOptimize(client.data());
        auto t2 = std::chrono::steady_clock::now();
        now += std::chrono::duration<f64, std::milli>(t1 - t0).count();
        old += std::chrono::duration<f64, std::milli>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<f64>(t1 - t0).count());
    }
    f64 n = f64(state.iterations());
    state.counters["ms_present"] = now / n;
    state.counters["ms_pixel_by_pixel"] = old / n;
    state.counters["ratio"] = now > 0 ? old / now : 0.0;
    state.SetLabel(stretched ? "stretched to 1800 x 1080 in 1920 x 1080" : "1:1");
    PlatPresenterRelease();
    PlatDestroyMainWindow();
    PlatResetMessageQueue();
    PlatUseDriver(saved);
}
BENCHMARK(BM_HeadlessPresent)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
