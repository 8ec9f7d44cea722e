// Timer arithmetic: advance on read, and the Windows-timer mode callbacks.
#include "timer.h"

#include "../platform/plat_clock.h"

// Keeps game clocks that run at a multiple of real time. With UseWindowsTimer at 0, a running
// Timer advances only when it is read, by the counter time since its last advance; at 1, the
// platform's queue calls TimerCallback to advance it, and reads just return the value. At any
// other value neither path advances it. Both paths scale by the game speed and work under the
// Timer's own lock, and a non-null QueueTimer marks a Timer as running in either mode.
std::atomic<u8> UseWindowsTimer{0};
std::atomic<u32> GameSpeedLevel{0};
std::atomic<u32> TimerObjCount{0};
u32 TimerPeriod = 10;
u32 TimerPeriodRefs = 0;
u32 TimerResolution = 1;

// The input clocks and the master clock. A Timer's constructor and
// destructor touch only the Timer itself, TimerObjCount (a constant, set
// before any constructor runs) and the platform's timer queue (never
// destroyed), so the global Timers of every file may be built and destroyed
// in any order.
Timer LClickTimer{TimerGaps::Count};
Timer RClickTimer{TimerGaps::Count};
Timer MClickTimer{TimerGaps::Count};
Timer MouseSpeedTimer;
Timer MasterClock;

namespace {

constexpr u32 kMaxGapMs = 1000;
constexpr u32 kDevicePeriodMin = 1;
constexpr u32 kDefaultPeriod = 10;

// Milliseconds between two counter readings, truncated.
i64 CounterMs(i64 from, i64 to, i64 frequency)
{
    if (frequency <= 0) return 0;
    i64 d = to - from;
    // Whole seconds and remainder are converted apart, so a large d is not multiplied by 1000 and
    // overflowed. At a frequency of 10,000,000, d = 25,000,000 gives 2 * 1000 + 500 = 2500.
    return d / frequency * 1000 + d % frequency * 1000 / frequency;
}

u32 SpeedFactor() { return GameSpeedLevel.load(std::memory_order_relaxed) + 1; }

// Advance on read; lock held.
void AdvanceOnRead(Timer& t, bool floatValue)
{
    if (UseWindowsTimer.load(std::memory_order_relaxed) != 0 || !t.QueueTimer) return;
    i64 now = PlatPerfCounter();
    t.Now = now;
    // Measured from Base rather than from the last read, so the fractions cut off by truncation do
    // not add up to a drift.
    u32 elapsed = static_cast<u32>(CounterMs(t.Base, now, t.Frequency));
    u32 gap = elapsed - t.LastAdvance;
    // A gap of exactly 1000 ms still counts; a longer one is discarded whole and measuring starts
    // afresh from now.
    if (gap > kMaxGapMs && t.Gaps == TimerGaps::Drop) {
        t.Base = now;
        t.LastAdvance = 0;
        ++t.DroppedGaps;
        return;
    }
    // LastAdvance stays as it is, so short gaps accumulate: with Step 10, a read at 6 ms adds
    // nothing and one at 12 ms adds all 12.
    if (gap < t.Step) return;
    t.LastAdvance = elapsed;
    u32 amount = gap * SpeedFactor();
    // The gap is used up by whichever value this read asked for; the other one does not receive it
    // later.
    if (floatValue) t.FloatValue += amount * t.Rate;
    else t.Value += amount;
    t.CbLast = now;
}

// The Windows-timer mode: every step the queue advances the running Timer.
void TimerCallback(void* context)
{
    Timer& t = *static_cast<Timer*>(context);
    if (UseWindowsTimer.load(std::memory_order_relaxed) != 1) return;
    std::lock_guard<std::mutex> lock(t.Lock);
    // A callback that got the lock only after TimerStop cleared the pointer must not advance the
    // stopped Timer.
    if (!t.QueueTimer) return;
    i64 now = PlatPerfCounter();
    if (now < t.CbLast) t.CbLast = now;
    i64 d = CounterMs(t.CbLast, now, t.CbFrequency);
    t.CbLast = now;
    // Each callback advances at least 1 ms, even when the counter shows less or stepped back.
    if (d == 0) d = 1;
    u32 amount = static_cast<u32>(d) * SpeedFactor();
    if (t.FloatCallbacks) t.FloatValue += amount * t.Rate;
    else t.Value += amount;
    if (now < t.CbBase) {
        t.CbLast = now;
        t.LastAdvance = 0;
    } else {
        t.LastAdvance = static_cast<u32>(CounterMs(t.CbBase, now, t.CbFrequency));
    }
}

// Does nothing on a running Timer, so a new step needs a stop first. Value, FloatValue and Rate
// are kept, which lets a stopped Timer resume from where it stood.
void StartWith(Timer& t, u32 step, bool floatCallbacks)
{
    std::unique_lock<std::mutex> lock(t.Lock);
    if (t.QueueTimer) return;
    t.Step = step;
    t.Frequency = PlatPerfFrequency();
    t.Base = PlatPerfCounter();
    t.CbFrequency = t.Frequency;
    t.CbBase = t.Base;
    t.CbLast = t.Base;
    t.LastAdvance = 0;
    t.DroppedGaps = 0;
    t.FloatCallbacks = floatCallbacks;
    // Created with the lock still held, so an early callback waits and then finds QueueTimer set.
    t.QueueTimer = PlatQueueTimerCreate(step, TimerCallback, &t);
}

} // namespace

Timer::Timer() { TimerInit(*this); }
Timer::Timer(TimerGaps gaps) : Gaps(gaps) { TimerInit(*this); }
Timer::~Timer() { TimerFree(*this); }

