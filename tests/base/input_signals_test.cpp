// Keys and the mouse through the headless backend, the window procedure and
// the input thread's passes, into the script-level signals.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/buttons.h"
#include "script/script_thread.h"
#include "app/display_mode.h"
#include "base/input.h"
#include "base/timer.h"
#include "base/window_state.h"
#include "tests/support/paint_runner.h"
#include "tests/support/test_window.h"

namespace {

// A press of a key by name, or of a mouse button ("mouse1" left, "mouse2"
// right, "mouse3" middle) at the game's centre.
void Press(TestWindow& w, const std::string& key, bool down)
{
    if (key.rfind("mouse", 0) == 0) {
        Point p = w.Client(160, 120);
        w.Mouse(down ? PlatEventKind::MouseDown : PlatEventKind::MouseUp, static_cast<u8>(key[5] - '0'), p.x, p.y);
    } else {
        w.Key(key, down);
    }
}

} // namespace

TEST(InputSignals, EachRoleGivesItsSignal)
{
    struct Case {
        const char* Name;
        std::string Key;
        u8 Vk;
        u8 Role;
        u8 HideState;
        // After the press and one pass:
        u8 Click, ByKey, ByMouse, Skip, Pending, HideAfter;
        u8 SkipAfterRelease;
    } cases[] = {
        {"Enter clicks", "Return", 0x0D, kRoleClick, 0, 1, 1, 0, 0, 0, 0, 0},
        {"the left button clicks", "mouse1", 1, kRoleClick, 0, 1, 0, 1, 0, 0, 0, 0},
        {"Ctrl skips while held", "Left Ctrl", 0x11, kRoleSkip, 0, 0, 0, 0, 1, 0, 0, 0},
        {"a key call", "A", 'A', kRoleKeyCall, 0, 0, 0, 0, 0, 'A', 0, 0},
        {"a key jump", "B", 'B', kRoleKeyJump, 0, 0, 0, 0, 0, 'B', 0, 0},
        {"Space hides the shown message window", "Space", 0x20, kRoleHide, 2, 0, 0, 0, 0, 0, 1, 0},
        {"Space shows the hidden message window", "Space", 0x20, kRoleHide, 1, 0, 0, 0, 0, 0, 2, 0},
        {"the hide key does nothing before the window is used", "Space", 0x20, kRoleHide, 0, 0, 0, 0, 0, 0, 0, 0},
        {"a key without a role", "C", 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestWindow w;
        KeyRoles[c.Vk] = c.Role;
        MsgWndHideState = c.HideState;
        Press(w, c.Key, true);
        {
            PaintRunner paint; // the hide key waits for its repaint
            w.Passes(1);
        }
        EXPECT_EQ(ClickSignal.load(), c.Click) << c.Name;
        EXPECT_EQ(ClickByKey.load(), c.ByKey) << c.Name;
        EXPECT_EQ(ClickByMouse.load(), c.ByMouse) << c.Name;
        EXPECT_EQ(SkipRequest.load(), c.Skip) << c.Name;
        EXPECT_EQ(SkipActive.load(), c.Skip) << c.Name;
        EXPECT_EQ(PendingKeyJump.load(), c.Pending) << c.Name;
        EXPECT_EQ(MsgWndHideState.load(), c.HideAfter ? c.HideAfter : c.HideState) << c.Name;
        EXPECT_EQ(KeyPushState[c.Vk].load(), c.Pending ? 0 : 1) << c.Name;
        if (c.ByMouse) {
            EXPECT_EQ(HoverTestPos[0].load(), kNoPosition) << c.Name;
        }
        Press(w, c.Key, false);
        w.Passes(1);
        EXPECT_EQ(SkipRequest.load(), c.SkipAfterRelease) << c.Name;
        EXPECT_EQ(SkipActive.load(), c.SkipAfterRelease) << c.Name;
        EXPECT_EQ(KeyState[c.Vk].load(), 0) << c.Name;
    }
}

// A press and its release that reach the window before any pass saw the
// key down (a tap within a millisecond, one batch of events) act as the
// press, then as the release.
TEST(InputSignals, APressReleasedBeforeAnyPassActsAsPressThenRelease)
{
    struct Case {
        const char* Name;
        std::string Key;
        u8 Vk;
        u8 Role;
        u8 HideState;
        u8 OnRelease;
        // After press, release and one pass:
        u8 Click, ByKey, ByMouse, Pending, HideAfter;
    } cases[] = {
        {"Enter clicks", "Return", 0x0D, kRoleClick, 0, 0, 1, 1, 0, 0, 0},
        {"the left button clicks", "mouse1", 1, kRoleClick, 0, 0, 1, 0, 1, 0, 0},
        {"a key given the click role clicks", "Z", 'Z', kRoleClick, 0, 0, 1, 1, 0, 0, 0},
        {"the right button given the click role clicks", "mouse2", 2, kRoleClick, 0, 0, 1, 0, 1, 0, 0},
        {"a key call", "A", 'A', kRoleKeyCall, 0, 0, 0, 0, 0, 'A', 0},
        {"a key jump", "B", 'B', kRoleKeyJump, 0, 0, 0, 0, 0, 'B', 0},
        {"Space hides the shown message window", "Space", 0x20, kRoleHide, 2, 0, 0, 0, 0, 0, 1},
        {"the right button brings the hidden window back", "mouse2", 2, 0, 1, 0, 0, 0, 0, 0, 2},
        {"clicking on release clicks once", "Return", 0x0D, kRoleClick, 0, 1, 1, 1, 0, 0, 0},
        {"a key jump on release", "B", 'B', kRoleKeyJump, 0, 1, 0, 0, 0, 'B', 0},
    };
    for (const Case& c : cases) {
        TestWindow w;
        KeyRoles[c.Vk] = c.Role;
        u8 mode = MsgWndMode.load();
        MsgWndMode = 1;
        MsgWndHideState = c.HideState;
        ClickOnRelease = c.OnRelease;
        Press(w, c.Key, true);
        Press(w, c.Key, false);
        {
            PaintRunner paint; // the hide key waits for its repaint
            w.Passes(1);
        }
        EXPECT_EQ(ClickSignal.load(), c.Click) << c.Name;
        EXPECT_EQ(ClickByKey.load(), c.ByKey) << c.Name;
        EXPECT_EQ(ClickByMouse.load(), c.ByMouse) << c.Name;
        EXPECT_EQ(PendingKeyJump.load(), c.Pending) << c.Name;
        EXPECT_EQ(MsgWndHideState.load(), c.HideAfter ? c.HideAfter : c.HideState) << c.Name;
        EXPECT_EQ(KeyState[c.Vk].load(), 0) << c.Name;
        // The tap is over: the next passes give nothing more.
        ClickSignal = 0;
        PendingKeyJump = 0;
        u8 hide = MsgWndHideState.load();
        {
            PaintRunner paint;
            w.Passes(3);
        }
        EXPECT_EQ(ClickSignal.load(), 0) << c.Name;
        EXPECT_EQ(PendingKeyJump.load(), 0) << c.Name;
        EXPECT_EQ(MsgWndHideState.load(), hide) << c.Name;
        ClickOnRelease = 0;
        MsgWndMode = mode;
    }
}

// A skip key tapped between two passes asks for skip in no pass: its
// release ends the request in the pass of its press.
TEST(InputSignals, ASkipKeyTappedBetweenPassesLeavesNoSkip)
{
    TestWindow w;
    Press(w, "Left Ctrl", true);
    Press(w, "Left Ctrl", false);
    w.Passes(1);
    EXPECT_EQ(SkipRequest.load(), 0);
    EXPECT_EQ(SkipKeyHeld.load(), 0);
    EXPECT_EQ(SkipActive.load(), 0);
}

// A key held (its press acted on), released and pressed again between two
// passes is a new press: it clicks again.
TEST(InputSignals, ARepressBetweenPassesClicksAgain)
{
    for (const char* key : {"Return", "mouse1"}) {
        TestWindow w;
        Press(w, key, true);
        w.Passes(1);
        ASSERT_EQ(ClickSignal.load(), 1) << key;
        ClickSignal = 0;
        Press(w, key, false);
        Press(w, key, true);
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 1) << key;
        Press(w, key, false);
        w.Passes(1);
    }
}

