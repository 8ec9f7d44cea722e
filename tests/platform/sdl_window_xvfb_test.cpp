// A real SDL window on a virtual X server: a known frame presented through
// each presenter, letterboxed, compared with a screenshot of the screen; the
// in-window menu's Full Screen item and the title strip; the software
// presenter's full-screen display mode; a text-input box and a movie frame
// drawn over the picture where the picture's mapping puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_file.h"
#include "platform/plat_keys.h"
#include "platform/plat_menu.h"
#include "platform/plat_movie.h"
#include "platform/plat_textbox.h"
#include "platform/plat_toolwin.h"
#include "platform/sdl/sdl_internal.h"
#include "app/display_mode.h"
#include "app/window.h"
#include "tests/support/test_game.h"
#include "tests/support/test_window.h"

namespace {

constexpr u32 kGameW = 160, kGameH = 120;
constexpr u64 kScreenBoundMs = 5000;
constexpr int kTolerance = 6; // filtered scaling near a quadrant's centre

struct Rgb {
    int R, G, B;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.R << "," << c.G << "," << c.B << ")"; }

// The four quadrants of the test frame.
const Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

void FillQuadrants()
{
    CgBuffer& b = *TheCompositor.BackBufferCg;
    u32 w = CgWidth(b), h = CgHeight(b);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const Rgb& c = kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            u8* p = CgPixelPtr(&b, x, y);
            p[0] = static_cast<u8>(c.B);
            p[1] = static_cast<u8>(c.G);
            p[2] = static_cast<u8>(c.R);
        }
}

