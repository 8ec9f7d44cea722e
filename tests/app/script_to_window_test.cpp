// What the script asks of the window procedure once start-up has made the
// main window: its display setting, and the system menu's checks after a
// global data file is read.
#include <gtest/gtest.h>

#include "gfx/present.h"
#include "platform/plat_menu.h"
#include "script/global_data.h"
#include "base/timer.h"
#include "tests/support/script_stepper.h"
#include "tests/support/test_window.h"

namespace {

TEST(ScriptToWindow, SetDisplayReachesTheWindow)
{
    TestWindow w(64, 48); // the accelerated presenter: full screen is the stretched screen
    ScriptStepper s;
    s.Add(".seen 0\nSetDisplay 1\n@park:\nGOTO @park\n");
    s.Load();
    s.RunToPark();
    w.Pump();
    EXPECT_EQ(D3dPresenter.Stretched.load(), 1);
}

TEST(ScriptToWindow, AReadGlobalDataFileSetsTheMenuChecks)
{
    TestWindow w(64, 48);
    ScriptStepper s;
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    s.Load();
    std::string path = s.Game / "global.dat";
    GameSpeedLevel = 3;
    ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
    GameSpeedLevel = 0;
    ASSERT_TRUE(PlatMenuChecked(1304));
    ASSERT_EQ(ReadGlobalData(*s.Ctx, path, nullptr), 1);
    EXPECT_TRUE(PlatMenuChecked(1307)) << "the speed of the file";
    EXPECT_FALSE(PlatMenuChecked(1304));
    GameSpeedLevel = 0;
}

} // namespace
