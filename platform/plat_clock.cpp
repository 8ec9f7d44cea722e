// steady_clock as the performance counter (nanoseconds) and localtime_r for
// the wall clock.
#include "plat_clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

i64 RealCounter()
{
    // The steady clock does not jump when the wall clock is set; its epoch is arbitrary, so only
    // differences between readings mean anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

i64 RealFrequency() { return 1000000000; }

void RealLocalTime(PlatLocalTime* out)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1; tm_wday already
    // has Sunday as 0.
    out->Year = static_cast<u16>(t.tm_year + 1900);
    out->Month = static_cast<u16>(t.tm_mon + 1);
    out->DayOfWeek = static_cast<u16>(t.tm_wday);
    out->Day = static_cast<u16>(t.tm_mday);
    out->Hour = static_cast<u16>(t.tm_hour);
    out->Minute = static_cast<u16>(t.tm_min);
    out->Second = static_cast<u16>(t.tm_sec);
    out->Milliseconds = static_cast<u16>(ts.tv_nsec / 1000000);
}

const PlatClockSource kRealClock = {RealCounter, RealFrequency, RealLocalTime};
std::atomic<const PlatClockSource*> g_Clock{&kRealClock};

} // namespace

i64 PlatPerfCounter() { return g_Clock.load(std::memory_order_acquire)->Counter(); }
i64 PlatPerfFrequency() { return g_Clock.load(std::memory_order_acquire)->Frequency(); }
void PlatGetLocalTime(PlatLocalTime* out) { g_Clock.load(std::memory_order_acquire)->LocalTime(out); }

u64 PlatClockMs()
{
    // One load serves both calls, so a source swapped in meanwhile cannot mix its counter with
    // another's frequency.
    const PlatClockSource* c = g_Clock.load(std::memory_order_acquire);
    i64 f = c->Frequency();
    i64 n = c->Counter();
    // Whole seconds and the remainder are scaled apart because n * 1000 would overflow after about
    // 106 days of nanoseconds. With f = 1000000000, n = 2500000000 gives 2000 + 500.
    return static_cast<u64>(n / f * 1000 + n % f * 1000 / f);
}

void PlatSetClockSource(const PlatClockSource* source)
{
    // Only the pointer is kept, so the source must outlive its use.
    g_Clock.store(source ? source : &kRealClock, std::memory_order_release);
}

void PlatSleepMs(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

u64 PlatRealMs() { return static_cast<u64>(RealCounter() / 1000000); }
