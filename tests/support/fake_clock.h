// A clock a test drives by hand, installed as the platform's clock source.
#pragma once
#include <atomic>

#include "platform/plat_clock.h"

struct FakeClock {
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void AdvanceMs(i64 ms);
    static constexpr i64 kFrequency = 10000000; // ticks per second, as a typical performance counter
};
