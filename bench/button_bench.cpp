// Buttons: one hover pass's hit test over 64 buttons (32 on scaled, masked
// layer pictures, 32 rectangles) at 1280x720 with its locks, and the idle
// engine with those buttons defined.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "script/buttons.h"
#include "base/input.h"
#include "tests/support/run_engine.h"
#include "tests/support/scene.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kW = 1280, kH = 720, kLayerButtons = 32, kRectButtons = 32;

void BM_ButtonHitPass(benchmark::State& state)
{
    SceneConfig c;
    c.W = kW;
    c.H = kH;
    c.Layers = kLayerButtons + 2;
    c.MsgStart = kLayerButtons + 1;
    c.MsgEnd = kLayerButtons + 2;
    TestScene scene(c);
    AllocButtons(kLayerButtons + kRectButtons);
    // Layer pictures of 80x45 with a round mask, drawn twice their size on
    // an 8x4 grid; rectangles of the same cells over them.
    for (u32 i = 0; i < kLayerButtons; ++i) {
        i32 x = i32(i % 8) * 160, y = i32(i / 8) * 90;
        ObjHalf& h = scene.Put(1 + i, 0, 80, 45, 0x808080, x, y, [](u32 px, u32 py) {
            i32 dx = i32(px) - 40, dy = i32(py) - 22;
            return dx * dx + dy * dy < 20 * 20 ? 255 : 0;
        });
        h.DestRect = Rect{x, y, x + 160, y + 90};
        ButtonRec& b = Buttons[i];
        b.Kind = kButtonLayer;
        b.Layer = u16(1 + i);
        ButtonRec& r = Buttons[kLayerButtons + i];
        r.Kind = kButtonRect;
        r.Area = Rect{x + 40, y + 360, x + 120, y + 450};
    }
    ButtonCount = kLayerButtons + kRectButtons;
    u32 n = 0;
    for (auto _ : state) {
        MouseGamePos[0] = i32((n * 37) % kW);
        MouseGamePos[1] = i32((n * 53) % kH);
        ++n;
        ButtonHoverPass(0);
        benchmark::DoNotOptimize(HoverNo.load());
    }
    AllocButtons(0);
}
BENCHMARK(BM_ButtonHitPass)->Unit(benchmark::kMicrosecond);

// The engine idle in a menu's loop (as BM_IdleEngine), without buttons (0)
// and with the 64 buttons defined (1): process CPU time over 10 s of wall
// time, as a percentage of one core.
void BM_IdleEngineWithButtons(benchmark::State& state)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Idle Buttons") + "GameScreenW = 1280\nGameScreenH = 720\n"
                                                                 "ObjKazu = 40\nButtonKazu = 64\n");
    std::vector<u8> mask(80 * 45);
    for (u32 py = 0; py < 45; ++py)
        for (u32 px = 0; px < 80; ++px) {
            i32 dx = i32(px) - 40, dy = i32(py) - 22;
            mask[(44 - py) * 80 + px] = dx * dx + dy * dy < 20 * 20 ? 255 : 0;
        }
    std::vector<u8> file;
    BuildCg00(MakeImage(80, 45, [](u32, u32) { return 0x808080u; }), mask.data(), 0, 0, file);
    WriteBytesFile(game / "b.cg", file);
    std::string script = ".seen 0\nSetDisplay 0\n";
    for (u32 i = 0; i < kLayerButtons; ++i) {
        std::string l = std::to_string(1 + i);
        script += "LoadOBJ " + l + ", \"b.cg\"\nShowOBJ " + l + ", 1\n";
        if (state.range(0) == 0) continue;
        script += "SetButtonOBJ " + std::to_string(i) + ", 1, " + l + ", 0, -1, \"\", -1, \"\", -1, \"\", 0\n";
        i32 x = i32(i % 8) * 160, y = i32(i / 8) * 90 + 360;
        script += "SetButtonRect " + std::to_string(kLayerButtons + i) + ", 1, " + std::to_string(x) + ", " +
                  std::to_string(y) + ", " + std::to_string(x + 80) + ", " + std::to_string(y + 90) +
                  ", 0, -1, \"\", -1, \"\", -1, \"\", 0\n";
    }
    script += "Disp\n@idle:\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, script);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        EngineRunOptions o;
        o.Args = {game.Path};
        o.Autoplay = "wait 10000\nquit\nquit\n";
        EngineRun r = RunEngine(o);
        cpu = r.CpuSeconds;
        wall = r.WallSeconds;
    }
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_IdleEngineWithButtons)->ArgName("buttons")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
