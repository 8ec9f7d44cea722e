// Mouse commands: the cursor shown, hidden, captured, moved and given a
// shape, the buttons and positions in game coordinates, the wheel, and the
// click and movement statistics of the window procedure and the input
// thread.
#include "../../base/display_geometry.h"
#include "../../base/input.h"
#include "../../base/timer.h"
#include "../../base/window_state.h"
#include "../../platform/plat_window.h"
#include "../dispatcher.h"
#include "../idle_wait.h"
#include "../mouse_cursor.h"
#include "../operands.h"
#include "commands.h"

namespace {

// Reads and changes mouse state shared with the window procedure and the input thread through
// atomics. Cursor and capture commands update the shared flag, send the window a request and wake
// the input thread. Query commands copy the current values into script variables once the operands
// have proved good, and separate commands reset most of the statistics. One query waits instead,
// running again until a button is held.
constexpr u32 kBarrageResetMs = 86400000; // a day: no press is that recent
// Given for both release coordinates while the pressed button is still down.
constexpr i32 kReleaseHeld = -1;

// Maps 1, 2, 3 to left, right, middle. Null for other numbers doubles as the range check that
// CmdMouseCheckBarrage needs before it indexes ClickInterval.
Timer* ClickTimerOf(i32 button)
{
    switch (button) {
    case 1: return &LClickTimer;
    case 2: return &RClickTimer;
    case 3: return &MClickTimer;
    default: return nullptr;
    }
}

// Builds a bit mask: left 1, right 2, middle 4, so left and middle together give 5. A key state
// other than 1 does not count as held.
i32 HeldButtons()
{
    i32 held = 0;
    if (KeyState[VK_LBUTTON].load() == 1) held |= 1;
    if (KeyState[VK_RBUTTON].load() == 1) held |= 2;
    if (KeyState[VK_MBUTTON].load() == 1) held |= 4;
    return held;
}

// Pointers to the script's own variables, in the order the operands are read.
struct MouseVars {
    i32 *Buttons, *X, *Y;
};

// The pointers may be used only after the caller has tested ArgsBad.
MouseVars ReadMouseVars(ScriptContext& ctx)
{
    MouseVars v;
    v.Buttons = ReadArgIntRef(ctx);
    v.X = ReadArgIntRef(ctx);
    v.Y = ReadArgIntRef(ctx);
    return v;
}

// The mask is passed in, not read again, so a caller that waited for a button stores the very
// value that ended its wait.
void StoreMouse(const MouseVars& v, i32 held)
{
    *v.Buttons = held;
    *v.X = MouseGamePos[0].load();
    *v.Y = MouseGamePos[1].load();
}

// The click rate scaled so that scale clicks a second give 100; 0 when the
// last press is as old as the limit, without an interval, or for scale 0.
i32 BarrageRate(u32 sincePress, u32 interval, i32 limit, i32 scale)
{
    // Widened to 64 bits so the unsigned time and the signed limit compare correctly; a limit of 0
    // or less gives 0.
    if (i64(sincePress) >= i64(limit) || interval == 0 || scale == 0) return 0;
    // An interval of 250 ms is 4 clicks a second; with scale 10 that gives 4 * 10 = 40, and an
    // interval of 100 ms gives 100.
    f32 rate = (1000.0f / f32(interval)) * (100.0f / f32(scale));
    return TruncToI32(rate);
}

} // namespace

void CmdMouseOnOff(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Only the low byte counts, so 256 hides the cursor; CmdMouseHide tests the whole number.
    if (static_cast<u8>(on) == 0) {
        // With the cursor already in the wanted state, no request is sent and the input thread is
        // not woken.
        if (!MouseOn.load()) return;
        MouseOn = 0;
        SendWindowCommand(kReqHideCursor);
    } else {
        if (MouseOn.load()) return;
        MouseOn = 1;
        SendWindowCommand(kReqShowCursor);
    }
    WakeInputThread();
}

