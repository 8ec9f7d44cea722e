// The movie player on an injected clock: frames whose successor is already
// due are dropped, the movie stops once its last frame's time has passed,
// and the shown frame and its placement go away at the close.
#include <gtest/gtest.h>

#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "platform/plat_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_game.h"

namespace {

constexpr u64 kBoundMs = 10000; // real time; only a stuck decode thread meets it

// Waits in real time until the player has shown n frames (and dropped the
// ones before them).
bool AwaitShown(u32 n)
{
    u64 end = PlatRealMs() + kBoundMs;
    while (PlatMovieCurrentStats().FramesShown < n && PlatRealMs() < end) PlatSleepMs(1);
    return PlatMovieCurrentStats().FramesShown >= n;
}

bool AwaitStopped()
{
    u64 end = PlatRealMs() + kBoundMs;
    while (PlatMovieMode() == kMovieModePlaying && PlatRealMs() < end) PlatSleepMs(1);
    return PlatMovieMode() == kMovieModeStopped;
}

TEST(MoviePlayer, LateFramesAreDroppedAndTheMovieStopsAfterItsLastFrame)
{
    TempDir dir;
    PlatMovieSpec movie; // 160 x 120, 10 frames a second
    movie.Seconds = 1;
    movie.Colours = {0x00FF00};
    movie.ToneHz = 0; // no sound: the movie runs on the platform clock
    ASSERT_TRUE(PlatWriteTestMovie(dir / "m.avi", movie));

    FakeClock clock;
    ASSERT_TRUE(PlatMovieOpen(dir / "m.avi", Rect{}, 1.0f));
    EXPECT_EQ(PlatMovieMode(), kMovieModePlaying);
    Rect place;
    std::shared_ptr<const PlatMovieFrame> f = PlatMovieShownFrame(&place);
    ASSERT_TRUE(f) << "the open shows the first frame";
    EXPECT_EQ(f->Width, 160u);
    EXPECT_EQ(f->Height, 120u);
    EXPECT_EQ(place.right, 160) << "an empty placement is the movie's own size at the top left";
    EXPECT_EQ(place.bottom, 120);
    const u8* px = &f->Bgr[(60 * 160 + 80) * 3];
    EXPECT_NEAR(px[1], 255, 8);
    EXPECT_NEAR(px[0], 0, 8);

    // At 450 ms frames 1 to 3 (100 to 400 ms) are past; frame 4 is on time.
    clock.AdvanceMs(450);
    ASSERT_TRUE(AwaitShown(2));
    EXPECT_EQ(PlatMovieCurrentStats().FramesDropped, 3u);
    EXPECT_EQ(PlatMovieMode(), kMovieModePlaying);

    // At 1 s every frame left is past, the last one's time included.
    clock.AdvanceMs(550);
    ASSERT_TRUE(AwaitStopped());
    PlatMovieStats s = PlatMovieCurrentStats();
    EXPECT_EQ(s.FramesShown, 2u);
    EXPECT_EQ(s.FramesDropped, 8u);
    EXPECT_TRUE(PlatMovieShownFrame(nullptr)) << "the last frame stays on show until the close";

    PlatMovieClose();
    EXPECT_FALSE(PlatMovieShownFrame(nullptr));
    EXPECT_EQ(PlatMovieMode(), kMovieModeStopped);
    EXPECT_TRUE(PlatJoinThreads(u32(kBoundMs), nullptr)) << "the decode thread ended at the close";
}

TEST(MoviePlayer, AFrameOnTimeIsShownWhenItsTimeComes)
{
    TempDir dir;
    PlatMovieSpec movie;
    movie.Seconds = 0.5;
    movie.ToneHz = 0;
    ASSERT_TRUE(PlatWriteTestMovie(dir / "m.avi", movie));
    FakeClock clock;
    ASSERT_TRUE(PlatMovieOpen(dir / "m.avi", Rect{10, 20, 30, 40}, 1.0f));
    Rect place;
    PlatMovieShownFrame(&place);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.bottom, 40);
    for (u32 frame = 1; frame < 5; ++frame) {
        clock.AdvanceMs(100);
        ASSERT_TRUE(AwaitShown(frame + 1)) << frame;
    }
    clock.AdvanceMs(100);
    ASSERT_TRUE(AwaitStopped());
    EXPECT_EQ(PlatMovieCurrentStats().FramesDropped, 0u);
    EXPECT_EQ(PlatMovieCurrentStats().FramesShown, 5u);
    PlatMovieClose();
    EXPECT_TRUE(PlatJoinThreads(u32(kBoundMs), nullptr));
}

} // namespace
