// The shake commands in scripts, with their machines on threads of their
// own, the paint pass on another and the test as the main thread that
// presents: a layer shake ends while the script holds a batch open, and a
// screen shake's presents read back moved, the border filled.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "effects/effect_thread.h"
#include "gfx/compositor.h"
#include "platform/plat_clock.h"
#include "platform/plat_present.h"
#include "platform/plat_thread.h"
#include "base/input.h"
#include "base/locks.h"
#include "base/threads.h"
#include "tests/support/await.h"
#include "tests/support/save_game.h"

namespace {

// Moves the fake clock on by 1 ms every real ms while the test thread is
// inside a scheduler pass that runs on while a batch is open.
struct ClockDriver {
    explicit ClockDriver(FakeClock& clock) : Thread([this, &clock] {
        while (!Stop.load()) {
            clock.AdvanceMs(1);
            PlatSleepMs(1);
        }
    })
    {
    }
    ~ClockDriver()
    {
        Stop = true;
        Thread.join();
    }
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

SceneConfig SoftwarePresenter()
{
    SceneConfig c = SaveGameScene();
    c.DirectX = 0; // borders in the background colour
    return c;
}

struct ShakeGame {
    ShakeGame() : G("", SoftwarePresenter()) { Threads = ThreadCount.load(); }
    ~ShakeGame()
    {
        RaiseEffectStopAll();
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; })) << "shake threads left running";
        PlatRunningThreads(); // joins the ended shake threads
        ResetEffectCounts();
        SkipActive = 0;
    }
    // Runs the script, the clock going on by 5 ms a pass, until it parks.
    bool RunToPark()
    {
        u32 park = G.Stepper.Place(0, "park");
        return Await([&] {
            G.Scene->Window.Clock.AdvanceMs(5);
            G.Stepper.Pass();
            return G.Stepper.Main().Pc == park;
        });
    }

    SaveGame G;
    u32 Threads = 0;
};

struct Pixel {
    u8 B, G, R;
    bool operator==(const Pixel&) const = default;
};

Pixel ClientAt(i32 x, i32 y)
{
    std::vector<u8> bgr;
    i32 w = 0, h = 0;
    if (!PlatPresenterReadClient(bgr, &w, &h) || x >= w || y >= h) return Pixel{1, 2, 3};
    const u8* p = &bgr[(size_t(y) * w + x) * 3];
    return Pixel{p[0], p[1], p[2]};
}

constexpr Pixel kRed{0x00, 0x00, 0xFF};
constexpr Pixel kBackground{0x30, 0x20, 0x10}; // the scene's 0x102030

TEST(ShakeCommands, ALayerShakeEndsWhileTheScriptHoldsABatchOpen)
{
    ShakeGame s;
    // The shake's one waypoint holds the rest offset for 50 ms; the script
    // meanwhile opens a batch with LoadOBJ and waits for the effect.
    s.G.Stepper.Add(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\nObjShake 0, 50, 0, 0\nDisp\n"
                    "LoadOBJ 1, \"blue.cg\"\nWaitEffect\nDisp\n@park:\nGOTO @park\n");
    s.G.Stepper.Load();
    ClockDriver clock(s.G.Scene->Window.Clock);
    ASSERT_TRUE(s.RunToPark()) << "WaitEffect returned";
    EXPECT_EQ(EffectCountAll.load(), 0u);
    CsHold render(RenderLock);
    const ObjHalf& h = TheCompositor.LayerArray[0].Half[0];
    EXPECT_EQ(h.DestRect.left, 0) << "at rest";
    EXPECT_EQ(h.DestRect.top, 0);
    EXPECT_EQ(h.KindCount[kTweenDest], 0);
}

TEST(ShakeCommands, AScreenShakePresentsThePictureMovedAndFillsTheBorder)
{
    struct Case {
        const char* Command;
        Pixel Border; // the uncovered client at (3, 3), above the moved picture
    } cases[] = {
        {"ShakeBC", kBackground},
        {"Shake", kRed}, // the picture tiled from the client's origin
    };
    for (const Case& c : cases) {
        ShakeGame s;
        // To (8, 4) in 20 ms, held there until the test stops it.
        s.G.Stepper.Add(std::string(".seen 0\nLoadOBJ 0, \"red.cg\"\nShowOBJ 0, 1\nDisp\n") + c.Command +
                        " 20, 8, 4, 100000, 8, 4\nDisp\n@park:\nGOTO @park\n");
        s.G.Stepper.Load();
        ASSERT_TRUE(s.RunToPark()) << c.Command;
        TestWindow& w = s.G.Scene->Window;
        ASSERT_TRUE(Await([&] {
            w.Clock.AdvanceMs(5);
            w.Pump();
            return ClientAt(8, 4) == kRed && ClientAt(23, 11) == kRed;
        })) << c.Command << ": the picture moved by (8, 4)";
        EXPECT_EQ(ClientAt(24, 12), kBackground) << c.Command << ": the picture's own background";
        EXPECT_EQ(ClientAt(3, 3), c.Border) << c.Command << ": the border";
        EXPECT_EQ(TheCompositor.BgBrushPattern.load(), c.Border == kRed ? 1 : 0) << c.Command;
        RaiseEffectStopAll();
        ASSERT_TRUE(Await([&] {
            w.Pump();
            return EffectCountAll.load() == 0 && ClientAt(0, 0) == kRed && ClientAt(16, 8) == kBackground;
        })) << c.Command << ": back at rest";
        EXPECT_EQ(TheCompositor.ScreenShakeOffset[0].load(), 0);
        EXPECT_EQ(TheCompositor.BgBrushPattern.load(), 0) << c.Command;
    }
}

} // namespace
