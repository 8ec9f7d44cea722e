// Full screen by display mode, the window-size reset, sizing by the player
// and the position rules, on the headless backend's virtual display.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_display.h"
#include "platform/plat_window.h"
#include "app/display_mode.h"
#include "base/input.h"
#include "base/timer.h"
#include "app/window.h"
#include "tests/support/test_window.h"

namespace {

i32 W(const Rect& r) { return r.right - r.left; }
i32 H(const Rect& r) { return r.bottom - r.top; }

// The window system's size change of the client, as a step of the player's
// drag of the frame or as its end.
void DeviceResize(TestWindow& w, i32 clientW, i32 clientH, bool dragging)
{
    PlatEvent e;
    e.Kind = PlatEventKind::Resized;
    // For a Resized event X and Y carry the new client size, not a position.
    e.X = clientW;
    e.Y = clientH;
    e.Dragging = dragging;
    PlatInjectEvent(e);
    // Pumping here makes every step of a drag take full effect before the next one is sent.
    w.Pump();
}

} // namespace

TEST(FullScreen, ChangesTheDisplayModeAndPutsItBack)
{
    struct Case {
        const char* Name;
        // With 1 the mode is a standard size of the desktop's own ratio, 1280 x 720 for 1920 x
        // 1080; with 0 it is the size of the game, 640 x 480.
        u8 StdSize;
        i32 ModeW, ModeH;
    } cases[] = {
        {"a standard size for the desktop", 1, 1280, 720},
        {"the game size", 0, 640, 480},
    };
    for (const Case& c : cases) {
        TestWindow w(640, 480, 0);
        DisplayMode.StdSizeFullScreen = c.StdSize;
        SetFullScreen(true);
        EXPECT_EQ(DisplayMode.FullScreenState.load(), 1) << c.Name;
        ASSERT_TRUE(PlatDisplayModeChanged()) << c.Name;
        Rect m = PlatGetMonitorRect();
        EXPECT_EQ(W(m), c.ModeW) << c.Name;
        EXPECT_EQ(H(m), c.ModeH) << c.Name;
        EXPECT_EQ(PlatGetWindowStyle(), 0x82080000u) << c.Name;
        // The window goes to the origin but stays at the game's size, even when the mode is
        // larger, as with 1280 x 720.
        Rect r = PlatGetWindowRect();
        EXPECT_EQ(r.left, 0) << c.Name;
        EXPECT_EQ(r.top, 0) << c.Name;
        EXPECT_EQ(W(r), 640) << c.Name;
        EXPECT_EQ(H(r), 480) << c.Name;
        // The notice of the mode change arrives as an event, so DisplayChanged and the new width
        // are read after a pump.
        w.Pump();
        EXPECT_EQ(DisplayChanged.load(), 1) << c.Name;
        EXPECT_EQ(DisplayChangeWidth.load(), c.ModeW) << c.Name;

        DisplayChanged = 0;
        SetFullScreen(false);
        EXPECT_EQ(DisplayMode.FullScreenState.load(), 0) << c.Name;
        EXPECT_FALSE(PlatDisplayModeChanged()) << c.Name;
        EXPECT_EQ(PlatGetWindowStyle(), 0x02CE0000u) << c.Name;
        // Centred in the 1920 x 1040 work area, with a 640 x 480 client.
        r = PlatGetWindowRect();
        Rect client = PlatGetClientRect();
        EXPECT_EQ(client.right, 640) << c.Name;
        EXPECT_EQ(client.bottom, 480) << c.Name;
        // The centring uses the desktop's work area, so the display mode must be back before the
        // window is placed.
        EXPECT_EQ(r.left, (1920 - W(r)) / 2) << c.Name;
        EXPECT_EQ(r.top, (1040 - H(r)) / 2) << c.Name;
    }
}

TEST(FullScreen, TheDestructorPutsAChangedModeBack)
{
    TestWindow w(640, 480, 0);
    SetFullScreen(true);
    ASSERT_TRUE(PlatDisplayModeChanged());
    // The mode is put back without SetFullScreen(false), so this path has to work on its own while
    // full screen is still in force.
    DisplayModeRestore();
    EXPECT_FALSE(PlatDisplayModeChanged());
}

