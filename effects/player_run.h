// The thread body both animation players share: the start, the wait at the
// gate 1 ms at a time (left when superseded or when the engine quits), the
// entry at the gate's moment, and the passes 1 ms apart at idle priority.
#pragma once
#include "../platform/plat_thread.h"
#include "../shell/threads.h"
#include "effect_thread.h"

// True when the player ran its passes to their end; false when it never
// got past the gate.
template <class Player> bool RunAnimationPlayer(Player& p)
{
    p.Start();
    for (;;) {
        GateResult g = QuitThreads.load() ? GateResult::Superseded : p.TestGate();
        if (g == GateResult::Superseded) {
            p.LeaveGate();
            return false;
        }
        if (g == GateResult::Pass) break;
        WorkerSleep(1);
    }
    if (!p.Enter(EffectClockMs())) return false;
    PlatSetThreadPriority(PlatPriority::Idle);
    while (p.Step(EffectClockMs())) WorkerSleep(1);
    return true;
}
