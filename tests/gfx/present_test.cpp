// The two presenters through the headless backend's renderer in memory: the
// letterbox and its borders, the changed rectangle, the request from the
// paint thread, a lost device, the shake offset and the pattern brush.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_present.h"
#include "platform/plat_window.h"
#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "app/autoplay_hooks.h"
#include "app/display_mode.h"
#include "app/window.h"
#include "tests/support/test_game.h"
#include "tests/support/test_window.h"

namespace {

constexpr u32 kGameW = 64, kGameH = 48;

// A picture whose every pixel says where it is: blue x, green y (from the
// top), red the frame's mark.
void FillBackBuffer(u8 mark)
{
    CgBuffer& b = *TheCompositor.BackBufferCg;
    for (u32 y = 0; y < CgHeight(b); ++y)
        for (u32 x = 0; x < CgWidth(b); ++x) {
            u8* p = CgPixelPtr(&b, x, y);
            p[0] = static_cast<u8>(x);
            p[1] = static_cast<u8>(y);
            p[2] = mark;
        }
}

struct Pixel {
    u8 B, G, R;
    bool operator==(const Pixel& o) const { return B == o.B && G == o.G && R == o.R; }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << int(p.B) << "," << int(p.G) << "," << int(p.R) << ")";
}

struct Shot {
    std::vector<u8> Bgr;
    i32 W = 0, H = 0;
    Pixel At(i32 x, i32 y) const
    {
        const u8* p = &Bgr[(size_t(y) * W + x) * 3];
        return Pixel{p[0], p[1], p[2]};
    }
};

Shot Take()
{
    Shot s;
    EXPECT_TRUE(PlatPresenterReadClient(s.Bgr, &s.W, &s.H));
    return s;
}

// Gives the window a client of that size as the program would.
void SetClient(i32 w, i32 h)
{
    Rect o = PlatAdjustWindowRect(Rect{0, 0, w, h}, PlatGetWindowStyle());
    PlatSetWindowPos(100, 100, o.right - o.left, o.bottom - o.top, SWP_NOZORDER);
}

void PresentWhole(TestWindow& w)
{
    PresentRequest(Rect{0, 0, static_cast<i32>(kGameW), static_cast<i32>(kGameH)});
    w.Pump();
}

} // namespace

TEST(Present, ShowsTheFrameLetterboxed)
{
    struct Case {
        const char* Name;
        u8 Mode;
        i32 ClientW, ClientH;
        LtwhRect Expect;
        Pixel Border;
    } cases[] = {
        {"accelerated, scaled up, black bars", 1, 256, 144, {32, 0, 192, 144}, {0, 0, 0}},
        {"accelerated, bars above and below", 1, 128, 128, {0, 16, 128, 96}, {0, 0, 0}},
        {"software, 1:1 centred in the background colour", 0, 128, 96, {32, 24, 64, 48}, {0x30, 0x20, 0x10}},
        {"software, scaled down", 0, 40, 24, {4, 0, 32, 24}, {0x30, 0x20, 0x10}},
    };
    for (const Case& c : cases) {
        TestWindow w(kGameW, kGameH, c.Mode);
        SetBgColor(0x10, 0x20, 0x30);
        SetClient(c.ClientW, c.ClientH);
        FillBackBuffer(0x77);
        PresentWhole(w);
        LtwhRect g = GameRect.Load();
        EXPECT_EQ(g.Left, c.Expect.Left) << c.Name;
        EXPECT_EQ(g.Top, c.Expect.Top) << c.Name;
        EXPECT_EQ(g.Width, c.Expect.Width) << c.Name;
        Shot s = Take();
        ASSERT_EQ(s.W, c.ClientW) << c.Name;
        ASSERT_EQ(s.H, c.ClientH) << c.Name;
        for (i32 y = 0; y < s.H; y += 3)
            for (i32 x = 0; x < s.W; x += 3) {
                bool inside = x >= g.Left && x < g.Left + g.Width && y >= g.Top && y < g.Top + g.Height;
                Pixel expect = c.Border;
                if (inside)
                    expect = Pixel{static_cast<u8>((x - g.Left) * kGameW / g.Width),
                                   static_cast<u8>((y - g.Top) * kGameH / g.Height), 0x77};
                ASSERT_EQ(s.At(x, y), expect) << c.Name << " at " << x << "," << y;
            }
    }
}

