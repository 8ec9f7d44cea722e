// The band threads for the benchmarks that compose in bands: started once
// for the process (they end with it).
#pragma once
#include "gfx/paint_bands.h"
#include "base/threads.h"

inline bool BenchBandThreads()
{
    static const bool started = [] {
        bool ok = true;
        for (u32 i = 1; i < kMaxPaintBands; ++i) ok = StartWorker("PaintBandThread", PaintBandThread, true) && ok;
        return ok;
    }();
    return started;
}
