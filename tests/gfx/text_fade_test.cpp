// The page fade of the message text on an injected clock.
#include <gtest/gtest.h>

#include "gfx/text_fade.h"
#include "tests/support/fake_clock.h"
#include "tests/support/text_fixture.h"

TEST(PageFade, LevelsOverTime)
{
    FakeClock clock;
    SetUseWindowsTimer(0);
    GameSpeedLevel = 0;
    MsgTextFade fade;
    TestPicture pic(8, 4);
    struct Step {
        i64 AtMs; // since the fade began; -1 starts the next fade with a fresh mask
        bool More;
        u8 Mask;
    } steps[] = {
        {0, true, 200},    // level 0, as the last one: nothing changes
        {10, true, 185},   // level 17: factor (0 - 17 - 1) mod 256 = 238
        {10, true, 185},   // the same level again
        {20, true, 171},   // level 34: factor 238
        {100, true, 79},   // level 170: factor 119
        {149, true, 53},   // level 253: factor 172
        {150, false, 53},  // over: the clock stops
        {-1, true, 196},   // next fade at 0 ms: level 0 after 253, factor 252
        {10, true, 182},   // level 17: factor 238
        {160, false, 182},
    };
    FillCgMask(&pic.Cg, 200);
    i64 now = 0;
    for (const Step& s : steps) {
        if (s.AtMs < 0) {
            FillCgMask(&pic.Cg, 200);
            now = 0;
        } else {
            clock.AdvanceMs(s.AtMs - now);
            now = s.AtMs;
        }
        EXPECT_EQ(MsgTextFadeStepOn(fade, &pic.Cg), s.More) << s.AtMs;
        EXPECT_EQ(pic.Mask(3, 2), s.Mask) << s.AtMs;
        EXPECT_EQ(pic.Mask(7, 0), s.Mask) << s.AtMs;
    }
    EXPECT_FALSE(TimerRunning(fade.Clock));

    // Without a picture only the clock runs.
    MsgTextFade bare;
    EXPECT_TRUE(MsgTextFadeStepOn(bare, nullptr));
    clock.AdvanceMs(50);
    EXPECT_TRUE(MsgTextFadeStepOn(bare, nullptr));
    EXPECT_EQ(bare.LastLevel, 85);
    clock.AdvanceMs(100);
    EXPECT_FALSE(MsgTextFadeStepOn(bare, nullptr));
}