TEST(Present, OnlyTheChangedRectangleIsUploaded)
{
    for (u8 mode : {0, 1}) {
        TestWindow w(kGameW, kGameH, mode);
        FillBackBuffer(0x11);
        PresentWhole(w);
        FillBackBuffer(0x22); // the whole back buffer changes, one area is asked for
        u32 before = PlatPresenterPresentCount();
        PresentRequest(Rect{10, 10, 20, 20});
        PresentRequest(Rect{40, 30, 44, 34}); // asked before the main thread takes the first
        w.Pump();
        EXPECT_EQ(PlatPresenterPresentCount() - before, 1u) << int(mode);
        Shot s = Take();
        EXPECT_EQ(s.At(10, 10).R, 0x22) << int(mode);
        EXPECT_EQ(s.At(19, 19).R, 0x22) << int(mode);
        EXPECT_EQ(s.At(43, 33).R, 0x22) << int(mode);
        EXPECT_EQ(s.At(9, 10).R, 0x11) << int(mode);
        EXPECT_EQ(s.At(5, 40).R, 0x11) << int(mode);
        EXPECT_EQ(s.At(63, 0).R, 0x11) << int(mode);
    }
}

TEST(Present, ALostDeviceIsResetAndGetsTheWholeScreen)
{
    TestWindow w(kGameW, kGameH, 1);
    FillBackBuffer(0x11);
    PresentWhole(w);
    FillBackBuffer(0x33);
    PlatPresenterFailNextPresent();
    PresentRequest(Rect{0, 0, 4, 4});
    w.Pump();
    EXPECT_EQ(D3dPresenter.DeviceUsable.load(), 1);
    Shot s = Take();
    EXPECT_EQ(s.At(0, 0).R, 0x33);
    EXPECT_EQ(s.At(63, 47).R, 0x33);
    EXPECT_EQ(s.At(30, 30).G, 30);
}

TEST(Present, TheShakeOffsetMovesThePicture)
{
    TestWindow w(kGameW, kGameH, 1);
    SetClient(128, 96); // twice the game size
    FillBackBuffer(0x44);
    TheCompositor.ScreenShakeOffset[0] = 4;
    TheCompositor.ScreenShakeOffset[1] = -2;
    PresentWhole(w);
    Shot s = Take();
    EXPECT_EQ(s.At(7, 50), (Pixel{0, 0, 0}));
    EXPECT_EQ(s.At(8, 0), (Pixel{0, 2, 0x44}));
    EXPECT_EQ(s.At(127, 90), (Pixel{59, 47, 0x44}));
}

// A screen shake in a window larger than the game: both presenters fill the
// strip the picture uncovers inside the game rectangle by one rule (the
// picture tiled from the client's corner for Shake, the background colour
// for ShakeBC); the letterbox bars keep their own colour.
TEST(Present, TheShakeStripFollowsOneRuleInBothPresenters)
{
    const Pixel bg{0x30, 0x20, 0x10};
    struct Case {
        const char* Name;
        u8 Mode;
        bool Pattern;
        bool BlackBars;
    } cases[] = {
        {"software, Shake", 0, true, false},
        {"software, ShakeBC", 0, false, false},
        {"accelerated, Shake", 1, true, true},
        {"accelerated, ShakeBC", 1, false, true},
    };
    for (const Case& c : cases) {
        TestWindow w(kGameW, kGameH, c.Mode);
        SetBgColor(0x10, 0x20, 0x30);
        SetClient(160, 96); // larger than the game: bars beside it
        FillBackBuffer(0x55);
        SetWindowBgBrush(c.Pattern);
        TheCompositor.ScreenShakeOffset[0] = 4;
        TheCompositor.ScreenShakeOffset[1] = 3;
        PresentWhole(w);
        LtwhRect g = GameRect.Load();
        i32 k = g.Width / i32(kGameW);
        ASSERT_GE(g.Left, 3) << c.Name;
        Pixel bar = c.BlackBars ? Pixel{0, 0, 0} : bg;
        auto strip = [&](i32 x, i32 y) {
            return c.Pattern ? Pixel{u8(x % kGameW), u8(y % kGameH), 0x55} : bg;
        };
        Shot s = Take();
        EXPECT_EQ(s.At(g.Left - 3, g.Top + 10), bar) << c.Name << ": the left bar";
        EXPECT_EQ(s.At(g.Left + g.Width + 2, g.Top + 1), bar) << c.Name << ": the right bar";
        EXPECT_EQ(s.At(g.Left + 1, g.Top + 20), strip(g.Left + 1, g.Top + 20)) << c.Name << ": the strip at the left";
        EXPECT_EQ(s.At(g.Left + 30, g.Top + 1), strip(g.Left + 30, g.Top + 1)) << c.Name << ": the strip at the top";
        EXPECT_EQ(s.At(g.Left + 14 * k, g.Top + 8 * k), (Pixel{10, 5, 0x55})) << c.Name << ": the picture, moved";
        TheCompositor.ScreenShakeOffset[0] = 0;
        TheCompositor.ScreenShakeOffset[1] = 0;
        SetWindowBgBrush(false);
        PresentWhole(w);
        EXPECT_EQ(Take().At(g.Left, g.Top), (Pixel{0, 0, 0x55})) << c.Name << ": at rest, no strip";
        EXPECT_EQ(Take().At(g.Left - 3, g.Top + 10), bar) << c.Name << ": at rest, the bar";
    }
}

