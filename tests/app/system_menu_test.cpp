// The in-window system menu: its items and texts, how it opens and closes,
// that its clicks never reach the game, and what its items do.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/compositor.h"
#include "gfx/present.h"
#include "platform/plat_file.h"
#include "platform/plat_menu.h"
#include "platform/plat_present.h"
#include "platform/plat_text.h"
#include "base/config.h"
#include "app/display_mode.h"
#include "base/input.h"
#include "base/settings.h"
#include "app/startup.h"
#include "base/timer.h"
#include "app/window.h"
#include "app/window_watch.h"
#include "tests/support/test_game.h"
#include "tests/support/test_window.h"

namespace {

// Space goes down while Left Alt is held, and both keys are up again before the helper returns, so
// the menu stays open with no key held. Nothing is asserted here; a test that depends on the menu
// being open checks PlatMenuIsOpen itself.
void OpenWithAltSpace(TestWindow& w)
{
    w.Key("Left Alt", true);
    w.Key("Space", true);
    w.Key("Space", false);
    w.Key("Left Alt", false);
}

// Picks an item by clicking the centre of its row. The menu must already be open with the row
// scrolled into view, because a row that is not shown has an empty rectangle.
void ClickItem(TestWindow& w, u32 id)
{
    Rect r = PlatMenuItemRect(id);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
    // expectations still run and may fail as a consequence.
    ASSERT_FALSE(RectIsEmpty(r)) << id;
    w.Click(1, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

TEST(SystemMenu, HoldsTheEngineItemsBeforeClose)
{
    TestWindow w;
    // The comparison covers order as well as content. An id of 0 stands for a separator, which is
    // why the walk over the ids in EveryItemIsReachableInEveryWindowSize skips it.
    std::vector<u32> expect = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, 1003, 1007, 0, 1006,
                               1009,       1301,    1310,    0,           1304,        1305, 1306, 1307, 1308, 1309,
                               0,          SC_CLOSE};
    EXPECT_EQ(PlatMenuIds(), expect);
    // With the speed level at its start value the check mark sits on 1304; picking another speed
    // item moves it. 1006 is unchecked and 1007 enabled because this window starts accelerated.
    EXPECT_TRUE(PlatMenuChecked(1304));
    EXPECT_FALSE(PlatMenuChecked(1006));
    EXPECT_FALSE(PlatMenuGreyed(1007));
    // Menu texts are held in code page 932, so they are converted before being compared with the
    // UTF-8 literals of this source.
    EXPECT_EQ(Utf8FromCp932(PlatMenuText(1003)), "ウインドウサイズを標準に戻す");
    EXPECT_EQ(Utf8FromCp932(PlatMenuText(SC_CLOSE)), "閉じる(C)");
}

TEST(SystemMenu, EnglishTexts)
{
    // The texts are made when the window is created, from SysLanguage.
    TestWindow w;
    // TestWindow has already created a window with its menu. That one has to go, and its queued
    // messages with it, before SysLanguage is changed and the window is made again; setting the
    // language alone would leave the old texts in place.
    PlatDestroyMainWindow();
    PlatResetMessageQueue();
    SysConfig.SysLanguage = 1;
    ASSERT_TRUE(SetUpMainWindow());
    EXPECT_EQ(PlatMenuText(1007), "Full Screen");
    EXPECT_EQ(PlatMenuText(1304), "Game Double speed [Noraml speed]");
    EXPECT_EQ(PlatMenuText(SC_RESTORE), "Restore");
    EXPECT_EQ(PlatMenuText(SC_CLOSE), "Close");
}

TEST(SystemMenu, AGdiStartGreysTheAcceleratedItems)
{
    // The third argument is the start value of DirectXMode: 0 is the software presenter. Then 1006
    // carries the check mark, and 1007 and 1009, which need the accelerated presenter, are greyed.
    TestWindow w(320, 240, 0);
    EXPECT_TRUE(PlatMenuChecked(1006));
    EXPECT_TRUE(PlatMenuGreyed(1007));
    EXPECT_TRUE(PlatMenuGreyed(1009));
}

TEST(SystemMenu, AClickThatClosesTheMenuDoesNotReachTheGame)
{
    TestWindow w;
    OpenWithAltSpace(w);
    ASSERT_TRUE(PlatMenuIsOpen());
    EXPECT_EQ(SysMenuOpen.load(), 1);
    EXPECT_EQ(KeyState[VK_SPACE].load(), 0) << "Alt+Space records no Space";
    Point p = w.Client(300, 200); // outside the menu, in the game
    // The press alone closes the menu. The passes that follow run while the button is still down,
    // and again after the release, so either half of the click would show up in ClickSignal or
    // KeyState if it leaked through.
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    EXPECT_FALSE(PlatMenuIsOpen());
    EXPECT_EQ(SysMenuOpen.load(), 0);
    w.Passes(2);
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
    w.Passes(2);
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0);
    // The next click is the game's.
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    // The same point is pressed again, now with no menu open. One pass is enough to raise
    // ClickSignal, which shows that the swallowing ended with the earlier release.
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 1);
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
}