// A key held down sends more downs (its autorepeat): each is no new press.
// The key acts once, also after the engine cleared its state (a key call
// does; the key then counts as held again), and at a choice the click key
// has no repeat of its own either. Let go and pressed again, it acts again.
TEST(InputSignals, AKeysOwnRepeatIsNoNewPress)
{
    struct Case {
        const char* Name;
        std::string Key;
        u8 Vk;
        u8 Role;
        bool Choice; // a choice is up (SelLayerCount)
        std::function<u8()> Acted; // what the press gave, read and cleared
    } cases[] = {
        {"Enter at a choice", "Return", VK_RETURN, kRoleClick, true,
         [] { return ClickSignal.exchange(0); }},
        {"Space hides the window once", "Space", VK_SPACE, kRoleHide, false,
         [] { return u8(MsgWndHideState.load() == 1 ? (MsgWndHideState = 2, 1) : 0); }},
        {"a key call", "A", 'A', kRoleKeyCall, false, [] { return PendingKeyJump.exchange(0); }},
        {"the skip key after a choice stopped its skip", "Left Ctrl", VK_CONTROL, kRoleSkip, true, [] {
             u8 asked = SkipRequest.load();
             SkipKeyHeld = 0;
             SetSkipRequest(0);
             SkipActive = 0;
             return asked;
         }},
    };
    for (const Case& c : cases) {
        TestWindow w;
        PaintRunner paint; // the hide key waits for its repaint
        KeyRoles[c.Vk] = c.Role;
        MsgWndHideState = 2;
        SelLayerCount = c.Choice ? 4 : 0;
        w.Key(c.Key, true);
        w.Passes(1);
        EXPECT_NE(c.Acted(), 0) << c.Name << ": the press acts";
        // Past the click key's own repeat delay, a repeat every 40 ms.
        for (int i = 0; i < 25; ++i) {
            w.Key(c.Key, true);
            w.Passes(40);
            ASSERT_EQ(c.Acted(), 0) << c.Name << ": repeat " << i;
        }
        EXPECT_EQ(KeyState[c.Vk].load(), 1) << c.Name << ": the key counts as held";
        w.Key(c.Key, false);
        w.Passes(1);
        c.Acted();
        w.Key(c.Key, true);
        w.Passes(1);
        EXPECT_NE(c.Acted(), 0) << c.Name << ": a new press acts again";
        w.Key(c.Key, false);
        w.Passes(1);
        SelLayerCount = 0;
    }
}

