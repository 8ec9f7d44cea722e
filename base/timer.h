// Timer: a millisecond clock that counts only while started, with an integer
// and a floating-point value. By default it advances when read, from the
// performance counter, dropping any gap of more than 1000 ms (unless it is a
// stopwatch, which counts every millisecond it runs); in the
// Windows-timer mode the timer-queue callbacks advance it instead. The game
// speed multiplies the elapsed time in both modes.
#pragma once
#include <atomic>
#include <mutex>

#include "../platform/plat_timerqueue.h"
#include "../platform/plat_types.h"

// What a read does with a gap of more than a second since the read before.
// The engine's own clocks drop it, so that a pause of the engine is not
// counted; the script's stopwatches (the counters, the time since a click)
// count every millisecond they run, read or not.
enum class TimerGaps : u8 { Drop, Count };

struct Timer {
    Timer();
    explicit Timer(TimerGaps gaps);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    u32 Value = 0;        // elapsed milliseconds
    f64 FloatValue = 0.0; // elapsed milliseconds times the rate
    u32 Step = 0;         // smallest advance
    i64 Frequency = 0;    // counter frequency at the last start or reset
    i64 Base = 0;         // counter reading at the last start, reset or re-base
    i64 Now = 0;          // last counter reading
    u32 LastAdvance = 0;  // milliseconds from Base to the reading of the last advance
    u32 DroppedGaps = 0;  // gaps of more than a second dropped since the last start or reset
    PlatQueueTimer* QueueTimer = nullptr; // running exactly while not null
    bool FloatCallbacks = false;          // started with TimerStartF
    TimerGaps Gaps = TimerGaps::Drop;     // fixed at construction

    // Callback context of the Windows-timer mode.
    f64 Rate = 1.0;
    i64 CbFrequency = 0;
    i64 CbLast = 0; // counter reading of the last callback
    i64 CbBase = 0;

    // Guards every field above: readers on several threads and the queue's
    // callbacks never count a gap twice or see a field half written.
    mutable std::mutex Lock;
};

void TimerInit(Timer& t);
void TimerFree(Timer& t);
void TimerStart(Timer& t, u32 step);
void TimerStartF(Timer& t);
void TimerStop(Timer& t);
u32 TimerGetMs(Timer& t);
f64 TimerGetValue(Timer& t);
void TimerReset(Timer& t);
// Sets the integer value (a paint clock marked expired, a restarted count).
void TimerSetMs(Timer& t, u32 ms);
void TimerSetRate(Timer& t, f64 rate);
f64 TimerGetRate(Timer& t);
// Sets the floating-point value (a count restored from a save).
void TimerSetValue(Timer& t, f64 value);
bool TimerRunning(const Timer& t);
// How many times, since the last start or reset, a read came more than a
// second after the one before and its gap was dropped (the value then lags
// the real time by those gaps; never for a TimerGaps::Count Timer).
u32 TimerDroppedGaps(const Timer& t);
// Milliseconds, on the timer's own scale (the game speed applied), until a
// read would next advance it by its step: at least 1, and 0 when it is not
// running. In the Windows-timer mode, the step.
u32 TimerMsToNextStep(Timer& t);
// Gives dest src's values, rate and running state; a running dest counts
// on its own from now on.
void TimerCopyState(Timer& dest, Timer& src);

// The clock settings (system menu, global data file). Written by the UI and
// script threads, read by every Timer reader and the callbacks.
extern std::atomic<u8> UseWindowsTimer;
extern std::atomic<u32> GameSpeedLevel; // 0..kGameSpeedLevelMax: clocks run level + 1 times as fast
constexpr u32 kGameSpeedLevelMax = 5;
// The real ms in which a clock at the game speed advances clockMs, rounded
// down, never below 1 (a wait for a known moment on such a clock).
u32 GameSpeedRealMs(u32 clockMs);
void SetUseWindowsTimer(u8 on);

// The timer resolution bookkeeping. The Linux scheduler needs no resolution
// request, so these keep only their counts and periods.
extern std::atomic<u32> TimerObjCount; // Timers are made and freed on every thread
extern u32 TimerPeriod;
extern u32 TimerPeriodRefs;
extern u32 TimerResolution;
void TimerPeriodBegin();
void TimerPeriodEnd();
bool SetTimerResolution(u32 ms);

// Global clocks: the click and mouse-speed clocks of the input pass, and the
// master clock. The click clocks are stopwatches (the time since a press). (The effect threads' clock is EffectClock, effects/effects.h.)
extern Timer LClickTimer, RClickTimer, MClickTimer, MouseSpeedTimer, MasterClock;