struct Screen {
    i32 W = 0, H = 0;
    std::vector<u8> Rgb24;
    Rgb At(i32 x, i32 y) const
    {
        const u8* p = &Rgb24[(size_t(y) * W + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

// The whole X screen through xwd and ImageMagick, as a binary PPM.
bool TakeScreen(const std::string& dir, Screen* s)
{
    std::string path = dir + "/screen.ppm";
    std::string cmd = "xwd -root -silent | convert xwd:- ppm:" + path;
    if (std::system(cmd.c_str()) != 0) return false;
    std::vector<u8> f;
    if (!PlatReadFile(path, f)) return false;
    size_t i = 0;
    auto token = [&]() {
        std::string t;
        while (i < f.size()) {
            if (f[i] == '#') {
                while (i < f.size() && f[i] != '\n') ++i;
            } else if (std::isspace(f[i])) {
                if (!t.empty()) break;
                ++i;
            } else {
                t.push_back(static_cast<char>(f[i++]));
            }
        }
        return t;
    };
    if (token() != "P6") return false;
    s->W = std::atoi(token().c_str());
    s->H = std::atoi(token().c_str());
    if (std::atoi(token().c_str()) != 255) return false;
    ++i; // the one whitespace after the header
    if (f.size() < i + size_t(s->W) * s->H * 3) return false;
    s->Rgb24.assign(f.begin() + static_cast<std::ptrdiff_t>(i), f.end());
    return true;
}

struct Probe {
    const char* What;
    i32 X, Y; // screen pixels
    Rgb Expect;
};

bool Near(const Rgb& a, const Rgb& b)
{
    return std::abs(a.R - b.R) <= kTolerance && std::abs(a.G - b.G) <= kTolerance && std::abs(a.B - b.B) <= kTolerance;
}

// Presents until the screen shows every probe (the X server draws when it
// gets to it), and reports the first that does not.
void ExpectScreen(TestWindow& w, const std::vector<Probe>& probes, const std::string& name)
{
    TempDir dir;
    u64 end = PlatRealMs() + kScreenBoundMs;
    std::string failure;
    for (;;) {
        PresentRequest(Rect{0, 0, static_cast<i32>(kGameW), static_cast<i32>(kGameH)});
        w.Pump();
        Screen s;
        ASSERT_TRUE(TakeScreen(dir.Path, &s)) << "xwd and convert take the screenshot";
        failure.clear();
        for (const Probe& p : probes) {
            ASSERT_TRUE(p.X >= 0 && p.Y >= 0 && p.X < s.W && p.Y < s.H) << name << ": " << p.What;
            Rgb got = s.At(p.X, p.Y);
            if (!Near(got, p.Expect)) {
                std::ostringstream os;
                os << p.What << " at " << p.X << "," << p.Y << ": " << got << ", expected " << p.Expect;
                failure = os.str();
                break;
            }
        }
        if (failure.empty() || PlatRealMs() > end) break;
    }
    EXPECT_TRUE(failure.empty()) << name << ": " << failure;
}

// Probes of the four quadrants' centres and of a border point left of the
// picture, for the letterbox in the client.
std::vector<Probe> FrameProbes(Rgb border)
{
    LtwhRect g = GameRect.Load();
    Point o = PlatClientOrigin();
    std::vector<Probe> probes;
    const char* names[4] = {"top-left quadrant", "top-right quadrant", "bottom-left quadrant", "bottom-right quadrant"};
    for (int q = 0; q < 4; ++q) {
        i32 x = o.x + g.Left + g.Width / 4 + (q % 2) * g.Width / 2;
        i32 y = o.y + g.Top + g.Height / 4 + (q / 2) * g.Height / 2;
        probes.push_back(Probe{names[q], x, y, kQuadrants[q]});
    }
    if (g.Left > 2) probes.push_back(Probe{"left border", o.x + g.Left / 2, o.y + g.Top + g.Height / 2, border});
    return probes;
}

void SetClient(i32 w, i32 h)
{
    Rect o = PlatAdjustWindowRect(Rect{0, 0, w, h}, PlatGetWindowStyle());
    PlatSetWindowPos(100, 100, o.right - o.left, o.bottom - o.top, SWP_NOZORDER);
}

void ClickCentre(TestWindow& w, const Rect& r) { w.Click(1, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The presenters and client sizes an overlay over the picture is drawn
// with: both presenters, and the picture mapped anew after a resize.
struct OverlayCase {
    const char* Name;
    u8 Mode;
    i32 ClientW, ClientH;
};
const OverlayCase kOverlayCases[] = {
    {"software presenter", 0, 400, 200},
    {"accelerated presenter", 1, 400, 200},
    {"accelerated presenter after a resize", 1, 320, 360},
};

class XvfbWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlatSdlDriver()->Init()) << "SDL opens the virtual display"; }
};

} // namespace

TEST_F(XvfbWindow, PresentsTheFrameLetterboxedWithEachPresenter)
{
    struct Case {
        const char* Name;
        u8 Mode;
        Rgb Border;
        i32 Left, Width; // the letterbox in a 400 x 200 client
    } cases[] = {
        {"software presenter: 1:1, background colour", 0, {0x20, 0x40, 0x60}, 120, 160},
        {"accelerated presenter: scaled, black", 1, {0, 0, 0}, 67, 266},
    };
    for (const Case& c : cases) {
        TestWindow w(kGameW, kGameH, c.Mode, PlatSdlDriver());
        SetBgColor(0x20, 0x40, 0x60);
        SetClient(400, 200);
        FillQuadrants();
        LtwhRect g = GameRect.Load();
        EXPECT_EQ(g.Left, c.Left) << c.Name;
        EXPECT_EQ(g.Width, c.Width) << c.Name;
        ExpectScreen(w, FrameProbes(c.Border), c.Name);
        // The menu draws through the same renderer.
        w.Key("Left Alt", true);
        w.Key("Space", true);
        w.Key("Space", false);
        w.Key("Left Alt", false);
        ASSERT_TRUE(PlatMenuIsOpen()) << c.Name;
        Rect item = PlatMenuItemRect(kMenuWindowSizeReset);
        Point o = PlatClientOrigin();
        ExpectScreen(w, {{"the menu's background", o.x + item.left + 3, o.y + item.top + 2, Rgb{242, 242, 242}}},
                     std::string(c.Name) + ", menu");
        w.Key("Escape", true);
        w.Key("Escape", false);
    }
}

// A screen shake in a window larger than the game: both presenters fill the
// strip the moved picture uncovers inside the game rectangle by one rule
// (Shake: the picture tiled from the client's corner; ShakeBC: the
// background colour), and the letterbox bars keep their own colour.
TEST_F(XvfbWindow, BothPresentersFillTheShakeStripOnlyInsideTheGame)
{
    const Rgb bg{0x20, 0x40, 0x60};
    struct Case {
        const char* Name;
        u8 Mode;
        bool Pattern;
        Rgb Bar;
    } cases[] = {
        {"software presenter, Shake", 0, true, bg},
        {"software presenter, ShakeBC", 0, false, bg},
        {"accelerated presenter, Shake", 1, true, {0, 0, 0}},
        {"accelerated presenter, ShakeBC", 1, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TestWindow w(kGameW, kGameH, c.Mode, PlatSdlDriver());
        SetBgColor(0x20, 0x40, 0x60);
        SetClient(400, 200);
        FillQuadrants();
        SetWindowBgBrush(c.Pattern);
        TheCompositor.ScreenShakeOffset[0] = 16;
        TheCompositor.ScreenShakeOffset[1] = 12;
        LtwhRect g = GameRect.Load();
        Point o = PlatClientOrigin();
        i32 sx = g.Width * 16 / i32(kGameW), sy = g.Height * 12 / i32(kGameH);
        // The tiles are the picture at its size, from the client's corner.
        auto tile = [&](i32 x, i32 y) {
            u32 tx = u32(x) % kGameW, ty = u32(y) % kGameH;
            return kQuadrants[(ty >= kGameH / 2 ? 2 : 0) + (tx >= kGameW / 2 ? 1 : 0)];
        };
        i32 leftX = g.Left + sx / 2, leftY = g.Top + g.Height * 3 / 4;
        i32 topX = g.Left + g.Width * 3 / 4, topY = g.Top + sy / 2;
        std::vector<Probe> probes = {
            {"the strip at the left", o.x + leftX, o.y + leftY, c.Pattern ? tile(leftX, leftY) : bg},
            {"the strip at the top", o.x + topX, o.y + topY, c.Pattern ? tile(topX, topY) : bg},
            {"the picture moved", o.x + g.Left + sx + g.Width / 4, o.y + g.Top + sy + g.Height / 4, kQuadrants[0]},
        };
        ASSERT_GT(g.Left, 4) << c.Name;
        probes.push_back({"the left bar", o.x + g.Left / 2, o.y + g.Top + g.Height / 2, c.Bar});
        probes.push_back({"the right bar", o.x + (g.Left + g.Width + 400) / 2, o.y + g.Top + 5, c.Bar});
        ExpectScreen(w, probes, c.Name);
        TheCompositor.ScreenShakeOffset[0] = 0;
        TheCompositor.ScreenShakeOffset[1] = 0;
        SetWindowBgBrush(false);
    }
}

TEST_F(XvfbWindow, TheMenuEntersTheStretchedScreenAndTheStripLeavesIt)
{
    TestWindow w(kGameW, kGameH, 1, PlatSdlDriver());
    SetClient(400, 200);
    FillQuadrants();
    ExpectScreen(w, FrameProbes(Rgb{0, 0, 0}), "the window");
    Rect windowed = PlatGetWindowRect();

    struct Way {
        const char* Name;
        std::function<void()> Open;
    } ways[] = {
        {"opened with a right click on the border",
         [&] {
             w.Mouse(PlatEventKind::MouseDown, 2, 10, 100);
             w.Mouse(PlatEventKind::MouseUp, 2, 10, 100);
         }},
        {"opened with Alt+Space",
         [&] {
             w.Key("Left Alt", true);
             w.Key("Space", true);
             w.Key("Space", false);
             w.Key("Left Alt", false);
         }},
    };
    for (const Way& way : ways) {
        way.Open();
        ASSERT_TRUE(PlatMenuIsOpen()) << way.Name;
        // The menu is drawn over the picture.
        Rect item = PlatMenuItemRect(kMenuWindowSizeReset);
        Point o = PlatClientOrigin();
        ExpectScreen(w, {{"the menu's background", o.x + item.left + 3, o.y + item.top + 2, Rgb{242, 242, 242}}},
                     way.Name);
        ClickCentre(w, PlatMenuItemRect(kMenuFullScreen));
        ASSERT_FALSE(PlatMenuIsOpen()) << way.Name;
        ASSERT_EQ(D3dPresenter.Stretched.load(), 1) << way.Name;
        Rect client = PlatGetClientRect();
        EXPECT_EQ(client.right, 800) << way.Name;
        EXPECT_EQ(client.bottom, 600) << way.Name;
        D3dPresenter.SkipDrawing = 0; // the watcher's deferred repaint
        // 160 x 120 on 800 x 600: the whole screen, no border.
        ExpectScreen(w,
                     {{"top-left", 200, 150, kQuadrants[0]},
                      {"top-right", 600, 150, kQuadrants[1]},
                      {"bottom-left", 200, 450, kQuadrants[2]},
                      {"bottom-right", 600, 450, kQuadrants[3]}},
                     std::string(way.Name) + ", stretched");

        ASSERT_EQ(PlatSendMessage(WM_COMMAND, kReqShowTitleStrip, 0), 1) << way.Name;
        ExpectScreen(w, {{"the title strip", 300, 3, Rgb{32, 32, 32}}}, std::string(way.Name) + ", strip");
        w.Mouse(PlatEventKind::MouseDown, 1, 300, 10, 2);
        w.Mouse(PlatEventKind::MouseUp, 1, 300, 10);
        ASSERT_EQ(D3dPresenter.Stretched.load(), 0) << way.Name;
        // Back in its place; the move's end fits it to its letterbox.
        Rect back = PlatGetWindowRect();
        EXPECT_EQ(back.left, windowed.left) << way.Name;
        EXPECT_EQ(back.top, windowed.top) << way.Name;
        EXPECT_EQ(GameRect.Load().Left, 0) << way.Name;
        ExpectScreen(w, FrameProbes(Rgb{0, 0, 0}), std::string(way.Name) + ", back in the window");
    }
}

TEST_F(XvfbWindow, TheSoftwareFullScreenShowsTheDisplayMode)
{
    TestWindow w(kGameW, kGameH, 0, PlatSdlDriver());
    FillQuadrants();
    // An 800 x 600 desktop and a 160 x 120 game: the 640 x 480 mode, shown
    // scaled to the desktop; the window's client is the game at (0, 0).
    SetFullScreen(true);
    ASSERT_EQ(DisplayMode.FullScreenState.load(), 1);
    Rect m = PlatGetMonitorRect();
    EXPECT_EQ(m.right - m.left, 640);
    ExpectScreen(w,
                 {{"top-left quadrant", 50, 37, kQuadrants[0]},
                  {"bottom-right quadrant", 150, 112, kQuadrants[3]},
                  {"the mode's screen beyond the window", 500, 400, Rgb{0, 0, 0}}},
                 "full screen");
    SetFullScreen(false);
    EXPECT_EQ(DisplayMode.FullScreenState.load(), 0);
    ExpectScreen(w, FrameProbes(Rgb{0, 0, 0}), "back in the window");
}

TEST_F(XvfbWindow, ATextBoxStandsOverThePictureWhereverItIsMapped)
{
    // A box with a yellow background in the top-left quadrant (game pixels
    // 10..50 x 10..30); its centre lies over red picture once it is gone.
    for (const OverlayCase& c : kOverlayCases) {
        TestWindow w(kGameW, kGameH, c.Mode, PlatSdlDriver());
        SetClient(c.ClientW, c.ClientH);
        FillQuadrants();
        PlatTextBoxStyle style;
        style.BackColour = 0x0000FFFF; // 0x00BBGGRR: yellow
        PlatTextBoxOpen(0, Rect{10, 10, 50, 30}, style, "");
        LtwhRect g = GameRect.Load();
        Point o = PlatClientOrigin();
        i32 x = o.x + g.Left + 30 * g.Width / i32(kGameW), y = o.y + g.Top + 20 * g.Height / i32(kGameH);
        // Away from the caret at the box's left edge.
        ExpectScreen(w, {{"the box's background", x + 4, y, Rgb{255, 255, 0}}}, c.Name);
        PlatTextBoxClose(0);
        ExpectScreen(w, {{"the picture where the box was", x + 4, y, kQuadrants[0]}}, std::string(c.Name) + ", closed");
    }
}

TEST_F(XvfbWindow, ATextBoxShowsItsSelection)
{
    // A yellow box of spaces: once Ctrl+A selects them, the selection's blue
    // stands where the text begins.
    for (const OverlayCase& c : kOverlayCases) {
        TestWindow w(kGameW, kGameH, c.Mode, PlatSdlDriver());
        SetClient(c.ClientW, c.ClientH);
        FillQuadrants();
        PlatTextBoxStyle style;
        style.BackColour = 0x0000FFFF;
        PlatTextBoxOpen(0, Rect{10, 10, 50, 30}, style, "            ");
        LtwhRect g = GameRect.Load();
        Point o = PlatClientOrigin();
        i32 x = o.x + g.Left + 10 * g.Width / i32(kGameW) + kTextBoxTextInset + 3,
            y = o.y + g.Top + 20 * g.Height / i32(kGameH);
        ExpectScreen(w, {{"the unselected text", x, y, Rgb{255, 255, 0}}}, c.Name);
        w.Key("Left Ctrl", true);
        w.Key("A", true);
        w.Key("A", false);
        w.Key("Left Ctrl", false);
        ExpectScreen(w, {{"the selected text", x, y, Rgb{0, 120, 215}}}, std::string(c.Name) + ", all selected");
        PlatTextBoxClose(0);
    }
}

TEST_F(XvfbWindow, AMovieFrameStandsOverThePictureWhereverItIsMapped)
{
    // A yellow movie over the bottom-right quadrant's left half (game pixels
    // 80..120 x 60..120); the white picture beside it and the red quadrant
    // stay as they are, and the picture comes back once the movie closes.
    TempDir dir;
    PlatMovieSpec movie;
    movie.Width = 32;
    movie.Height = 24;
    movie.Seconds = 20;
    movie.Colours = {0xFFFF00};
    movie.ToneHz = 0;
    ASSERT_TRUE(PlatWriteTestMovie(dir / "m.avi", movie));
    for (const OverlayCase& c : kOverlayCases) {
        TestWindow w(kGameW, kGameH, c.Mode, PlatSdlDriver());
        SetClient(c.ClientW, c.ClientH);
        FillQuadrants();
        ASSERT_TRUE(PlatMovieOpen(dir / "m.avi", Rect{80, 60, 120, 120}, 1.0f)) << c.Name;
        LtwhRect g = GameRect.Load();
        Point o = PlatClientOrigin();
        auto at = [&](i32 gx, i32 gy) {
            return Point{o.x + g.Left + gx * g.Width / i32(kGameW), o.y + g.Top + gy * g.Height / i32(kGameH)};
        };
        Point movie = at(100, 90), beside = at(140, 90), red = at(40, 30);
        ExpectScreen(w,
                     {{"the movie frame", movie.x, movie.y, Rgb{255, 255, 0}},
                      {"the picture beside it", beside.x, beside.y, kQuadrants[3]},
                      {"the red quadrant", red.x, red.y, kQuadrants[0]}},
                     c.Name);
        PlatMovieClose();
        ExpectScreen(w, {{"the picture where the movie was", movie.x, movie.y, kQuadrants[3]}},
                     std::string(c.Name) + ", closed");
    }
}

// What applying the window's state does to the device window while the
// window system minimises, restores and maximises it too: no window system
// runs here, so the device's own state is given.
TEST(SdlWindowSteps, TheWindowSystemsMinimiseAndMaximiseHold)
{
    PlatWindowState windowed;
    windowed.Visible = true;
    windowed.Style = WS_CAPTION | WS_THICKFRAME;
    windowed.Client = Rect{100, 100, 740, 580};
    PlatWindowState full = windowed;
    full.Style = 0;
    full.CoversMonitor = true;
    full.Client = Rect{0, 0, 800, 600};
    PlatWindowState fullTopmost = full;
    fullTopmost.Topmost = true;
    PlatWindowState minimized = full;
    minimized.ShowCmd = SW_SHOWMINIMIZED;
    minimized.CoversMonitor = false;
    PlatWindowState minimizedMode = minimized;
    minimizedMode.Mode = PlatDisplayModeSize{640, 480};
    PlatWindowState maximized = windowed;
    maximized.ShowCmd = SW_SHOWMAXIMIZED;

    struct Expect {
        bool LeaveAlone, Restore, Frame, Place, Full, Maximize, Minimize;
    };
    struct Case {
        const char* Name;
        PlatWindowState State, Applied;
        bool DeviceMinimized, DeviceMaximized;
        Expect E;
    } cases[] = {
        {"full screen, minimised by the window system, the activation changes before the engine hears", fullTopmost,
         full, true, false, {true, false, false, false, false, false, false}},
        {"the engine minimises the full-screen window", minimized, full, false, false,
         {false, false, false, false, false, false, true}},
        {"minimised, applied again (an activation change)", minimized, minimized, true, false,
         {false, false, false, false, false, false, false}},
        {"minimised on a display mode, applied again", minimizedMode, minimized, true, false,
         {false, false, false, false, false, false, false}},
        {"the window system restored it, the engine has not heard yet", minimized, minimized, false, false,
         {false, false, false, false, false, false, false}},
        {"the engine restores the full-screen window", full, minimized, true, false,
         {false, true, true, true, true, false, false}},
        {"full screen applied again", fullTopmost, full, false, false, {false, false, true, true, true, false, false}},
        {"the engine maximises the window", maximized, windowed, false, false,
         {false, false, true, false, false, true, false}},
        {"maximised by the window system's button, an apply before the engine hears", windowed, windowed, false, true,
         {true, false, false, false, false, false, false}},
        {"maximised by the window system's button, the engine follows", maximized, windowed, false, true,
         {false, false, true, false, false, false, false}},
        {"the engine restores the maximised window", windowed, maximized, false, true,
         {false, true, true, true, false, false, false}},
        {"a window in its place", windowed, windowed, false, false, {false, false, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SdlWindowSteps s = SdlPlanWindow(c.State, c.Applied, c.DeviceMinimized, c.DeviceMaximized);
        EXPECT_EQ(s.LeaveAlone, c.E.LeaveAlone) << c.Name;
        EXPECT_EQ(s.Restore, c.E.Restore) << c.Name;
        EXPECT_EQ(s.Frame, c.E.Frame) << c.Name;
        EXPECT_EQ(s.Place, c.E.Place) << c.Name;
        EXPECT_EQ(s.Full, c.E.Full) << c.Name;
        EXPECT_EQ(s.Maximize, c.E.Maximize) << c.Name;
        EXPECT_EQ(s.Minimize, c.E.Minimize) << c.Name;
        if (s.Frame) {
            bool framed = !s.Full;
            EXPECT_EQ(s.Bordered, framed) << c.Name;
            EXPECT_EQ(s.Resizable, framed) << c.Name;
        }
    }
}

// The box the engine draws where the system's box cannot open: it waits for
// the player however long he takes, and his click, key or close box is the
// answer.
namespace {

struct BoxPlay {
    int Turns = 0;     // turns of the box's wait so far
    int ActAfter = 0;  // the player acts on this turn
    std::function<void(u32)> Act;
};
BoxPlay* g_Play = nullptr;

void PlayTurn(u32 toolId)
{
    if (!g_Play) return;
    if (++g_Play->Turns == g_Play->ActAfter) g_Play->Act(toolId);
}

} // namespace

TEST_F(XvfbWindow, TheDrawnMessageBoxWaitsForThePlayersAnswer)
{
    TestWindow w(kGameW, kGameH, 1, PlatSdlDriver());
    SdlSetSystemBoxUsable(false);
    SdlSetDrawnBoxTurnHook(PlayTurn);
    const char* text = "Exit the game?\nUnsaved progress is lost.";
    struct Case {
        const char* Name;
        PlatBoxKind Kind;
        int Default;
        int Button; // the button clicked, or -1
        const char* Key; // the key struck when no button is clicked
        int Expect;
    } cases[] = {
        {"Yes clicked where No is the default", PlatBoxKind::YesNo, IDNO, 0, "", IDYES},
        {"No clicked", PlatBoxKind::YesNo, IDYES, 1, "", IDNO},
        {"Retry clicked where Cancel is the default", PlatBoxKind::RetryCancel, IDCANCEL, 0, "",
         IDRETRY},
        {"OK clicked", PlatBoxKind::Ok, IDOK, 0, "", IDOK},
        {"Enter takes the default", PlatBoxKind::YesNo, IDYES, -1, "Return", IDYES},
        {"Escape takes No", PlatBoxKind::YesNo, IDYES, -1, "Escape", IDNO},
    };
    for (const Case& c : cases) {
        SdlBoxLayout layout = SdlDrawnBoxLayout(text, c.Kind);
        BoxPlay play;
        // Long after any box that answers itself would have.
        play.ActAfter = 40;
        play.Act = [&](u32 toolId) {
            EXPECT_TRUE(PlatToolWindowExists(toolId)) << c.Name << ": the box is still waiting";
            if (c.Button >= 0) {
                const Rect& b = layout.Buttons[size_t(c.Button)].Place;
                PlatToolWindowClick(toolId, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
            } else {
                i32 scancode = 0, keycode = 0;
                ASSERT_TRUE(PlatKeyFromName(c.Key, &scancode, &keycode)) << c.Key;
                SdlToolWindowKey(toolId, scancode);
            }
        };
        g_Play = &play;
        int answer = PlatMessageBox(text, "Test", c.Kind, c.Default);
        g_Play = nullptr;
        EXPECT_EQ(answer, c.Expect) << c.Name;
        EXPECT_GE(play.Turns, play.ActAfter) << c.Name << ": answered before the player";
    }
    SdlSetDrawnBoxTurnHook(nullptr);
    SdlSetSystemBoxUsable(true);
}

// The drawn box keeps to the work area whatever its text: a long line is
// broken, and lines past the area's height are left out.
TEST_F(XvfbWindow, TheDrawnBoxKeepsToTheWorkArea)
{
    TestWindow w(kGameW, kGameH, 1, PlatSdlDriver());
    std::string many;
    for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + "\n";
    std::string japanese;
    for (int i = 0; i < 200; ++i) japanese += "画像";
    struct Case {
        const char* Name;
        std::string Text;
        size_t MinLines;
    } cases[] = {
        {"a long name", "Missing: " + std::string(300, 'p') + ".cg", 2},
        {"a long name with blanks", "a picture named " + std::string(120, 'q') + " " + std::string(200, 'r'), 2},
        {"a long Japanese line", japanese, 2},
        {"many lines", many, 2},
        {"a short line", "OK?", 1},
    };
    Rect area = PlatGetWorkArea();
    for (const Case& c : cases) {
        SdlBoxLayout l = SdlDrawnBoxLayout(c.Text.c_str(), PlatBoxKind::OkCancel);
        EXPECT_LE(l.ClientW, area.right - area.left) << c.Name;
        EXPECT_LE(l.ClientH, area.bottom - area.top) << c.Name;
        EXPECT_GE(l.Lines.size(), c.MinLines) << c.Name;
        size_t bytes = 0;
        for (const std::string& line : l.Lines) bytes += line.size();
        if (c.MinLines == 1) {
            EXPECT_EQ(bytes, c.Text.size()) << c.Name << ": the whole text";
        }
    }
}
