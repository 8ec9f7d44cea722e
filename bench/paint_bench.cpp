// The paint pass on a 1280 x 720 screen: a typical scene (a background,
// three masked sprites and a message window whose text is baked into a
// VANUCG00 picture made by the tools) composed whole and through a 200 x 100
// changed rectangle, and a heavy scene of 32 masked layers composed whole.
// Each case is timed in turn with a memcpy of the frame in the same run;
// the counters give milliseconds per frame and the ratios. range(1) is the
// number of bands the pass composes in (the band threads are started once
// and end with the process). The pass runs at the paint thread's priority,
// as in the engine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_bands.h"
#include "gfx/cg_file.h"
#include "gfx/paint.h"
#include "gfx/text_draw.h"
#include "platform/plat_text.h"
#include "platform/plat_thread.h"
#include "tests/support/scene.h"
#include "tests/support/text_fixture.h"
#include "tools/picture_tools.h"

namespace {

constexpr u16 kW = 1280, kH = 720;
constexpr u32 kLayers = 40, kMsgStart = 36;
const Rect kChanged{560, 540, 760, 640}; // 200 x 100, over a sprite and the message window

// A sprite's mask: opaque inside an ellipse with a soft edge 16 pixels wide.
u8 EllipseLevel(u32 x, u32 y, u32 w, u32 h)
{
    f64 dx = (f64(x) - w / 2.0) / (w / 2.0), dy = (f64(y) - h / 2.0) / (h / 2.0);
    f64 d = (1.0 - (dx * dx + dy * dy)) * (w < h ? w : h) / 4.0;
    return d <= 0 ? 0 : d >= 16 ? 255 : u8(d * 16);
}

void PutPicture(TestScene& s, u32 layer, u16 w, u16 h, i32 x, i32 y, const ColourAt& colour, const LevelAt& mask)
{
    CsHold render(RenderLock);
    ObjHalf& half = s.Layer(layer).Half[0];
    ObjLayerHalfReset(&half);
    MakeCg(&half.Cg, w, h, colour, mask);
    half.SrcRect = Rect{0, 0, w, h};
    half.DestRect = Rect{x, y, x + w, y + h};
    s.Layer(layer).Dirty = 1;
}

void PutSprite(TestScene& s, u32 layer, u16 w, u16 h, i32 x, i32 y, u32 seed)
{
    PutPicture(
        s, layer, w, h, x, y, [seed](u32 px, u32 py) { return ((px * 3 + seed) & 0xFF) << 16 | ((py * 5 + seed) & 0xFF) << 8 | seed; },
        [w, h](u32 px, u32 py) { return EllipseLevel(px, py, w, h); });
}

// The message window: a half-clear frame with two lines of text drawn by
// TextDraw, baked into one VANUCG00 file and read back as the game reads it;
// false when the text or the file did not come out.
bool PutMessageWindow(TestScene& s, u32 layer, u16 w, u16 h, i32 x, i32 y)
{
    TestFont font("ＭＳ ゴシック", 24);
    TestPicture text(w, h);
    TextDraw td;
    TextDrawSetup(&td, w - 40, h - 40, 32, true);
    const u8 white[3] = {255, 255, 255};
    std::string line = Cp932FromUtf8("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い"
                                     "じめじめした所でニャーニャー泣いていた事だけは記憶している。");
    for (const std::string& unit : CutTextUnits(line)) DrawTextChar(&td, &text.Cg, &font.Rec, white, 0, unit.c_str(), nullptr, 1);
    while (UpdateTextFadeMask(&td, &text.Cg)) {}
    TextDrawRelease(&td);
    if (RectIsEmpty(text.InkBox())) return false;
    PlatImage image = MakeImage(w, h, [&](u32 px, u32 py) {
        u32 ink = text.Mask(i32(px), i32(py));
        u32 frame = 0x203050;
        auto mix = [&](u32 shift) { return ((frame >> shift & 0xFF) * (255 - ink) + 255 * ink) / 255 << shift; };
        return mix(16) | mix(8) | mix(0);
    });
    std::vector<u8> mask(size_t(w) * h);
    for (u32 py = 0; py < h; ++py)
        for (u32 px = 0; px < w; ++px) {
            u8 ink = text.Mask(i32(px), i32(py));
            mask[size_t(h - 1 - py) * w + px] = ink > 200 ? ink : 200;
        }
    std::vector<u8> file;
    BuildCg00(image, mask.data(), 0, 0, file);
    CsHold render(RenderLock);
    ObjHalf& half = s.Layer(layer).Half[0];
    ObjLayerHalfReset(&half);
    if (!DecodeCg00(&half.Cg, file.data(), file.size())) return false;
    half.SrcRect = Rect{0, 0, w, h};
    half.DestRect = Rect{x, y, x + w, y + h};
    s.Layer(layer).Dirty = 1;
    return true;
}

SceneConfig BenchConfig()
{
    SceneConfig c;
    c.W = kW;
    c.H = kH;
    c.Layers = kLayers;
    c.MsgStart = kMsgStart;
    c.MsgEnd = kLayers;
    return c;
}

bool TypicalScene(TestScene& s)
{
    PutPicture(
        s, 0, kW, kH, 0, 0, [](u32 x, u32 y) { return (x / 5 & 0xFF) << 16 | (y / 3) << 8 | ((x + y) & 0xFF); }, nullptr);
    for (u32 i = 0; i < 3; ++i) PutSprite(s, 1 + i, 400, 640, i32(60 + 400 * i), 60, 40 * i);
    if (!PutMessageWindow(s, kMsgStart, 1200, 200, 40, 500)) return false;
    for (u32 n : {0u, 1u, 2u, 3u, kMsgStart}) s.Show(n);
    return s.Frame();
}

bool HeavyScene(TestScene& s)
{
    PutPicture(s, 0, kW, kH, 0, 0, [](u32 x, u32 y) { return (x ^ y) & 0xFFFFFF; }, nullptr);
    for (u32 i = 0; i < 32; ++i) {
        u32 col = i % 8, row = i / 8;
        PutSprite(s, 1 + i, 400, 400, i32(col * 130 - 60), i32(row * 140 - 60), 7 * i);
        s.Show(1 + i);
    }
    s.Show(0);
    return s.Frame();
}

// One committed frame that repaints the area.
void PaintArea(const Rect& area)
{
    {
        CsHold render(RenderLock);
        AddDirtyRect(&area);
    }
    UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    ExpirePaintClock();
    PaintFrame();
}

// The scene's clocks are driven by hand: timing is on the real clock. Each
// operation is timed over a few runs after one that warms the caches, so
// that the frame and the memcpy are each measured as they run back to back.
constexpr int kRepeats = 8;
f64 Seconds(void (*op)(const Rect&), const Rect& area)
{
    op(area);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i) op(area);
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - t0).count() / kRepeats;
}

