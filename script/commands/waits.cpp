// Wait commands: a process pauses for a time, for a click, for the end of
// its effects, or for good (Loop). A wait whose condition does not hold yet
// stands on its own opcode again and gives up the turn; the comment at each
// wait names what ends it.
#include "../../effects/effects.h"
#include "../../base/input.h"
#include "../../base/timer.h"
#include "../../base/window_state.h"
#include "../auto_mode.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_state.h"
#include "commands.h"

namespace {

// The signals that end a wait besides its own condition.
constexpr u8 kEndSkip = 1;         // SkipActive
constexpr u8 kEndClick = 2;        // ClickSignal
constexpr u8 kEndScriptClick = 4;  // ScriptClickPending (the Click command)
constexpr u8 kEndDebugFast = 8;    // the debug automatic advance with effect skip (AutoEnterMode 3)
constexpr u8 kEndDebugAny = 16;    // any debug automatic advance (AutoEnterMode not 0)
constexpr u8 kEndAutoMode = 32;    // auto mode clicked (state 3)

constexpr u8 kDebugAdvanceEffectSkip = 3;

// The StopInput and StopInputNotSkip waits have begun (shared by all
// processes).
u8 StopInputStarted[2] = {};

bool Ended(const ScriptContext& ctx, u8 ends)
{
    u8 debug = AutoEnterMode.load();
    return ((ends & kEndSkip) && SkipActive.load()) || ((ends & kEndClick) && ClickSignal.load()) ||
           ((ends & kEndScriptClick) && ctx.ScriptClickPending) ||
           ((ends & kEndDebugFast) && debug == kDebugAdvanceEffectSkip) || ((ends & kEndDebugAny) && debug != 0) ||
           ((ends & kEndAutoMode) && AutoModeState.State.load() == kAutoClicked);
}

void WaitOver(ScriptContext& ctx)
{
    if (ctx.CurProc == 0) MainProcWaiting = 0;
}

// Ends when the wait clock reaches ms (compared unsigned: a negative ms waits
// for good) or on one of the signals.
void TimedWait(ScriptContext& ctx, u8 ends)
{
    i32 ms = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    bool input = (ends & kEndScriptClick) != 0;
    if (!rec.Waiting) {
        TimerStop(rec.WaitTimer);
        TimerSetMs(rec.WaitTimer, 0);
        TimerStart(rec.WaitTimer, 1);
        rec.Waiting = 1;
        if (input) ctx.ScriptClickPending = 0;
    }
    u32 waited = TimerGetMs(rec.WaitTimer);
    if (waited < u32(ms) && !Ended(ctx, ends)) {
        // A click wait shows its page; a timed one keeps the batch to its Disp.
        if (ends & kEndClick) CommitOwnBatch(ctx);
        CmdWaitAgain(ctx);
        // Wakes: the wait clock; skip and click (input thread); the debug
        // advance (window procedure); a Click runs in another process's pass.
        IdleUntilWokenOr(u32(ms) - waited);
        return;
    }
    WaitOver(ctx);
    TimerStop(rec.WaitTimer);
    rec.Waiting = 0;
    if (input) ctx.ScriptClickPending = 0;
}

// Ends only on one of the signals; a Click given before the wait began does
// not count. Auto mode times its delay meanwhile.
void StopInputWait(ScriptContext& ctx, u8 which, u8 ends)
{
    if (!StopInputStarted[which]) {
        StopInputStarted[which] = 1;
        ctx.ScriptClickPending = 0;
    }
    AutoModeWaitBegins();
    if (!Ended(ctx, ends)) {
        CommitOwnBatch(ctx);
        CmdWaitAgain(ctx);
        // Wakes: click and skip (input thread); auto mode's click (auto-mode
        // thread); the debug advance (window procedure); a Click runs in
        // another process's pass.
        IdleUntilWoken();
        return;
    }
    StopInputStarted[which] = 0;
    ctx.ScriptClickPending = 0;
    WaitOver(ctx);
}

// The wait's record state while the effects it stopped answer the stop.
constexpr u8 kStopAnswersAwaited = 2;

// Sends every running effect to its end and waits until each has written
// its final value and released its counts (or holds on, paused), so the
// next command reads the values the effects ended at.
void StopEffectsAndWait(ScriptContext& ctx)
{
    if (!AwaitingEffectAnswers(ctx)) RaiseEffectStopAll();
    if (AwaitEffectAnswers(ctx)) return;
    WaitOver(ctx);
}

// Ends when the process's effects have ended or on one of the signals; the
// input forms then send every running effect to its end.
void EffectWait(ScriptContext& ctx, u8 ends, bool stopAll)
{
    if (!AwaitingEffectAnswers(ctx) && EffectCount[ctx.CurProc].load() > 0 && !Ended(ctx, ends)) {
        // Effects write nothing while the batch is open: only its commit
        // lets them run to their end.
        CommitOwnBatch(ctx);
        CmdWaitAgain(ctx);
        // Wakes: an effect's end (effect threads); click and skip (input
        // thread); the debug advance (window procedure).
        IdleUntilWoken();
        return;
    }
    if (stopAll) StopEffectsAndWait(ctx);
    else WaitOver(ctx);
}

} // namespace

