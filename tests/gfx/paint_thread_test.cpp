// The paint thread and the frame clock as threads: scenes committed and
// waited for as the frame commands do, the headless shot of what is on
// screen, DISPLock, the dirty marks of effects, and the quit of the waits.
// Each case ends the engine's threads, so it runs in a child process and
// reports through its exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "effects/effects.h"
#include "effects/frame_clock.h"
#include "gfx/compositor.h"
#include "gfx/paint.h"
#include "platform/plat_clock.h"
#include "platform/plat_image.h"
#include "platform/plat_thread.h"
#include "platform/plat_timerqueue.h"
#include "platform/plat_window.h"
#include "app/autoplay_hooks.h"
#include "base/input.h"
#include "base/threads.h"
#include "base/timer.h"
#include "tests/support/scene.h"
#include "tests/support/test_game.h"

namespace {

constexpr u64 kBoundMs = 5000;
constexpr u32 kBg = 0x102030;
constexpr u32 kA = 0xC86432;
constexpr u32 kB = 0x3296FA;

bool Await(const std::function<bool()>& done)
{
    u64 end = PlatRealMs() + kBoundMs;
    while (!done()) {
        if (PlatRealMs() > end) return false;
        PlatSleepMs(1);
    }
    return true;
}

// A commit as the message commands make it: the paint clock expired, then
// the wait for the paint pass.
void CommitAndWait(TestScene& s)
{
    s.Commit();
    ExpirePaintClock();
    WaitFrameCommit();
}

// Pixels of the headless shot, 0x00RRGGBB.
struct ShotImage {
    PlatImage Img;
    bool Read(const std::string& path)
    {
        std::string bytes = ReadTextFile(path);
        return PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), Img);
    }
    u32 At(u32 x, u32 y) const
    {
        const u8* p = &Img.Bgr[size_t(Img.Height - 1 - y) * Img.Stride + 3 * x];
        return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
    }
};

} // namespace

