// Idle passes and the script threads' sleep on ScriptWake.
#include "idle_wait.h"

#include "../gfx/compositor.h"
#include "../base/input.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "dispatcher.h"
#include "script_context.h"
#include "script_state.h"

namespace {

// A Timer drops a gap of more than a second between two readings as a
// suspend; an idle thread still makes a pass twice a second, so that the
// clocks its passes read (MasterClock, the wait timers) keep counting as
// they do under the ordinary pacing.
constexpr u32 kIdleReadMs = 500;

struct IdlePassRec {
    u64 Seen = 0;      // ScriptWake's generation when the pass began
    u32 Commands = 0;  // commands run in the pass
    u32 Idle = 0;      // of them, waits that declared themselves idle
    u32 Stood = 0;     // of them, waits (declared idle or not)
    u32 BoundMs = kIdleReadMs;
    bool Declared = false;
    bool Busy = false;
    // The command last run: ScriptWake's generation when it began, its
    // declared time, and whether it stood on an idle wait.
    u64 CommandSeen = 0;
    u32 CommandBoundMs = kIdleReadMs;
    bool CommandIdle = false;
    bool CommandStood = false;
};

thread_local IdlePassRec t_Pass;

void Bound(u32 ms)
{
    if (ms < t_Pass.BoundMs) t_Pass.BoundMs = ms;
    if (ms < t_Pass.CommandBoundMs) t_Pass.CommandBoundMs = ms;
}

// No click, key edge, jump or request waits to be taken and no runner
// asked to stop. While the priority is held the input bookkeeping and the
// interrupts are held back: only the player's close is taken then.
bool NothingPending(const ScriptContext& ctx)
{
    if (IdlePassesOff.load(std::memory_order_relaxed) || SubProcTurn.load() == 2) return false;
    if (ProcPriorityLock.load() > 0) return !ClosePending();
    return ClickSignal.load() == 0 && ClickKeyHeld.load() != 2 && !KeyPushUnseen() && PendingKeyJump.load() == 0 &&
           !RequestTakeable(ctx);
}

// Sleeps on ScriptWake from generation `seen` for at most boundMs, the
// script state let go meanwhile.
void SleepOnWake(u64 seen, u32 boundMs)
{
    bool released = ScriptStateRelease();
    WorkerWait(ScriptWake, seen, boundMs > 0 ? boundMs : 1);
    ScriptStateReacquire(released);
}

} // namespace

std::atomic<u8> IdlePassesOff{0};

void IdleUntilWoken() { t_Pass.Declared = true; }

void IdleUntilWokenOr(u32 msLeft)
{
    t_Pass.Declared = true;
    // Never less than the ordinary period.
    Bound(GameSpeedRealMs(msLeft));
}

void IdlePassBegin()
{
    t_Pass = IdlePassRec{};
    t_Pass.Seen = WorkerGeneration(ScriptWake);
}

void IdleCommandBegin()
{
    t_Pass.Declared = false;
    t_Pass.CommandSeen = WorkerGeneration(ScriptWake);
    t_Pass.CommandBoundMs = kIdleReadMs;
    ++t_Pass.Commands;
}

void IdleCommandEnd(bool stood)
{
    t_Pass.CommandIdle = t_Pass.Declared && stood;
    t_Pass.CommandStood = stood;
    if (t_Pass.CommandIdle) ++t_Pass.Idle;
    if (stood) ++t_Pass.Stood;
    t_Pass.Declared = false;
}

bool IdleCommandStood() { return t_Pass.CommandStood; }

bool IdlePassAllStood() { return t_Pass.Commands > 0 && t_Pass.Stood == t_Pass.Commands; }

void IdleNoteBusy() { t_Pass.Busy = true; }

bool IdlePassQuiet(const ScriptContext& ctx)
{
    // A click, a key edge or an interrupt still to be taken needs the next
    // passes as they come today.
    return !t_Pass.Busy && t_Pass.Commands > 0 && t_Pass.Idle == t_Pass.Commands && NothingPending(ctx) &&
           RunOn.load() == 0 && !FrameFlag(kFrameOpen);
}

void IdleSleep(u32 capMs) { SleepOnWake(t_Pass.Seen, t_Pass.BoundMs < capMs ? t_Pass.BoundMs : capMs); }

void IdleSleepInBatch()
{
    // No input is taken while a batch is open (clicks, keys held or not,
    // jumps and requests wait for its commit): only the player's close,
    // which the main process takes at once, or a runner asked to stop
    // needs the next turn now.
    bool pending = IdlePassesOff.load(std::memory_order_relaxed) || ClosePending() || SubProcTurn.load() == 2;
    if (t_Pass.CommandIdle && !pending) SleepOnWake(t_Pass.CommandSeen, t_Pass.CommandBoundMs);
}