TEST(FullScreen, LeavingFromTheNeverSwitchedStateChangesNoMode)
{
    TestWindow w(640, 480, 0);
    // State 2 is set by hand: neither windowed (0) nor switched (1). Leaving from it must reach 0
    // without touching the display; the pump below would deliver a change notice if there were
    // one.
    DisplayMode.FullScreenState = 2;
    SetFullScreen(false);
    w.Pump();
    EXPECT_EQ(DisplayMode.FullScreenState.load(), 0);
    EXPECT_EQ(DisplayChanged.load(), 0);
}

TEST(FullScreen, KeepSizeOnlyRestyles)
{
    TestWindow w(640, 480, 0);
    Rect before = PlatGetWindowRect();
    // Unlike SetFullScreen, this variant changes the mode and the style but leaves the window
    // where it was and as wide as it was.
    SetFullScreenKeepSize(true);
    EXPECT_TRUE(PlatDisplayModeChanged());
    EXPECT_EQ(PlatGetWindowStyle(), 0x82080000u);
    Rect after = PlatGetWindowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(W(after), W(before));
    SetFullScreenKeepSize(false);
    EXPECT_FALSE(PlatDisplayModeChanged());
    EXPECT_EQ(PlatGetWindowStyle(), 0x02CE0000u);
}

TEST(WindowSizeReset, CentresTheGameSizeInTheWorkArea)
{
    struct Case {
        const char* Name;
        Rect WorkArea;
        i32 ClientW, ClientH; // after the reset
        // The frame adds 16 and 39, so 640 x 480 is 656 x 519 outside and lands at 632, 260 on the
        // full work area. In the small one the outer height is limited to 400, leaving 400 - 39 =
        // 361 for the client; the ratio gives 361 * 4 / 3 = 481, and the left edge is (600 - 497)
        // / 2 = 51.
        i32 Left, Top;        // outer position
    } cases[] = {
        {"room enough", {0, 0, 1920, 1040}, 640, 480, (1920 - 656) / 2, (1040 - 519) / 2},
        {"a small work area: limited, then shrunk to the letterbox", {0, 0, 600, 400}, 481, 361, (600 - 497) / 2, 0},
        {"a work area off the origin", {100, 50, 1100, 850}, 640, 480, 100 + (1000 - 656) / 2, 50 + (800 - 519) / 2},
    };
    for (const Case& c : cases) {
        TestWindow w(640, 480, 1);
        PlatHeadlessSetDisplay(1920, 1080, c.WorkArea, {});
        // The window is first put at a wrong place and size, so that a reset which did nothing
        // could not pass.
        PlatSetWindowPos(5, 5, 300, 300, SWP_NOZORDER);
        PlatSendMessage(WM_SYSCOMMAND, kMenuWindowSizeReset, 0);
        Rect client = PlatGetClientRect();
        EXPECT_EQ(client.right, c.ClientW) << c.Name;
        EXPECT_EQ(client.bottom, c.ClientH) << c.Name;
        Rect r = PlatGetWindowRect();
        EXPECT_EQ(r.left, c.Left) << c.Name;
        EXPECT_EQ(r.top, c.Top) << c.Name;
        LtwhRect g = GameRect.Load();
        EXPECT_EQ(g.Left, 0) << c.Name;
        EXPECT_EQ(g.Top, 0) << c.Name;
        // Whatever painting pauses the reset takes must be released again; a depth left above 0
        // would keep painting paused.
        EXPECT_EQ(TheCompositor.PaintPauseDepth.load(), 0u) << c.Name;
    }
}