void CmdMouseHide(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // 0 hides the cursor and captures the mouse; any other number undoes both. The early returns
    // look at MouseOn alone, so after CmdMouseOnOff has hidden the cursor, hiding it here does not
    // add the capture.
    if (on == 0) {
        if (!MouseOn.load()) return;
        MouseOn = 0;
        MouseCaptured = 1;
        SendWindowCommand(kReqCaptureMouse);
        SendWindowCommand(kReqHideCursor);
    } else {
        if (MouseOn.load()) return;
        // Showing gives up the capture before the cursor returns, the reverse of hiding, which
        // captures first.
        SendWindowCommand(kReqReleaseCapture);
        MouseOn = 1;
        MouseCaptured = 0;
        SendWindowCommand(kReqShowCursor);
    }
    WakeInputThread();
}

void CmdMouseCapture(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Leaves the cursor's visibility alone, and sends its request even if the capture state is
    // unchanged.
    MouseCaptured = on != 0 ? 1 : 0;
    SendWindowCommand(on != 0 ? kReqCaptureMouse : kReqReleaseCapture);
    WakeInputThread();
}

void CmdMousePos(ScriptContext& ctx)
{
    i32 x = ReadArgInt(ctx);
    i32 y = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // The game position is stored at once, so a query right after this can read it without waiting
    // for the window to report the move.
    MouseGamePos[0] = x;
    MouseGamePos[1] = y;
    PlatWarpMouse(GameToClient(Point{x, y}));
    WakeInputThread();
}

void CmdSetMouseCursor(ScriptContext& ctx)
{
    char name[kNameField];
    ReadArgStr(ctx, name);
    if (ArgsBad(ctx)) return;
    SetCursorFile(ctx, name);
}

void CmdGetMouseDT(ScriptContext& ctx)
{
    MouseVars v = ReadMouseVars(ctx);
    if (ArgsBad(ctx)) return;
    // Answers at once, with a mask of 0 when no button is held.
    StoreMouse(v, HeldButtons());
}

void CmdGetMouseInputDT(ScriptContext& ctx)
{
    MouseVars v = ReadMouseVars(ctx);
    if (ArgsBad(ctx)) return;
    // Read once and used for both the test and the result, so a release in between cannot store 0.
    i32 held = HeldButtons();
    // Ends once a mouse button is held.
    if (held == 0) {
        // The command runs again on a later turn and reads its operands afresh; the variables stay
        // untouched until then.
        CmdWaitAgain(ctx);
        // Wakes: a button pressed (window procedure, input thread).
        IdleUntilWoken();
        return;
    }
    StoreMouse(v, held);
    // The waiting mark belongs to process 0, so other processes leave it alone.
    if (ctx.CurProc == 0) MainProcWaiting = 0;
    ctx.CmdYield = 1;
}

void CmdGetMousePushDT(ScriptContext& ctx)
{
    i32* button = ReadArgIntRef(ctx);
    i32* px = ReadArgIntRef(ctx);
    i32* py = ReadArgIntRef(ctx);
    i32* rx = ReadArgIntRef(ctx);
    i32* ry = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    u8 b = MousePushButton.load();
    // 0 means no press is recorded: the button becomes 0 and all four coordinates kNoPosition.
    if (b == 0) {
        *button = 0;
        *px = *py = *rx = *ry = kNoPosition;
        return;
    }
    *button = b;
    *px = MousePushPos[0].load();
    *py = MousePushPos[1].load();
    // The button is a virtual-key code, so the middle button is 4 here, not 3 as in the click
    // commands. The bound is tested before KeyState is indexed.
    bool held = b < kVirtualKeyCount && KeyState[b].load() == 1;
    *rx = held ? kReleaseHeld : MouseReleasePos[0].load();
    *ry = held ? kReleaseHeld : MouseReleasePos[1].load();
}

