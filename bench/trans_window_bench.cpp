// Animation frames at 1280 x 720: the animation-file player's plain copy of
// a frame into its layer and a render through a trans window (zoomed, and
// zoomed and turned), each timed per frame under RenderLock; and the
// decode of a frame ahead from an animation file, PNG and JPEG, which the
// player does outside the lock and which has a 33 ms frame (30 per second)
// to fit in.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gfx/anim_file.h"
#include "gfx/cg_file.h"
#include "gfx/transform.h"
#include "picture_tools.h"
#include "platform/plat_image.h"
#include "base/locks.h"
#include "tests/support/test_game.h"

namespace {

constexpr u32 kW = 1280, kH = 720;
constexpr f64 kFrameBudgetMs = 33.0;

// A picture with gradients and some grain, so that it compresses as a
// photograph-like frame does rather than as a flat one.
PlatImage FrameImage()
{
    return MakeImage(kW, kH, [](u32 x, u32 y) {
        u32 grain = (x * 2654435761u ^ y * 40503u) >> 27;
        u32 r = (x * 255 / kW + grain) & 0xFF, g = (y * 255 / kH + grain) & 0xFF, b = ((x + y) / 8 + grain) & 0xFF;
        return r << 16 | g << 8 | b;
    });
}

// A one-frame animation file whose frame is a VANUCG01 picture holding a
// PNG or a JPEG.
struct AnimFixture {
    TempDir Dir;
    std::string Path;
    explicit AnimFixture(bool jpeg)
    {
        PlatImage img = FrameImage();
        std::vector<u8> encoded, pic, anim;
        bool ok = jpeg ? PlatEncodeJpeg(img.Width, img.Height, img.Bgr.data(), img.Stride, 90, encoded)
                       : PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, encoded);
        if (!ok) return;
        BuildCg01(encoded, {}, pic);
        BuildAnim({{pic, 33}}, 0, anim);
        Path = Dir / "frame.ani";
        WriteBytesFile(Path, anim);
    }
};

struct FrameSource {
    AnimFixture File{false};
    CgBuffer Frame;
    FrameSource()
    {
        PlatImageInit();
        if (!File.Path.empty()) AnimFileLoadFrame(&Frame, File.Path, 0, 0);
    }
    ~FrameSource() { ReleaseCgBuffer(&Frame); }
};

// The player's draw of a frame shown whole: a copy into the layer's picture.
void BM_FramePlainCopy(benchmark::State& state)
{
    FrameSource src;
    if (!src.Frame.Block) {
        state.SkipWithError("no frame");
        return;
    }
    CgBuffer dest;
    f64 total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            CsHold render(RenderLock);
            ReleaseCgBuffer(&dest);
            CopyCg(&dest, &src.Frame);
        }
        total += std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    ReleaseCgBuffer(&dest);
    state.counters["ms_per_frame"] = total / f64(state.iterations());
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_FramePlainCopy)->Unit(benchmark::kMillisecond);

struct WindowCase {
    const char* Name;
    f64 Angle;
    u8 Smoothing;
};
const WindowCase kWindows[] = {
    {"zoomed 4/3, smoothing 1 (the tweens' motion)", 0.0, 1},
    {"zoomed 4/3 and turned 15 degrees, smoothing 1", 15.0, 1},
    {"zoomed 4/3, smoothing 2 (the default end render)", 0.0, 2},
};

// A render through the window (160, 90, 960, 540) at the frame's size, as
// the player and the rendering trans-window tweens make it.
void BM_TransWindowDraw(benchmark::State& state)
{
    const WindowCase& c = kWindows[state.range(0)];
    state.SetLabel(c.Name);
    FrameSource src;
    if (!src.Frame.Block) {
        state.SkipWithError("no frame");
        return;
    }
    if (TransTurns(c.Angle)) AttachMaskBitmap(&src.Frame);
    CgBuffer dest;
    f64 total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            CsHold render(RenderLock);
            RotateCgGdip(&dest, &src.Frame, nullptr, nullptr, kW, kH, 160, 90, 960, 540, c.Angle, c.Smoothing);
        }
        total += std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    ReleaseCgBuffer(&dest);
    state.counters["ms_per_frame"] = total / f64(state.iterations());
    state.counters["budget_ms"] = 8.0;
}
BENCHMARK(BM_TransWindowDraw)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The decode of the next frame ahead (index read and picture decode), as a
// share of one 33 ms frame.
void BM_DecodeFrameAhead(benchmark::State& state)
{
    bool jpeg = state.range(0) == 1;
    state.SetLabel(jpeg ? "JPEG" : "PNG");
    PlatImageInit();
    AnimFixture file(jpeg);
    if (file.Path.empty()) {
        state.SkipWithError("no file");
        return;
    }
    CgBuffer frame;
    f64 total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        AnimFileLoadFrame(&frame, file.Path, 0, 0);
        total += std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ReleaseCgBuffer(&frame);
    }
    f64 ms = total / f64(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["share_of_33ms_frame"] = ms / kFrameBudgetMs;
}
BENCHMARK(BM_DecodeFrameAhead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
