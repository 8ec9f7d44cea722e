// Flags the effect threads share.
#include "effects.h"

#include "../base/locks.h"
#include "../base/threads.h"
#include "../base/timer.h"

Timer EffectClock;

HoverInput<u8> ScreenEffectRunning{0};
std::atomic<u8> EffectGate{0};
std::atomic<u32> EffectStartTime{0};
std::atomic<u32> EffectGateCommits{0};
std::atomic<u8> TextInstant{0};
std::atomic<u32> EffectCount[kProcessCount];
std::atomic<u8> EffectStopFlags[kProcessCount];
std::atomic<u32> EffectStopCount[kProcessCount];

std::atomic<u32> EffectInstantCount{0};

namespace {

// Under RenderLock: the epoch of the last stop, the effects that answer
// stops and run now, and those of them that owe an answer to the last stop.
std::atomic<u32> g_StopEpoch{0};
u32 g_AnsweringRunning = 0;
std::atomic<u32> g_StopUnanswered{0};

} // namespace

void StopAnswerJoin(StopAnswer& a)
{
    a.Epoch = g_StopEpoch.load();
    ++g_AnsweringRunning;
}

u32 StopAnswerEpoch() { return g_StopEpoch.load(); }

void StopAnswerGoOn(StopAnswer& a, u32 seen)
{
    // A request made after the step looked is answered by the next step.
    u32 now = g_StopEpoch.load();
    if (a.Epoch == now || seen != now) return;
    a.Epoch = now;
    if (g_StopUnanswered.load() > 0) g_StopUnanswered.fetch_sub(1);
    WakeScript(); // the wait for the answers may go on
}

void StopAnswerLeave(StopAnswer& a)
{
    StopAnswerGoOn(a, g_StopEpoch.load());
    if (g_AnsweringRunning > 0) --g_AnsweringRunning;
}

namespace {

// Under RenderLock: a new request that every running effect owes an answer.
void NewRequest()
{
    g_StopEpoch.fetch_add(1);
    g_StopUnanswered = g_AnsweringRunning;
}

} // namespace

bool StopAnswerOwed(const StopAnswer& a) { return a.Epoch != g_StopEpoch.load(); }

bool EffectStopsAnswered() { return g_StopUnanswered.load() == 0; }

void RaiseInstantFinish()
{
    CsHold render(RenderLock);
    EffectInstantCount.fetch_add(1);
    NewRequest();
}

void RaiseEffectStopAll()
{
    CsHold render(RenderLock);
    NewRequest();
    for (u32 p = 0; p < kProcessCount; ++p) {
        EffectStopCount[p].fetch_add(1);
        EffectStopFlags[p] = 1;
    }
}

bool EffectStopRequested(u32 proc, u32 startCount)
{
    if (proc >= kProcessCount) return false;
    return EffectStopFlags[proc].load() != 0 || EffectStopCount[proc].load() != startCount;
}

void ResetEffectCounts()
{
    for (u32 p = 0; p < kProcessCount; ++p) {
        EffectCount[p] = 0;
        EffectStopFlags[p] = 0;
    }
    EffectCountAll = 0;
    CsHold render(RenderLock);
    g_StopUnanswered = 0;
    g_AnsweringRunning = 0;
}

void OpenEffectGate()
{
    // Truncated, then taken modulo 2^32 as the threads' elapsed times are.
    EffectStartTime = static_cast<u32>(static_cast<u64>(TimerGetValue(EffectClock)));
    EffectGateCommits.fetch_add(1);
    EffectGate = 1;
}