TEST(InputSignals, AHeldClickKeyRepeatsAfterItsDelay)
{
    struct Case {
        u32 SpeedLevel;
        u32 FirstRepeatMs; // MasterClock time of the first repeat
    } cases[] = {{0, 800}, {2, 2400}};
    for (const Case& c : cases) {
        TestWindow w;
        GameSpeedLevel = c.SpeedLevel;
        u32 start = TimerGetMs(MasterClock);
        w.Key("Return", true);
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 1) << "the press clicks at once";
        ClickSignal = 0;
        // MasterClock runs speed-level + 1 times as fast as the real clock.
        while (TimerGetMs(MasterClock) - start < c.FirstRepeatMs) {
            w.Passes(1);
            ASSERT_EQ(ClickSignal.load(), 0) << "no repeat before the delay, level " << c.SpeedLevel;
        }
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 1) << "repeat after the delay, level " << c.SpeedLevel;
        for (int i = 0; i < 3; ++i) {
            ClickSignal = 0;
            w.Passes(1);
            EXPECT_EQ(ClickSignal.load(), 1) << "then every pass";
        }
        w.Key("Return", false);
        w.Passes(1);
        EXPECT_EQ(ClickKeyHeld.load(), 2);
    }
}

TEST(InputSignals, AMouseClickNeverRepeats)
{
    TestWindow w;
    Press(w, "mouse1", true);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 1);
    ClickSignal = 0;
    w.Passes(2000);
    EXPECT_EQ(ClickSignal.load(), 0);
    Press(w, "mouse1", false);
}

TEST(InputSignals, ClickOnReleaseClicksWhenReleased)
{
    for (const char* key : {"Return", "mouse1"}) {
        TestWindow w;
        ClickOnRelease = 1;
        Press(w, key, true);
        w.Passes(3);
        EXPECT_EQ(ClickSignal.load(), 0) << key;
        Press(w, key, false);
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 1) << key;
    }
}

TEST(InputSignals, AKeyCallCancelsAPendingClick)
{
    TestWindow w;
    KeyRoles['K'] = kRoleKeyCall;
    Press(w, "Return", true);
    w.Passes(1);
    ASSERT_EQ(ClickSignal.load(), 1);
    Press(w, "K", true);
    w.Passes(1);
    EXPECT_EQ(PendingKeyJump.load(), 'K');
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(ClickByKey.load(), 0);
    Press(w, "K", false);
    Press(w, "Return", false);
}