void CmdClearMousePushDT(ScriptContext&)
{
    // Cleared before the positions: once it is 0, CmdGetMousePushDT no longer looks at them.
    MousePushButton = 0;
    for (int i = 0; i < 2; ++i) {
        MousePushPos[i] = kNoPosition;
        MouseReleasePos[i] = kNoPosition;
    }
}

void CmdGetMouseWheel(ScriptContext& ctx)
{
    i32* count = ReadArgIntRef(ctx);
    // Reading does not reset the count; CmdResetWheelCount does.
    if (ArgsBad(ctx)) return;
    *count = WheelCount.load();
}

void CmdGetMouseWheelEx(ScriptContext& ctx)
{
    i32* x = ReadArgIntRef(ctx);
    i32* y = ReadArgIntRef(ctx);
    i32* count = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *x = WheelPos[0].load();
    *y = WheelPos[1].load();
    *count = WheelCount.load();
}

// The wheel position reported by CmdGetMouseWheelEx is left as it is.
void CmdResetWheelCount(ScriptContext&) { WheelCount = 0; }

void CmdMouseCheckClickCount(ScriptContext& ctx)
{
    i32 button = ReadArgInt(ctx);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    // For a number outside 1 to 3 the script's variable keeps its old value.
    if (button >= 1 && button <= 3) *var = static_cast<i32>(ClickCount[button - 1].load());
}

void CmdMouseCheckClickCountReset(ScriptContext&)
{
    for (auto& c : ClickCount) c = 0;
}

void CmdMouseCheckBarrage(ScriptContext& ctx)
{
    i32 button = ReadArgInt(ctx);
    i32 limit = ReadArgInt(ctx);
    i32 scale = ReadArgInt(ctx);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    Timer* t = ClickTimerOf(button);
    // An unknown button leaves the variable unchanged, whereas a known one without a current rate
    // sets it to 0.
    if (!t) return;
    *var = BarrageRate(TimerGetMs(*t), ClickInterval[button - 1].load(), limit, scale);
}

void CmdMouseCheckBarrageReset(ScriptContext&)
{
    // Either half of the reset makes the rate 0: the old press time fails limits of up to a day,
    // and the zero interval covers longer ones.
    for (Timer* t : {&LClickTimer, &RClickTimer, &MClickTimer}) TimerSetMs(*t, kBarrageResetMs);
    for (auto& i : ClickInterval) i = 0;
}

void CmdMouseCheckDistance(ScriptContext& ctx)
{
    i32* x = ReadArgIntRef(ctx);
    i32* y = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *x = MouseSpeed[0].load();
    *y = MouseSpeed[1].load();
}

void CmdMouseCheckMovePoint(ScriptContext& ctx)
{
    i32 reset = ReadArgInt(ctx);
    i32 x = ReadArgInt(ctx);
    i32 y = ReadArgInt(ctx);
    i32* quadrant[4];
    for (i32*& q : quadrant) q = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    for (u32 i = 0; i < kMouseTrailLength; ++i) {
        i32 px = MouseTrail[i][0].load(), py = MouseTrail[i][1].load();
        // An entry without a position is unused and must not be compared as if it were a point.
        if (px == kNoPosition) continue;
        // Below: 1 right, 2 left; above: 3 right, 4 left (y grows downwards).
        if (px > x && py > y) *quadrant[0] = 1;
        // The comparisons are strict, so a point level with x or y belongs to no quadrant. Around
        // 100, 100 the point 150, 80 sets the third variable and 100, 50 sets none. The variables
        // are only ever set to 1, so the script has to zero them beforehand.
        if (px < x && py > y) *quadrant[1] = 1;
        if (px > x && py < y) *quadrant[2] = 1;
        if (px < x && py < y) *quadrant[3] = 1;
    }
    // The trail is cleared only on request and after it has been evaluated; with 0 the next call
    // sees the same points again, unless newer ones have replaced them.
    if (reset == 0) return;
    for (auto& p : MouseTrail) p[0] = p[1] = kNoPosition;
    MouseTrailIndex = 0;
}
