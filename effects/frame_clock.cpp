// The frame clock's passes and its thread. It is not counted in ThreadCount
// but ends on QuitThreads all the same. With nothing dirty it waits for the
// frame bytes to change instead of passing every millisecond.
#include "frame_clock.h"

#include "../gfx/compositor.h"
#include "../platform/plat_thread.h"
#include "../base/locks.h"
#include "../base/settings.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "effects.h"

namespace {

constexpr u32 kClockPassMs = 1;
// While the EffectClock stands still nothing ticks; starting it signals
// nobody, so a dirty mark then is looked at again this often.
constexpr u32 kStoppedClockPollMs = 50;

u32 ClockMs(f64 v) { return static_cast<u32>(static_cast<u64>(v)); }

} // namespace

void FrameClockStart(FrameClockState& s) { s.LastTick = ClockMs(TimerGetValue(EffectClock)); }

bool FrameClockPass(FrameClockState& s)
{
    u32 a = TheCompositor.DispFrameMs.load(), b = FrameInterval.load();
    u32 half = (a > b ? a : b) / 2;
    if (TimerGetValue(EffectClock) - f64(s.LastTick) <= f64(half)) return false;
    s.LastTick = ClockMs(TimerGetValue(EffectClock));
    CsHold render(RenderLock);
    u32 bytes = FrameBytesNow();
    if ((bytes & (kFrameDirty | kFrameOpen | kFrameCommit)) == kFrameDirty)
        ReplaceFrameBytes(bytes, kFrameOpen | kFrameTick | kFrameCommit);
    return true;
}

void FrameClockThread()
{
    FrameClockState s;
    FrameClockStart(s);
    PlatSetThreadPriority(PlatPriority::BelowNormal);
    u64 seen = 0;
    while (!QuitThreads.load()) {
        FrameClockPass(s);
        u32 bytes = FrameBytesNow();
        bool waits = (bytes & kFrameDirty) == 0 || (bytes & (kFrameOpen | kFrameCommit)) != 0;
        if (waits) WorkerWait(FrameEvent, seen, 0);
        else if (!TimerRunning(EffectClock)) WorkerWait(FrameEvent, seen, kStoppedClockPollMs);
        else WorkerSleep(kClockPassMs);
    }
}