f64 Ms(f64 seconds, i64 n) { return n ? 1e3 * seconds / f64(n) : 0.0; }

std::vector<u8> g_CopyFrom(size_t(CgRowBytes(kW)) * kH, 1), g_CopyTo(size_t(CgRowBytes(kW)) * kH);
void CopyFrame(const Rect&)
{
    std::memcpy(g_CopyTo.data(), g_CopyFrom.data(), g_CopyTo.size());
    benchmark::ClobberMemory();
}

// range(0): 0 the typical scene, 1 the heavy one. Each iteration times a
// memcpy of the frame, whole frames and (typical scene) frames of the
// changed rectangle in turn; the iteration's time is the whole frame's.
void BM_PaintFrame(benchmark::State& state)
{
    if (!BenchBandThreads()) {
        state.SkipWithError("the band threads could not be started");
        return;
    }
    TestScene s(BenchConfig());
    PaintBands = u32(state.range(1));
    // The engine composes on the paint thread at its priority (the band
    // threads run at the same): so does this thread while it is timed, the
    // memcpy included.
    PlatSetThreadPriority(PlatPriority::TimeCritical);
    bool heavy = state.range(0) != 0;
    if (!(heavy ? HeavyScene(s) : TypicalScene(s))) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    const Rect screen{0, 0, kW, kH};
    f64 whole = 0, copy = 0, rect = 0;
    for (auto _ : state) {
        copy += Seconds(CopyFrame, screen);
        if (!heavy) rect += Seconds(PaintArea, kChanged);
        f64 t = Seconds(PaintArea, screen);
        whole += t;
        state.SetIterationTime(t);
    }
    i64 n = state.iterations();
    state.counters["ms_whole_frame"] = Ms(whole, n);
    state.counters["ms_memcpy_frame"] = Ms(copy, n);
    state.counters["whole_over_memcpy"] = copy > 0 ? whole / copy : 0.0;
    if (!heavy) {
        state.counters["ms_200x100_rect"] = Ms(rect, n);
        state.counters["whole_over_rect"] = rect > 0 ? whole / rect : 0.0;
    }
    state.SetLabel(std::string(heavy ? "32 masked layers" : "typical scene") + ", " + std::to_string(PaintBands.load()) +
                   " bands");
    PaintBands = 1;
    PlatSetThreadPriority(PlatPriority::Normal);
}
BENCHMARK(BM_PaintFrame)
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
