// The layer tween threads' load: EFASObjPosDestOffset's corner move started
// on 64 shown layers at once, stepping every EffectStepWait (3 ms) while
// the effect clock advances 1 ms per ms. The figure is the CPU time of the
// tween threads (the process's less the bench thread's own) as a share of
// one core over the run. The baseline beside it is 64 threads that only
// sleep for the same step: what waking that many threads costs on the
// machine at hand, which no tween can go below.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "effects/effect_thread.h"
#include "effects/layer_tween.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "base/locks.h"
#include "base/settings.h"
#include "base/threads.h"
#include "tests/support/scene.h"

namespace {

constexpr u32 kTweened = 64, kRunMs = 1000;

f64 CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    auto s = [](const timeval& t) { return f64(t.tv_sec) + f64(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

void BM_PositionTweensOn64Layers(benchmark::State& state)
{
    SceneConfig config;
    config.W = 1280;
    config.H = 720;
    config.Layers = kTweened + 4;
    config.MsgStart = kTweened;
    config.MsgEnd = kTweened + 4;
    TestScene scene(config);
    for (u32 i = 0; i < kTweened; ++i) {
        scene.Put(i, 0, 64, 64, 0x808080 + i, i32(i % 16 * 80), i32(i / 16 * 80));
        scene.Show(i);
    }
    scene.Frame();
    u32 stepWait = EffectStepWait.load();
    EffectStepWait = 3;
    u32 threads = ThreadCount.load();
    f64 share = 0;
    for (auto _ : state) {
        EffectStartBatch batch;
        {
            CsHold render(RenderLock);
            EffectGate = 0;
            for (u32 i = 0; i < kTweened; ++i) {
                const Rect& r = scene.Layer(i).Half[0].DestRect;
                EffectParams.Time = 2 * kRunMs;
                EffectParams.Motion = kMotionLinear;
                EffectParams.Proc = 0;
                EffectParams.DestRect = Rect{r.left + 200, r.top + 100, 0, 0};
                AddLayerTween(batch, TweenProp::DestPos, u16(i));
            }
        }
        batch.StartAll();
        scene.Commit();
        while (EffectCountAll.load() != kTweened) PlatSleepMs(1);
        // No paint pass runs: the tweens may write every frame.
        TheCompositor.FrameBytes = 0;
        f64 all0 = CpuSeconds(RUSAGE_SELF), own0 = CpuSeconds(RUSAGE_THREAD);
        auto t0 = std::chrono::steady_clock::now();
        for (u32 ms = 0; ms < kRunMs; ++ms) {
            scene.Window.Clock.AdvanceMs(1);
            PlatSleepMs(1);
        }
        f64 wall = std::chrono::duration<f64>(std::chrono::steady_clock::now() - t0).count();
        f64 tweens = (CpuSeconds(RUSAGE_SELF) - all0) - (CpuSeconds(RUSAGE_THREAD) - own0);
        share += 100.0 * tweens / wall;
        state.PauseTiming();
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < kTweened; ++i) scene.Layer(i).EFStop = 1;
        }
        while (ThreadCount.load() != threads) PlatSleepMs(1);
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < kTweened; ++i) scene.Layer(i).EFStop = 0;
        }
        state.ResumeTiming();
    }
    state.counters["tween_cpu_pct_of_core"] = share / f64(state.iterations());
    EffectStepWait = stepWait;
}
BENCHMARK(BM_PositionTweensOn64Layers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SleepingThreadsBaseline(benchmark::State& state)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> sleepers;
    for (u32 i = 0; i < kTweened; ++i)
        sleepers.emplace_back([&] {
            while (!stop.load()) PlatSleepMs(3);
        });
    f64 share = 0;
    for (auto _ : state) {
        f64 all0 = CpuSeconds(RUSAGE_SELF), own0 = CpuSeconds(RUSAGE_THREAD);
        auto t0 = std::chrono::steady_clock::now();
        PlatSleepMs(kRunMs);
        f64 wall = std::chrono::duration<f64>(std::chrono::steady_clock::now() - t0).count();
        share += 100.0 * ((CpuSeconds(RUSAGE_SELF) - all0) - (CpuSeconds(RUSAGE_THREAD) - own0)) / wall;
    }
    stop = true;
    for (std::thread& t : sleepers) t.join();
    state.counters["sleep_cpu_pct_of_core"] = share / f64(state.iterations());
}
BENCHMARK(BM_SleepingThreadsBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