TEST(InputSignals, TheHiddenMessageWindowIgnoresOtherKeysAndTheRightButtonBringsItBack)
{
    TestWindow w;
    MsgWndMode = 1;
    MsgWndHideState = 1;
    Press(w, "Return", true);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 0);
    Press(w, "Return", false);
    w.Passes(1);
    EXPECT_EQ(KeyState[0x0D].load(), 0) << "a released key just goes to 0";
    Press(w, "mouse2", true);
    {
        PaintRunner paint; // the hide key waits for its repaint
        w.Passes(1);
    }
    EXPECT_EQ(MsgWndHideState.load(), 2);
    EXPECT_EQ(ClickSignal.load(), 0);
    Press(w, "mouse2", false);
    w.Passes(1);
    EXPECT_EQ(KeyRoles[VK_RBUTTON].load(), 0) << "the right button's role is put back";
}

TEST(InputSignals, CtrlAltLeavesNoSkipKeyHeld)
{
    TestWindow w;
    w.Key("Left Ctrl", true);
    w.Passes(1);
    ASSERT_EQ(SkipRequest.load(), 1);
    w.Key("Left Alt", true);
    w.Passes(2);
    EXPECT_EQ(SkipRequest.load(), 0);
    EXPECT_EQ(KeyState[VK_CONTROL].load(), 0);
    w.Key("Left Alt", false);
    w.Key("Left Ctrl", false);
    w.Passes(1);
    EXPECT_EQ(SkipRequest.load(), 0);
}

TEST(InputSignals, AltHeldKeysAreNotRecorded)
{
    TestWindow w;
    w.Key("Left Alt", true);
    w.Key("Return", true);
    w.Passes(2);
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0);
    EXPECT_EQ(KeyState[VK_MENU].load(), 0);
    w.Key("Return", false);
    w.Key("Left Alt", false);
}

TEST(InputSignals, TheCursorOutsideTheGameAreaIsNoPositionAndButtonsCountAsUp)
{
    TestWindow w;
    w.Resize(480, 240); // accelerated: the game at 80..400, bars left and right
    LtwhRect g = GameRect.Load();
    ASSERT_EQ(g.Left, 80);
    w.Mouse(PlatEventKind::MouseMove, 0, 200, 100);
    w.Passes(1);
    EXPECT_EQ(MouseGamePos[0].load(), 120);
    EXPECT_EQ(MouseGamePos[1].load(), 100);
    EXPECT_EQ(MouseTrail[(MouseTrailIndex.load() + kMouseTrailLength - 1) % kMouseTrailLength][0].load(), 120);
    w.Mouse(PlatEventKind::MouseDown, 1, 200, 100);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 1);
    w.Mouse(PlatEventKind::MouseMove, 0, 20, 100); // onto the bar
    w.Passes(1);
    EXPECT_EQ(MouseGamePos[0].load(), -60 + kNoPosition);
    EXPECT_EQ(MouseGamePos[1].load(), 100 + kNoPosition);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0);
    w.Mouse(PlatEventKind::MouseUp, 1, 20, 100);
    // An inactive window reports no position anywhere.
    w.Mouse(PlatEventKind::MouseMove, 0, 200, 100);
    PlatEvent e;
    e.Kind = PlatEventKind::FocusLost;
    PlatInjectEvent(e);
    w.Pump();
    w.Passes(1);
    EXPECT_EQ(MouseGamePos[0].load(), 120 + kNoPosition);
}

// A press in the bars beside the game acts once and then counts as up, also
// when the first pass to find the button down reads only the cursor (the key
// pass held back by an interrupt call, or the press landing between a pass's
// key step and its cursor step).
TEST(InputSignals, APressInTheBarsActsOnceThenCountsAsUp)
{
    struct Case {
        const char* Name;
        bool HeldBack;
    } cases[] = {{"the key passes running", false}, {"the key pass held back at the press", true}};
    for (const Case& c : cases) {
        TestWindow w;
        w.Resize(480, 240); // the game at 80..400
        KeyRepeatTime = 0;
        w.Mouse(PlatEventKind::MouseMove, 0, 20, 100);
        w.Passes(1);
        w.Mouse(PlatEventKind::MouseDown, 1, 20, 100);
        if (c.HeldBack) {
            InsCallLock = 1;
            w.Passes(2);
            EXPECT_EQ(ClickSignal.load(), 0) << c.Name;
            InsCallLock = 0;
        }
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 1) << c.Name;
        EXPECT_EQ(ClickByMouse.load(), 1) << c.Name;
        EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0) << c.Name;
        ClickSignal = 0;
        w.Passes(2);
        w.Mouse(PlatEventKind::MouseUp, 1, 20, 100);
        w.Passes(1);
        EXPECT_EQ(ClickSignal.load(), 0) << c.Name;
    }
}

