// The engine's only source of time: a performance counter with its frequency,
// the local wall-clock time, and sleeps. Tests that need to drive time install
// a clock source of their own.
#pragma once
#include "plat_types.h"

struct PlatLocalTime {
    u16 Year, Month, DayOfWeek, Day, Hour, Minute, Second, Milliseconds;
};

struct PlatClockSource {
    i64 (*Counter)();
    i64 (*Frequency)();
    void (*LocalTime)(PlatLocalTime* out);
};

i64 PlatPerfCounter();
i64 PlatPerfFrequency();
void PlatGetLocalTime(PlatLocalTime* out);
// Milliseconds of the performance counter (the injected one in tests).
u64 PlatClockMs();

// Installs a clock source; null puts the real one back.
void PlatSetClockSource(const PlatClockSource* source);

// Real-time sleeps and a real-time millisecond count for waits and bounds
// that must not follow an injected clock.
void PlatSleepMs(u32 ms);
u64 PlatRealMs();
