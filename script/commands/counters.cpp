// Counter commands: each process's counter (its record's floating-point
// clock), the one counter all processes share, and the waits until a
// counter reaches a mark. Also the auto-mode switches.
#include "../../base/input.h"
#include "../../base/timer.h"
#include "../../base/window_state.h"
#include "../auto_mode.h"
#include "../dispatcher.h"
#include "../global_data.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_state.h"
#include "commands.h"

namespace {

constexpr u8 kCountStopped = 0, kCountRunning = 1, kCountPaused = 2;
constexpr f64 kRateUnit = 1000.0; // a rate operand of 1000 is real time
constexpr u8 kDebugAdvanceEffectSkip = 3;

// A counter: its clock and its state byte.
struct Counter {
    Timer* Clock = nullptr;
    u8* State = nullptr;
};

Counter OwnCounter(ScriptContext& ctx)
{
    ProcRecord& r = *ctx.ProcSlots[ctx.CurProc].Rec;
    return Counter{&r.CountTimer, &r.CountState};
}

Counter SharedCounter(ScriptContext& ctx) { return Counter{&ctx.AllCountTimer, &ctx.AllCountState}; }

// Process p's counter; none for a number outside 0..255 or a process that
// does not run.
Counter ProcessCounter(ScriptContext& ctx, i32 p)
{
    if (p < 0 || p >= i32(kProcCount) || !ctx.ProcSlots[p].Rec) return Counter{};
    ProcRecord& r = *ctx.ProcSlots[p].Rec;
    return Counter{&r.CountTimer, &r.CountState};
}

void Start(Counter c)
{
    TimerReset(*c.Clock);
    if (!TimerRunning(*c.Clock)) TimerStartF(*c.Clock);
    *c.State = kCountRunning;
}

// The clock counts up to the moment it stops: it is read first.
void StopClock(Timer& t)
{
    TimerGetValue(t);
    TimerStop(t);
}

void Stop(Counter c)
{
    StopClock(*c.Clock);
    *c.State = kCountStopped;
}

void Pause(Counter c, i32 on)
{
    if (!c.Clock || *c.State == kCountStopped) return;
    if (on > 0) {
        StopClock(*c.Clock);
        *c.State = kCountPaused;
        return;
    }
    if (!TimerRunning(*c.Clock)) TimerStartF(*c.Clock);
    *c.State = kCountRunning;
}

void SetSpeed(Counter c, i32 rate)
{
    if (c.Clock) TimerSetRate(*c.Clock, f64(rate) / kRateUnit);
}

void GetTime(Counter c, i32* var)
{
    if (c.Clock) *var = TruncToI32(TimerGetValue(*c.Clock));
}

// The time up to now is taken first, so that the new value counts from now.
void SetClock(Timer& t, f64 value)
{
    TimerGetValue(t);
    TimerSetValue(t, value);
}

void SetTime(Counter c, i32 v)
{
    if (c.Clock) SetClock(*c.Clock, f64(v));
}

// Ends when the counter reaches the mark (read unsigned), at once on a
// counter that does not run, or on one of the signals. Unless notSkip, a
// counter left below the mark is put on it.
void CountWait(ScriptContext& ctx, bool skipEnds, bool inputEnds, bool moveToMark)
{
    u32 mark = static_cast<u32>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    Counter c = OwnCounter(ctx);
    bool signal = (skipEnds && SkipActive.load()) ||
                  (inputEnds && (ClickSignal.load() || AutoEnterMode.load() == kDebugAdvanceEffectSkip));
    f64 value = TimerGetValue(*c.Clock);
    if (TimerRunning(*c.Clock) && value < f64(mark) && !signal) {
        CmdWaitAgain(ctx);
        // Wakes: the counter's clock at its rate; skip and click (input
        // thread); the debug advance (window procedure).
        f64 rate = TimerGetRate(*c.Clock);
        f64 left = rate > 0 ? (f64(mark) - value) / rate : 0;
        if (left > 0 && left < f64(~0u)) IdleUntilWokenOr(u32(left));
        else IdleUntilWoken();
        return;
    }
    if (moveToMark && TimerGetValue(*c.Clock) < f64(mark)) SetClock(*c.Clock, f64(mark));
    if (ctx.CurProc == 0) MainProcWaiting = 0;
}

} // namespace

void CmdCountStart(ScriptContext& ctx) { Start(OwnCounter(ctx)); }
void CmdCountStop(ScriptContext& ctx) { Stop(OwnCounter(ctx)); }
void CmdCount(ScriptContext& ctx) { CountWait(ctx, true, false, true); }
void CmdCountNotSkip(ScriptContext& ctx) { CountWait(ctx, false, false, false); }
void CmdCountInput(ScriptContext& ctx) { CountWait(ctx, true, true, true); }
void CmdCountInputNotSkip(ScriptContext& ctx) { CountWait(ctx, false, true, true); }

void CmdGetCountTime(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    GetTime(OwnCounter(ctx), var);
}

void CmdSetCountTime(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetTime(OwnCounter(ctx), v);
}

void CmdCountPouse(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    Pause(OwnCounter(ctx), on);
}

void CmdCountPouseEx(ScriptContext& ctx)
{
    i32 p = ReadArgInt(ctx);
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    Pause(ProcessCounter(ctx, p), on);
}

void CmdCountXspeed(ScriptContext& ctx)
{
    i32 rate = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetSpeed(OwnCounter(ctx), rate);
}

void CmdCountXspeedEx(ScriptContext& ctx)
{
    i32 p = ReadArgInt(ctx);
    i32 rate = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetSpeed(ProcessCounter(ctx, p), rate);
}

void CmdGetCountTimeEx(ScriptContext& ctx)
{
    i32 p = ReadArgInt(ctx);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    GetTime(ProcessCounter(ctx, p), var);
}

void CmdSetCountTimeEx(ScriptContext& ctx)
{
    i32 p = ReadArgInt(ctx);
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetTime(ProcessCounter(ctx, p), v);
}

void CmdAllCountStart(ScriptContext& ctx) { Start(SharedCounter(ctx)); }
void CmdAllCountStop(ScriptContext& ctx) { Stop(SharedCounter(ctx)); }

void CmdAllCountXspeed(ScriptContext& ctx)
{
    i32 rate = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetSpeed(SharedCounter(ctx), rate);
}

void CmdAllCountPouse(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    Pause(SharedCounter(ctx), on);
}

void CmdGetAllCountTime(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    GetTime(SharedCounter(ctx), var);
}

void CmdSetAllCountTime(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetTime(SharedCounter(ctx), v);
}

// Auto mode.

void CmdStartAutoMode(ScriptContext& ctx)
{
    i32 delay = ReadArgInt(ctx);
    i32 extra = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    AutoModeState.Delay = static_cast<u32>(delay);
    AutoModeState.VoiceExtra = static_cast<u32>(extra);
    // Ends when the thread started before has gone.
    if (AutoModeThreadActive.load()) {
        AutoModeState.Running = 0;
        CmdWaitAgain(ctx);
        // Wakes: the auto-mode thread as it ends.
        IdleUntilWoken();
        return;
    }
    if (ctx.CurProc == 0) MainProcWaiting = 0;
    // Set before the thread starts, so that a StopAutoMode right after this
    // command is not lost.
    AutoModeState.Running = 1;
    AutoModeState.State = kAutoStarted;
    StartAutoModeThread();
}

void CmdStopAutoMode(ScriptContext&) { AutoModeState.Running = 0; }

void CmdAutoModeVoiceWait(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    AutoVoiceWait = static_cast<u8>(on);
}