TEST(SystemMenu, AClickThatPicksAnItemDoesNotReachTheGame)
{
    // A window tall enough for every row: the row clicked shows unscrolled.
    TestWindow w(640, 480);
    OpenWithAltSpace(w);
    Rect r = PlatMenuItemRect(1306);
    Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Press and release are sent apart, with passes between them, instead of through ClickItem.
    // The item may be picked by either half, and the other half must not become a game click.
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    w.Passes(2);
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
    w.Passes(2);
    EXPECT_FALSE(PlatMenuIsOpen());
    // Item 1306 sets speed level 2 and takes the check mark from 1304, as the speed items exclude
    // each other.
    EXPECT_EQ(GameSpeedLevel.load(), 2u);
    EXPECT_TRUE(PlatMenuChecked(1306));
    EXPECT_FALSE(PlatMenuChecked(1304));
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0);
    // The level is a global that outlives the window, so it is put back for the tests that follow.
    GameSpeedLevel = 0;
}

TEST(SystemMenu, ARightClickOnTheBorderOpensIt)
{
    TestWindow w;
    // The 320 x 240 game keeps its ratio, so a 480 x 240 client leaves 480 - 320 = 160 pixels, 80
    // on each side. The point at x = 10 below therefore lies in the left bar.
    w.Resize(480, 240); // bars left and right of the game
    w.Mouse(PlatEventKind::MouseDown, 2, 10, 100);
    // The press on a bar is only noted in NcClickFlag; the menu opens once the button is released.
    EXPECT_EQ(NcClickFlag.load(), 1);
    w.Mouse(PlatEventKind::MouseUp, 2, 10, 100);
    EXPECT_TRUE(PlatMenuIsOpen());
    w.Passes(1);
    EXPECT_EQ(KeyState[VK_RBUTTON].load(), 0);
    EXPECT_EQ(ClickSignal.load(), 0);
    // Escape closes the menu without picking anything, which clears the way for the right click on
    // the game.
    w.Key("Escape", true);
    w.Key("Escape", false);
    EXPECT_FALSE(PlatMenuIsOpen());
    // A right click on the game itself is the game's.
    Point p = w.Client(160, 120);
    w.Mouse(PlatEventKind::MouseDown, 2, p.x, p.y);
    EXPECT_FALSE(PlatMenuIsOpen());
    // The press is recorded as soon as the event is handled, with no input pass needed.
    EXPECT_EQ(KeyState[VK_RBUTTON].load(), 1);
    w.Mouse(PlatEventKind::MouseUp, 2, p.x, p.y);
}

TEST(SystemMenu, KeysPickItems)
{
    TestWindow w;
    OpenWithAltSpace(w);
    // Restore, Move and Size are greyed in a normal window: the first row
    // down is Minimize.
    w.Key("Down", true);
    w.Key("Down", false);
    w.Key("Return", true);
    w.Key("Return", false);
    EXPECT_FALSE(PlatMenuIsOpen());
    EXPECT_TRUE(PlatMainWindowMinimized());
    // ShowState is 2 while minimised; the geometry tests also see 0 for a normal window and 1 for
    // a maximised one.
    EXPECT_EQ(ShowState.load(), 2);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 0) << "the Return that picked is not a click";
}

TEST(SystemMenu, SettingsItemsToggle)
{
    TestWindow w;
    // The start value of HighPriority is not assumed: the test expects the opposite of whatever it
    // finds and puts the old value back at the end.
    u8 priority = HighPriority.load();
    OpenWithAltSpace(w);
    ClickItem(w, 1301);
    EXPECT_EQ(HighPriority.load(), priority ? 0 : 1);
    // The check mark is the inverse of the flag: 1301 is checked while HighPriority is 0.
    EXPECT_EQ(PlatMenuChecked(1301), HighPriority.load() == 0);
    // Picking an item closes the menu, so it is opened afresh for each click.
    OpenWithAltSpace(w);
    ClickItem(w, 1310);
    EXPECT_EQ(UseWindowsTimer.load(), 1);
    EXPECT_TRUE(PlatMenuChecked(1310));
    OpenWithAltSpace(w);
    ClickItem(w, 1310);
    EXPECT_EQ(UseWindowsTimer.load(), 0);
    HighPriority = priority;
}

