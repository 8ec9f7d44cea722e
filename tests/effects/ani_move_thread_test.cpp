// The animation-file player on its own thread over a clock the test moves:
// a once-played file runs to its last frame and stops the half (so that a
// wait on it ends), and two players started at once on two layers each play
// the file of their own start, frame by frame as the clock passes each
// frame's delay.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/ani_move.h"
#include "effects/effects.h"
#include "gfx/compositor.h"
#include "picture_tools.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "base/locks.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/scene.h"
#include "tests/support/test_game.h"

namespace {

constexpr u32 kFrameDelayMs = 20;
// Only a player that hangs meets this: a loaded machine (a sanitizer build
// beside other work) may leave a thread unscheduled for seconds.
constexpr u32 kHangBoundMs = 60000;

std::string WriteAnim(TempDir& dir, const char* name, u32 frames, u32 base)
{
    std::vector<AnimFrameIn> in;
    for (u32 i = 0; i < frames; ++i) {
        std::vector<u8> pic;
        BuildCg00(MakeImage(2, 2, [=](u32, u32) { return base + i; }), nullptr, 0, 0, pic);
        in.push_back({pic, kFrameDelayMs});
    }
    std::vector<u8> file;
    BuildAnim(in, 0, file);
    std::string path = dir / name;
    WriteBytesFile(path, file);
    return path;
}

struct PlayerRun {
    FakeClock Clock;
    TestScene Scene;
    TempDir Dir;
    u32 Threads = ThreadCount.load();
    size_t Registered = PlatRunningThreads();

    PlayerRun()
    {
        TimerStartF(EffectClock);
        TimerReset(EffectClock);
    }
    ~PlayerRun()
    {
        {
            CsHold render(RenderLock);
            for (u32 l = 0; l < TheCompositor.LayerCount; ++l)
                for (ObjHalf& h : TheCompositor.LayerArray[l].Half) h.AniMoveMode = 0;
        }
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == Threads; }));
        // Ended threads are joined as the registry is counted.
        EXPECT_TRUE(Await([&] { return PlatRunningThreads() <= Registered; }));
        TimerStop(EffectClock);
        EffectGate = 0;
    }
    ObjHalf& Show(u32 layer, u8 mode)
    {
        ObjHalf& h = Scene.Put(layer, 0, 2, 2, 0, 0, 0);
        CsHold render(RenderLock);
        h.SourceIsAnim = 1;
        h.AniMoveMode = mode;
        h.Trans = TransWindow{0, 0, 2, 2, 0.0};
        return h;
    }
    void Launch(u32 layer, const std::string& path)
    {
        ObjLayer* l = &TheCompositor.LayerArray[layer];
        AniMoveStart s{path, 0, 0};
        ASSERT_TRUE(PlatStartThread("AniMoveThread", [l, s] { AniMoveThread(l, s); }, &ThreadCount));
    }
    // Moves the clock on and lets the paint pass show each frame, until
    // cond holds.
    bool RunUntil(const std::function<bool()>& cond)
    {
        return Await([&] {
            Clock.AdvanceMs(5);
            CsHold render(RenderLock);
            for (u32 l = 0; l < TheCompositor.LayerCount; ++l)
                for (ObjHalf& h : TheCompositor.LayerArray[l].Half) h.FramePending = 0;
            return cond();
        });
    }
    template <class F> auto Locked(F f)
    {
        CsHold render(RenderLock);
        return f();
    }
};

TEST(AniMoveThread, AOncePlayedFileStopsOnItsLastFrame)
{
    for (u32 frames : {3u, 1u}) {
        PlayerRun r;
        std::string path = WriteAnim(r.Dir, "a.ani", frames, 0x700);
        ObjHalf& h = r.Show(1, 1);
        r.Launch(1, path);
        EXPECT_TRUE(Await([] { return EffectGateWaiters.load() == 1; })) << frames;
        EffectGate = 1;
        ASSERT_TRUE(r.RunUntil([&] { return h.AniMoveMode == 0; })) << frames;
        EXPECT_TRUE(Await([&] { return ThreadCount.load() == r.Threads; })) << frames;
        EXPECT_EQ(r.Locked([&] { return h.AniMoveFrame; }), frames - 1) << frames;
    }
}

TEST(AniMoveThread, TwoQuickStartsPlayTheirOwnFiles)
{
    PlayerRun r;
    std::string a = WriteAnim(r.Dir, "a.ani", 4, 0x100);
    std::string b = WriteAnim(r.Dir, "b.ani", 4, 0x200);
    ObjHalf& ha = r.Show(1, 2);
    ObjHalf& hb = r.Show(2, 2);
    r.Launch(1, a);
    r.Launch(2, b);
    EXPECT_TRUE(Await([] { return EffectGateWaiters.load() == 2; }));
    EffectGate = 1;
    // Both players left the gate: each took the clock, which stands, as its
    // start.
    ASSERT_TRUE(Await([] { return EffectGateWaiters.load() == 0; }, kHangBoundMs));
    // The clock passes one frame's delay at a time, and the paint pass lets a
    // frame through once both players drew theirs: each draws the next frame
    // of its own file, however late its thread runs.
    for (u32 frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        r.Clock.AdvanceMs(kFrameDelayMs);
        ASSERT_TRUE(Await([&] { return r.Locked([&] { return ha.FramePending.load() && hb.FramePending.load(); }); },
                          kHangBoundMs));
        r.Locked([&] {
            EXPECT_EQ(ha.AniMoveFrame, frame);
            EXPECT_EQ(hb.AniMoveFrame, frame);
            EXPECT_EQ(PixelAt(ha.Cg, 0, 0), 0x100u + frame);
            EXPECT_EQ(PixelAt(hb.Cg, 0, 0), 0x200u + frame);
            ha.FramePending = 0;
            hb.FramePending = 0;
            return 0;
        });
    }
}

} // namespace
