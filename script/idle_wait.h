// Idle passes: a script thread whose processes all stand on waits that only
// an outside change or a known time can end sleeps on ScriptWake instead of
// polling every millisecond.
//
// A waiting command declares its wait idle right where it stands on its
// opcode again (after CmdWaitAgain or its own form of it), with one call:
//     CmdWaitAgain(ctx);
//     IdleUntilWoken();            // ends only through a writer that calls WakeScript
// or, when the wait also ends at a time it knows,
//     IdleUntilWokenOr(msLeft);    // ms left on the clock the wait reads
// and names its wake sources in a comment beside it. A wait that declares
// nothing keeps the ordinary pacing: declaring is only ever an optimisation,
// and a wait whose writer does not signal ScriptWake must not declare.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

struct ScriptContext;

// Set at start-up by --poll-pacing: every pass keeps the millisecond
// pacing (the benchmarks compare the two).
extern std::atomic<u8> IdlePassesOff;

void IdleUntilWoken();
// msLeft is on a clock that runs at the game speed; the wake comes no later
// than that clock reaching it.
void IdleUntilWokenOr(u32 msLeft);

// The scheduler's side (script threads only; the state is per thread).
void IdlePassBegin();
void IdleCommandBegin();
// stood: the command gave up its turn on the position it chose, untouched by
// the interrupts of the epilogue.
void IdleCommandEnd(bool stood);
// The command last run gave up its turn standing on its own opcode (a wait).
bool IdleCommandStood();
// Every command of the pass so far stood on a wait, idle or not.
bool IdlePassAllStood();
// Something other than an idle wait happened in this pass.
void IdleNoteBusy();
// Every command of the pass declared an idle wait, and no input waits to be
// taken by the next pass.
bool IdlePassQuiet(const ScriptContext& context);
// Sleeps on ScriptWake until a signal given since the pass began, the
// earliest declared time, or capMs, whichever comes first; the script state
// lock is let go meanwhile.
void IdleSleep(u32 capMs);
// Within a drawing batch (the process keeps the turn until its frame is
// committed): when the command just run stood on an idle wait, sleeps on
// ScriptWake until a signal given since that command began or its declared
// time, instead of running the wait again at once. Input waits for the
// batch's commit, so only the player's close keeps it awake.
void IdleSleepInBatch();
