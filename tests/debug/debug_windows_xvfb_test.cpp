// The debug tools' windows on a virtual X server: in debug mode the window's
// menu holds the debug items, and its commands open the watch window, the
// three information windows and the search window as real windows that
// draw and take a click; the placement reset moves a real window back to
// its default place; the main window's end closes them all, each writing
// its settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "debug/debug_windows.h"
#include "debug/info_windows.h"
#include "debug/watch.h"
#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_file.h"
#include "platform/plat_ini.h"
#include "platform/plat_menu.h"
#include "platform/plat_toolwin.h"
#include "script/msg_standins.h"
#include "script/variables.h"
#include "base/config.h"
#include "base/dev_settings.h"
#include "base/start_state.h"
#include "sysdat_text.h"
#include "tests/support/test_game.h"
#include "tests/support/test_window.h"

namespace {

constexpr u64 kBoundMs = 5000;

struct Rgb {
    int R, G, B;
};

// One pixel of the X screen through xwd and ImageMagick.
bool ScreenPixel(const std::string& dir, i32 x, i32 y, Rgb* out)
{
    std::string path = dir + "/pixel.txt";
    std::string cmd = "xwd -root -silent | convert xwd:- -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                      " -depth 8 txt:" + path;
    if (std::system(cmd.c_str()) != 0) return false;
    std::vector<u8> f;
    if (!PlatReadFile(path, f)) return false;
    std::string t(f.begin(), f.end());
    size_t open = t.find('(', t.find('\n'));
    if (open == std::string::npos) return false;
    return std::sscanf(t.c_str() + open, "(%d,%d,%d", &out->R, &out->G, &out->B) == 3;
}

bool Near(const Rgb& a, const Rgb& b) { return std::abs(a.R - b.R) <= 8 && std::abs(a.G - b.G) <= 8 && std::abs(a.B - b.B) <= 8; }

template <class F> bool PumpUntil(TestWindow& w, F done)
{
    u64 end = PlatRealMs() + kBoundMs;
    for (;;) {
        w.Pump();
        if (done()) return true;
        if (PlatRealMs() > end) return false;
        PlatSleepMs(10);
    }
}

// The menu's row of the item, scrolled into the small window by the wheel.
Rect MenuRowShown(TestWindow& w, u32 id)
{
    auto notch = [&](i32 wheel) {
        PlatEvent e;
        e.Kind = PlatEventKind::Wheel;
        e.Wheel = wheel;
        PlatInjectEvent(e);
        w.Pump();
    };
    constexpr int kNotches = 64; // more than the menu's rows
    for (int i = 0; i < kNotches; ++i) notch(1);
    Rect r = PlatMenuItemRect(id);
    for (int i = 0; RectIsEmpty(r) && i < kNotches; ++i) {
        notch(-1);
        r = PlatMenuItemRect(id);
    }
    return r;
}

bool SamePlace(const PlatToolPlace& a, const PlatToolPlace& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}

class XvfbDebugWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatSdlDriver()->Init()) << "SDL opens the virtual display";
        // The key of the developer file is checked against the game's.
        SysDatText parsed;
        std::string error;
        ASSERT_TRUE(ParseSysDatText(MinimalSysDatText("Dev"), parsed, error)) << error;
        SysConfig = parsed.Config;
        ExeFolder = Game.Path;
        InitDebugGate();
        WriteDeveloperFile(Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
        ASSERT_TRUE(ReadDeveloperSettings(""));
        ASSERT_TRUE(IsDebugMode());
    }
    void TearDown() override
    {
        CloseDebugTools();
        FreeVariables();
        FreeDebugGate();
    }
    TempDir Game;
};

} // namespace

