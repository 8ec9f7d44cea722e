// Blitter throughput on a 1280x720 frame, in pixels per second, next to
// memcpy of the frame (the bandwidth limit), each blitter's scalar form
// (the per-pixel arithmetic the vector paths are held to) and pixman where
// it has the operation (the masked blend as OVER through an a8 mask onto
// 24-bit rows, the copy and the fill as SRC, nearest scaling through a
// transform) on the same buffers. The Ratio benchmarks time both sides in
// turn; the _bands forms draw in four bands on the band threads.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_bands.h"
#include "gfx/blit.h"
#include "gfx/blit_clip.h"
#include "platform/plat_clock.h"

namespace {

constexpr u16 kW = 1280, kH = 720;
constexpr double kPixels = double(kW) * kH;

struct Frame {
    CgBuffer Dest, Src, Plain;
    MskBuffer Rule;
    std::vector<u8> A8; // the source mask at pixman's stride, top row first
    pixman_image_t* PixDest = nullptr;
    pixman_image_t* PixSrc = nullptr;
    pixman_image_t* PixMask = nullptr;

    Frame()
    {
        CreateDibCg(&Dest, kW, kH);
        CreateBlankCg(&Src, kW, kH, true);
        CreateBlankCg(&Plain, kW, kH, false);
        CreateMaskPlane(&Rule, kW, kH);
        std::mt19937 rng(1);
        size_t rows = CgRowBytes(kW) * kH;
        for (size_t i = 0; i < rows; ++i) {
            Dest.Pixels[i] = u8(rng());
            Src.Pixels[i] = Plain.Pixels[i] = u8(rng());
        }
        // A mask with opaque, clear and soft areas, as a character picture has.
        for (u32 y = 0; y < kH; ++y)
            for (u32 x = 0; x < kW; ++x) {
                u32 v = (x * 7 + y * 3) % 512;
                *CgMaskPtr(&Src, x, y) = u8(v < 128 ? 0 : v < 256 ? v - 128 : 255);
                *MskPixelPtr(&Rule, i32(x), i32(y)) = u8(x ^ y);
            }
        u32 a8Stride = (kW + 3) & ~3u;
        A8.assign(size_t(a8Stride) * kH, 0);
        for (u32 y = 0; y < kH; ++y)
            for (u32 x = 0; x < kW; ++x) A8[size_t(y) * a8Stride + x] = *CgMaskPtr(&Src, x, y);
        // pixman reads rows top first; the engine's rows are bottom first, so
        // both images are given the same memory with a negative stride.
        int stride = int(CgRowBytes(kW));
        auto lastRow = [&](CgBuffer& cg) { return reinterpret_cast<uint32_t*>(cg.Pixels + size_t(kH - 1) * stride); };
        PixDest = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, lastRow(Dest), -stride);
        PixSrc = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, lastRow(Src), -stride);
        PixMask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(A8.data()), int(a8Stride));
    }
    ~Frame()
    {
        pixman_image_unref(PixDest);
        pixman_image_unref(PixSrc);
        pixman_image_unref(PixMask);
        ReleaseCgBuffer(&Dest);
        ReleaseCgBuffer(&Src);
        ReleaseCgBuffer(&Plain);
        ReleaseMsk(&Rule);
    }
};

Frame& TheFrame()
{
    static Frame f;
    return f;
}

const Rect kAll{0, 0, kW, kH};

void Memcpy(Frame& f) { std::memcpy(f.Dest.Pixels, f.Plain.Pixels, size_t(CgRowBytes(kW)) * kH); }
void Opaque(Frame& f) { BltOpaque(&f.Dest, 0, 0, &f.Plain, &kAll); }
void Masked(Frame& f)
{
    u8 status;
    BltLayerPlain(&f.Dest, 0, 0, &f.Src, &kAll, 200, nullptr, &status);
}
void Pixman(Frame& f)
{
    pixman_image_composite32(PIXMAN_OP_OVER, f.PixSrc, f.PixMask, f.PixDest, 0, 0, 0, 0, 0, 0, kW, kH);
}