void TimerInit(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    t.FloatValue = 0.0;
    t.Rate = 1.0;
    t.Value = 0;
    t.Frequency = t.Base = t.Now = 0;
    t.LastAdvance = 0;
    t.QueueTimer = nullptr;
    ++TimerObjCount;
}

void TimerFree(Timer& t)
{
    // Stopped first, so that the queue holds no pointer to a Timer about to be destroyed.
    TimerStop(t);
    u32 n = TimerObjCount.load();
    // The exchange loop stops at 0, so the count cannot wrap below it.
    while (n > 0 && !TimerObjCount.compare_exchange_weak(n, n - 1)) {
    }
}

void TimerStart(Timer& t, u32 step) { StartWith(t, step, false); }
void TimerStartF(Timer& t) { StartWith(t, 1, true); }

// Time since the last advance is not added; in read mode, a caller that wants it counted reads the
// Timer before stopping it.
void TimerStop(Timer& t)
{
    PlatQueueTimer* q;
    {
        std::lock_guard<std::mutex> lock(t.Lock);
        // Taking and clearing the pointer in one locked step lets only one of two concurrent stops
        // obtain the queue timer.
        q = t.QueueTimer;
        t.QueueTimer = nullptr;
    }
    // Outside the Timer's lock: a callback that is running needs it to end.
    PlatQueueTimerDelete(q);
}

u32 TimerGetMs(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    AdvanceOnRead(t, false);
    return t.Value;
}

f64 TimerGetValue(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    AdvanceOnRead(t, true);
    return t.FloatValue;
}

// A running Timer keeps running and counts from 0. Rate returns to 1.0 as well, so a custom rate
// has to be set again afterwards.
void TimerReset(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Value = 0;
    t.FloatValue = 0.0;
    t.Rate = 1.0;
    t.Frequency = PlatPerfFrequency();
    t.Base = PlatPerfCounter();
    t.LastAdvance = 0;
    t.DroppedGaps = 0;
}

void TimerSetMs(Timer& t, u32 ms)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Value = ms;
}

void TimerSetRate(Timer& t, f64 rate)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    t.Rate = rate;
}

f64 TimerGetRate(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    return t.Rate;
}

void TimerSetValue(Timer& t, f64 value)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    t.FloatValue = value;
}

// The result is in clock time, with the game speed applied; GameSpeedRealMs turns it back into
// real time. With Step 10, 4 ms elapsed and speed level 1, it is 6 * 2 = 12, which converts back
// to 6. A stopped Timer gives 0.
u32 TimerMsToNextStep(Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    if (!t.QueueTimer) return 0;
    u32 left = t.Step > 0 ? t.Step : 1;
    if (UseWindowsTimer.load(std::memory_order_relaxed) == 0) {
        u32 gap = static_cast<u32>(CounterMs(t.Base, PlatPerfCounter(), t.Frequency)) - t.LastAdvance;
        // An overdue step gives 1 rather than 0, which is the answer for a stopped Timer.
        left = gap < t.Step ? t.Step - gap : 1;
    }
    return left * SpeedFactor();
}

u32 TimerDroppedGaps(const Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    return t.DroppedGaps;
}

bool TimerRunning(const Timer& t)
{
    std::lock_guard<std::mutex> lock(t.Lock);
    return t.QueueTimer != nullptr;
}

void TimerCopyState(Timer& dest, Timer& src)
{
    if (&dest == &src) return;
    // Each call locks and releases one Timer at a time, so copies in opposite directions cannot
    // deadlock.
    u32 ms = TimerGetMs(src);
    f64 value = TimerGetValue(src);
    u32 step;
    bool floatCallbacks, running;
    f64 rate;
    {
        std::lock_guard<std::mutex> lock(src.Lock);
        step = src.Step;
        floatCallbacks = src.FloatCallbacks;
        running = src.QueueTimer != nullptr;
        rate = src.Rate;
    }
    TimerStop(dest);
    // The order matters: the reset clears rate and values, so they are set after it, and the start
    // comes last.
    TimerReset(dest);
    TimerSetRate(dest, rate);
    TimerSetMs(dest, ms);
    TimerSetValue(dest, value);
    if (!running) return;
    if (floatCallbacks) TimerStartF(dest);
    else TimerStart(dest, step);
}

void SetUseWindowsTimer(u8 on)
{
    UseWindowsTimer.store(on, std::memory_order_relaxed);
    PlatTimerQueueSetActive(on == 1);
}

void TimerPeriodBegin()
{
    // A nested begin only counts, leaving a period chosen through SetTimerResolution in place
    // until the last end restores the default.
    if (TimerPeriodRefs > 0) {
        ++TimerPeriodRefs;
        return;
    }
    TimerPeriod = kDevicePeriodMin;
    ++TimerPeriodRefs;
}

void TimerPeriodEnd()
{
    if (TimerPeriodRefs == 0) return;
    if (--TimerPeriodRefs == 0) TimerPeriod = kDefaultPeriod;
}

bool SetTimerResolution(u32 ms)
{
    // Refused outside a begin and end pair; inside one, 0 is raised to 1.
    if (TimerPeriodRefs == 0) return false;
    TimerPeriod = ms < kDevicePeriodMin ? kDevicePeriodMin : ms;
    return true;
}

u32 GameSpeedRealMs(u32 clockMs)
{
    u32 real = clockMs / SpeedFactor();
    // At speed level 2, 10 clock ms become 3 real ms, while 2 would become 0 and is raised to 1.
    return real > 0 ? real : 1;
}
