// What the effect threads share with the rest of the engine: the start gate
// every effect waits at until the drawing batch is committed, the common
// start time, and the counts of threads at the gate and running (those the
// paint pass reads are in gfx/screen_effect_state.h).
#pragma once
#include <atomic>

#include "../base/hover_input.h"
#include "../base/timer.h"
#include "../gfx/screen_effect_state.h"
#include "../platform/plat_types.h"

// A whole-screen effect runs (its threads set it after their start gate and
// clear it at their end); the input and button hover threads hold back.
// Writers wake the input thread (WakeInputThread).
extern HoverInput<u8> ScreenEffectRunning;

// The clock the effect threads, the frame clock and the script's waits time
// themselves by.
extern Timer EffectClock;

// The start gate: 0 closed (every effect start closes it), 1 open (the
// commits open it). Threads wait at it before their first value.
extern std::atomic<u8> EffectGate;
// The EffectClock in whole ms when the gate last opened: every thread that
// passes the gate starts its timing from it.
extern std::atomic<u32> EffectStartTime;
// Raised by every commit together with EffectStartTime: a thread passes the
// gate when it is open or this count moved since the thread's start, so a
// new start that closed the gate again before a waiting thread looked does
// not keep it (and all painting) waiting.
extern std::atomic<u32> EffectGateCommits;

// Effect threads running per process and in all (EffectCountAll; raised
// after the start gate, lowered at the end).
constexpr u32 kProcessCount = 256;
extern std::atomic<u32> EffectCount[kProcessCount];

// Per process: set to end that process's effects at once (EffectEnd, the end
// of D_WaitEffectInput); a new effect clears its process's flag at its start.
// A thread that started before the flag was cleared would miss the stop, so
// every setting also raises the process's stop count: a thread finishes when
// the flag is set or the count differs from the value it read at its start.
extern std::atomic<u8> EffectStopFlags[kProcessCount];
extern std::atomic<u32> EffectStopCount[kProcessCount];

// Sets every process's stop flag and raises every stop count, under
// RenderLock; every effect then running owes an answer to the stop.
void RaiseEffectStopAll();

// The answers to the requests that end effects (the stops, and the fast text
// and skip starts that end process 0's): every effect running when one is
// made answers it with its next step, having ended (its final value written
// and its counts released) or gone on as the request allows (a paused tween,
// an effect of another process). The waits that end effects wait for every
// answer, so the next command reads the values the effects ended at.
struct StopAnswer {
    u32 Epoch = 0;
};
// The request epoch now; a step reads it before it looks at the requests.
u32 StopAnswerEpoch();
// Under RenderLock: the effect runs from now on and owes nothing yet.
void StopAnswerJoin(StopAnswer& a);
// Under RenderLock: the effect has seen the requests up to epoch `seen` and
// goes on.
void StopAnswerGoOn(StopAnswer& a, u32 seen);
// Under RenderLock: the effect has ended.
void StopAnswerLeave(StopAnswer& a);
// No lock: the effect owes an answer (a cheap test before the lock).
bool StopAnswerOwed(const StopAnswer& a);
// No lock: every effect that ran at the last request has answered it.
bool EffectStopsAnswered();

// Raised whenever skip mode starts or the fast text begins, under
// RenderLock: an effect of process 0 running then finishes at its next step
// even when the flag is back at 0 before the step comes; every running
// effect owes an answer.
extern std::atomic<u32> EffectInstantCount;
void RaiseInstantFinish();
// A thread's stop test: the flag of its process, or a stop since `startCount`.
bool EffectStopRequested(u32 proc, u32 startCount);
// Zeroes the counts and stop flags; the scenario load, before anything runs.
void ResetEffectCounts();

// Fast text: the current page is put at once (the message window's
// engine-wide mirror of its instant mode). With skip mode it ends the
// effects of process 0.
extern std::atomic<u8> TextInstant;

// The commit's last step: the start time from the EffectClock, the commit
// count raised, then the gate opened. Under RenderLock.
void OpenEffectGate();
