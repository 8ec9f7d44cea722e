// What the paint pass reads of the effect threads: the whole-screen effect's
// end, the threads still at the start gate and the count of threads running.
// The effect threads write them (effects/effects.h has the rest of their
// shared state).
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

// The paint pass sets it when a whole-screen blend shows the new screen
// fully; the running whole-screen thread then jumps to its end.
extern std::atomic<u8> ScreenEffectDone;

// Threads started but not yet past the gate (or superseded there); the
// paint pass starts no frame while it is above 0.
extern std::atomic<u32> EffectGateWaiters;

// Effect threads running in all (raised after the start gate, lowered at
// the end); the paint pass leaves the frames they ask for out of its frame
// time.
extern std::atomic<u32> EffectCountAll;
