// The frame-sequence player on a 1280 x 720 screen: one frame change (the
// pass that links the next entry's CG buffer, under RenderLock), plainly
// and for a state turned by a spin angle, which makes one turned copy.
#include <benchmark/benchmark.h>

#include "effects/ani_play.h"
#include "effects/effects.h"
#include "tests/support/scene.h"

namespace {

constexpr u16 kW = 1280, kH = 720;

void BM_FrameSequenceStep(benchmark::State& state)
{
    f64 spin = f64(state.range(0));
    state.SetLabel(spin != 0.0 ? "turned state" : "plain link");
    SceneConfig config;
    config.W = kW;
    config.H = kH;
    TestScene scene(config);
    ObjLayer& l = scene.Layer(1);
    {
        CsHold render(RenderLock);
        Compositor& c = TheCompositor;
        for (u32 n = 0; n < 2; ++n) MakeCg(&c.CgTable[n].Cg, kW, kH, [n](u32 x, u32 y) { return (x ^ y) + n; });
        l.Shown = l.ShownNext = 1;
        ObjHalf& h = l.Half[1];
        for (u16 n = 0; n < 2; ++n) h.FrameTable[n] = AniFrameEntry{1, n, 0, 0};
        h.FrameCount = 2;
        h.AniPlayMode = 2;
        h.CgSlotNo = 0;
        h.Cg = c.CgTable[0].Cg;
        h.SrcRect = h.DestRect = Rect{0, 0, kW, kH};
        h.SpinAngle = spin;
    }
    AniPlayPlayer p(&l);
    p.Start();
    EffectGate = 1;
    u32 now = 1000;
    p.Enter(now);
    for (auto _ : state) {
        now += 2;
        p.Step(now);
        TheCompositor.FrameBytes = 0;
    }
    {
        CsHold render(RenderLock);
        l.Half[1].AniPlayMode = 0;
    }
    EffectGate = 0;
}
BENCHMARK(BM_FrameSequenceStep)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace
