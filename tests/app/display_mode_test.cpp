// The letterbox, the full-screen resolution choice and the accelerated
// presenter's texture size.
#include <gtest/gtest.h>

#include "gfx/present.h"
#include "app/display_mode.h"
#include "base/input.h"

// Checks the display arithmetic with plain numbers, without opening a window. The letterbox tests
// fit a game screen into a client area, the full-screen test picks a resolution from the screen
// and game sizes, and the texture test sizes the presenter's surface. Most expectations sit in
// tables whose rows are named or print their sizes on failure.
TEST(Letterbox, FitsTheGameScreenIntoTheClient)
{
    struct Case {
        const char* Name;
        bool Accelerated;
        u32 GameW, GameH;
        Rect Client;
        LtwhRect Expect;
        bool BarsAboveBelow;
    } cases[] = {
        {"exact ratio", true, 640, 480, {0, 0, 1280, 960}, {0, 0, 1280, 960}, false},
        {"exact ratio 16:9", true, 1280, 720, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, false},
        {"wider client: bars left and right", true, 640, 480, {0, 0, 1000, 480}, {180, 0, 640, 480}, false},
        {"taller client: bars above and below", true, 640, 480, {0, 0, 640, 600}, {0, 60, 640, 480}, true},
        {"scaled down", true, 1280, 720, {0, 0, 640, 480}, {0, 60, 640, 360}, true},
        {"odd remainder", true, 1280, 720, {0, 0, 1001, 500}, {56, 0, 888, 500}, false},
        {"4:3 game on a 16:10 client", true, 800, 600, {0, 0, 1680, 1050}, {140, 0, 1400, 1050}, false},
        {"software never above 1:1", false, 640, 480, {0, 0, 1280, 960}, {320, 240, 640, 480}, false},
        {"software scales down, bars above", false, 640, 480, {0, 0, 320, 600}, {0, 180, 320, 240}, true},
        {"software scales down, bars beside", false, 640, 480, {0, 0, 800, 240}, {240, 0, 320, 240}, false},
        {"software exact", false, 640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}, false},
        {"empty client", true, 640, 480, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        LtwhRect out;
        // A 1280x720 game in a 1001x500 client is limited by height: 500 * 1280 / 720 gives 888,
        // and (1001 - 888) / 2 gives a left edge of 56, both rounded down. The result is true only
        // for bars above and below; the unscaled software picture in 1280x960 has space on all
        // four sides and still expects false.
        bool bars = CalcLetterboxRectFor(c.Accelerated, c.GameW, c.GameH, c.Client, &out);
        EXPECT_EQ(bars, c.BarsAboveBelow) << c.Name;
        EXPECT_EQ(out.Left, c.Expect.Left) << c.Name;
        EXPECT_EQ(out.Top, c.Expect.Top) << c.Name;
        EXPECT_EQ(out.Width, c.Expect.Width) << c.Name;
        EXPECT_EQ(out.Height, c.Expect.Height) << c.Name;
    }
}

// Scales each game size by k eighths, from 1/8 up to 4 times, where a rounding slip would show as
// a bar one pixel wide.
TEST(Letterbox, ExactRatiosNeverLeaveABar)
{
    const u32 games[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1366, 768}, {1920, 1080}, {1280, 960}};
    for (const auto& g : games)
        for (u32 k = 1; k <= 32; ++k) {
            // Only whole pixel sizes keep the exact ratio. For 1366x768 that leaves multiples of
            // 4, the first being 683x384.
            if ((g[0] * k) % 8 || (g[1] * k) % 8) continue;
            Rect client{0, 0, static_cast<i32>(g[0] * k / 8), static_cast<i32>(g[1] * k / 8)};
            LtwhRect out;
            EXPECT_FALSE(CalcLetterboxRectFor(true, g[0], g[1], client, &out));
            EXPECT_EQ(out.Left, 0) << g[0] << "x" << g[1] << " at " << client.right;
            EXPECT_EQ(out.Top, 0) << g[0] << "x" << g[1] << " at " << client.right;
            EXPECT_EQ(out.Width, client.right);
        }
}

TEST(FullScreenSize, ChoosesAStandardSizeForTheScreen)
{
    struct Case {
        const char* Name;
        // The expected size can be smaller than the game: 900x700 on a 1600x1200 screen gives
        // 800x600. A portrait screen gets the sides swapped, 720x1280.
        u32 ScreenW, ScreenH, GameW, GameH, ExpectW, ExpectH;
    } cases[] = {
        {"16:9 screen, 16:9 game", 1920, 1080, 1280, 720, 1280, 720},
        {"16:9 screen, 4:3 game takes the smallest 16:9 size", 1920, 1080, 1024, 768, 1280, 720},
        {"16:9 screen, large game", 1920, 1080, 1920, 1080, 1920, 1080},
        {"16:9 screen, game bigger than the screen", 1920, 1080, 3840, 2160, 1920, 1080},
        {"4:3 screen, 800x600 game", 1600, 1200, 800, 600, 800, 600},
        {"4:3 screen, odd game", 1600, 1200, 900, 700, 800, 600},
        {"16:10 screen", 1920, 1200, 1280, 800, 1280, 800},
        {"5:4 screen with a small game uses 4:3", 1280, 1024, 800, 600, 800, 600},
        {"5:4 screen with a full-size game", 1280, 1024, 1280, 1024, 1280, 1024},
        {"1280x768 screen with a small game uses 16:10", 1280, 768, 1152, 720, 1152, 720},
        {"portrait screen", 1080, 1920, 1280, 720, 720, 1280},
        {"screen not in the table keeps its size", 1234, 567, 640, 480, 1234, 567},
    };
    for (const Case& c : cases) {
        // No row expects 0, so a side that is never written fails the comparison.
        u32 w = 0, h = 0;
        PickFullScreenSizeFor(c.ScreenW, c.ScreenH, c.GameW, c.GameH, &w, &h);
        EXPECT_EQ(w, c.ExpectW) << c.Name;
        EXPECT_EQ(h, c.ExpectH) << c.Name;
    }
}

// In mode 2 the longer side decides: 800x600 rounds 800 up to 1024 and uses it for both sides,
// while 4096 is already a power of two and stays. A 5000x100 game keeps its own size, as does
// 800x600 in mode 1.
TEST(TextureSize, GameSizeOrSquarePowerOfTwo)
{
    struct Case {
        u8 Mode;
        u32 GameW, GameH, ExpectW, ExpectH;
    } cases[] = {
        {2, 800, 600, 1024, 1024}, {2, 1280, 720, 2048, 2048}, {2, 5000, 100, 5000, 100},
        {2, 128, 16, 128, 128},    {2, 4096, 4096, 4096, 4096}, {1, 800, 600, 800, 600},
    };
    for (const Case& c : cases) {
        u32 w, h;
        TextureSizeFor(c.Mode, c.GameW, c.GameH, &w, &h);
        EXPECT_EQ(w, c.ExpectW) << c.GameW << "x" << c.GameH;
        EXPECT_EQ(h, c.ExpectH) << c.GameW << "x" << c.GameH;
    }
}
