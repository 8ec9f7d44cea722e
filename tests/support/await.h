// Waiting in a test for a condition another thread brings about: sleeps of
// 1 ms on the real clock, up to a bound, instead of fixed sleeps.
#pragma once
#include <functional>

#include "platform/plat_clock.h"

// True once cond holds; false when boundMs of real time passed first.
inline bool Await(const std::function<bool()>& cond, u32 boundMs = 5000)
{
    for (u64 end = PlatRealMs() + boundMs; !cond();) {
        if (PlatRealMs() > end) return false;
        PlatSleepMs(1);
    }
    return true;
}
