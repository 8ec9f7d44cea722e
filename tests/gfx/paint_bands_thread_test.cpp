// The band pool running: three band threads started as the engine starts
// them, every scene of the band table composed in four bands on them equal
// to one band, and the threads ended by the quit. In a child process, since
// it ends the engine's threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include "gfx/paint.h"
#include "gfx/paint_bands.h"
#include "base/threads.h"
#include "tests/support/paint_bands_cases.h"
#include "tests/support/scene.h"

TEST(PaintBandPool, FramesComposedOnThePoolEqualOneBandAndThePoolEndsWithTheQuit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (u32 i = 1; i < kMaxPaintBands; ++i) ok = StartWorker("PaintBandThread", PaintBandThread, true) && ok;
            for (int round = 0; round < 3; ++round)
                for (const BandScene& scene : BandScenes())
                    for (const BandArea& area : BandAreas()) {
                        std::vector<u8> one = ComposeInBands(scene, area, 1);
                        ok = ok && !one.empty() && ComposeInBands(scene, area, 4) == one;
                    }
            ok = EndWorkerThreads() && ok;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
