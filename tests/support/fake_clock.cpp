/*
 * Serves the platform clock from one atomic tick count that moves only when a test advances it;
 * the local time takes its seconds and milliseconds from the same count.
 */
#include "fake_clock.h"

namespace {

std::atomic<i64> g_Ticks{1000000000};

i64 Counter() { return g_Ticks.load(); }
i64 Frequency() { return FakeClock::kFrequency; }
void LocalTime(PlatLocalTime* t)
{
    *t = PlatLocalTime{2026, 12, 6, 19, 12, 0, 0, 0};
    // The starting 1000000000 ticks are 100000 ms, which shows as second 40.
    i64 ms = g_Ticks.load() / (FakeClock::kFrequency / 1000);
    t->Second = static_cast<u16>(ms / 1000 % 60);
    t->Milliseconds = static_cast<u16>(ms % 1000);
}

const PlatClockSource kFake = {Counter, Frequency, LocalTime};

} // namespace

FakeClock::FakeClock() { PlatSetClockSource(&kFake); }
FakeClock::~FakeClock() { PlatSetClockSource(nullptr); }
void FakeClock::AdvanceMs(i64 ms) { g_Ticks.fetch_add(ms * (kFrequency / 1000)); }
