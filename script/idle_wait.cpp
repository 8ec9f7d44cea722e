// Idle passes and the script threads' sleep on ScriptWake.
#include "idle_wait.h"

#include "../gfx/compositor.h"
#include "../base/input.h"
#include "../base/threads.h"
#include "../base/timer.h"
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
    u32 BoundMs = kIdleReadMs;
    bool Declared = false;
    bool Busy = false;
};

thread_local IdlePassRec t_Pass;

void Bound(u32 ms)
{
    if (ms < t_Pass.BoundMs) t_Pass.BoundMs = ms;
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
    ++t_Pass.Commands;
}

void IdleCommandEnd(bool stood)
{
    if (t_Pass.Declared && stood) ++t_Pass.Idle;
    t_Pass.Declared = false;
}

void IdleNoteBusy() { t_Pass.Busy = true; }

bool IdlePassQuiet(const ScriptContext& ctx)
{
    // A click, a key edge or an interrupt still to be taken needs the next
    // passes as they come today.
    return !IdlePassesOff.load(std::memory_order_relaxed) && !t_Pass.Busy && t_Pass.Commands > 0 && t_Pass.Idle == t_Pass.Commands && ClickSignal.load() == 0 &&
           ClickKeyHeld.load() != 2 && KeyPushAny.load() == 0 && PendingKeyJump.load() == 0 &&
           !ctx.ProcJumpRequest.Pending && RunOn.load() == 0 && ProcPriorityLock.load() == 0 &&
           !FrameFlag(kFrameOpen) && SubProcTurn.load() != 2;
}

void IdleSleep(u32 capMs)
{
    u32 bound = t_Pass.BoundMs < capMs ? t_Pass.BoundMs : capMs;
    bool released = ScriptStateRelease();
    WorkerWait(ScriptWake, t_Pass.Seen, bound > 0 ? bound : 1);
    ScriptStateReacquire(released);
}