TEST(PaintThread, ScenesCommittedThroughThePaintThreadAndTheShot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempDir dir;
            bool ok = true;
            {
                TestScene s;
                ok = StartWorker("PaintThread", PaintThread, true);
                s.Put(1, 0, 16, 12, kA, 0, 0);
                s.Put(2, 0, 16, 12, kB, 8, 6, [](u32, u32) { return u8(128); });
                s.Show(1);
                s.Show(2);
                CommitAndWait(s);
                ShotImage shot;
                ok = ok && WriteScreenShot((dir / "a.png").c_str()) && shot.Read(dir / "a.png");
                ok = ok && shot.Img.Width == 32 && shot.Img.Height == 24;
                ok = ok && shot.At(2, 2) == kA && shot.At(10, 8) == Toward(kA, kB, 127) &&
                     shot.At(20, 14) == Toward(kBg, kB, 127) && shot.At(30, 2) == kBg;
                // A fade of layer 1 from its old state to a new one, half way.
                s.Put(1, 1, 16, 12, kB, 0, 0);
                {
                    CsHold render(RenderLock);
                    s.Layer(1).EFMode = kEfFade;
                    s.Layer(1).EFAlpha = 100;
                }
                CommitAndWait(s);
                ok = ok && WriteScreenShot((dir / "b.png").c_str()) && shot.Read(dir / "b.png");
                ok = ok && shot.At(2, 2) == Toward(kA, kB, 100);
                ok = EndWorkerThreads() && ok;
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PaintThread, ADispUnderDispLockReturnsAndTheOwedFrameFollowsTheLift)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempDir dir;
            bool ok = true;
            {
                TestScene s;
                ok = StartWorker("PaintThread", PaintThread, true);
                s.Put(1, 0, 8, 8, kA, 0, 0);
                s.Show(1);
                CommitAndWait(s);
                SetDispLock(true);
                s.Put(1, 1, 8, 8, kB, 0, 0);
                CommitAndWait(s); // returns: the frame is taken
                ShotImage shot;
                ok = ok && WriteScreenShot((dir / "a.png").c_str()) && shot.Read(dir / "a.png") && shot.At(2, 2) == kA;
                s.Window.Clock.AdvanceMs(20); // past the frame interval
                SetDispLock(false);
                ok = ok && WriteScreenShot((dir / "b.png").c_str()) && shot.Read(dir / "b.png") && shot.At(2, 2) == kB;
                ok = EndWorkerThreads() && ok;
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PaintThread, TheFrameClockTurnsAnEffectsDirtyMarkIntoAFrame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            {
                TestScene s;
                TimerStartF(EffectClock);
                ok = StartWorker("PaintThread", PaintThread, true) && StartWorker("FrameClockThread", FrameClockThread, false);
                s.Put(1, 0, 8, 8, kA, 0, 0);
                s.Show(1);
                CommitAndWait(s);
                // The frame taken is composed once RenderLock is free again.
                auto frames = [] {
                    CsHold render(RenderLock);
                    return TheCompositor.FramesComposed.load();
                };
                u32 seen = frames();
                auto painted = [&] {
                    u32 now = frames();
                    bool more = now > seen;
                    seen = now;
                    return more;
                };
                // The driven clock goes on as a real one would, a ms a poll.
                auto ticking = [&](const std::function<bool()>& done) {
                    return Await([&] {
                        s.Window.Clock.AdvanceMs(1);
                        return done();
                    });
                };
                // An effect's change: the layer and the frame marked dirty.
                auto change = [&](u32 colour) {
                    CsHold render(RenderLock);
                    s.Put(1, 0, 8, 8, colour, 0, 0);
                    UpdateFrameBytes(kFrameDirty, 0);
                };
                change(kB);
                ok = ok && ticking(painted) && s.At(2, 2) == kB && !FrameFlag(kFrameDirty);
                // A drawing batch is open: the mark waits for it, however
                // long it stays.
                UpdateFrameBytes(kFrameOpen, kFrameCommit);
                change(kA);
                for (int i = 0; i < 40; ++i) {
                    s.Window.Clock.AdvanceMs(1);
                    PlatSleepMs(1);
                }
                ok = ok && FrameFlag(kFrameDirty) && !FrameFlag(kFrameCommit) && s.At(2, 2) == kB;
                UpdateFrameBytes(0, kFrameOpen);
                ok = ok && ticking(painted) && s.At(2, 2) == kA && !FrameFlag(kFrameDirty);
                ok = EndWorkerThreads() && ok;
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PaintThread, QuitEndsTheWaitForAFrameAndTheWaitAtTheGate)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            {
                TestScene s;
                // Threads held at a closed gate keep the paint pass waiting;
                // the commit's waiter waits for the paint pass.
                EffectGateWaiters = 1;
                ok = StartWorker("PaintThread", PaintThread, true);
                std::atomic<bool> returned{false};
                ok = ok && PlatStartThread("Committer", [&] {
                    CommitAndWait(s);
                    returned = true;
                });
                PlatSleepMs(30);
                ok = ok && !returned.load() && FrameFlag(kFrameCommit);
                ok = EndWorkerThreads() && ok && returned.load();
                EffectGateWaiters = 0;
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PaintThread, TheHideKeyWaitsForItsRepaint)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            {
                SceneConfig cfg;
                TestScene s(cfg);
                ok = StartWorker("PaintThread", PaintThread, true);
                s.Put(5, 0, 8, 8, kA, 0, 0);
                s.Show(5);
                CommitAndWait(s);
                MsgWndMode = 1;
                MsgWndHideState = 2;
                MsgWndObjShown = 1;
                KeyRoles[0x20] = kRoleHide;
                s.Window.Key("Space", true);
                s.Window.Clock.AdvanceMs(20); // past the frame interval
                s.Window.Passes(1);           // returns once the frame is taken
                ok = ok && MsgWndHideState.load() == 1 && !FrameFlag(kFrameCommit) && s.At(2, 2) == kBg;
                s.Window.Key("Space", false);
                ok = EndWorkerThreads() && ok;
            }
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
