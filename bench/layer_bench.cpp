// Layer commands: the transform render of a 1280x720 picture turned 30
// degrees with bilinear smoothing (it runs under RenderLock), CopyOBJ of a
// 1280x720 masked layer next to a memcpy of the same bytes, and a mask
// setter over 64 layers. The commands run through the dispatcher on a test
// scene, each followed by the GOTO that repeats it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx/compositor.h"
#include "script/dispatcher.h"
#include "script/layer_trans.h"
#include "script/scenario_loader.h"
#include "base/config.h"
#include "tests/support/scene.h"
#include "tests/support/script_stepper.h"

namespace {

constexpr u16 kW = 1280, kH = 720;

u32 Pattern(u32 x, u32 y) { return (x * 5 + y * 3) & 0xFFFFFF; }

// A game of `layers` layers, all in the first range, running `loop` again
// and again.
struct CommandLoop {
    ScriptStepper Stepper;
    std::unique_ptr<TestScene> Scene;

    CommandLoop(u32 layers, const std::string& command)
        : Stepper("ObjKazu = " + std::to_string(layers) + "\nObjStockB = " + std::to_string(layers) +
                  "\nObjStockC = " + std::to_string(layers) + "\nCgbKazu = 2\n")
    {
        SysConfigRec game = SysConfig;
        SceneConfig c;
        c.Layers = layers;
        c.MsgStart = c.MsgEnd = layers;
        Scene = std::make_unique<TestScene>(c);
        SysConfig = game;
        Stepper.Add(".seen 0\n@top:\n" + command + "\nGOTO @top\n");
        Stepper.Load();
    }
    ~CommandLoop()
    {
        UnloadScenario(*Stepper.Ctx);
        Stepper.Loaded = false;
        Scene.reset();
    }
    // The command and its GOTO.
    void Once()
    {
        RunScriptCommand(*Stepper.Ctx, 0);
        RunScriptCommand(*Stepper.Ctx, 0);
    }
};

// The picture is 1280x720 (argument 1) or a tenth of it each way, which
// stays in the cache.
void TransRender30(benchmark::State& state)
{
    u16 w = state.range(0) ? kW : kW / 10, h = state.range(0) ? kH : kH / 10;
    CgHolder src;
    MakeGdipCg(src.get(), w, h, Pattern, [](u32 x, u32) { return u8(x); });
    TransArgs t;
    t.W = t.SW = w;
    t.H = t.SH = h;
    t.Angle = 30.0;
    t.Smooth = 4;
    CgHolder dest;
    for (auto _ : state) {
        TransRender(dest.get(), false, src.get(), t, nullptr, nullptr);
        benchmark::DoNotOptimize(dest.Cg.Block);
    }
    if (!dest.Cg.Block) state.SkipWithError("no picture rendered");
}
BENCHMARK(TransRender30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The bytes of a 1280x720 masked block-backed picture: rows and mask.
size_t MaskedPictureBytes() { return size_t(CgRowBytes(kW)) * kH + size_t(kW) * kH; }

void CopyObjMasked(benchmark::State& state)
{
    CommandLoop loop(8, "CopyOBJ 2, 1");
    MakeCg(&loop.Scene->Layer(1).Half[1].Cg, kW, kH, Pattern, [](u32 x, u32) { return u8(x); });
    for (auto _ : state) loop.Once();
    if (!loop.Scene->Layer(2).Half[1].Cg.Block) state.SkipWithError("nothing copied");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MaskedPictureBytes()));
}
BENCHMARK(CopyObjMasked)->Unit(benchmark::kMicrosecond);

void MemcpyMaskedPicture(benchmark::State& state)
{
    std::vector<u8> from(MaskedPictureBytes(), 7), to(MaskedPictureBytes());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(MemcpyMaskedPicture)->Unit(benchmark::kMicrosecond);

void AllObjPosDestOffset64(benchmark::State& state)
{
    CommandLoop loop(64, "AllObjPosDestOffset 1, 1, 0");
    for (u32 i = 0; i < 64; ++i) loop.Scene->Put(i, 0, 16, 16, Pattern(i, i), 0, 0);
    for (auto _ : state) loop.Once();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AllObjPosDestOffset64)->Unit(benchmark::kMicrosecond);

} // namespace