bool AwaitingEffectAnswers(const ScriptContext& ctx)
{
    return ctx.ProcSlots[ctx.CurProc].Rec->Waiting == kStopAnswersAwaited;
}

bool AwaitEffectAnswers(ScriptContext& ctx)
{
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    if (EffectStopsAnswered()) {
        rec.Waiting = 0;
        return false;
    }
    rec.Waiting = kStopAnswersAwaited;
    CmdWaitAgain(ctx);
    // Wakes: an effect's end or its step (effect threads).
    IdleUntilWoken();
    return true;
}

// Every running effect of every process to its end; the next command finds
// their final values.
void CmdEffectEnd(ScriptContext& ctx) { StopEffectsAndWait(ctx); }

void CmdWait(ScriptContext& ctx) { TimedWait(ctx, kEndSkip); }
void CmdWaitNotSkip(ScriptContext& ctx) { TimedWait(ctx, 0); }
void CmdWaitInput(ScriptContext& ctx) { TimedWait(ctx, kEndClick | kEndSkip | kEndScriptClick | kEndDebugFast); }
void CmdWaitInputNotSkip(ScriptContext& ctx) { TimedWait(ctx, kEndClick | kEndScriptClick | kEndDebugFast); }

void CmdStopInput(ScriptContext& ctx)
{
    StopInputWait(ctx, 0, kEndClick | kEndSkip | kEndAutoMode | kEndScriptClick | kEndDebugAny);
}

void CmdStopInputNotSkip(ScriptContext& ctx)
{
    StopInputWait(ctx, 1, kEndClick | kEndAutoMode | kEndScriptClick | kEndDebugAny);
}

void CmdWaitEffect(ScriptContext& ctx) { EffectWait(ctx, 0, false); }
void CmdDWaitEffectInput(ScriptContext& ctx) { EffectWait(ctx, kEndClick | kEndSkip | kEndDebugFast, true); }
void CmdDWaitEffectInputNotSkip(ScriptContext& ctx) { EffectWait(ctx, kEndClick | kEndDebugFast, true); }

// Never ends by itself: a jump from outside (a key jump, a button, a jump
// request, a load) moves the process on. The main process does not count as
// waiting.
void CmdLoop(ScriptContext& ctx)
{
    // What moves it on is taken only outside a drawing batch.
    CommitOwnBatch(ctx);
    if (ctx.Cmd.Cur.Pc) *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    ctx.CmdYield = 1;
    // Wakes: key jumps (input thread), the window's pseudo keys (window
    // procedure), button clicks (input and hover threads); a jump request
    // runs in another process's pass.
    IdleUntilWoken();
}
