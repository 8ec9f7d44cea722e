// Flags the effect threads share.
#include "effects.h"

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

void RaiseEffectStopAll()
{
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
}

void OpenEffectGate()
{
    // Truncated, then taken modulo 2^32 as the threads' elapsed times are.
    EffectStartTime = static_cast<u32>(static_cast<u64>(TimerGetValue(EffectClock)));
    EffectGateCommits.fetch_add(1);
    EffectGate = 1;
}
