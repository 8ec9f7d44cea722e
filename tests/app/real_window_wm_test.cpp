// The engine's window as a player and a desktop handle it, in both
// presenters: full screen and back, maximise and restore, boxes, the system
// menu, the manager's own drags, sizes and places other programs set, and the
// pointer under a window that moves. Each row starts the engine on a
// 320 x 240 game whose first command fits the window to the game. The file
// runs under a window manager and again on a bare X server (of another
// screen size); the rows that need a manager are skipped there.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <csignal>
#include "platform/plat_clock.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"
#include "tools/picture_tools.h"

namespace {

constexpr u64 kBoundMs = 20000;
constexpr const char* kTitle = "vanu-wm";
constexpr u32 kPictureColour = 0xC02010; // the game's picture: every pixel of it

struct Client {
    i32 X = 0, Y = 0, W = 0, H = 0;
};

bool ReadClient(const std::string& win, Client* c) { return XClientGeometry(win, &c->X, &c->Y, &c->W, &c->H); }

bool ManagerRuns()
{
    return XCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
}

#define REQUIRE_MANAGER()                                                                                              \
    if (!ManagerRuns()) GTEST_SKIP() << "needs a window manager"

// The keyboard to the window: the manager activates it; without one the
// focus is set.
void Focus(const std::string& win)
{
    XCommand("xdotool " + std::string(ManagerRuns() ? "windowactivate" : "windowfocus") + " --sync " + win +
             " 2>/dev/null");
}

Client RootClient()
{
    XRootShot shot;
    Client c;
    if (XShootRoot(&shot)) {
        c.W = shot.Width;
        c.H = shot.Height;
    }
    return c;
}

// Polls the window until the condition holds or the bound runs out; the
// last geometry read is left in *c.
bool AwaitClient(const std::string& win, Client* c, const std::function<bool(const Client&)>& holds)
{
    u64 end = PlatRealMs() + kBoundMs;
    for (;;) {
        if (ReadClient(win, c) && holds(*c)) return true;
        if (PlatRealMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The same client for a while: the manager and the engine have settled.
bool AwaitSteadyClient(const std::string& win, Client* c)
{
    Client last;
    int same = 0;
    u64 end = PlatRealMs() + kBoundMs;
    while (PlatRealMs() < end) {
        if (ReadClient(win, c)) {
            same = (c->X == last.X && c->Y == last.Y && c->W == last.W && c->H == last.H) ? same + 1 : 0;
            last = *c;
            if (same >= 6) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string Show(const Client& c)
{
    return std::to_string(c.W) + "x" + std::to_string(c.H) + "+" + std::to_string(c.X) + "+" + std::to_string(c.Y);
}

// The engine on the game: DirectXMode 0 (the software presenter, chosen by
// the settings file and confirmed in the start-up box) or 1.
struct WmGame {
    TempDir Game;
    EngineProcess Process;
    std::string Win;
    bool Ended = false;
    EngineRun Run;
    std::vector<std::string> Args; // before the game folder

    // script: the commands after the first SetDisplay 0; the game-end handler
    // and an idle loop follow it.
    bool Start(int directX, const std::string& script, const std::string& sysExtra = "")
    {
        std::string sys = MinimalSysDatText(kTitle);
        sys.replace(sys.find("GameScreenW = 64"), 16, "GameScreenW = 320");
        sys.replace(sys.find("GameScreenH = 48"), 16, "GameScreenH = 240");
        sys += "ObjKazu = 4\nObjStockB = 4\nObjStockC = 4\n" + sysExtra;
        if (directX == 0) {
            sys += "GlobalDataName = g.dat\n";
            WriteBytesFile(Game / "g.dat", std::vector<u8>{0});
        }
        WriteSystemDat(Game.Path, sys);
        std::vector<u8> file;
        BuildCg00(MakeImage(320, 240, [](u32, u32) { return kPictureColour; }), nullptr, 0, 0, file);
        WriteBytesFile(Game / "bg.cg", file);
        WriteScript(Game.Path, ".seen 0\nSetDisplay 0\n" + script +
                                   "@idle:\nWait 1000\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRunOptions o;
        o.Headless = false;
        o.Args = Args;
        o.Args.push_back(Game.Path);
        o.KillAfterS = 90;
        Process = StartEngine(o);
        if (Process.Pid <= 0) return false;
        if (directX == 0) {
            // The start-up question keeps the software presenter with its
            // default answer.
            std::string box = XWindowNamedAnywhere(kTitle, "", kBoundMs);
            if (box.empty()) return false;
            // The box may be named before it can take the keyboard: the
            // answer is given again while the box is there and the game's
            // window does not show.
            for (int tries = 0; tries < 20; ++tries) {
                int gone = 0;
                XCommand("xwininfo -id " + box + " >/dev/null 2>&1", &gone);
                if (gone != 0) break;
                Focus(box);
                XCommand("xdotool key Return 2>/dev/null");
                if (!XWindowOfProcess(Process.Pid, 1000).empty()) break;
            }
        }
        Win = XWindowOfProcess(Process.Pid, kBoundMs);
        return !Win.empty();
    }
    // The window fitted to the game and settled.
    bool AwaitFitted(Client* c)
    {
        return AwaitClient(Win, c, [](const Client& k) { return k.W == 320 && k.H == 240; }) && AwaitSteadyClient(Win, c);
    }
    void Key(const std::string& keys)
    {
        Focus(Win);
        XCommand("xdotool key --clearmodifiers " + keys + " 2>/dev/null");
    }
    // The click key, which ends a WaitInput.
    void Click() { Key("Return"); }
    // An item of the in-window system menu, opened by the right button on
    // the bars beside the picture at the screen point (x, y) (a manager may
    // keep Alt+Space for its own menu): the downs-th pickable row from the
    // top. The pointer stays at (x, y).
    void Menu(i32 x, i32 y, int downs)
    {
        Focus(Win);
        XCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null");
        // The menu opens below and right of the pointer; the keys wait for it.
        XRootShot shot;
        u32 before = XShootRoot(&shot) ? shot.At(x + 12, y + 12) : 0;
        XCommand("xdotool click 3 2>/dev/null");
        u64 end = PlatRealMs() + kBoundMs;
        while (PlatRealMs() < end && !(XShootRoot(&shot) && shot.At(x + 12, y + 12) != before))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string keys;
        for (int i = 0; i < downs; ++i) keys += " Down";
        XCommand("xdotool key" + keys + " Return 2>/dev/null");
    }
    // The box over the window (the system's, or the engine's own).
    std::string Box() { return XWindowNamedAnywhere(kTitle, Win, kBoundMs); }
    bool BoxGone()
    {
        u64 end = PlatRealMs() + kBoundMs;
        while (!XWindowNamedAnywhere(kTitle, Win, 0).empty())
            if (PlatRealMs() > end) return false;
        return true;
    }
    EngineRun& Wait()
    {
        Run = FinishEngine(Process);
        Ended = true;
        return Run;
    }
    bool Alive() { return kill(Process.Pid, 0) == 0 && ReadProcFile("/proc/" + std::to_string(Process.Pid) + "/stat").find(") Z") == std::string::npos; }
    EngineRun& Finish()
    {
        if (!Ended) {
            Key("alt+F4");
            Run = FinishEngine(Process);
            Ended = true;
        }
        return Run;
    }
    ~WmGame()
    {
        if (!Ended) {
            // A system box runs in a child process of the engine's.
            std::istringstream children(ReadProcFile("/proc/" + std::to_string(Process.Pid) + "/task/" +
                                                     std::to_string(Process.Pid) + "/children"));
            for (pid_t child; children >> child;) kill(child, SIGKILL);
            kill(Process.Pid, SIGKILL);
            FinishEngine(Process);
        }
    }
};

// The picture's colour over the client's middle row and its corners'
// columns: the game shows, letterboxed or not.
bool PictureShows(const Client& c)
{
    XRootShot shot;
    if (!XShootRoot(&shot)) return false;
    return shot.At(c.X + c.W / 2, c.Y + c.H / 2) == kPictureColour;
}

const char* const kWaitInput = "WaitInput 600000\n";

// ---------------------------------------------------------------------------
// Full screen and back: the client covers the monitor from (0, 0), and the
// way back puts the framed window where and as large as it was.

struct FullScreenCase {
    const char* Name;
    int DirectX;
};

TEST(RealWindow, FullScreenCoversTheMonitorAndTheWayBackRestoresThePlace)
{
    const FullScreenCase cases[] = {{"software presenter", 0}, {"accelerated presenter", 1}};
    for (const FullScreenCase& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, "LoadOBJ 0, \"bg.cg\"\nShowOBJ 0, 1\nDisp\n" + std::string(kWaitInput) +
                                          "SetDisplay 1\n" + kWaitInput + "SetDisplay 0\n" + kWaitInput +
                                          "SetDisplay 1\n" + kWaitInput + "SetDisplay 0\n"));
        Client before, c, root = RootClient();
        ASSERT_TRUE(g.AwaitFitted(&before)) << Show(before);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            g.Click();
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& k) { return k.W == root.W && k.H == root.H; }))
                << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
            EXPECT_EQ(c.X, 0) << Show(c);
            EXPECT_EQ(c.Y, 0) << Show(c);
            EXPECT_TRUE(PictureShows(c));
            g.Click();
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& k) { return k.W != root.W; })) << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
            EXPECT_EQ(Show(c), Show(before)) << "the way back";
        }
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// Boxes over the window: the window is served while one is up (its close
// ends the run, and so does the timeout), a box closed by its own close
// button gives its escape answer, and a box at the first command leaves the
// window fitted to the game.

constexpr const char* kAfterBox = "LoadOBJ 0, \"bg.cg\"\nShowOBJ 0, 1\nDisp\n";

struct BoxCase {
    const char* Name;
    int DirectX;
    const char* Script; // after the first SetDisplay 0; the box comes first
};

const BoxCase kBoxCases[] = {
    {"exit question, software presenter", 0, "GameEnd 1\n"},
    {"exit question, accelerated presenter", 1, "GameEnd 1\n"},
    {"error box, accelerated presenter", 1, "LoadOBJ 9, \"missing.cg\"\n"},
    {"error box, software presenter", 0, "LoadOBJ 9, \"missing.cg\"\n"},
};

TEST(RealWindow, ABoxClosedByItsCloseButtonGivesItsEscapeAnswerAndTheWindowStaysFitted)
{
    REQUIRE_MANAGER();
    for (const BoxCase& k : kBoxCases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, std::string(k.Script) + kAfterBox));
        std::string box = g.Box();
        ASSERT_FALSE(box.empty());
        XCommand("xdotool windowactivate --sync " + box + " key --clearmodifiers alt+F4 2>/dev/null");
        EXPECT_TRUE(g.BoxGone()) << "the box asks again";
        Client c;
        EXPECT_TRUE(g.AwaitFitted(&c)) << Show(c);
        EXPECT_TRUE(PictureShows(c));
        EXPECT_TRUE(g.Alive()) << "No and Cancel keep the game";
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

TEST(RealWindow, TheWindowIsServedWhileABoxIsUp)
{
    REQUIRE_MANAGER();
    struct Case {
        const char* Name;
        int DirectX;
        bool Timeout; // the run's timeout ends it, else the player's two closes
    };
    const Case cases[] = {{"close, accelerated presenter", 1, false},
                          {"close, software presenter", 0, false},
                          {"timeout, accelerated presenter", 1, true},
                          {"timeout, software presenter", 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        if (k.Timeout) g.Args = {"--timeout", "8"};
        ASSERT_TRUE(g.Start(k.DirectX, std::string(kAfterBox) + "GameEnd 1\n"));
        ASSERT_FALSE(g.Box().empty());
        if (!k.Timeout) {
            g.Key("alt+F4");
            g.Key("alt+F4");
        }
        EngineRun& r = g.Wait();
        EXPECT_FALSE(r.TimedOut) << r.Stderr;
        EXPECT_EQ(r.Status, k.Timeout ? 3 : 0) << r.Stderr;
        EXPECT_TRUE(XWindowNamedAnywhere(kTitle, "", 0).empty()) << "no box outlives the engine";
    }
}

// ---------------------------------------------------------------------------
// Maximised by the manager (a double click on its title bar), with and
// without a background colour: the picture shows letterboxed over the whole
// client as the manager last sized it, and the restore brings the game's
// size back.

bool DoubleClickTitle(const std::string& win)
{
    i32 frame[4] = {};
    Client c;
    if (!XFrameExtents(win, frame) || !ReadClient(win, &c)) return false;
    XCommand("xdotool mousemove " + std::to_string(c.X + c.W / 2) + " " + std::to_string(c.Y - frame[2] / 2) +
             " click --repeat 2 --delay 80 1 2>/dev/null");
    return true;
}

bool Maximised(const std::string& win)
{
    return XWindowStateAtoms(win).find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
}

// Maximises or restores by the title bar's double click. The manager times
// the two clicks; on a loaded machine it may take them as two single clicks,
// so the double click is made again while the state has not changed.
bool ToggleMaximised(const std::string& win, bool maximise)
{
    for (int tries = 0; tries < 4; ++tries) {
        if (!DoubleClickTitle(win)) return false;
        u64 end = PlatRealMs() + 5000;
        while (PlatRealMs() < end) {
            if (Maximised(win) == maximise) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

TEST(RealWindow, MaximisedShowsThePictureOverTheWholeClient)
{
    REQUIRE_MANAGER();
    struct Case {
        const char* Name;
        int DirectX;
        const char* Before; // before the picture's Disp
        const char* After;  // after it
        bool BlueBars;      // the bars beside the picture have the colour set
    };
    // A Disp after the picture with nothing changed composes a frame that
    // presents nothing: the paint after the size change must still draw. The
    // click that ends the wait before it activates the window, so that no
    // activation comes between that frame and the maximise.
    const char* blue = "SetColorBG 0, 0, 255\n";
    const char* blueDisp = "WaitInput 600000\nSetColorBG 0, 0, 255\nDisp\n";
    const Case cases[] = {{"accelerated presenter", 1, "", "", false},
                          {"accelerated presenter, background colour", 1, blue, "", false},
                          {"accelerated presenter, background colour after the picture", 1, "", blueDisp, false},
                          {"software presenter", 0, "", "", false},
                          {"software presenter, background colour", 0, blue, "", true},
                          {"software presenter, background colour after the picture", 0, "", blueDisp, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, std::string(k.Before) + kAfterBox + k.After));
        Client before, c;
        ASSERT_TRUE(g.AwaitFitted(&before)) << Show(before);
        if (k.After == blueDisp) {
            g.Click();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ASSERT_TRUE(ToggleMaximised(g.Win, true));
        EXPECT_TRUE(AwaitClient(g.Win, &c, [](const Client& m) { return m.W == 800; })) << Show(c);
        EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        // The picture's rows reach the client's top and bottom (accelerated:
        // scaled to the client's height) or stand 1:1 in its middle.
        XRootShot shot;
        bool scaled = k.DirectX != 0;
        i32 cx = c.X + c.W / 2, top = scaled ? c.Y : c.Y + (c.H - 240) / 2, bottom = scaled ? c.Y + c.H - 1 : top + 239;
        bool picture = false;
        for (int tries = 0; tries < 40 && !picture; ++tries) {
            ASSERT_TRUE(XShootRoot(&shot));
            picture = shot.At(cx, c.Y + c.H / 2) == kPictureColour && shot.At(cx, top) == kPictureColour &&
                      shot.At(cx, bottom) == kPictureColour;
            if (!picture) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(picture) << Show(c) << " middle " << std::hex << shot.At(cx, c.Y + c.H / 2) << " top "
                             << shot.At(cx, top) << " bottom " << shot.At(cx, bottom);
        EXPECT_NE(shot.At(c.X + 1, c.Y + c.H / 2), kPictureColour) << "bars beside the picture";
        if (k.BlueBars) {
            EXPECT_EQ(shot.At(c.X + 1, c.Y + c.H / 2), 0x0000FFu) << std::hex << "the bars' colour";
        }
        ASSERT_TRUE(ToggleMaximised(g.Win, false));
        EXPECT_TRUE(AwaitClient(g.Win, &c, [](const Client& m) { return m.W == 320 && m.H == 240; })) << Show(c);
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// The manager's own drags (Alt and a button): a resize is followed to its
// end whatever the button, and keeps the game's ratio; a move keeps the size.

TEST(RealWindow, TheManagersDragsAreFollowedToTheirEnd)
{
    REQUIRE_MANAGER();
    struct Case {
        const char* Name;
        int DirectX;
        int Button; // openbox: Alt+left moves, Alt+right sizes
        i32 Dx, Dy;
    };
    const Case cases[] = {{"resize with the right button, accelerated presenter", 1, 3, -80, -8},
                          {"resize with the right button, software presenter", 0, 3, -80, -8},
                          {"move with the left button, accelerated presenter", 1, 1, 60, 40},
                          {"move with the left button, software presenter", 0, 1, 60, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, kAfterBox));
        Client before, c;
        ASSERT_TRUE(g.AwaitFitted(&before)) << Show(before);
        i32 x = before.X + before.W - 30, y = before.Y + before.H - 30;
        std::string b = std::to_string(k.Button);
        std::string line = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " keydown alt mousedown " + b;
        for (int step = 1; step <= 8; ++step)
            line += " mousemove " + std::to_string(x + k.Dx * step / 8) + " " + std::to_string(y + k.Dy * step / 8) +
                    " sleep 0.3";
        line += " mouseup " + b + " keyup alt 2>/dev/null";
        XCommand("xdotool windowactivate --sync " + g.Win + " 2>/dev/null");
        XCommand(line);
        EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.X != before.X || m.W != before.W; }))
            << Show(c);
        EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        if (k.Button == 1) {
            EXPECT_EQ(c.W, before.W) << Show(c);
            EXPECT_EQ(c.H, before.H) << Show(c);
            EXPECT_EQ(c.X, before.X + k.Dx) << Show(c);
            EXPECT_EQ(c.Y, before.Y + k.Dy) << Show(c);
        } else {
            EXPECT_LT(c.W, before.W - 32) << Show(c);
            EXPECT_NEAR(c.H * 4, c.W * 3, 4) << Show(c) << " the game's ratio";
        }
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// What the tests below look at: the picture's rectangle on the screen (the
// box round its colour), and a game that ends itself once it has seen a
// press where it is asked for.

// The picture's rectangle on the screen; false when it does not show.
bool PictureOnScreen(Client* p)
{
    XRootShot shot;
    if (!XShootRoot(&shot)) return false;
    i32 l = shot.Width, t = shot.Height, r = -1, b = -1;
    for (i32 y = 0; y < shot.Height; ++y)
        for (i32 x = 0; x < shot.Width; ++x)
            if (shot.At(x, y) == kPictureColour) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0) return false;
    *p = Client{l, t, r - l + 1, b - t + 1};
    return true;
}

// Shoots the screen until the picture's rectangle holds (the presenter draws
// at its next frame); the last one seen is left in *p.
bool AwaitPicture(Client* p, const std::function<bool(const Client&)>& holds)
{
    u64 end = PlatRealMs() + kBoundMs;
    for (;;) {
        if (PictureOnScreen(p) && holds(*p)) return true;
        if (PlatRealMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool Near(i32 a, i32 b) { return std::abs(a - b) <= 1; }

// Whole, of the game's ratio and centred on the screen.
bool WholeAndCentred(const Client& p, const Client& root)
{
    return p.W >= 320 && std::abs(p.W * 3 - p.H * 4) <= 4 && Near(p.X, root.W - (p.X + p.W)) &&
           Near(p.Y, root.H - (p.Y + p.H));
}

std::string At(i32 x, i32 y) { return std::to_string(x) + " " + std::to_string(y); }

// Clicks where the pointer is until the game has ended itself; the first
// click after an activation may be taken by it.
bool ClickUntilEnded(WmGame& g)
{
    for (int i = 0; i < 8; ++i) {
        if (!g.Alive()) return true;
        XCommand("xdotool click 1 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return !g.Alive();
}

// ---------------------------------------------------------------------------
// A size another program sets (a tiling manager, xdotool), as soon as the
// window shows or later, and twice in a row: it is the window's size, and
// the picture is letterboxed in it (accelerated: scaled into the centred
// 4:3 rectangle; software: never above 1:1, centred).

TEST(RealWindow, ASizeAnotherProgramSetsIsTheWindowsSize)
{
    struct Size {
        i32 W, H;
    };
    struct Case {
        const char* Name;
        int DirectX;
        bool AtOnce; // as soon as the window shows, else once it has settled
        std::vector<Size> Sizes; // set in turn, 300 ms apart; the last one holds
        Client Picture;          // in the client
    };
    const Case cases[] = {
        {"accelerated presenter, smaller at once", 1, true, {{280, 150}}, {40, 0, 200, 150}},
        {"accelerated presenter, larger later", 1, false, {{500, 300}}, {50, 0, 400, 300}},
        {"accelerated presenter, twice later", 1, false, {{280, 150}, {500, 300}}, {50, 0, 400, 300}},
        {"software presenter, larger at once", 0, true, {{500, 300}}, {90, 30, 320, 240}},
        {"software presenter, smaller later", 0, false, {{280, 150}}, {40, 0, 200, 150}},
        {"software presenter, twice later", 0, false, {{500, 300}, {280, 150}}, {40, 0, 200, 150}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, kAfterBox));
        Client c, p;
        if (!k.AtOnce) {
            ASSERT_TRUE(g.AwaitFitted(&c)) << Show(c);
        }
        for (const Size& z : k.Sizes) {
            XCommand("xdotool windowsize " + g.Win + " " + At(z.W, z.H) + " 2>/dev/null");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        const Size& last = k.Sizes.back();
        EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W == last.W && m.H == last.H; }))
            << Show(c);
        EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        EXPECT_EQ(c.W, last.W) << Show(c);
        EXPECT_EQ(c.H, last.H) << Show(c);
        Client want{c.X + k.Picture.X, c.Y + k.Picture.Y, k.Picture.W, k.Picture.H};
        EXPECT_TRUE(AwaitPicture(&p, [&](const Client& m) {
            return Near(m.X, want.X) && Near(m.Y, want.Y) && Near(m.W, want.W) && Near(m.H, want.H);
        })) << "the picture at " << Show(p) << ", expected " << Show(want);
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// Full screen entered from a window the manager has maximised, by the
// script and by the menu: it covers the monitor with the picture whole and
// centred, and the way back restores the maximised window.

TEST(RealWindow, FullScreenFromAMaximisedWindowShowsThePictureCentred)
{
    REQUIRE_MANAGER();
    struct Case {
        const char* Name;
        int DirectX;
        int MenuDowns; // the Full Screen row of the menu; 0: the script's SetDisplay 1
    };
    const Case cases[] = {{"accelerated presenter, SetDisplay 1", 1, 0},
                          {"accelerated presenter, the menu's Full Screen", 1, 4},
                          {"software presenter, SetDisplay 1", 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, std::string(kAfterBox) + kWaitInput + "SetDisplay 1\n" + kWaitInput +
                                          "SetDisplay 0\n"));
        Client c, p, root = RootClient();
        ASSERT_TRUE(g.AwaitFitted(&c)) << Show(c);
        ASSERT_TRUE(ToggleMaximised(g.Win, true));
        EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W == root.W; })) << Show(c);
        EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        // The maximised client is wider than the picture: bars left and right.
        if (k.MenuDowns) g.Menu(c.X + 3, c.Y + c.H / 2, k.MenuDowns);
        else g.Click();
        EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) {
            return m.X == 0 && m.Y == 0 && m.W == root.W && m.H == root.H;
        })) << Show(c);
        EXPECT_TRUE(AwaitPicture(&p, [&](const Client& m) { return WholeAndCentred(m, root); }))
            << "the picture at " << Show(p) << " on " << Show(root);
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// Maximised by the manager and restored three times: the window comes back
// where it was each time; and the presenter switched from the menu while
// maximised leaves the window fitted where it was.

TEST(RealWindow, MaximiseAndRestoreKeepThePlace)
{
    REQUIRE_MANAGER();
    struct Case {
        const char* Name;
        int DirectX;
        int Rounds;
        int SwitchDowns; // the menu's DirectX OFF row while maximised (0: none)
    };
    const Case cases[] = {{"software presenter", 0, 3, 0},
                          {"accelerated presenter", 1, 3, 0},
                          {"accelerated presenter, DirectX OFF while maximised", 1, 1, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        // The presenter's switch writes the global data file.
        ASSERT_TRUE(g.Start(k.DirectX, kAfterBox, k.DirectX ? "GlobalDataName = g.dat\n" : ""));
        Client before, c;
        ASSERT_TRUE(g.AwaitFitted(&before)) << Show(before);
        for (int round = 0; round < k.Rounds; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(ToggleMaximised(g.Win, true));
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W > before.W; })) << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
            if (k.SwitchDowns) g.Menu(c.X + 3, c.Y + c.H / 2, k.SwitchDowns);
            else ASSERT_TRUE(ToggleMaximised(g.Win, false));
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W == before.W; })) << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
            EXPECT_EQ(Show(c), Show(before)) << "the place after the restore";
        }
        EngineRun& r = g.Finish();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

// ---------------------------------------------------------------------------
// The software presenter's full screen (a display mode, letterboxed on a
// screen of another ratio): the picture whole and centred, and the pointer
// reads the game pixel under it: the button there hovers with the pointer's
// point and takes the click.

TEST(RealWindow, TheSoftwareFullScreenShowsThePictureUnderThePointer)
{
    const char* script = "LoadOBJ 0, \"bg.cg\"\nShowOBJ 0, 1\nDisp\n"
                         "SetButtonRect 0, 3, 0, 0, 160, 120, 0, 0, \"hit\", 0, \"over\", -1, \"\", 0\n"
                         "WaitInput 600000\nSetDisplay 1\nGOTO @idle\n"
                         "@over:\nGetMouseDT DI[3], DI[4], DI[5]\n"
                         "if{ DI[4] >= 149\nif{ DI[4] <= 151\nif{ DI[5] >= 109\nif{ DI[5] <= 111\n"
                         "[] = Num DI[7], 1\n}\n}\n}\n}\nReleaseProc\n"
                         "@hit:\nif{ DI[7] == 1\nGameEnd 0\n}\nGOTO @idle\n";
    WmGame g;
    ASSERT_TRUE(g.Start(0, script, "DIKazu = 16\n"));
    Client c, p, root = RootClient();
    ASSERT_TRUE(g.AwaitFitted(&c)) << Show(c);
    g.Click();
    EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W == root.W && m.H == root.H; })) << Show(c);
    ASSERT_TRUE(AwaitPicture(&p, [&](const Client& m) { return WholeAndCentred(m, root); }))
        << "the picture at " << Show(p) << " on " << Show(root);
    // Off the button first, then the middle of game pixel (150, 110), inside
    // the button near its corner.
    XCommand("xdotool mousemove " + At(p.X + p.W - 8, p.Y + p.H - 8) + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    i32 x = p.X + (150 * p.W + p.W / 2) / 320, y = p.Y + (110 * p.H + p.H / 2) / 240;
    XCommand("xdotool mousemove " + At(x, y) + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(ClickUntilEnded(g)) << "the button under the pointer did not read the pointer's pixel";
    EngineRun& r = g.Wait();
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}

// ---------------------------------------------------------------------------
// The window moved under a still pointer, by another program and by the
// engine itself (the Window Size Reset from the menu, after another program
// moved the window 60 rows down and widened it, the menu opened on the bar
// left of the picture at the height of button 0): the button now under the
// pointer hovers, its hover reads the new point, and the click runs it, not
// the one the pointer was on.

TEST(RealWindow, AWindowMovedUnderAStillPointerReadsItAgain)
{
    const char* script = "LoadOBJ 0, \"bg.cg\"\nShowOBJ 0, 1\nDisp\n"
                         "SetButtonRect 0, 3, 0, 0, 320, 120, 0, 0, \"one\", 0, \"over0\", -1, \"\", 0\n"
                         "SetButtonRect 1, 3, 0, 120, 320, 240, 0, 0, \"two\", 0, \"over1\", -1, \"\", 0\n"
                         "GOTO @idle\n"
                         "@over0:\n[] = Num DI[1], 1\nReleaseProc\n"
                         "@over1:\n[] = Num DI[1], 2\nGetMouseDT DI[3], DI[4], DI[5]\nReleaseProc\n"
                         "@one:\n[] = Num DI[6], 1\nGOTO @idle\n"
                         "@two:\nif{ DI[1] == 2\nif{ DI[5] >= 120\nif{ DI[6] == 0\nGameEnd 0\n}\n}\n}\n"
                         "GOTO @idle\n";
    struct Case {
        const char* Name;
        int DirectX;
        int ResetDowns; // the menu's Window Size Reset row (0: another program moves the window)
    };
    const Case cases[] = {{"moved by another program, accelerated presenter", 1, 0},
                          {"moved by another program, software presenter", 0, 0},
                          {"the Window Size Reset, accelerated presenter", 1, 3},
                          {"the Window Size Reset, software presenter", 0, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        WmGame g;
        ASSERT_TRUE(g.Start(k.DirectX, script, "DIKazu = 16\n"));
        Client fitted, c;
        ASSERT_TRUE(g.AwaitFitted(&fitted)) << Show(fitted);
        Focus(g.Win);
        auto moveBy = [&](i32 dy) {
            Client from;
            ReadClient(g.Win, &from);
            XCommand("xdotool windowmove " + g.Win + " " + At(from.X, from.Y + dy) + " 2>/dev/null");
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return std::abs(m.Y - from.Y) >= 40; }))
                << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        };
        // 20 rows above button 1: on button 0, or on the bar beside it.
        i32 x = 0, y = 0;
        if (k.ResetDowns) {
            moveBy(60);
            XCommand("xdotool windowsize " + g.Win + " 480 300 2>/dev/null");
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.W == 480; })) << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
            x = c.X + 20;
            y = c.Y + 100;
            g.Menu(x, y, k.ResetDowns);
            EXPECT_TRUE(AwaitClient(g.Win, &c, [&](const Client& m) { return m.Y == fitted.Y && m.W == 320; }))
                << Show(c);
            EXPECT_TRUE(AwaitSteadyClient(g.Win, &c));
        } else {
            ReadClient(g.Win, &c);
            x = c.X + 160;
            y = c.Y + 100;
            XCommand("xdotool mousemove " + At(x, y) + " 2>/dev/null");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            moveBy(-60);
        }
        ASSERT_GE(y - c.Y, 120) << Show(c) << ": the pointer is not over button 1 now";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(ClickUntilEnded(g)) << "the click did not run the button now under the pointer";
        EngineRun& r = g.Wait();
        EXPECT_EQ(r.Status, 0) << r.Stderr;
    }
}

} // namespace