TEST(SystemMenu, PresenterSwitchAtRunTime)
{
    TempDir save;
    // SaveFolder is a global, so it is cleared again at the end; otherwise it would go on naming a
    // temporary folder that is gone.
    SaveFolder = save.Path;
    TestWindow w;
    std::snprintf(SysConfig.GlobalDataName, sizeof SysConfig.GlobalDataName, "global.dat");
    // The first byte holds the display mode, the other twelve are filler. The length 13 is given
    // explicitly because the later comparison string starts with a zero byte, at which a plain C
    // string would end.
    WriteTextFile(save / "global.dat", std::string("\x01rest-of-file", 13));
    ASSERT_EQ(PlatPresenterCurrent(), PlatPresenterKind::Accelerated);
    TheCompositor.BgColor = 0x0000FF; // red, as blue, green, red bytes
    // Widening the client to 480 makes bars beside the game, so that the fitting back to 320 x 240
    // after the switch can be seen.
    w.Resize(480, 240);

    // The command toggles: the first one goes from mode 1 to 0 and the second returns to 1. Each
    // is followed by a pump before the results are read.
    PlatSendMessage(WM_SYSCOMMAND, 1006, 0);
    w.Pump();
    EXPECT_EQ(DirectXMode.load(), 0);
    EXPECT_EQ(PlatPresenterCurrent(), PlatPresenterKind::Software);
    EXPECT_EQ(D3dPresenter.Exists.load(), 0);
    EXPECT_TRUE(PlatMenuChecked(1006));
    EXPECT_TRUE(PlatMenuGreyed(1007));
    // This differs from the accelerated window's 0x02CF0000 in a single bit, 0x00010000, so a
    // switch of presenter also restyles the window.
    EXPECT_EQ(PlatGetWindowStyle(), 0x02CE0000u);
    // Only the first byte went from 1 to 0. The save patches the mode into the existing file and
    // must leave the rest as it was.
    EXPECT_EQ(ReadTextFile(save / "global.dat"), std::string("\x00rest-of-file", 13));
    std::vector<u8> client;
    i32 cw, ch;
    ASSERT_TRUE(PlatPresenterReadClient(client, &cw, &ch));
    // The window-size reset fitted the window to the game; nothing is black.
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 240);

    PlatSendMessage(WM_SYSCOMMAND, 1006, 0);
    w.Pump();
    EXPECT_EQ(DirectXMode.load(), 1);
    EXPECT_EQ(PlatPresenterCurrent(), PlatPresenterKind::Accelerated);
    EXPECT_FALSE(PlatMenuChecked(1006));
    EXPECT_FALSE(PlatMenuGreyed(1007));
    EXPECT_EQ(PlatGetWindowStyle(), 0x02CF0000u);
    EXPECT_EQ(ReadTextFile(save / "global.dat")[0], '\x01');

    // Mode 2 is reached from mode 1 within the send itself, with no pump. The game is 320 wide and
    // the texture 512, the smallest power of two that holds it, and the current frame is already
    // uploaded to it.
    PlatSendMessage(WM_SYSCOMMAND, 1009, 0);
    EXPECT_EQ(DirectXMode.load(), 2);
    EXPECT_TRUE(PlatMenuChecked(1009));
    EXPECT_EQ(D3dPresenter.TextureW, 512u);
    EXPECT_EQ(D3dPresenter.FrameUploaded.load(), 1);
    SaveFolder.clear();
}

TEST(SystemMenu, ASettingThatCannotBeSavedIsReported)
{
    // The message is read from the captured stderr. The inner block destroys the window before the
    // capture is taken, so output from its teardown is included too.
    testing::internal::CaptureStderr();
    {
        TestWindow w; // no global data file name
        PlatSendMessage(WM_SYSCOMMAND, 1006, 0);
        // The switch takes effect even though it could not be stored; the failure is reported, not
        // rolled back.
        EXPECT_EQ(DirectXMode.load(), 0);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("message: 設定の保存に失敗しました"), std::string::npos);
}