TEST(InputSignals, TheActivatingClickIsNeitherPressNorRelease)
{
    TestWindow w;
    PlatEvent lost;
    lost.Kind = PlatEventKind::FocusLost;
    PlatInjectEvent(lost);
    w.Pump();
    PlatEvent gained;
    gained.Kind = PlatEventKind::FocusGained;
    PlatInjectEvent(gained);
    Point p = w.Client(100, 100);
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    w.Passes(1);
    EXPECT_EQ(WindowActive.load(), 1);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0);
    EXPECT_EQ(ClickSignal.load(), 0);
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 0);
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 1) << "the next click counts";
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
}

TEST(InputSignals, DeactivationDropsHeldKeys)
{
    TestWindow w;
    w.Key("Left Ctrl", true);
    w.Passes(1);
    ASSERT_EQ(SkipRequest.load(), 1);
    PendingKeyJump = 'Z';
    PlatEvent lost;
    lost.Kind = PlatEventKind::FocusLost;
    PlatInjectEvent(lost);
    w.Pump();
    EXPECT_EQ(KeyState[VK_CONTROL].load(), 0);
    EXPECT_EQ(SkipRequest.load(), 0);
    EXPECT_EQ(PendingKeyJump.load(), 0);
    EXPECT_EQ(WindowActive.load(), 0);
    w.Key("Left Ctrl", false);
}

TEST(InputSignals, TheSkipStopGuardBlocksPressesForItsPasses)
{
    TestWindow w;
    SkipStopGuard = 3;
    w.Key("Return", true);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0);
    w.Key("Return", false);
    w.Passes(2);
    EXPECT_EQ(SkipStopGuard.load(), 1);
    w.Passes(1);
    EXPECT_EQ(SkipStopGuard.load(), 0);
    w.Key("Return", true);
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 1);
    w.Key("Return", false);
}

TEST(InputSignals, AHeldBackPassDropsAHeldClickKey)
{
    TestWindow w;
    w.Key("Return", true);
    w.Passes(1);
    ASSERT_EQ(ClickSignal.load(), 1);
    ASSERT_NE(KeyRepeatTime.load(), 0u);
    InsCallLock = 1;
    w.Passes(1);
    EXPECT_EQ(ClickSignal.load(), 0);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0);
    InsCallLock = 0;
    w.Key("Return", false);
}

TEST(InputSignals, AnyKeyStopsTheAutomaticAdvanceWithoutBeingRecorded)
{
    TestWindow w;
    AutoEnterMode = 2;
    w.Key("Return", true);
    EXPECT_EQ(AutoEnterMode.load(), 0);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0);
    w.Key("Return", false);
}

TEST(InputSignals, ButtonsCountClicksAndRecordPositions)
{
    TestWindow w;
    Point p = w.Client(30, 40);
    w.Click(1, p.x, p.y);
    w.Click(1, p.x, p.y);
    w.Click(3, p.x, p.y);
    EXPECT_EQ(ClickCount[0].load(), 2u);
    EXPECT_EQ(ClickCount[2].load(), 1u);
    EXPECT_EQ(MousePushPos[0].load(), 30);
    EXPECT_EQ(MouseReleasePos[1].load(), 40);
    EXPECT_EQ(MousePushButton.load(), 4);
    InputOneLock = 1;
    w.Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    InputOneLock = 1;
    w.Mouse(PlatEventKind::MouseUp, 1, p.x, p.y);
    EXPECT_EQ(KeyState[VK_LBUTTON].load(), 0) << "a one-lock release is not reported";
    EXPECT_EQ(MousePushButton.load(), 0);
}

TEST(InputSignals, TheWheelCountsNotches)
{
    TestWindow w;
    for (int n : {1, 1, -1, 1}) {
        PlatEvent e;
        e.Kind = PlatEventKind::Wheel;
        e.Wheel = n * 3; // any size counts as one step
        PlatInjectEvent(e);
    }
    w.Pump();
    EXPECT_EQ(WheelCount.load(), 2);
}