TEST_F(XvfbDebugWindows, TheMenuOpensEveryWindowAndTheEndClosesThem)
{
    TestWindow w(160, 120, 0, PlatSdlDriver());
    SysConfig.DIKazu = 8;
    ASSERT_TRUE(AllocVariables(SysConfig));

    // The debug items are in the window's menu; one of them is picked there.
    w.Key("Left Alt", true);
    w.Key("Space", true);
    w.Key("Space", false);
    w.Key("Left Alt", false);
    ASSERT_TRUE(PlatMenuIsOpen());
    for (u32 id : {1000u, 1106u, 1107u, 1108u, 1200u}) EXPECT_FALSE(RectIsEmpty(MenuRowShown(w, id))) << id;
    Rect item = MenuRowShown(w, 1105);
    w.Click(1, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_FALSE(PlatMenuIsOpen());
    for (uintptr_t id : {1106u, 1107u, 1108u, 1000u}) PlatSendMessage(WM_SYSCOMMAND, id, 0);

    const u32 windows[] = {kInfoSysInfo, kInfoTextLog, kInfoFlagInfo, kInfoSkipSearch, kWatchToolWindow};
    ASSERT_TRUE(PumpUntil(w, [&] {
        for (u32 id : windows)
            if (!PlatToolWindowExists(id)) return false;
        return true;
    })) << "every window exists";
    EXPECT_TRUE(WatchWndOpen());
    EXPECT_TRUE(SkipSearchWndOpen());
    // A watched variable: its line is selected in the list.
    EXPECT_EQ(WatchAdd(1, "5"), WatchAddResult::Added);

    // An 800 x 600 screen: the information windows (900 x 730) cover it,
    // the search window (400 x 200) and the watch window stand centred over
    // them, in the order they opened.
    TempDir shots;
    struct Probe {
        const char* What;
        i32 X, Y;
        Rgb Expect;
    } probes[] = {
        {"the flag window's text view", 40, 40, {255, 255, 255}},
        {"the search window's edit", 212, 380, {255, 255, 255}},
        {"the watch window's face", 236, 480, {240, 240, 240}},
        {"the watch list's selected line", 490, 128, {196, 222, 253}},
    };
    for (const Probe& p : probes) {
        Rgb got{};
        bool seen = PumpUntil(w, [&] { return ScreenPixel(shots.Path, p.X, p.Y, &got) && Near(got, p.Expect); });
        EXPECT_TRUE(seen) << p.What << ": " << got.R << "," << got.G << "," << got.B;
    }

    // A click on 全削除 (147, 112, 33 x 12 units) goes through the window's
    // own input to the model.
    PlatToolWindowClick(kWatchToolWindow, i32((147 + 16) * 1.5), i32((112 + 6) * 1.5));
    EXPECT_TRUE(PumpUntil(w, [] { return WatchSnapshot().Lines.empty(); })) << "全削除 empties the list";

    // The player moves the search window; the placement reset brings the
    // real window back to its default place.
    const PlatToolPlace moved{0, 0, 200, 100}, home{200, 200, 400, 200};
    PlatToolPlace now;
    ASSERT_TRUE(PlatToolWindowPlacement(kInfoSkipSearch, &now));
    EXPECT_TRUE(SamePlace(now, home));
    PlatToolWindowPlace(kInfoSkipSearch, moved);
    EXPECT_TRUE(PumpUntil(w, [&] {
        InfoPlacement m = InfoWindowPlacement(kInfoSkipSearch);
        return m.Left == 0 && m.Top == 0 && m.Width == 200 && m.Height == 100;
    })) << "the window's move reaches its placement";
    PlatSendMessage(WM_SYSCOMMAND, 1200, 0);
    EXPECT_TRUE(PumpUntil(w, [&] { return PlatToolWindowPlacement(kInfoSkipSearch, &now) && SamePlace(now, home); }))
        << now.Left << "," << now.Top << " " << now.Width << "x" << now.Height;

    // The main window's end closes them in order, each writing its settings.
    CloseDebugTools();
    for (u32 id : windows) EXPECT_FALSE(PlatToolWindowExists(id)) << id;
    IniDoc ini;
    ASSERT_TRUE(IniLoad(DebugIniPath, ini));
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_TextSearchSkip_left", -1), 200);
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_TextSearchSkip_right", -1), 400);
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_ALL_right", -1), 900);
}
