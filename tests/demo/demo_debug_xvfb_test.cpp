// Debug mode in the engine program on a virtual X server without a window
// manager: the bundled demo's debug menu commands open the watch window, the
// three information windows and the search window as windows of the X
// server, and at the end each wrote its settings; a debug game starts in
// either presenter with its title and ends at the player's close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/plat_clock.h"
#include "platform/plat_ini.h"
#include "sysdat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;

namespace {

// The names of the X server's windows.
std::string XWindowNames()
{
    std::string out;
    FILE* p = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace

TEST(XvfbDemo, TheDebugMenuOpensEveryWindow)
{
    TempDir game, work;
    fs::copy(VANU_DEMO_GAME_DIR, game.Path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteDeveloperFile(game.Path, "[Debug]\nDebugKey=" + DeveloperKeyFor("VanuDemoKey") + "\nDebugON=1\n");
    EngineRunOptions o;
    o.Headless = false;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = "wait-input\nmenu 1105\nmenu 1106\nmenu 1107\nmenu 1108\nmenu 1000\nwait 4000\nquit\nanswer yes\n";
    o.WorkDir = work.Path;
    o.KillAfterS = 90;
    EngineProcess p = StartEngineInRealWindow(o);
    const char* titles[] = {"システム情報", "テキストログ情報", "フラグ情報", "テキストスキップサーチ", "監視ウインドウ"};
    std::string missing = "all";
    u64 end = PlatRealMs() + 30000;
    while (!missing.empty() && PlatRealMs() < end) {
        std::string names = XWindowNames();
        missing.clear();
        for (const char* t : titles)
            if (names.find(std::string("\"") + t + "\"") == std::string::npos) missing += std::string(t) + " ";
        if (!missing.empty()) PlatSleepMs(100);
    }
    EngineRun r = FinishEngine(p);
    EXPECT_EQ(missing, "") << "windows not seen; " << r.Stderr;
    EXPECT_EQ(r.Status, 0) << r.Stderr;

    IniDoc ini;
    ASSERT_TRUE(IniLoad(game / "Vanu_Debug/Vanu_Debug.ini", ini));
    for (const char* key : {"DBW_ALL_right", "DBW_TXT_right", "DBW_FLG_right"})
        EXPECT_EQ(IniInt(ini, "Debug", key, -1), 900) << key;
    EXPECT_EQ(IniInt(ini, "Debug", "DBW_TextSearchSkip_bottom", -1), 200);
}

// Debug mode in both presenters without a window manager: the game starts,
// its title names the script the main process runs, and the player's close
// ends it (the script thread's title reaches the window through the main
// thread).
TEST(XvfbDemo, DebugModeStartsShowsItsTitleAndEndsInBothPresenters)
{
    EXPECT_EQ(XDebugGamesShowTheirTitlesInBothPresenters(), "");
}
