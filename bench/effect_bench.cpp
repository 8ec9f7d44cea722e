// Effects on a 1280 x 720 screen: one frame of each whole-screen mode while
// the effect runs with AllEFMode 1 (the layers composed once, every later
// frame the old screen restored and the combining blit), and the RenderLock
// section of a layer transition started on 100 changed layers at once.
#include <benchmark/benchmark.h>

#include <chrono>

#include "effects/effect_thread.h"
#include "effects/layer_transition.h"
#include "gfx/paint.h"
#include "platform/plat_clock.h"
#include "base/threads.h"
#include "tests/support/scene.h"

namespace {

constexpr u16 kW = 1280, kH = 720;

SceneConfig EffectBenchConfig(u32 layers)
{
    SceneConfig c;
    c.W = kW;
    c.H = kH;
    c.Layers = layers;
    c.MsgStart = layers - 4;
    c.MsgEnd = layers;
    return c;
}

// A rule picture over the screen: a diagonal ramp.
void PutRule(TestScene& s, u32 slot)
{
    CsHold render(RenderLock);
    MskBuffer& m = s.Mask(slot);
    ReleaseMsk(&m);
    CreateMaskPlane(&m, kW, kH);
    for (u32 y = 0; y < kH; ++y)
        for (u32 x = 0; x < kW; ++x) m.Pixels[size_t(y) * kW + x] = u8((x + y) / 8);
}

struct ModeCase {
    const char* Name;
    u8 Mode;
    bool Colours;
};
const ModeCase kModes[] = {
    {"fade", kScreenFade, false},         {"fade with colours", kScreenFade, true},
    {"rule wipe", kScreenRule, false},     {"rule wipe with colours", kScreenRuleColour, true},
    {"zoom of the new screen", kScreenZoomNew, false}, {"zoom of the old screen", kScreenZoomOld, false},
};

void BM_WholeScreenFrame(benchmark::State& state)
{
    const ModeCase& m = kModes[state.range(0)];
    state.SetLabel(m.Name);
    TestScene scene(EffectBenchConfig(8));
    scene.Put(0, 0, kW, kH, 0x336699, 0, 0);
    scene.Put(1, 0, 600, 500, 0xCC8844, 300, 100, [](u32 x, u32) { return u8(x); });
    scene.Show(0);
    scene.Show(1);
    scene.Frame();
    PutRule(scene, 1);
    {
        CsHold render(RenderLock);
        Compositor& c = TheCompositor;
        CopyCgPixels(&c.ScreenSnapshotCg, c.BackBufferCg);
        c.ScreenEffectOn = kScreenEffectPlain;
        c.LayersComposedForEffect = 0;
        c.AllEFMode = 1;
        ScreenEffectRec& e = c.ScreenEffect;
        e.Mode = m.Mode;
        e.Alpha = 128;
        e.MskNo = 1;
        e.MskParm = 20;
        e.ZoomRect = Rect{160, 90, 1120, 630};
        static const i16 kTint[kColourParams] = {40, 0, 0, 10, 10, 10, 80, 80, 80};
        for (size_t i = 0; i < kColourParams; ++i) e.Color[i] = m.Colours ? kTint[i] : kNeutralColour[i];
    }
    // The first frame of the effect composes the layers; the frames timed
    // below reuse them.
    scene.Frame();
    f64 total = 0;
    for (auto _ : state) {
        UpdateFrameBytes(kFrameCommit, 0);
        ExpirePaintClock();
        auto t0 = std::chrono::steady_clock::now();
        PaintFrame();
        total += std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["ms_per_frame"] = total / f64(state.iterations());
    CsHold render(RenderLock);
    TheCompositor.ScreenEffectOn = 0;
    TheCompositor.ScreenEffect = ScreenEffectRec();
}
BENCHMARK(BM_WholeScreenFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// EFAObjAlpha's lock section: the parameters, then one machine prepared for
// each of 100 changed layers (their threads start after the lock).
void BM_TransitionOn100Layers(benchmark::State& state)
{
    constexpr u32 kLayers = 104, kChanged = 100;
    TestScene scene(EffectBenchConfig(kLayers));
    for (u32 i = 0; i < kChanged; ++i) scene.Put(i, 0, 64, 64, 0x808080 + i, i32(i % 20 * 64), i32(i / 20 * 64));
    u32 threads = ThreadCount.load();
    f64 total = 0, worst = 0;
    for (auto _ : state) {
        EffectStartBatch batch;
        auto t0 = std::chrono::steady_clock::now();
        {
            CsHold render(RenderLock);
            EffectParams.Time = 1000;
            EffectParams.Mode = kEfFade;
            EffectParams.Proc = 0;
            EffectGate = 0;
            for (u32 i = 0; i < kLayers; ++i)
                if (scene.Layer(i).Dirty) AddLayerTransition(batch, LayerTransitionKind::Fade, i);
        }
        f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
        batch.StartAll();
        total += ms;
        worst = ms > worst ? ms : worst;
        state.PauseTiming();
        {
            CsHold render(RenderLock);
            for (u32 i = 0; i < kLayers; ++i) scene.Layer(i).EFGen = u8(scene.Layer(i).EFGen + 1);
        }
        while (ThreadCount.load() != threads) PlatSleepMs(1);
        state.ResumeTiming();
    }
    state.counters["lock_ms"] = total / f64(state.iterations());
    state.counters["worst_lock_ms"] = worst;
}
BENCHMARK(BM_TransitionOn100Layers)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
