// The two presenters through the headless backend's renderer in memory: the
// letterbox and its borders, the changed rectangle, the request from the
// paint thread, a lost device, the shake offset and the pattern brush.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_present.h"
#include "platform/plat_window.h"
#include "app/display_mode.h"
#include "app/window.h"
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

TEST(Present, ThePatternBrushTilesThePictureInTheBorders)
{
    TestWindow w(kGameW, kGameH, 0);
    SetClient(160, 96);
    FillBackBuffer(0x55);
    SetWindowBgBrush(true);
    PresentWhole(w);
    Shot s = Take();
    EXPECT_EQ(s.At(5, 7), (Pixel{5, 7, 0x55}));
    EXPECT_EQ(s.At(130, 80), (Pixel{130 - 128, 80 - 48, 0x55}));
    SetWindowBgBrush(false);
    PresentWhole(w);
    EXPECT_EQ(Take().At(5, 7), (Pixel{0, 0, 0}));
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