TEST(Sizing, KeepsTheGameRatio)
{
    // Accelerated, 640 x 480 game; the sizable frame is 16 wide and 39 high.
    struct Case {
        const char* Name;
        u8 Mode;
        uintptr_t Edge;
        i32 DragW, DragH;      // the proposed client size
        // The dragged side decides and the other follows at 4:3. Width 800 gives height 800 * 3 /
        // 4 = 600, and height 300 gives width 400. For the corner the width wins: 1000 gives 750
        // and the dragged height of 100 is ignored. At the lower limit 216 gives 162.
        i32 ExpectW, ExpectH;  // the client size after WM_SIZING
        bool RightEdgeKept;
    } cases[] = {
        {"right side", 1, WMSZ_RIGHT, 800, 480, 800, 600, false},
        {"bottom side", 1, WMSZ_BOTTOM, 640, 300, 400, 300, false},
        {"left side keeps the right edge", 1, WMSZ_LEFT, 800, 480, 800, 600, true},
        {"a corner counts as its side", 1, WMSZ_BOTTOMRIGHT, 1000, 100, 1000, 750, false},
        {"not below six caption buttons", 1, WMSZ_RIGHT, 100, 480, 216, 162, false},
        {"software: not above the game size", 0, WMSZ_RIGHT, 1000, 480, 640, 480, false},
    };
    for (const Case& c : cases) {
        TestWindow w(640, 480, c.Mode);
        Rect cur = PlatGetWindowRect();
        Rect r = cur;
        // Only the dragged edge moves in the proposal: for a left-side drag the right edge is the
        // fixed one. The 16 and the 39 turn client sizes into outer sizes.
        if (c.Edge == WMSZ_LEFT) r.left = r.right - (c.DragW + 16);
        else r.right = r.left + c.DragW + 16;
        r.bottom = r.top + c.DragH + 39;
        if (c.Edge == WMSZ_BOTTOMRIGHT) r.bottom = r.top + c.DragH + 39;
        // WM_SIZING carries a pointer to the proposed rectangle, which the handler corrects in
        // place. The window itself is not resized here, so the checks read r.
        PlatSendMessage(WM_SIZING, c.Edge, reinterpret_cast<intptr_t>(&r));
        if (c.Edge == WMSZ_BOTTOMRIGHT) {
            // The corner keeps the window's top and bottom, then the ratio.
            EXPECT_EQ(r.top, cur.top) << c.Name;
        }
        EXPECT_EQ(W(r) - 16, c.ExpectW) << c.Name;
        EXPECT_EQ(H(r) - 39, c.ExpectH) << c.Name;
        if (c.RightEdgeKept) EXPECT_EQ(r.right, cur.right) << c.Name;
        else EXPECT_EQ(r.left, cur.left) << c.Name;
    }
}

TEST(Sizing, JustAfterAMoveEndOnlyTheWidthFollows)
{
    TestWindow w(640, 480, 1);
    // A move with drawing suspended ends in a re-fit and the sizing lock.
    SuspendDrawing();
    WindowPosAdjusting = 0;
    // SWP_NOSIZE makes the zero width and height ignored: this is purely a move. It also ends the
    // suspension of drawing, which the next check confirms.
    PlatSetWindowPos(40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(D3dPresenter.SkipDrawing.load(), 0);
    // Without the lock, the WM_SIZING below would be an ordinary drag and the rest of the test
    // would show nothing.
    ASSERT_NE(SizingLockUntil.load(), 0u);
    Rect cur = PlatGetWindowRect();
    Rect r{cur.left, cur.top, cur.right + 300, cur.bottom + 300};
    PlatSendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<intptr_t>(&r));
    // Top and bottom are put back, and a client height of 480 gives a width of 640 again, so the
    // 300 pixels proposed in each direction are undone.
    EXPECT_EQ(r.top, cur.top);
    EXPECT_EQ(r.bottom, cur.bottom);
    EXPECT_EQ(W(r), W(cur));
    // The lock serves for one WM_SIZING and is cleared by it.
    EXPECT_EQ(SizingLockUntil.load(), 0u);
}

