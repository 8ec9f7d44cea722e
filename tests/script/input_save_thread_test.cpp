// Mouse commands and the input state of saves, over a stepper's game on a
// test window (the paint pass on its own thread): press and release
// positions from window events, the cursor hidden once, moved onto a
// letterboxed game area, given a shape from a .cur file or refused one, the
// click rate and the quadrants of the cursor's trail; the key guard after a
// skip stopped; and a local save whose key tables, skip lock, cursor file
// and counters load back as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/plat_image.h"
#include "platform/plat_window.h"
#include "script/auto_mode.h"
#include "script/dispatcher.h"
#include "script/key_input.h"
#include "script/local_save.h"
#include "script/mouse_cursor.h"
#include "script/processes.h"
#include "script/save_held.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "base/byte_io.h"
#include "app/display_mode.h"
#include "base/input.h"
#include "base/timer.h"
#include "tests/support/save_game.h"
#include "tests/support/test_game.h"

namespace {

// A .cur file of one 32-bit w x h picture with its hot spot; every pixel
// opaque red.
std::vector<u8> CursorFile(u16 w, u16 h, u16 hotX, u16 hotY)
{
    LeWriter out;
    u32 maskRow = (u32(w) + 31) / 32 * 4;
    u32 image = 40 + u32(w) * h * 4 + maskRow * h;
    // The directory and its one entry.
    out.U16(0);
    out.U16(2);
    out.U16(1);
    out.U8(u8(w));
    out.U8(u8(h));
    out.U8(0);
    out.U8(0);
    out.U16(hotX);
    out.U16(hotY);
    out.U32(image);
    out.U32(22);
    // The picture: its header (twice the height: colour rows, then the
    // mask's), the rows and the mask.
    out.U32(40);
    out.U32(u32(w));
    out.U32(u32(h) * 2);
    out.U16(1);
    out.U16(32);
    for (int i = 0; i < 6; ++i) out.U32(0);
    for (u32 i = 0; i < u32(w) * h; ++i) out.U32(0xFFFF0000);
    for (u32 i = 0; i < maskRow * h; ++i) out.U8(0);
    return out.Out;
}

struct MouseGame : SaveGame {
    explicit MouseGame(const std::string& script)
    {
        Stepper.Add(script);
        Stepper.Load();
    }
    TestWindow& Window() { return Scene->Window; }
    void Run() { Stepper.RunToPark(); }
    // Runs from one mark of the main script to the next place named.
    void RunTo(const std::string& place)
    {
        u32 at = Stepper.Place(0, place);
        for (int i = 0; i < 100 && Stepper.Main().Pc != at; ++i) Stepper.Pass();
        EXPECT_EQ(Stepper.Main().Pc, at) << place;
    }
};

TEST(MouseCommands, PressAndReleasePositions)
{
    MouseGame g(".seen 0\n%a:\nGetMousePushDT DI[0], DI[1], DI[2], DI[3], DI[4]\n@park:\nGOTO @park\n");
    auto read = [&] {
        g.Stepper.Main().Pc = g.Stepper.Place(0, "a");
        g.Run();
        return std::vector<i32>(Vars.DI.begin(), Vars.DI.begin() + 5);
    };
    EXPECT_EQ(read(), (std::vector<i32>{0, kNoPosition, kNoPosition, kNoPosition, kNoPosition})) << "no press";
    Point p = g.Window().Client(10, 20);
    g.Window().Mouse(PlatEventKind::MouseDown, 1, p.x, p.y);
    EXPECT_EQ(read(), (std::vector<i32>{1, 10, 20, -1, -1})) << "held";
    Point q = g.Window().Client(30, 40);
    g.Window().Mouse(PlatEventKind::MouseUp, 1, q.x, q.y);
    EXPECT_EQ(read(), (std::vector<i32>{1, 10, 20, 30, 40})) << "released";
}

TEST(MouseCommands, HiddenOnceAndShownAgain)
{
    MouseGame g(".seen 0\nMouseOnOff 0\nMouseOnOff 0x100\n%shown:\nMouseOnOff 1\nMouseOnOff 1\n%hidden:\n"
                "MouseHide 0\n%captured:\nMouseHide 1\n@park:\nGOTO @park\n");
    // The cursor's display count as ShowCursor keeps it.
    auto count = [] {
        i32 c = PlatShowCursor(true);
        PlatShowCursor(false);
        return c - 1;
    };
    i32 start = count();
    g.RunTo("shown");
    EXPECT_EQ(count(), start - 1) << "hidden once; 0x100 has a low byte of 0";
    EXPECT_EQ(MouseOn.load(), 0);
    g.RunTo("hidden");
    EXPECT_EQ(count(), start) << "shown once";
    g.RunTo("captured");
    EXPECT_EQ(MouseCaptured.load(), 1);
    EXPECT_EQ(count(), start - 1);
    g.Run();
    EXPECT_EQ(MouseOn.load(), 1);
    EXPECT_EQ(MouseCaptured.load(), 0);
    EXPECT_EQ(count(), start);
}

TEST(MouseCommands, MousePosHitsTheTopLeftPixelOfALetterboxedGameArea)
{
    MouseGame g(".seen 0\nMousePos 0, 0\n%a:\nGetMouseDT DI[0], DI[1], DI[2]\n@park:\nGOTO @park\n");
    // A letterbox as the window procedure measures it for a client wider
    // than the game: the game area at (40, 10), twice the game's size.
    GameRect.Store(LtwhRect{40, 10, 128, 96});
    LtwhRect r = GameRect.Load();
    g.RunTo("a");
    Point c = PlatCursorPos();
    EXPECT_EQ(c.x, r.Left);
    EXPECT_EQ(c.y, r.Top);
    // The input thread reads the cursor back as the game's point.
    g.Window().Passes(2);
    g.Run();
    EXPECT_EQ(Vars.DI[1], 0);
    EXPECT_EQ(Vars.DI[2], 0);
}

TEST(MouseCommands, CursorFromACurFileAndTheArrowForBadOnes)
{
    MouseGame g(".seen 0\n@park:\nGOTO @park\n");
    WriteBytesFile(g.File("hand.cur"), CursorFile(16, 16, 3, 5));
    WriteBytesFile(g.File("broken.cur"), std::vector<u8>{0, 0, 2, 0, 1, 0, 16, 16, 0, 0, 3, 0, 5, 0});
    WriteBytesFile(g.File("spin.ani"), std::vector<u8>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'});
    ScriptContext& ctx = g.Ctx();
    SetCursorFile(ctx, "hand.cur");
    PlatCursorShape s = PlatCurrentCursorShape();
    EXPECT_TRUE(s.Custom);
    EXPECT_EQ(s.Hot.x, 3);
    EXPECT_EQ(s.Hot.y, 5);
    EXPECT_STREQ(ctx.CursorFile, "hand.cur");
    for (const char* bad : {"", "missing.cur", "broken.cur", "spin.ani", "../hand.cur"}) {
        SetCursorFile(ctx, "hand.cur");
        SetCursorFile(ctx, bad);
        s = PlatCurrentCursorShape();
        EXPECT_FALSE(s.Custom) << bad;
        EXPECT_STREQ(ctx.CursorFile, bad) << "the name is remembered";
    }
}

TEST(MouseCommands, ClickRatesAndTheirReset)
{
    MouseGame g(".seen 0\n%a:\nMouseCheckBarrage DI[10], DI[11], DI[12], DI[0]\nMouseCheckClickCount DI[10], DI[1]\n"
                "@park:\nGOTO @park\n%reset:\nMouseCheckBarrageReset\nGOTO @park\n");
    TestWindow& w = g.Window();
    Point p = w.Client(5, 5);
    w.Click(1, p.x, p.y);
    w.Clock.AdvanceMs(100);
    w.Click(1, p.x, p.y);
    struct Case {
        i32 Button, Limit, Scale;
        u32 AdvanceMs;
        bool Reset;
        i32 Rate, Clicks;
        bool Unread = false; // the clock moves in one step, nobody reading the click clock
    } cases[] = {
        {1, 1000, 10, 0, false, 100, 2},  // 10 clicks a second at scale 10
        {1, 1000, 20, 0, false, 50, 2},
        {1, 1000, 0, 0, false, 0, 2},     // scale 0
        {2, 1000, 10, 0, false, 0, 0},    // the right button was never pressed
        {4, 1000, 10, 0, false, 99, 99},  // no such button: unchanged
        {1, 1000, 10, 999, false, 100, 2},
        {1, 1000, 10, 2, false, 0, 2},    // past the limit
        {1, 2000, 10, 1500, false, 0, 2, true}, // 2.5 s since the last press, read only now
        {1, 1000000, 10, 0, true, 0, 2},  // reset
    };
    for (const Case& c : cases) {
        for (u32 left = c.AdvanceMs; left > 0;) {
            u32 step = left > 500 && !c.Unread ? 500 : left;
            w.Clock.AdvanceMs(step);
            TimerGetMs(LClickTimer);
            left -= step;
        }
        if (c.Reset) {
            g.Stepper.Main().Pc = g.Stepper.Place(0, "reset");
            g.Run();
        }
        Vars.DI[0] = Vars.DI[1] = 99;
        Vars.DI[10] = c.Button;
        Vars.DI[11] = c.Limit;
        Vars.DI[12] = c.Scale;
        g.Stepper.Main().Pc = g.Stepper.Place(0, "a");
        g.Run();
        EXPECT_EQ(Vars.DI[0], c.Rate) << c.Button << " " << c.Limit << " " << c.Scale;
        EXPECT_EQ(Vars.DI[1], c.Clicks) << c.Button;
    }
}

TEST(MouseCommands, TheFourQuadrantsOfTheTrail)
{
    MouseGame g(".seen 0\n%a:\nMouseCheckMovePoint DI[9], 32, 24, DI[0], DI[1], DI[2], DI[3]\n@park:\nGOTO @park\n");
    TestWindow& w = g.Window();
    auto check = [&](i32 reset) {
        for (int i = 0; i < 4; ++i) Vars.DI[i] = 0;
        Vars.DI[9] = reset;
        g.Stepper.Main().Pc = g.Stepper.Place(0, "a");
        g.Run();
        return std::vector<i32>(Vars.DI.begin(), Vars.DI.begin() + 4);
    };
    // Right and below, left and below, then the two above.
    const Point around[] = {{40, 30}, {20, 30}, {40, 10}, {20, 10}};
    for (size_t i = 0; i < 4; ++i) {
        Point p = w.Client(around[i].x, around[i].y);
        w.Mouse(PlatEventKind::MouseMove, 0, p.x, p.y);
        w.Passes(1);
        std::vector<i32> want(4, 0);
        for (size_t j = 0; j <= i; ++j) want[j] = 1;
        EXPECT_EQ(check(0), want) << i;
    }
    EXPECT_EQ(check(1), (std::vector<i32>{1, 1, 1, 1}));
    EXPECT_EQ(check(0), (std::vector<i32>{0, 0, 0, 0})) << "the reset emptied the trail";
}

TEST(SkipGuard, KeyPressesAreIgnoredFor30InputPassesAfterASkipStopped)
{
    MouseGame g(".seen 0\nSkipStop\n@park:\nGOTO @park\n");
    SkipActive = 1;
    SkipRequest = 1;
    g.Run();
    ASSERT_EQ(SkipStopGuard.load(), kSkipStopGuardPasses);
    TestWindow& w = g.Window();
    w.Passes(kSkipStopGuardPasses - 1);
    w.Key("Return", true);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 0) << "still guarded";
    w.Key("Return", false);
    w.Passes(1);
    EXPECT_EQ(SkipStopGuard.load(), 0);
    w.Key("Return", true);
    EXPECT_EQ(KeyState[VK_RETURN].load(), 1);
    w.Key("Return", false);
}

// The main script calls @s and stands there, as a save screen does.
const char* const kSaveScript = ".seen 0\n"
                                "Call @s\n"
                                "@back:\nGOTO @back\n"
                                "@s:\n"
                                "@park:\nGOTO @park\n";

TEST(InputSave, KeyTablesSkipLockCursorAndCountersLoadBackAsTheyWere)
{
    MouseGame g(kSaveScript);
    g.Run();
    ScriptContext& ctx = g.Ctx();
    WriteBytesFile(g.File("hand.cur"), CursorFile(8, 8, 2, 6));
    SetCursorFile(ctx, "hand.cur");
    // The tables: one pushed, one pushed over it, and the live one.
    KeyRoles['A'] = kRoleKeyCall;
    KeyJumpTable.Seen['A'] = 4;
    std::strcpy(KeyJumpTable.Label['A'], "menu");
    PushKeyTable();
    KeyRoles['B'] = kRoleKeyJump;
    KeyJumpTable.Proc['B'] = 3;
    PushKeyTable();
    KeyRoles['C'] = kRoleHide;
    std::vector<KeyTableStored> stack = KeyInputStack;
    KeyTableStored live;
    StoreKeyTable(live);
    SkipReleaseLockDepth = 2;
    // The caller's counter runs twice as fast; the shared one is paused.
    ProcRecord& caller = *ctx.ProcSlots[0].CallStack->Saved;
    caller.CountState = 1;
    TimerSetValue(caller.CountTimer, 1500.0);
    TimerSetRate(caller.CountTimer, 2.0);
    ctx.AllCountState = 2;
    TimerSetValue(ctx.AllCountTimer, 700.0);
    TimerSetRate(ctx.AllCountTimer, 0.5);
    ASSERT_TRUE(g.Save("slot.sav"));

    SetCursorFile(ctx, "");
    FreeKeyInputStack();
    SetStartKeyRoles();
    KeyJumpTable = KeyJumpTableRec{};
    SkipReleaseLockDepth = 0;
    ctx.AllCountState = 0;
    TimerSetValue(ctx.AllCountTimer, 0.0);
    AutoModeState.State = kAutoClicked;
    ASSERT_EQ(LoadLocalData(ctx, g.File("slot.sav")), 1);

    ASSERT_EQ(KeyInputStack.size(), stack.size());
    for (size_t i = 0; i < stack.size(); ++i)
        EXPECT_EQ(std::memcmp(&KeyInputStack[i], &stack[i], sizeof stack[i]), 0) << i;
    KeyTableStored back;
    StoreKeyTable(back);
    EXPECT_EQ(std::memcmp(&back, &live, sizeof live), 0);
    EXPECT_EQ(SkipReleaseLockDepth.load(), 2u);
    EXPECT_STREQ(ctx.CursorFile, "hand.cur");
    PlatCursorShape shape = PlatCurrentCursorShape();
    EXPECT_TRUE(shape.Custom) << "the cursor of the loaded name";
    EXPECT_EQ(shape.Hot.x, 2);
    EXPECT_EQ(shape.Hot.y, 6);
    ProcRecord& restored = *ctx.ProcSlots[0].CallStack->Saved;
    EXPECT_EQ(restored.CountState, 1);
    EXPECT_DOUBLE_EQ(TimerGetValue(restored.CountTimer), 1500.0);
    EXPECT_DOUBLE_EQ(TimerGetRate(restored.CountTimer), 2.0);
    EXPECT_EQ(ctx.AllCountState, 2);
    EXPECT_FALSE(TimerRunning(ctx.AllCountTimer));
    EXPECT_DOUBLE_EQ(TimerGetValue(ctx.AllCountTimer), 700.0);
    EXPECT_DOUBLE_EQ(TimerGetRate(ctx.AllCountTimer), 0.5);
    EXPECT_EQ(AutoModeState.State.load(), kAutoOff) << "the main process does not stand on R";
    SkipReleaseLockDepth = 0;
    SetCursorFile(ctx, "");
}

} // namespace