TEST(SystemMenu, FullScreenEntersTheStretchedScreenAndTheTitleStripLeavesIt)
{
    TestWindow w;
    // Both handlers get a scene number, as entering is expected to request the FullScreenKey jump
    // and leaving the WindowModeKey jump.
    SysConfig.FullScreenHandler.SeenNo = 5;
    SysConfig.WindowModeHandler.SeenNo = 6;
    Rect before = PlatGetWindowRect();
    OpenWithAltSpace(w);
    ClickItem(w, 1007);
    EXPECT_EQ(D3dPresenter.Stretched.load(), 1);
    EXPECT_EQ(PendingKeyJump.load(), FullScreenKey);
    EXPECT_TRUE(PlatMenuGreyed(1007));
    EXPECT_EQ(WindowTopmost.load(), 1);
    EXPECT_EQ(PlatGetWindowStyle(), 0x82080000u);
    Rect client = PlatGetClientRect();
    EXPECT_EQ(client.right, 1920);
    EXPECT_EQ(client.bottom, 1080);
    // The 320 x 240 game is scaled to the full height: 1080 / 240 = 4.5, so it is 320 * 4.5 = 1440
    // wide, with (1920 - 1440) / 2 = 240 pixels of bar on the left.
    LtwhRect g = GameRect.Load();
    EXPECT_EQ(g.Left, 240);
    EXPECT_EQ(g.Width, 1440);
    // Cleared so that the later check can only see a jump requested by leaving.
    PendingKeyJump = 0;

    // The request answers 1 when the strip is shown and 0 when the screen is not stretched.
    EXPECT_EQ(PlatSendMessage(WM_COMMAND, kReqShowTitleStrip, 0), 1);
    EXPECT_TRUE(PlatStripExists());
    Rect strip = PlatStripRect();
    EXPECT_EQ(strip.right, 1920);
    EXPECT_EQ(strip.bottom, kStripHeight);
    // The last argument is the click count. A press with count 1 changes nothing; the press with
    // count 2 further down is the double click that returns to the window.
    w.Mouse(PlatEventKind::MouseDown, 1, 400, 10, 1);
    w.Mouse(PlatEventKind::MouseUp, 1, 400, 10);
    EXPECT_EQ(D3dPresenter.Stretched.load(), 1) << "a single click on the strip stays";
    w.Mouse(PlatEventKind::MouseDown, 1, 400, 10, 2);
    w.Mouse(PlatEventKind::MouseUp, 1, 400, 10);
    EXPECT_EQ(D3dPresenter.Stretched.load(), 0);
    EXPECT_FALSE(PlatStripExists());
    EXPECT_EQ(PendingKeyJump.load(), WindowModeKey);
    EXPECT_FALSE(PlatMenuGreyed(1007));
    EXPECT_EQ(WindowTopmost.load(), 0);
    EXPECT_EQ(PlatGetWindowStyle(), 0x02CF0000u);
    Rect after = PlatGetWindowRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 0) << "clicks on the strip are not the game's";
}

TEST(SystemMenu, TheStretchedScreenMinimisedStaysSoAndComesBackStretched)
{
    // The window system minimises and restores it (a task-bar click); focus
    // goes and comes meanwhile.
    struct Case {
        const char* Name;
        std::vector<PlatEventKind> WhileMinimised;
    } cases[] = {
        {"nothing meanwhile", {}},
        {"the focus lost", {PlatEventKind::FocusLost}},
        {"the focus lost and given back", {PlatEventKind::FocusLost, PlatEventKind::FocusGained}},
    };
    for (const Case& c : cases) {
        TestWindow w;
        PlatSendMessage(WM_SYSCOMMAND, 1007, 0);
        ASSERT_EQ(D3dPresenter.Stretched.load(), 1) << c.Name;
        // The game's area is remembered before minimising, since coming back must restore exactly
        // this one.
        LtwhRect stretched = GameRect.Load();
        PlatEvent e;
        e.Kind = PlatEventKind::Minimized;
        PlatInjectEvent(e);
        w.Pump();
        EXPECT_EQ(ShowState.load(), 2) << c.Name;
        // Each event is pumped on its own while the window is down. Regaining the focus must
        // neither bring the window up nor end the stretched screen.
        for (PlatEventKind k : c.WhileMinimised) {
            e.Kind = k;
            PlatInjectEvent(e);
            w.Pump();
        }
        EXPECT_EQ(ShowState.load(), 2) << c.Name;
        EXPECT_TRUE(PlatMainWindowMinimized()) << c.Name;
        e.Kind = PlatEventKind::Restored;
        PlatInjectEvent(e);
        w.Pump();
        EXPECT_FALSE(PlatMainWindowMinimized()) << c.Name;
        EXPECT_NE(ShowState.load(), 2) << c.Name;
        EXPECT_EQ(D3dPresenter.Stretched.load(), 1) << c.Name;
        Rect client = PlatGetClientRect();
        EXPECT_EQ(client.right, 1920) << c.Name;
        EXPECT_EQ(client.bottom, 1080) << c.Name;
        LtwhRect g = GameRect.Load();
        EXPECT_EQ(g.Left, stretched.Left) << c.Name;
        EXPECT_EQ(g.Width, stretched.Width) << c.Name;
        EXPECT_EQ(g.Height, stretched.Height) << c.Name;
    }
}

