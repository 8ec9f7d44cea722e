// Buttons: the hit test over rectangles and layer pictures, hover and leave
// labels in their hover processes, clicks for the owner process, the arrow
// keys along the chain with their repeat, the pushed sets and the commands'
// messages. The hover thread's pass is called by the tests between
// scheduler passes.
#include <gtest/gtest.h>

#include "effects/effects.h"
#include "gfx/wait_icon.h"
#include "script/buttons.h"
#include "script/choice.h"
#include "script/script_state.h"
#include "script/variables.h"
#include "base/input.h"
#include "base/timer.h"
#include "base/window_state.h"
#include "tests/support/scene.h"
#include "tests/support/script_stepper.h"

namespace {

const char* const kMsgRange = "指定ボタン番号が範囲外です";

// The blockers are globals that outlive a test, so each direct test and each HoverFixture starts
// here. KoeRepeatBtn is set to -1 because 0 is a valid button number: leaving 0 would make button
// 0 the voice-repeat button and hide it from the hit test.
void ClearHoverBlockers()
{
    SelWaiting = 0;
    JumpLockDepth = 0;
    SysMenuOpen = 0;
    MsgWndMode = 0;
    MsgWndHideState = 0;
    ScreenEffectRunning = 0;
    InsCallLock = 0;
    KoeRepeatBtn = -1;
    KoeRepeatShown = 0;
    GameSpeedLevel = 0;
}

// Only stores the position. Nothing is hit until the next ButtonHoverPass, which compares the
// cursor with the buttons when it has moved or when ForceHoverTest asked for it.
void MoveMouse(i32 x, i32 y)
{
    MouseGamePos[0] = x;
    MouseGamePos[1] = y;
}

// Writes the record directly, without a script command. The right and bottom edges are exclusive:
// a rectangle 10, 10, 30, 30 is hit at 29, 29 and missed at 30, 30.
ButtonRec RectButton(i32 l, i32 t, i32 r, i32 b)
{
    ButtonRec rec;
    rec.Kind = kButtonRect;
    rec.Area = Rect{l, t, r, b};
    return rec;
}

// The button's area comes from whatever picture the layer holds when the hit test runs. The layer
// number is not checked here, which lets the hit test below register one past the array.
ButtonRec LayerButton(u16 layer)
{
    ButtonRec rec;
    rec.Kind = kButtonLayer;
    rec.Layer = layer;
    return rec;
}

// The hit test goes through the buttons in number order and a later hit replaces an earlier one,
// except that a layer button does not replace a hit on a higher layer. A rectangle hit ends that
// comparison, so the next layer button wins whatever its layer.
TEST(Buttons, HitTestOverRectanglesAndLayers)
{
    SceneConfig sc;
    sc.W = 64;
    sc.H = 48;
    TestScene scene(sc);
    ClearHoverBlockers();
    ASSERT_TRUE(AllocButtons(10));
    // Two overlapping rectangles; a layer picture later in number over
    // them; a rectangle later still over that; a lower layer after it.
    Buttons[0] = RectButton(0, 0, 20, 20);
    // The overlap runs from 10, 10 up to but not including 20, 20. There the larger number wins,
    // so 10, 10 and 19, 19 give button 1 while 9, 9 still gives button 0.
    Buttons[1] = RectButton(10, 10, 30, 30);
    scene.Put(3, 0, 10, 10, 0xFF0000, 12, 8);
    Buttons[2] = LayerButton(3);
    Buttons[6] = RectButton(20, 14, 24, 16);
    // Covers the same 12..21 by 8..17 area as layer 3. At 13, 9 button 2 on layer 3 is hit first
    // and layer 1 cannot beat it. At 21, 15 the rectangle of button 6 comes between them, so
    // button 7 wins.
    scene.Put(1, 1, 10, 10, 0x00FF00, 12, 8); // second state only
    Buttons[7] = LayerButton(1);
    // A masked picture: its left half opaque.
    scene.Put(2, 0, 8, 8, 0x0000FF, 40, 0, [](u32 x, u32) { return x < 4 ? 255 : 0; });
    // The picture starts at x 40 and its mask is opaque for four columns, so 41, 2 hits. At 44, 6
    // the picture's column is 4, where the mask is 0, and the cursor passes through.
    Buttons[3] = LayerButton(2);
    Buttons[5] = RectButton(44, 0, 60, 4);
    // A masked picture drawn twice its size: its top half opaque.
    ObjHalf& big = scene.Put(5, 0, 8, 8, 0xFFFFFF, 40, 20, [](u32, u32 y) { return y < 4 ? 255 : 0; });
    // The cursor is scaled back to picture pixels before the mask is read. At y 27 the offset 7
    // halves to row 3, which is opaque; at y 28 the offset 8 gives row 4, which is clear.
    big.DestRect = Rect{40, 20, 56, 36};
    // A source rectangle larger than the picture: the part outside is no hit.
    ObjHalf& wide = scene.Put(6, 0, 4, 4, 0xFFFFFF, 0, 40, [](u32, u32) { return 255; });
    // Source and destination are both 8 by 8, so offsets map one to one onto a picture of 4 by 4.
    // The point 1, 41 reads pixel 1, 1 and hits; 6, 46 would read pixel 6, 6, which does not
    // exist, and must count as a miss.
    wide.SrcRect = Rect{0, 0, 8, 8};
    wide.DestRect = Rect{0, 40, 8, 48};
    Buttons[4] = LayerButton(5);
    Buttons[9] = LayerButton(6);
    Buttons[8] = LayerButton(200); // a layer a stored file named, past the array
    // The records were written by hand, so the count that the script commands would have kept has
    // to be set as well.
    ButtonCount = 10;

    struct Case {
        i32 X, Y, Want;
    };
    const Case cases[] = {
        {5, 5, 0},   {9, 9, 0},   {10, 10, 1},  {19, 19, 1},  {29, 29, 1}, {30, 30, -1}, {20, 5, -1},
        {14, 12, 2}, // the layer after the rectangles wins
        {21, 15, 7}, // the rectangle after it wins, and forgets the layer: the lower layer after it wins
        {13, 9, 2},  // a lower layer later in number does not beat a higher one
        {41, 2, 3},  {45, 2, 5},  {44, 6, -1},  // masked: opaque, covered by a later rectangle, clear
        {41, 21, 4}, {41, 27, 4}, {41, 28, -1}, {55, 35, -1}, // scaled mask
        {1, 41, 9},  {6, 46, -1},                             // mapped outside the picture
        {62, 46, -1}, {-5, -5, -1},
    };
    // Each case moves the cursor to a point other than the one before it, so every pass really
    // tests the buttons and no ForceHoverTest is needed.
    for (const Case& c : cases) {
        MoveMouse(c.X, c.Y);
        ButtonHoverPass(1000);
        EXPECT_EQ(HoverNo.load(), c.Want) << c.X << "," << c.Y;
        EXPECT_EQ(CursorOnButton.load(), c.Want >= 0 ? 1 : 0) << c.X << "," << c.Y;
    }
    // The hidden voice-repeat button is passed over.
    KoeRepeatBtn = 0;
    MoveMouse(4, 4);
    ButtonHoverPass(1000);
    EXPECT_EQ(HoverNo.load(), -1);
    KoeRepeatShown = 1;
    // The cursor is still at 4, 4. Without the forced test the pass would keep the -1 found while
    // the button was hidden.
    ForceHoverTest();
    ButtonHoverPass(1000);
    EXPECT_EQ(HoverNo.load(), 0);
    // Nothing held back: an unmoved cursor is not tested again.
    Buttons[0].Kind = kButtonInactive;
    ButtonHoverPass(1000);
    EXPECT_EQ(HoverNo.load(), 0);
    ClearHoverBlockers();
    AllocButtons(0);
}

// Two kinds of blocker are told apart: some clear the hovered button to -1, others freeze it at
// its present value. Each case first establishes button 1, so that both results can be seen.
TEST(Buttons, HoverHeldBackOrCleared)
{
    ClearHoverBlockers();
    ASSERT_TRUE(AllocButtons(4));
    Buttons[1] = RectButton(0, 0, 10, 10);
    // This is the number of registered buttons, not the end of the scan: with a count of 1, the
    // button at index 1 is still found.
    ButtonCount = 1;
    struct Case {
        const char* Name;
        std::atomic<u8>* Flag;
        i32 Want; // -1 cleared, 1 left as it was
    };
    // No other code reads this flag, so the last case runs through the same steps with nothing
    // held back and must keep button 1.
    std::atomic<u8> none{0};
    const Case cases[] = {
        {"choice waiting", &SelWaiting, -1}, {"menu open", &SysMenuOpen, -1}, {"stopped", &CurButtonSet.Stopped, 1},
        {"screen effect", &ScreenEffectRunning, 1}, {"nothing", &none, 1},
    };
    for (const Case& c : cases) {
        MoveMouse(5, 5);
        // The cursor is at 5, 5 in every case. A case that cleared the hover would otherwise leave
        // -1 behind for the next one, because an unmoved cursor is not tested again.
        ForceHoverTest();
        ButtonHoverPass(0);
        ASSERT_EQ(HoverNo.load(), 1);
        *c.Flag = 1;
        ButtonHoverPass(0);
        EXPECT_EQ(HoverNo.load(), c.Want) << c.Name;
        *c.Flag = 0;
    }
    // The last case of the table left button 1 hovered, so the -1 below can only come from the
    // lock.
    JumpLockDepth = 1;
    ButtonHoverPass(0);
    EXPECT_EQ(HoverNo.load(), -1);
    JumpLockDepth = 0;
    AllocButtons(0);
}

// Buttons 2, 5 and 6 of the main process, whose hover and leave labels
// mark that they ran.
const char* const kHoverGame = ".seen 0\n"
                               "SetButtonRect 2, 3, 0, 0, 10, 10, 0, -1, \"\", 0, \"hover2\", 0, \"leave2\", 22\n"
                               "SetButtonRect 5, 4, 20, 0, 30, 10, 0, -1, \"\", 0, \"hover5\", 0, \"leave5\", 55\n"
                               "SetButtonRect 6, 0, 40, 0, 50, 10, 0, -1, \"\", 0, \"hover6\", -1, \"\", 66\n"
                               "@park:\nGOTO @park\n"
                               "@hover2:\n[] = Num DI[1], 1\n@h2:\nGOTO @h2\n"
                               "@leave2:\n[] = Num DI[2], 1\n@l2:\nGOTO @l2\n"
                               "@hover5:\n[] = Num DI[5], 1\n@h5:\nGOTO @h5\n"
                               "@leave5:\n[] = Num DI[6], 1\n@l5:\nGOTO @l5\n"
                               "@hover6:\n[] = Num DI[7], 1\n@h6:\nGOTO @h6\n";

// Loads a script, runs it until its buttons are registered and its main process is parked, then
// puts the cursor off every button. The tests then drive the hover pass and the scheduler in turn
// on one thread, so the order of events is fixed.
struct HoverFixture {
    explicit HoverFixture(const std::string& text, const std::string& extra = "ButtonKazu = 8\n") : S(extra)
    {
        ClearHoverBlockers();
        S.Add(text);
        S.Load();
        S.Run(10);
        MoveMouse(200, 200);
    }
    // One hover pass at the cursor, then scheduler passes.
    void Hover(i32 x, i32 y, u32 passes = 4)
    {
        MoveMouse(x, y);
        // Reuses the time of the last Step, so hovering between key steps does not disturb the
        // clock that the key repeat is measured against.
        ButtonHoverPass(Now);
        S.Run(passes);
    }
    // Advances the time but leaves the cursor where it is, so a change of button comes from the
    // arrow keys unless a hit test was pending.
    void Step(u32 now, u32 passes = 2)
    {
        Now = now;
        ButtonHoverPass(now);
        S.Run(passes);
    }
    ScriptStepper S;
    u32 Now = 1000;
};

// In the SetButtonRect lines the button number is followed by the hover process, the rectangle, 1
// for a click that calls or 0 for one that jumps, then scene and label for click, hover and leave,
// with scene -1 for none, and last the value handed to the process.
TEST(Buttons, HoverAndLeaveLabelsRunInTheirProcesses)
{
    HoverFixture f(kHoverGame);
    f.Hover(5, 5);
    EXPECT_EQ(ShownHoverNo.load(), 2);
    EXPECT_EQ(Vars.DI[1], 1);
    EXPECT_EQ(f.S.Ctx->ProcSlots[3].Rec->ButtonValue, 22u);
    f.Hover(25, 5);
    EXPECT_EQ(ShownHoverNo.load(), 5);
    EXPECT_EQ(Vars.DI[5], 1); // process 4
    EXPECT_EQ(Vars.DI[2], 1); // process 3, replacing its hover label
    // The leave label runs with the value of the button being left, 22, not with the 55 of the
    // button now entered.
    EXPECT_EQ(f.S.Ctx->ProcSlots[3].Rec->ButtonValue, 22u);
    EXPECT_EQ(f.S.Ctx->ProcSlots[3].Rec->Pc, f.S.Place(0, "l2"));
    EXPECT_EQ(f.S.Ctx->ProcSlots[4].Rec->Pc, f.S.Place(0, "h5"));
    EXPECT_EQ(f.S.Ctx->ProcSlots[4].Rec->ButtonValue, 55u);
    // Leaving button 2 reused process 3 instead of starting another, so only processes 3 and 4 are
    // alive.
    EXPECT_EQ(f.S.Ctx->SubProcCount, 2u);
    EXPECT_TRUE(f.S.TakeMessages().empty());
    // A hover process 0: its message, and the leave label of 5 still runs.
    f.Hover(45, 5);
    EXPECT_EQ(f.S.TakeMessages(), std::vector<std::string>{"ボタン表示切り替え処理：メインプロセス又は存在しないプロセス番号です"});
    // The refused process number keeps the hover label from taking over the main process, yet the
    // shown button still changes to 6 below: the switch does not depend on the label starting.
    EXPECT_EQ(Vars.DI[7], 0);
    EXPECT_EQ(Vars.DI[6], 1);
    EXPECT_EQ(ShownHoverNo.load(), 6);
    EXPECT_EQ(f.S.Ctx->SubProcCount, 2u);
    // Off every button: 6 has no leave label.
    f.Hover(60, 40);
    EXPECT_EQ(ShownHoverNo.load(), -1);
    EXPECT_EQ(f.S.Ctx->SubProcCount, 2u);
}

TEST(Buttons, OneHoverProcessForTwoButtonsRunsTheLeaveLabel)
{
    std::string game = kHoverGame;
    // Button 5's labels run in process 3 as well.
    game.replace(game.find("SetButtonRect 5, 4,"), 19, "SetButtonRect 5, 3,");
    HoverFixture f(game);
    f.Hover(5, 5);
    f.Hover(25, 5);
    // The leave label, started second, replaced the hover label.
    EXPECT_EQ(f.S.Ctx->ProcSlots[3].Rec->Pc, f.S.Place(0, "l2"));
    // Both labels were started before process 3 got a turn, so hover5 was replaced without
    // executing even its first line.
    EXPECT_EQ(Vars.DI[5], 0);
    EXPECT_EQ(f.S.Ctx->SubProcCount, 1u);
}

// Clicks: button 1 jumps, 2 calls and returns, 3 takes none, 0 belongs to
// process 7 and jumps there; 1 and 2 are chained, 3 is not.
const char* const kClickGame = ".seen 0\n"
                               "SetButtonRect 1, 1, 0, 0, 10, 10, 0, 0, \"jumped\", -1, \"\", -1, \"\", 0\n"
                               "SetButtonRect 2, 1, 10, 0, 20, 10, 1, 0, \"called\", -1, \"\", -1, \"\", 0\n"
                               "SetButtonRect 3, 1, 20, 0, 30, 10, 0, -1, \"jumped\", -1, \"\", -1, \"\", 0\n"
                               "SetButtonChain 1, 2\n"
                               "SubProcLabel 7, 0, \"sub\"\n"
                               "@park:\nGOTO @park\n"
                               "@jumped:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\nGOTO @park\n"
                               "@called:\n[] = [+-*/%&|^] Num DI[2], DI[2] + 1\nreturn\n"
                               "@sub:\nSetButtonRect 0, 1, 40, 0, 50, 10, 0, 0, \"subclick\", -1, \"\", -1, \"\", 0\n"
                               "@subpark:\nGOTO @subpark\n"
                               "@subclick:\n[] = [+-*/%&|^] Num DI[3], DI[3] + 1\nGOTO @subpark\n";

// One fixture serves all cases, so the expected counts are running totals: a case that should do
// nothing repeats the numbers of the case before. A mouse click works on any button with a click
// label, while Return also needs the button to be in the chain.
TEST(Buttons, ClicksJumpOrCallInTheOwnerProcess)
{
    HoverFixture f(kClickGame);
    struct Case {
        const char* Name;
        i32 X;
        bool Key;
        i32 Jumped, Called, Sub;
    };
    const Case cases[] = {
        {"jump", 5, false, 1, 0, 0},
        {"call and return", 15, false, 1, 1, 0},
        {"no click script", 25, false, 1, 1, 0},
        {"owned by a sub-process", 45, false, 1, 1, 1},
        {"Return on a chained button", 15, true, 1, 2, 1},
        {"Return on a button outside the chain", 25, true, 1, 2, 1},
        {"Return on a sub-process's button outside the chain", 45, true, 1, 2, 1},
    };
    for (const Case& c : cases) {
        f.Hover(c.X, 5);
        ClickSignal = 1;
        (c.Key ? ClickByKey : ClickByMouse) = 1;
        // Six passes leave room for the label to run and get back to its parking loop. The totals
        // rise by at most one, so a click is taken once and not again on each pass.
        f.S.Run(6);
        EXPECT_EQ(Vars.DI[1], c.Jumped) << c.Name;
        EXPECT_EQ(Vars.DI[2], c.Called) << c.Name;
        EXPECT_EQ(Vars.DI[3], c.Sub) << c.Name;
        EXPECT_EQ(f.S.Main().Pc, f.S.Place(0, "park")) << c.Name;
        // An empty call stack shows that the called label returned and that the jump pushed no
        // frame.
        EXPECT_EQ(f.S.Ctx->ProcSlots[0].CallStack, nullptr) << c.Name;
        ClickSignal = 0;
        ClickByKey = 0;
        ClickByMouse = 0;
    }
    EXPECT_TRUE(f.S.TakeMessages().empty());
}

TEST(Buttons, HeldDownStepsAlongTheChainWithItsRepeat)
{
    const char* game = ".seen 0\n"
                       "SetButtonRect 1, 1, 0, 0, 10, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonRect 3, 1, 10, 0, 20, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonRect 5, 1, 20, 0, 30, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonRect 6, 1, 30, 0, 40, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonChain 1, 3, 5\n"
                       "@park:\nGOTO @park\n";
    for (u32 speed : {0u, 1u}) {
        HoverFixture f(game);
        GameSpeedLevel = speed;
        // The speed level stretches only the wait before the first repeat, to 300 or 600. The
        // later repeats come 31 apart at both levels.
        u32 delay = 300 * (speed + 1);
        f.Step(1000); // the forced hit test finds nothing
        ASSERT_EQ(HoverNo.load(), -1);
        // KeyState is indexed by virtual key code: 40 is Down and 38 is Up.
        KeyState[40] = 1;
        struct Case {
            u32 At;
            i32 Want;
        };
        // At speed 0 the press at 1000 selects button 1. At 1299 the wait is not over, at 1300 it
        // is and 3 follows. The next step needs more than 30 to pass, so 1330 still shows 3, 1331
        // shows 5 and 1362 wraps to 1.
        const Case cases[] = {
            {1000, 1}, // the first entry at once
            {1001 + delay - 2, 1},
            {1000 + delay, 3},
            {1000 + delay + 30, 3},
            {1000 + delay + 31, 5},
            {1000 + delay + 62, 1}, // wrapping
        };
        for (const Case& c : cases) {
            f.Step(c.At);
            EXPECT_EQ(HoverNo.load(), c.Want) << speed << " at " << c.At;
            EXPECT_EQ(ShownHoverNo.load(), c.Want) << speed << " at " << c.At;
        }
        // Released: the next press steps at once and waits again.
        KeyState[40] = 0;
        // A pass has to see the key up, otherwise the next press would count as part of the same
        // hold.
        f.Step(2000);
        KeyState[38] = 1;
        f.Step(2001);
        EXPECT_EQ(HoverNo.load(), 5); // Up from the first entry: the last
        // At speed 0 this is 2300, which is 299 after the press at 2001 and one short of the first
        // repeat.
        f.Step(2002 + delay - 2);
        EXPECT_EQ(HoverNo.load(), 5);
        KeyState[38] = 0;
        // Up from a shown button outside the chain: the last entry.
        f.Hover(35, 5);
        ASSERT_EQ(ShownHoverNo.load(), 6);
        KeyState[38] = 1;
        // The cursor still rests on button 6, but since it has not moved it is not tested again
        // and the arrow key's choice stands.
        f.Step(3000);
        EXPECT_EQ(HoverNo.load(), 5);
        KeyState[38] = 0;
        // Lets a pass see the key released, so the hold does not carry over into the next speed's
        // run.
        f.Step(3100);
    }
    GameSpeedLevel = 0;
}

TEST(Buttons, HiddenVoiceButtonIsSteppedOver)
{
    const char* game = ".seen 0\n"
                       "SetButtonRect 1, 1, 0, 0, 10, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonRect 2, 1, 10, 0, 20, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "SetButtonChain 1, 2\n"
                       "@park:\nGOTO @park\n";
    HoverFixture f(game);
    f.Step(1000);
    KoeRepeatBtn = 1;
    KeyState[40] = 1;
    f.Step(1000);
    EXPECT_EQ(HoverNo.load(), 2);
    KeyState[40] = 0;
    f.Step(1100);
    // A chain of the hidden button alone selects nothing.
    ChainCount = 1;
    // Stepping over the only entry leads back to that same entry, so the search must give up after
    // one round instead of going on for ever.
    ButtonChain[0] = 1;
    ShownHoverNo = -1;
    HoverNo = -1;
    KeyState[40] = 1;
    f.Step(2000);
    EXPECT_EQ(HoverNo.load(), -1);
    KeyState[40] = 0;
    KoeRepeatBtn = -1;
}

TEST(Buttons, PushRunsTheLeaveLabelAndPopRestores)
{
    const char* game = ".seen 0\n"
                       "SetButtonRect 2, 3, 0, 0, 10, 10, 0, -1, \"\", 0, \"hover2\", 0, \"leave2\", 22\n"
                       "SetButtonChain 2\n"
                       "@park:\nGOTO @park\n"
                       "@push:\nButtonPush\n"
                       "SetButtonRect 1, 3, 20, 0, 30, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "@park2:\nGOTO @park2\n"
                       "@pop:\nButtonPop\nButtonPop\n[] = Num DI[4], 1\n@park3:\nGOTO @park3\n"
                       "@hover2:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n@h2:\nGOTO @h2\n"
                       "@leave2:\n[] = [+-*/%&|^] Num DI[2], DI[2] + 1\n@l2:\nGOTO @l2\n";
    HoverFixture f(game);
    f.Hover(5, 5);
    ASSERT_EQ(Vars.DI[1], 1);
    ProcJumpRequestRec& req = f.S.Ctx->ProcJumpRequest;
    // The script is parked in a loop. The jump request sends it to the label, which lets the test
    // establish the hover first and only then run ButtonPush.
    req = ProcJumpRequestRec{1, kRoleKeyJump, 0, 0, "push"};
    f.S.Run(6);
    EXPECT_EQ(Vars.DI[2], 1); // the leave label ran at the push
    EXPECT_EQ(ShownHoverNo.load(), -1);
    // The push emptied the table and the chain, so the single button counted here is the one
    // registered after it.
    EXPECT_EQ(ButtonCount.load(), 1u);
    EXPECT_EQ(ChainCount.load(), 0u);
    EXPECT_EQ(Buttons[2].Kind, kButtonInactive);
    EXPECT_EQ(Buttons[2].HoverSeen, -1);
    EXPECT_EQ(Buttons[1].Kind, kButtonRect);
    ASSERT_EQ(ButtonStack.size(), 1u);
    req = ProcJumpRequestRec{1, kRoleKeyJump, 0, 0, "pop"};
    f.S.Run(6);
    EXPECT_EQ(f.S.TakeMessages(), std::vector<std::string>{"ボタンスタックにデータが無いのに「ButtonPop」が実行されました"});
    // The script carries on past the failing pop; the message does not stop it.
    EXPECT_EQ(Vars.DI[4], 1);
    // The second pop found the stack empty and left every button inactive.
    EXPECT_EQ(ButtonCount.load(), 0u);
    EXPECT_EQ(Buttons[2].Kind, kButtonInactive);
    EXPECT_TRUE(ButtonStack.empty());
}

TEST(Buttons, PopBringsBackTheSetAndItsHover)
{
    const char* game = ".seen 0\n"
                       "SetButtonRect 2, 3, 0, 0, 10, 10, 0, -1, \"\", 0, \"hover2\", -1, \"\", 22\n"
                       "SetButtonChain 2\n"
                       "ButtonPush\n"
                       "SetButtonRect 1, 3, 20, 0, 30, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                       "ButtonPop\n"
                       "@park:\nGOTO @park\n"
                       "@hover2:\n[] = [+-*/%&|^] Num DI[1], DI[1] + 1\n@h2:\nGOTO @h2\n";
    HoverFixture f(game);
    // Push and pop have both run before the fixture returns. The pop brings back button 2 with its
    // chain and discards button 1, which was registered in between.
    EXPECT_EQ(ButtonCount.load(), 1u);
    EXPECT_EQ(ChainCount.load(), 1u);
    EXPECT_EQ(Buttons[2].Kind, kButtonRect);
    EXPECT_EQ(Buttons[1].Kind, kButtonInactive);
    EXPECT_TRUE(ButtonStack.empty());
    // The cursor already over the button is found again after the pop.
    f.Hover(5, 5);
    EXPECT_EQ(Vars.DI[1], 1);
}

TEST(Buttons, CommandMessagesLeaveTheTablesAlone)
{
    struct Case {
        const char* Lines;
        std::vector<std::string> Messages;
    };
    const Case cases[] = {
        {"SetButtonRect 8, 1, 0, 0, 10, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n", {kMsgRange}},
        {"SetButtonRect -1, 1, 0, 0, 10, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n", {kMsgRange}},
        {"SetButtonOBJ 8, 1, 0, 0, -1, \"\", -1, \"\", -1, \"\", 0\n", {kMsgRange}},
        {"SetButtonOBJ 1, 1, 99, 0, -1, \"\", -1, \"\", -1, \"\", 0\n", {"指定レイヤー番号「99」が範囲外です"}},
        {"SetButtonOrgData 8, 5\n", {kMsgRange}},
        {"SelectButton 8\n", {kMsgRange}},
        {"ReleaseButton 8\n", {kMsgRange}},
        {"ReleaseButtonNoReset -2\n", {kMsgRange}},
        {"ButtonPop\n", {"ボタンスタックにデータが無いのに「ButtonPop」が実行されました"}},
    };
    // Each case gets its own stepper with eight buttons, so 0 to 7 are valid and 8 is the first
    // number out of range.
    for (const Case& c : cases) {
        ScriptStepper s("ButtonKazu = 8\n");
        s.Add(std::string(".seen 0\n") + c.Lines + "[] = Num DI[1], 1\n@park:\nGOTO @park\n");
        s.Load();
        s.RunToPark();
        EXPECT_EQ(s.TakeMessages(), c.Messages) << c.Lines;
        EXPECT_EQ(Vars.DI[1], 1) << c.Lines;
        EXPECT_EQ(ButtonCount.load(), 0u) << c.Lines;
        // Catches a bad number being clamped to a valid one: SetButtonOrgData 8, 5 would then
        // leave a 5 in some record.
        for (const ButtonRec& b : Buttons) EXPECT_EQ(b.Value, 0u) << c.Lines;
    }
}

TEST(Buttons, ChainKeepsTheEntriesInRangeAndTheFirstButtonKazu)
{
    ScriptStepper s("ButtonKazu = 3\n");
    s.Add(".seen 0\nSetButtonChain 2, 7, 0, 1, 2, -1, 1\n[] = Num DI[1], 1\n@park:\nGOTO @park\n");
    s.Load();
    s.RunToPark();
    // With three buttons, 7 and -1 are out of range and get a message each. The entries 2, 0 and 1
    // fill the chain, and the surplus 2 and 1 after them share one message, which comes last.
    EXPECT_EQ(s.TakeMessages(), (std::vector<std::string>{kMsgRange, kMsgRange, "ボタンチェーンの登録数がボタンの数より多いです"}));
    EXPECT_EQ(Vars.DI[1], 1);
    ASSERT_EQ(ChainCount.load(), 3u);
    EXPECT_EQ(ButtonChain, (std::vector<u32>{2, 0, 1}));
}

TEST(Buttons, ReleaseAndStopForms)
{
    const char* setup = ".seen 0\n"
                        "SetButtonRect 2, 3, 0, 0, 10, 10, 0, -1, \"\", -1, \"\", 0, \"leave2\", 0\n"
                        "SetButtonRect 3, 3, 10, 0, 20, 10, 0, -1, \"\", -1, \"\", -1, \"\", 0\n"
                        "SetButtonChain 2, 3\n"
                        "@park:\nGOTO @park\n"
                        "@leave2:\n[] = [+-*/%&|^] Num DI[9], DI[9] + 1\n@l2:\nGOTO @l2\n"
                        "@go:\n";
    // Leaves counts the runs of the leave label. The NoReset forms skip that label but still clear
    // the shown button when they affect it. Releasing one button leaves its chain entry in place,
    // so Chain stays 2.
    struct Case {
        const char* Lines;
        u32 Count, Chain;
        i32 Leaves, Shown;
        u8 Stopped;
    };
    const Case cases[] = {
        {"ReleaseButton 2\n", 1, 2, 1, -1, 0},         {"ReleaseButtonNoReset 2\n", 1, 2, 0, -1, 0},
        {"ReleaseButton 3\n", 1, 2, 0, 2, 0},          {"ReleaseButtonAll\n", 0, 0, 1, -1, 0},
        {"ReleaseButtonAllNoReset\n", 0, 0, 0, -1, 0}, {"StopButton 1\n", 2, 2, 1, -1, 1},
        {"StopButtonNoReset 5\n", 2, 2, 0, -1, 1},     {"ReleaseButtonChain\n", 2, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        HoverFixture f(std::string(setup) + c.Lines + "@park2:\nGOTO @park2\n");
        f.Hover(5, 5);
        ASSERT_EQ(ShownHoverNo.load(), 2);
        f.S.Ctx->ProcJumpRequest = ProcJumpRequestRec{1, kRoleKeyJump, 0, 0, "go"};
        // No hover pass runs after the jump request, so a shown button of -1 was set by the
        // command itself and not by a new hit test.
        f.S.Run(4);
        EXPECT_EQ(ButtonCount.load(), c.Count) << c.Lines;
        EXPECT_EQ(ChainCount.load(), c.Chain) << c.Lines;
        EXPECT_EQ(Vars.DI[9], c.Leaves) << c.Lines;
        EXPECT_EQ(ShownHoverNo.load(), c.Shown) << c.Lines;
        // The stop state is kept as 0 or 1: StopButtonNoReset 5 is expected to read back as 1.
        EXPECT_EQ(CurButtonSet.Stopped.load(), c.Stopped) << c.Lines;
    }
}

TEST(Buttons, ClickSettings)
{
    ScriptStepper s;
    s.Add(".seen 0\nSetButtonUpDown 1\nButtonInputOneLock\n@park:\nGOTO @park\n");
    s.Load();
    s.RunToPark();
    EXPECT_EQ(ClickOnRelease.load(), 1);
    EXPECT_EQ(InputOneLock.load(), 1);
    // Both settings are globals and would change how clicks behave in later tests.
    ClickOnRelease = 0;
    InputOneLock = 0;
}

} // namespace
