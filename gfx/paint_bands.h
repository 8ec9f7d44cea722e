// The paint pass's bands: a blit into a screen picture splits its rows into
// horizontal bands that a small pool of worker threads and the caller draw
// at once. Every band runs the blitter's own row code over its rows, so the
// bytes are those of one band; the split lives here alone, so that every
// blitter that calls ForEachBand gets it.
#pragma once
#include <atomic>
#include <utility>

#include "../platform/plat_types.h"

constexpr u32 kMaxPaintBands = 4;
// A blit is cut into this many bands per drawing thread, so that a thread
// the system holds back keeps only a small band waiting.
constexpr u32 kBandsPerThread = 8;
constexpr u32 kMaxBands = kMaxPaintBands * kBandsPerThread;
// Below this many pixels a band costs more to hand over than to draw.
constexpr u32 kBandMinPixelsDefault = 16384;

// Threads that draw the paint pass's bands (1 to kMaxPaintBands), set at
// start-up from the machine's cores; the band threads started are one
// fewer (the paint thread draws too). Tests set it (and the minimum pixels
// of a band) to compare splits.
extern std::atomic<u32> PaintBands;
extern std::atomic<u32> BandMinPixels;

u32 PaintBandsForCores(u32 cores);
// Sets PaintBands from the machine's cores.
void PaintBandsSetup();
// The pool's worker: draws the bands it can claim until QuitThreads.
void PaintBandThread();

// The blits of this thread split into bands while a scope is open (the
// paint pass holds one for its frame); every other blit draws as one band.
struct PaintBandScope {
    PaintBandScope();
    ~PaintBandScope();
    PaintBandScope(const PaintBandScope&) = delete;
    PaintBandScope& operator=(const PaintBandScope&) = delete;
    u32 Saved;
};

// Bands for rows [top, bottom) of the given width on this thread (up to
// kBandsPerThread per drawing thread, each of BandMinPixels at least): 1
// outside a band scope, for small areas and for a single row.
u32 BandsFor(i32 top, i32 bottom, i64 width);
// The first row of band k of n over [top, bottom).
inline i32 BandRow(i32 top, i32 bottom, u32 k, u32 n) { return top + i32(i64(bottom - top) * k / n); }

using BandBody = u8 (*)(void* context, i32 top, i32 bottom);
// Runs body over the n bands of [top, bottom) (pool threads and the caller
// together) and returns the OR of the results once every band is drawn.
u8 RunBands(i32 top, i32 bottom, u32 n, BandBody body, void* context);

// Runs f(top, bottom) -> u8 over the bands of the rows; the OR of its
// results (the blitters' per-pixel status bits).
template <class F> u8 ForEachBand(i32 top, i32 bottom, i64 width, F&& f)
{
    u32 n = BandsFor(top, bottom, width);
    if (n <= 1) return top < bottom ? f(top, bottom) : 0;
    auto call = [](void* ctx, i32 t, i32 b) -> u8 { return (*static_cast<F*>(ctx))(t, b); };
    return RunBands(top, bottom, n, call, &f);
}