// The scalar forms: the per-pixel arithmetic over the same rows, the
// source's mask at opacity 200.
template <class Pixel> void ScalarMaskedRows(Frame& f, Pixel pixel)
{
    PixelRows d(f.Dest), s(f.Src);
    for (i32 y = 0; y < kH; ++y) {
        u8* dp = d.Row(y);
        const u8* sp = s.Row(y);
        const u8* mp = s.MaskRow(y);
        for (i32 x = 0; x < kW; ++x) pixel(dp + 3 * x, sp + 3 * x, u8(u32(mp[s.Mask.Step * size_t(x)]) * 200 >> 8));
    }
}
void ScalarMasked(Frame& f)
{
    ScalarMaskedRows(f, [](u8* d, const u8* s, u8 a) {
        if (a) PixelBlendToward(d, s, a);
    });
}
const i16 kColour[9] = {40, -20, 0, 5, 0, -5, 150, 100, 80};
void Colour(Frame& f)
{
    u8 status;
    BltLayer(&f.Dest, 0, 0, &f.Src, &kAll, 200, kColour, 0, nullptr, &status);
}
void ScalarColour(Frame& f)
{
    ScalarMaskedRows(f, [](u8* d, const u8* s, u8 a) { BlendColoured(d, s, a, kColour, false); });
}
void Rule(Frame& f)
{
    u8 status;
    BltRulePlain(&f.Dest, 0, 0, &f.Plain, &kAll, &f.Rule, 0, 0, 5, 128, &status);
}
// The rule's alpha as the wipe computes it, then the pixel blend.
void ScalarRule(Frame& f)
{
    PixelRows d(f.Dest), s(f.Plain);
    u8 table[256];
    double k = 5 / 10.0 + 1.0, c = (k * 255.0 - 255.0) / 2.0;
    for (i32 r = 0; r < 256; ++r) {
        double a = std::trunc((2.0 * 128 - 255.0 + r) * k - c);
        table[r] = u8(a <= 0 ? 0 : (a > 255 ? 255 : a));
    }
    for (i32 y = 0; y < kH; ++y) {
        u8* dp = d.Row(y);
        const u8* sp = s.Row(y);
        for (i32 x = 0; x < kW; ++x) {
            u8 a = table[*MskPixelPtr(&f.Rule, x, y)];
            if (a) PixelBlendToward(dp + 3 * x, sp + 3 * x, a);
        }
    }
}
// Nearest scaling of a 640 x 360 quarter of the source to the frame.
const Rect kQuarter{0, 0, kW / 2, kH / 2};
void Nearest(Frame& f)
{
    u8 status;
    BltScaledPlain(&f.Dest, &kAll, &f.Src, &kQuarter, 200, nullptr, &status, nullptr);
}
void ScalarNearest(Frame& f)
{
    PixelRows d(f.Dest), s(f.Src);
    for (i32 y = 0; y < kH; ++y) {
        i32 sy = kH / 2 - 1 - y / 2;
        u8* dp = d.Row(kH - 1 - y);
        const u8* sp = s.Row(sy);
        const u8* mp = s.MaskRow(sy);
        for (i32 x = 0; x < kW; ++x) {
            u8 a = u8(u32(mp[s.Mask.Step * size_t(x / 2)]) * 200 >> 8);
            if (a) PixelBlendToward(dp + 3 * x, sp + 3 * (x / 2), a);
        }
    }
}
void PixmanNearest(Frame& f)
{
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(f.PixSrc, &t);
    pixman_image_set_transform(f.PixMask, &t);
    pixman_image_set_filter(f.PixSrc, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_filter(f.PixMask, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_OVER, f.PixSrc, f.PixMask, f.PixDest, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_set_transform(f.PixSrc, nullptr);
    pixman_image_set_transform(f.PixMask, nullptr);
}
void Fill(Frame& f) { FillCgRect(&f.Dest, &kAll, 0x102030); }
void ScalarFill(Frame& f)
{
    PixelRows d(f.Dest);
    const u8 px[3] = {0x30, 0x20, 0x10};
    for (i32 y = 0; y < kH; ++y) {
        u8* dp = d.Row(y);
        for (size_t i = 0; i < 3 * size_t(kW); ++i) dp[i] = px[i % 3];
    }
}
void PixmanFill(Frame& f)
{
    pixman_color_t c{0x1010, 0x2020, 0x3030, 0xFFFF};
    pixman_rectangle16_t r{0, 0, kW, kH};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, f.PixDest, &c, 1, &r);
}
void PixmanCopy(Frame& f)
{
    pixman_image_composite32(PIXMAN_OP_SRC, f.PixSrc, nullptr, f.PixDest, 0, 0, 0, 0, 0, 0, kW, kH);
}

// The same blit drawn in four bands on the band threads.
template <void (*Op)(Frame&)> void InBands(Frame& f)
{
    u32 saved = PaintBands.load();
    PaintBands = kMaxPaintBands;
    {
        PaintBandScope scope;
        Op(f);
    }
    PaintBands = saved;
}

template <void (*Op)(Frame&)> void BM_Frame(benchmark::State& state)
{
    Frame& f = TheFrame();
    for (auto _ : state) {
        Op(f);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Rule(benchmark::State& state)
{
    Frame& f = TheFrame();
    u8 progress = 0;
    for (auto _ : state) {
        u8 status;
        BltRulePlain(&f.Dest, 0, 0, &f.Plain, &kAll, &f.Rule, 0, 0, 5, progress += 7, &status);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Colour(benchmark::State& state)
{
    Frame& f = TheFrame();
    i16 colour[9] = {40, -20, 0, 5, 0, -5, 150, 100, 80};
    for (auto _ : state) {
        u8 status;
        BltLayer(&f.Dest, 0, 0, &f.Src, &kAll, 200, colour, 0, nullptr, &status);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Times a and b in turn, each warm over a few frames; reports time(b) /
// time(a).
template <void (*A)(Frame&), void (*B)(Frame&)> void BM_Ratio(benchmark::State& state)
{
    constexpr int kRepeats = 8;
    if (!BenchBandThreads()) {
        state.SkipWithError("the band threads could not be started");
        return;
    }
    Frame& f = TheFrame();
    i64 ta = 0, tb = 0;
    for (auto _ : state) {
        A(f);
        i64 t0 = PlatPerfCounter();
        for (int i = 0; i < kRepeats; ++i) A(f);
        benchmark::ClobberMemory();
        i64 t1 = PlatPerfCounter();
        B(f);
        i64 t2 = PlatPerfCounter();
        for (int i = 0; i < kRepeats; ++i) B(f);
        benchmark::ClobberMemory();
        tb += PlatPerfCounter() - t2;
        ta += t1 - t0;
    }
    ta /= kRepeats;
    tb /= kRepeats;
    state.counters["ratio"] = ta ? double(tb) / double(ta) : 0.0;
    state.counters["ms_a"] = 1e3 * double(ta) / double(PlatPerfFrequency()) / double(state.iterations());
    state.counters["ms_b"] = 1e3 * double(tb) / double(PlatPerfFrequency()) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Frame<Memcpy>)->Name("memcpy_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame<Opaque>)->Name("BltOpaque")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame<Masked>)->Name("BltLayerPlain_mask_opacity")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame<Pixman>)->Name("pixman_over_a8_r8g8b8")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rule)->Name("BltRulePlain")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour)->Name("BltLayer_colour")->Unit(benchmark::kMillisecond);
// Masked blit against pixman: ratio = pixman time / engine time (target >= 5).
BENCHMARK(BM_Ratio<Masked, Pixman>)->Name("ratio_pixman_over_masked")->Unit(benchmark::kMillisecond);
// Opaque blit against memcpy: ratio = engine time / memcpy time (target <= 1.5).
BENCHMARK(BM_Ratio<Memcpy, Opaque>)->Name("ratio_opaque_over_memcpy")->Unit(benchmark::kMillisecond);
// Each blitter against its scalar form (ratio = scalar time / engine time)
// and against pixman (ratio = pixman time / engine time), in one band and
// in four.
#define VANU_BLIT_RATIO(a, b, name)                                                                                \
    BENCHMARK(BM_Ratio<a, b>)->Name(name)->Unit(benchmark::kMillisecond);                                          \
    BENCHMARK(BM_Ratio<InBands<a>, b>)->Name(name "_bands")->Unit(benchmark::kMillisecond)
VANU_BLIT_RATIO(Masked, ScalarMasked, "ratio_scalar_over_masked");
VANU_BLIT_RATIO(Masked, Pixman, "ratio_pixman_over_masked");
VANU_BLIT_RATIO(Colour, ScalarColour, "ratio_scalar_over_colour");
VANU_BLIT_RATIO(Rule, ScalarRule, "ratio_scalar_over_rule");
VANU_BLIT_RATIO(Nearest, ScalarNearest, "ratio_scalar_over_nearest");
VANU_BLIT_RATIO(Nearest, PixmanNearest, "ratio_pixman_over_nearest");
VANU_BLIT_RATIO(Fill, ScalarFill, "ratio_scalar_over_fill");
VANU_BLIT_RATIO(Fill, PixmanFill, "ratio_pixman_over_fill");
VANU_BLIT_RATIO(Opaque, PixmanCopy, "ratio_pixman_over_opaque");