TEST(Sizing, ADragEndsWhereThePlayerLetsGoWithTheRatioKept)
{
    // A 640 x 480 game; the steps of one drag come closer together than the
    // sizing lock of a move end lasts (the clock does not move).
    struct Step {
        i32 W, H;
    };
    struct Case {
        const char* Name;
        u8 Mode;
        std::vector<Step> Steps; // the last one is where the button is let go
        // The ratio is applied to the last step: 840 wide gives 630 high, whatever height was
        // dragged, and for the bottom side 360 high gives 480 wide.
        i32 ExpectW, ExpectH;
    } cases[] = {
        {"accelerated: larger by the corner", 1, {{660, 495}, {700, 520}, {760, 580}, {840, 630}}, 840, 630},
        {"accelerated: larger by the right side", 1, {{680, 480}, {760, 480}, {840, 480}}, 840, 630},
        {"accelerated: smaller by the bottom side", 1, {{640, 460}, {640, 400}, {640, 360}}, 480, 360},
        {"software: smaller by the corner", 0, {{620, 470}, {560, 430}, {480, 360}}, 480, 360},
    };
    for (const Case& c : cases) {
        TestWindow w(640, 480, c.Mode);
        Rect before = PlatGetWindowRect();
        for (const Step& s : c.Steps) DeviceResize(w, s.W, s.H, true);
        // The last size is sent a second time with Dragging off, which stands for letting go of
        // the button.
        DeviceResize(w, c.Steps.back().W, c.Steps.back().H, false);
        Rect client = PlatGetClientRect();
        EXPECT_EQ(client.right, c.ExpectW) << c.Name;
        EXPECT_EQ(client.bottom, c.ExpectH) << c.Name;
        Rect after = PlatGetWindowRect();
        EXPECT_EQ(after.left, before.left) << c.Name;
        EXPECT_EQ(after.top, before.top) << c.Name;
        LtwhRect g = GameRect.Load();
        EXPECT_EQ(g.Width, c.ExpectW) << c.Name;
    }
}

TEST(WindowPosition, SoftwareKeepsTheNormalRectangleWhenOneSideChanges)
{
    TestWindow w(640, 480, 0);
    Rect before = PlatGetWindowRect();
    // Only the height changes here, which would break the ratio, so the old height is kept. The
    // next call takes 20 and 15 off the two sides together, which is 4:3, and is accepted.
    PlatSetWindowPos(before.left, before.top, W(before), H(before) + 50, SWP_NOZORDER);
    Rect r = PlatGetWindowRect();
    EXPECT_EQ(H(r), H(before));
    PlatSetWindowPos(before.left, before.top, W(before) - 20, H(before) - 15, SWP_NOZORDER);
    r = PlatGetWindowRect();
    EXPECT_EQ(H(r), H(before) - 15);
    EXPECT_EQ(W(r), W(before) - 20);
}

TEST(WindowPosition, AMinimisedWindowHasNoGameArea)
{
    TestWindow w(640, 480, 1);
    PlatSendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(ShowState.load(), 2);
    LtwhRect g = GameRect.Load();
    EXPECT_EQ(g.Width, 0);
    // With a game area of zero width there is nothing to map a point into, so both coordinates
    // come back as kNoPosition.
    Point p = ClientToGame(Point{10, 10});
    EXPECT_EQ(p.x, kNoPosition);
    EXPECT_EQ(p.y, kNoPosition);
    PlatSendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(ShowState.load(), 0);
    EXPECT_EQ(GameRect.Load().Width, 640);
}

TEST(WindowPosition, SoftwareMaximisePutsTheFrameOutsideTheWorkArea)
{
    TestWindow w(640, 480, 0);
    PlatSendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(ShowState.load(), 1);
    Rect r = PlatGetWindowRect();
    // The side frames hang over the work area, one on each side, hence twice the frame width. The
    // top stays at 0, so only the bottom frame goes beyond the area, and the height grows by one
    // frame.
    EXPECT_EQ(r.left, -SM_CXFRAME_VALUE);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(W(r), 1920 + 2 * SM_CXFRAME_VALUE);
    EXPECT_EQ(H(r), 1040 + SM_CYFRAME_VALUE);
}