// The headless shot mid-shake is the screen as presented: the picture moved
// by the offset and the strip filled by the presenters' rule (the tiles
// start at the client's corner, 32 and 24 pixels before the game's).
TEST(Present, TheShotMidShakeShowsThePictureMovedAndItsStrip)
{
    const Pixel bg{0x30, 0x20, 0x10};
    struct Case {
        const char* Name;
        i32 Dx, Dy;
        bool Pattern;
        Pixel Strip; // at game pixel (2, 20)
    } cases[] = {
        {"Shake", 5, 3, true, {(2 + 32) % kGameW, (20 + 24) % kGameH, 0x55}},
        {"ShakeBC", 5, 3, false, bg},
        {"ShakeBC up and left", -5, -3, false, bg},
    };
    for (const Case& c : cases) {
        TestWindow w(kGameW, kGameH, 0);
        SetBgColor(0x10, 0x20, 0x30);
        SetClient(128, 96); // the game 1:1 at (32, 24)
        FillBackBuffer(0x55);
        PresentWhole(w);
        TheCompositor.FramesComposed = 1; // the paint pass has nothing pending
        TheCompositor.FrameBytes = 0;
        TheCompositor.FrameOwed = 0;
        SetWindowBgBrush(c.Pattern);
        TheCompositor.ScreenShakeOffset[0] = c.Dx;
        TheCompositor.ScreenShakeOffset[1] = c.Dy;
        TempDir dir;
        std::string path = dir.Path + "/shot.png";
        ASSERT_TRUE(WriteScreenShot(path.c_str())) << c.Name;
        TheCompositor.ScreenShakeOffset[0] = 0;
        TheCompositor.ScreenShakeOffset[1] = 0;
        SetWindowBgBrush(false);
        std::vector<u8> bytes;
        PlatImage img;
        ASSERT_TRUE(PlatReadFile(path, bytes) && PlatDecodeImage(bytes.data(), bytes.size(), img)) << c.Name;
        ASSERT_EQ(img.Width, kGameW) << c.Name;
        ASSERT_EQ(img.Height, kGameH) << c.Name;
        auto at = [&](i32 x, i32 y) {
            const u8* p = img.Bgr.data() + size_t(img.Height - 1 - y) * img.Stride + 3 * size_t(x);
            return Pixel{p[0], p[1], p[2]};
        };
        i32 sx = c.Dx > 0 ? 2 : i32(kGameW) - 3, sy = 20;
        EXPECT_EQ(at(sx, sy), c.Strip) << c.Name << ": the strip";
        EXPECT_EQ(at(30, 25), (Pixel{u8(30 - c.Dx), u8(25 - c.Dy), 0x55})) << c.Name << ": the picture moved";
    }
}

TEST(Present, SuspendedDrawingClearsWithoutThePicture)
{
    TestWindow w(kGameW, kGameH, 1);
    FillBackBuffer(0x66);
    PresentWhole(w);
    SuspendDrawing();
    EXPECT_NE(RepaintDueTime.load(), 0u);
    EXPECT_EQ(Take().At(20, 20), (Pixel{0, 0, 0}));
    D3dPresenter.SkipDrawing = 0;
    RepaintDueTime = 0;
}