TEST(SystemMenu, TheTitleStripButtons)
{
    struct Case {
        PlatStripButton Button;
        // The state expected after one click on the button. Restore leaves the stretched screen,
        // Minimize keeps it for the window's return, and Close changes neither but requests the
        // game-end jump.
        bool Stretched, Minimized, Closing;
    } cases[] = {
        {PlatStripButton::Restore, false, false, false},
        {PlatStripButton::Minimize, true, true, false},
        {PlatStripButton::Close, true, false, true},
    };
    for (const Case& c : cases) {
        TestWindow w;
        // The strip exists only on the stretched screen, so that is entered first, and each case
        // starts with a new window because the buttons change its state.
        PlatSendMessage(WM_SYSCOMMAND, 1007, 0);
        PlatSendMessage(WM_COMMAND, kReqShowTitleStrip, 0);
        Rect b = PlatStripButtonRect(c.Button);
        w.Click(1, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        EXPECT_EQ(D3dPresenter.Stretched.load() != 0, c.Stretched) << static_cast<int>(c.Button);
        EXPECT_EQ(PlatMainWindowMinimized(), c.Minimized) << static_cast<int>(c.Button);
        // Close asks the script first, as the close box does; the window and
        // its strip stay until the script answers.
        EXPECT_EQ(PlatStripExists(), c.Closing) << static_cast<int>(c.Button);
        EXPECT_EQ(PendingKeyJump.load() == GameEndKey, c.Closing) << static_cast<int>(c.Button);
        EXPECT_TRUE(PlatMainWindowExists());
    }
}

TEST(SystemMenu, TheStripShowsOnlyWhileStretched)
{
    TestWindow w;
    EXPECT_EQ(PlatSendMessage(WM_COMMAND, kReqShowTitleStrip, 0), 0);
    EXPECT_FALSE(PlatStripExists());
}

// However small the window, every item can be brought into the client by the
// wheel, and a click on it picks it.
TEST(SystemMenu, EveryItemIsReachableInEveryWindowSize)
{
    struct Case {
        const char* Name;
        u32 W, H;
    };
    const Case cases[] = {{"640 x 480, all rows fit", 640, 480}, {"400 x 300", 400, 300}, {"320 x 240", 320, 240}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TestWindow w(k.W, k.H);
        i32 cw, ch;
        PlatClientSize(&cw, &ch);
        OpenWithAltSpace(w);
        ASSERT_TRUE(PlatMenuIsOpen());
        std::vector<u32> ids = PlatMenuIds();
        for (u32 id : ids) {
            if (id == 0) continue;
            Rect r = PlatMenuItemRect(id);
            // The ids run from top to bottom, so scrolling down is enough to reach each next one.
            // The bound of one notch per id, 22 here, turns an unreachable item into a failure
            // instead of an endless loop.
            for (size_t notch = 0; RectIsEmpty(r) && notch < ids.size(); ++notch) {
                PlatEvent e;
                e.Kind = PlatEventKind::Wheel;
                e.Wheel = -1;
                PlatInjectEvent(e);
                w.Pump();
                r = PlatMenuItemRect(id);
            }
            ASSERT_FALSE(RectIsEmpty(r)) << id;
            // A row counts as reachable only if it lies wholly inside the client, not cut off at
            // an edge.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= cw && r.bottom <= ch) << id;
        }
        // The last speed item, below the fold of the small windows, picks.
        ClickItem(w, 1309);
        EXPECT_FALSE(PlatMenuIsOpen());
        EXPECT_TRUE(PlatMenuChecked(1309));
        // A menu opens at its top again.
        OpenWithAltSpace(w);
        // The previous menu was left scrolled down to Close. Minimize stands near the top, so its
        // row being visible shows that the scroll position was not kept.
        EXPECT_FALSE(RectIsEmpty(PlatMenuItemRect(SC_MINIMIZE)));
        PlatMenuClose();
        GameSpeedLevel = 0;
    }
}
