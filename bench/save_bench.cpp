// Local saves of a 1280x720 game with 40 layers: a full-screen background
// and 39 sprites of 256x512 loaded from VANUCG00 files (stored by name and
// loaded again), plus the message window's engine-made pictures (the text
// and name layers and the two off-screen canvases, stored whole). The write
// is timed with and without the flush to disk; the load without its fixed
// settling pause after the effects have ended.
#include <benchmark/benchmark.h>

#include "gfx/compositor.h"
#include "script/local_save.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/save_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kW = 1280, kH = 720, kSprites = 39, kLayers = 48;

struct BenchGame {
    SaveGame Game;

    static SceneConfig Scene()
    {
        SceneConfig c;
        c.W = kW;
        c.H = kH;
        c.Layers = kLayers;
        c.MsgStart = 40;
        c.MsgEnd = kLayers;
        c.CgSlots = 4;
        c.Masks = 2;
        return c;
    }

    BenchGame()
        : Game("GameScreenW = 1280\nGameScreenH = 720\nObjKazu = 48\nObjStockB = 40\nObjStockC = 48\nCgbKazu = 4\n",
               Scene())
    {
        WritePicture("bg.cg", kW, kH, [](u32 x, u32 y) { return (x * 7) << 8 | y; });
        WritePicture("sprite.cg", 256, 512, [](u32 x, u32 y) { return x << 16 | (y & 0xFF); });
        std::string script = ".seen 0\nLoadOBJ 0, \"bg.cg\"\nShowOBJ 0, 1\n";
        for (u32 i = 1; i <= kSprites; ++i) {
            std::string n = std::to_string(i);
            script += "LoadOBJ " + n + ", \"sprite.cg\"\nShowOBJ " + n + ", 1\n";
        }
        script += "Disp\nCall @s\n@out:\nGOTO @out\n@s:\n@park:\nGOTO @park\n";
        Game.Stepper.Add(script);
        Game.Stepper.Load();
        Game.Stepper.RunToPark();
        // The message window's text and name pictures, drawn by the engine.
        auto text = [](u32 x, u32 y) { return (x ^ y) * 0x010101u; };
        auto ink = [](u32 x, u32 y) { return u8(x * y); };
        Game.Scene->Put(42, 0, kW, 200, 0, 0, 520, ink).CgSlotNo = kSlotRendered;
        Game.Scene->Put(45, 0, 400, 50, 0, 0, 470, ink).CgSlotNo = kSlotRendered;
        CsHold render(RenderLock);
        MakeCg(&TheCompositor.MsgWndCg[0], kW, 200, text, ink);
        MakeCg(&TheCompositor.MsgWndCg[1], 400, 50, text, ink);
    }

    template <class F> void WritePicture(const std::string& name, u32 w, u32 h, F colour)
    {
        std::vector<u8> file;
        BuildCg00(MakeImage(w, h, colour), nullptr, 0, 0, file);
        WriteBytesFile(Game.File(name), file);
    }
};

void LocalSaveWrite(benchmark::State& state)
{
    BenchGame b;
    SaveFileSync = state.range(0) != 0;
    for (auto _ : state)
        if (!b.Game.Save("bench.sav", 160, 90)) state.SkipWithError("the save failed");
    state.counters["file MB"] = double(b.Game.Bytes("bench.sav").size()) / (1 << 20);
    SaveFileSync = true;
}
BENCHMARK(LocalSaveWrite)->ArgName("fsync")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void LocalSaveLoad(benchmark::State& state)
{
    BenchGame b;
    if (!b.Game.Save("bench.sav", 160, 90)) state.SkipWithError("the save failed");
    std::string slot = b.Game.File("bench.sav");
    for (auto _ : state)
        if (!LoadLocalData(b.Game.Ctx(), slot)) state.SkipWithError("the load failed");
    state.counters["settle ms (not timed)"] = kLoadSettleMs;
}
BENCHMARK(LocalSaveLoad)->Unit(benchmark::kMillisecond);

} // namespace
