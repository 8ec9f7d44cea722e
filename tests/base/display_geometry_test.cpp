// The conversions between game and client coordinates through a letterbox.
#include <gtest/gtest.h>

#include "base/display_geometry.h"
#include "base/input.h"

// Converts points between game coordinates and the rectangle in which the game is shown, by
// scaling each axis and adding or removing the rectangle's offset. The first table goes both ways
// with pairs that divide exactly; later tests cover rounding, points outside, empty rectangles and
// whole rectangles.
TEST(Coordinates, GameToClientAndBack)
{
    struct Case {
        const char* Name;
        LtwhRect Rect;
        u32 GameW, GameH;
        Point Game, Client;
    } cases[] = {
        {"1:1", {0, 0, 640, 480}, 640, 480, {100, 200}, {100, 200}},
        {"offset", {180, 0, 640, 480}, 640, 480, {0, 0}, {180, 0}},
        {"doubled", {0, 0, 1280, 960}, 640, 480, {320, 240}, {640, 480}},
        {"halved, bars above", {0, 60, 640, 360}, 1280, 720, {1280, 720}, {640, 420}},
        {"scaled with offset", {56, 0, 888, 500}, 1280, 720, {640, 360}, {500, 250}},
    };
    for (const Case& c : cases) {
        // In the last row x is 56 + 640 * 888 / 1280 = 500, and back (500 - 56) * 1280 / 888 =
        // 640.
        Point client = ScalePointToRect(c.Rect, c.GameW, c.GameH, c.Game);
        EXPECT_EQ(client.x, c.Client.x) << c.Name;
        EXPECT_EQ(client.y, c.Client.y) << c.Name;
        Point game = UnscalePointFromRect(c.Rect, c.GameW, c.GameH, c.Client);
        EXPECT_EQ(game.x, c.Game.x) << c.Name;
        EXPECT_EQ(game.y, c.Game.y) << c.Name;
    }
}

TEST(Coordinates, TruncatesAndGoesOutsideTheGameArea)
{
    LtwhRect r{100, 0, 300, 300}; // a 200 x 200 game shown at 1.5 times, offset by 100
    struct Case {
        Point Client, Game;
    } cases[] = {
        {{100, 0}, {0, 0}},     {{101, 1}, {0, 0}},      {{102, 2}, {1, 1}},
        {{399, 299}, {199, 199}}, {{50, 10}, {-33, 6}}, {{700, 450}, {400, 300}},
    };
    for (const Case& c : cases) {
        // Division cuts toward zero: (50 - 100) * 200 / 300 = -33.3 becomes -33, not -34.
        // Positions outside are not clamped.
        Point g = UnscalePointFromRect(r, 200, 200, c.Client);
        EXPECT_EQ(g.x, c.Game.x) << c.Client.x;
        EXPECT_EQ(g.y, c.Game.y) << c.Client.y;
    }
}

TEST(Coordinates, AnEmptyLetterboxGivesNoPosition)
{
    // One side of zero length is enough to lose both coordinates, in either direction.
    const LtwhRect empties[] = {{0, 0, 0, 0}, {10, 10, 0, 480}, {10, 10, 640, 0}};
    for (const LtwhRect& r : empties) {
        Point g = UnscalePointFromRect(r, 640, 480, Point{10, 10});
        EXPECT_EQ(g.x, kNoPosition);
        EXPECT_EQ(g.y, kNoPosition);
        Point c = ScalePointToRect(r, 640, 480, Point{10, 10});
        EXPECT_EQ(c.x, kNoPosition);
        EXPECT_EQ(c.y, kNoPosition);
    }
    Rect rr = ScaleRectToRect(LtwhRect{}, 640, 480, Rect{0, 0, 10, 10});
    EXPECT_EQ(rr.left, kNoPosition);
    EXPECT_EQ(rr.bottom, kNoPosition);
}

TEST(Coordinates, RectanglesConvertCornerByCorner)
{
    Rect r = ScaleRectToRect(LtwhRect{56, 0, 888, 500}, 1280, 720, Rect{0, 0, 1280, 720});
    EXPECT_EQ(r.left, 56);
    EXPECT_EQ(r.top, 0);
    // The right edge is converted as a point: 56 + 1280 * 888 / 1280 = 944.
    EXPECT_EQ(r.right, 944);
    EXPECT_EQ(r.bottom, 500);
}
