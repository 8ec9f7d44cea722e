// Flags the effect threads share.
#include "effects.h"

#include "../shell/timer.h"

std::atomic<u8> ScreenEffectRunning{0};
std::atomic<u8> ScreenEffectDone{0};
std::atomic<u8> EffectGate{0};
std::atomic<u32> EffectStartTime{0};
std::atomic<u32> EffectGateWaiters{0};
std::atomic<u32> EffectCount[kProcessCount];
std::atomic<u32> EffectCountAll{0};

void OpenEffectGate()
{
    // Truncated, then taken modulo 2^32 as the threads' elapsed times are.
    EffectStartTime = static_cast<u32>(static_cast<u64>(TimerGetValue(EffectClock)));
    EffectGate = 1;
}
