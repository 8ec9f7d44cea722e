// What both animation players share: their place at the start gate, and the
// thread body (the start, the wait at the gate 1 ms at a time, left when
// superseded or when the engine quits, the entry at the gate's moment, and
// the passes at idle priority: 1 ms apart, or as far apart as a player's
// NextPassMs says, woken early by AniPlayWake).
#pragma once
#include "../gfx/layer.h"
#include "../platform/plat_thread.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "effect_thread.h"
#include "effects.h"

// A player at the gate: counted in EffectGateWaiters (not in the effect
// counts), the state's player generation raised so that an older player of
// either kind on it ends. It passes when the gate is open or a commit came
// since its start.
struct PlayerGate {
    u8 Gen = 0;
    u32 Commits = 0;
    bool At = false;

    // Under RenderLock.
    void Arrive(ObjHalf& h)
    {
        EffectGateWaiters.fetch_add(1);
        At = true;
        Commits = EffectGateCommits.load();
        Gen = u8(h.Gen[kGenAniPlayers].load() + 1);
        h.Gen[kGenAniPlayers] = Gen;
        // A sleeping older player on the state sees that it was superseded.
        WakeAniPlayers();
    }
    // No newer player took the state.
    bool Current(const ObjHalf& h) const { return h.Gen[kGenAniPlayers].load() == Gen; }
    GateResult Test(const ObjHalf& h) const
    {
        if (!Current(h)) return GateResult::Superseded;
        if (EffectGate.load() == 1 || EffectGateCommits.load() != Commits) return GateResult::Pass;
        return GateResult::Wait;
    }
    // Under RenderLock: the count taken back; false when it had left already.
    bool Leave()
    {
        if (!At) return false;
        At = false;
        EffectGateWaiters.fetch_sub(1);
        return true;
    }
};

// The longest sleep between two passes: the EffectClock, read by each pass,
// drops a gap of more than a second between two reads as a suspend.
constexpr u32 kMaxPlayerSleepMs = 500;

// Real ms until `left` EffectClock ms have passed, at most the gap above; 1
// (the ordinary period) when the clock does not run at the game speed alone.
inline u32 PlayerSleepMs(u64 left)
{
    if (TimerGetRate(EffectClock) != 1.0) return 1;
    u32 real = GameSpeedRealMs(left < kMaxPlayerSleepMs ? u32(left) : kMaxPlayerSleepMs);
    return real < kMaxPlayerSleepMs ? real : kMaxPlayerSleepMs;
}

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
    for (;;) {
        // Taken before the pass: a write after its reads signals after this.
        u64 seen = WorkerGeneration(AniPlayWake);
        u32 ms = 1;
        if constexpr (requires { p.NextPassMs(); }) {
            if (!p.StepAfterSleep(EffectClockMs())) break;
            ms = p.NextPassMs();
        } else if (!p.Step(EffectClockMs())) {
            break;
        }
        if (ms <= 1) WorkerSleep(1);
        else WorkerWait(AniPlayWake, seen, ms);
    }
    return true;
}
