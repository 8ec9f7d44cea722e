// The gated effect machine and its thread.
#include "effect_thread.h"

#include <cmath>
#include <limits>

#include "../gfx/compositor.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_thread.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/settings.h"
#include "../base/threads.h"
#include "../base/timer.h"

// Runs timed effects on threads of their own, held at a shared gate until they may begin together,
// and holds the arithmetic that turns elapsed milliseconds into positions and levels. An effect is
// prepared by the thread that starts it; its own thread then polls the gate, enters, steps until a
// step returns false, and ends. Counters shared by the effects record who waits and who runs, and
// a generation number lets a newer effect displace an older one. The waiting and running counts
// must be given back on each way out, or whoever polls them waits on.
EffectParamsRec EffectParams;

// Converting a double outside the i32 range is undefined in C++, so NaN becomes 0 and larger
// magnitudes are held at the limits before the cast.
i32 TruncI32(f64 v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<i32>::max();
    if (v <= -2147483648.0) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

i32 SatAddI32(i32 a, i32 b)
{
    i64 s = i64(a) + i64(b);
    if (s > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
    if (s < std::numeric_limits<i32>::min()) return std::numeric_limits<i32>::min();
    return static_cast<i32>(s);
}

u32 EffectClockMs() { return static_cast<u32>(static_cast<u64>(TimerGetValue(EffectClock))); }

void MotionAxis::Start(i32 from, i32 to, u32 timeMs, u8 motion)
{
    From = from;
    To = to;
    StartSpan(f64(to) - f64(from), timeMs, motion);
}

// Speed here is an average since the start, which Travel multiplies by the whole elapsed time. A
// span of 100 in 10 ms gives v = 10: accelerating, Speed climbs from 0 by 1 per ms, so 5 ms gives
// 5 * 5 = 25; decelerating, it falls from 20 by 1 per ms, so 5 ms gives 15 * 5 = 75. Both reach 10
// * 10 = 100 at the end.
void MotionAxis::StartSpan(f64 span, u32 timeMs, u8 motion)
{
    Duration = f64(timeMs);
    Applied = 0;
    f64 v = timeMs ? span / Duration : 0.0;
    switch (motion) {
    case kMotionAccel:
        Speed = 0.0;
        Increment = timeMs ? v / Duration : 0.0;
        break;
    case kMotionDecel:
        Speed = 2.0 * v;
        Increment = timeMs ? (v - 2.0 * v) / Duration : 0.0;
        break;
    default:
        Speed = v;
        Increment = 0.0;
        break;
    }
}

// Applied remembers how many milliseconds Speed already includes, so a late call catches up one by
// one. Elapsed must not go backwards between calls, as increments are not taken back.
f64 MotionAxis::Travel(u32 elapsed)
{
    while (Applied < elapsed && f64(Applied) < Duration) {
        ++Applied;
        Speed += Increment;
    }
    return f64(elapsed) * Speed;
}

i32 MotionAxis::At(u32 elapsed)
{
    if (Duration == 0.0) return To;
    i32 v = SatAddI32(From, TruncI32(Travel(elapsed)));
    // The sign of Speed tells the direction, so a late step or rounding cannot carry the value
    // beyond To either way.
    if (Speed > 0.0 && v > To) v = To;
    if (Speed < 0.0 && v < To) v = To;
    return v;
}

void MaskMotion::Start(const EffectParamsRec& p)
{
    X.Start(p.MskFrom.x, p.MskTo.x, p.Time, p.Motion);
    Y.Start(p.MskFrom.y, p.MskTo.y, p.Time, p.Motion);
}

void ProgressRate::Set(u32 timeMs, i32 start)
{
    Instant = timeMs == 0;
    Rate = Instant ? 0.0 : 255.0 / f64(timeMs);
    Start = start;
}

// From Start 0 over 500 ms the rate is 0.51, so 250 ms gives 127. Past the end the result goes on
// above 255; only a time of 0 yields exactly 255.
i32 ProgressRate::At(u32 elapsed) const
{
    if (Instant) return 255;
    return SatAddI32(Start, TruncI32(f64(elapsed) * Rate));
}

bool FrameWritable()
{
    u32 b = FrameBytesNow();
    return (b & kFrameOpen) == 0 || (b & kFrameTick) != 0;
}

void MarkFrameDirty() { UpdateFrameBytes(kFrameDirty, 0); }

void RequestFinishFrame() { UpdateFrameBytes(kFrameCommit, kFrameDirty); }

GatedEffect::GatedEffect(const EffectParamsRec& params) : Params(params)
{
    // Proc indexes the per-process arrays, so an out-of-range value falls back to process 0, which
    // is also the one that skipping and instant text end.
    if (Params.Proc >= kProcessCount) Params.Proc = 0;
}

// Runs before the thread exists, so a commit or stop made while the thread is still starting
// already differs from the counts kept here. Raising the generation is what displaces the effect
// before it.
void GatedEffect::Prepare()
{
    EffectGateWaiters.fetch_add(1);
    Polled<u8>& g = Generation();
    Gen = u8(g.load() + 1);
    g.store(Gen);
    GateCommits = EffectGateCommits.load();
    StopCount = EffectStopCount[Params.Proc].load();
    InstantCount = EffectInstantCount.load();
    EffectStopFlags[Params.Proc] = 0;
    Prepared();
}

void GatedEffect::Unprepare()
{
    CsHold render(RenderLock);
    EffectGateWaiters.fetch_sub(1);
    LeftGate();
    State = EffectPhase::Ended;
}

GateResult GatedEffect::TestGate()
{
    if (GenerationMoved()) return GateResult::Superseded;
    // The commit count catches a gate that opened and closed again between two polls.
    if (EffectGate.load() == 1 || EffectGateCommits.load() != GateCommits) return GateResult::Pass;
    return GateResult::Wait;
}

void GatedEffect::LeaveGate()
{
    CsHold render(RenderLock);
    if (State != EffectPhase::AtGate) return;
    EffectGateWaiters.fetch_sub(1);
    LeftGate();
    State = EffectPhase::Ended;
}

bool GatedEffect::Enter()
{
    CsHold render(RenderLock);
    if (State != EffectPhase::AtGate) return false;
    if (GenerationMoved()) {
        // LeaveGate takes RenderLock again while it is held here, so the lock has to be
        // re-entrant.
        LeaveGate();
        return false;
    }
    EffectGateWaiters.fetch_sub(1);
    EffectCountAll.fetch_add(1);
    EffectCount[Params.Proc].fetch_add(1);
    // Elapsed time counts from the shared start time and not from this thread's wake-up, so a late
    // thread joins part way through its motion.
    StartTime = EffectStartTime.load();
    State = EffectPhase::Running;
    StopAnswerJoin(Answer);
    Begin();
    return true;
}

bool GatedEffect::Step(u32 now)
{
    if (State != EffectPhase::Running) return false;
    // Read before the checks below, so that a request arriving during this step is not reported as
    // answered by it.
    u32 seen = StopAnswerEpoch(); // the requests this step answers
    u32 instantNow = EffectInstantCount.load();
    if (Reached() || GenerationMoved()) return false;
    StepHold hold = Hold(now);
    if (hold == StepHold::Over) return false;
    if (hold == StepHold::Hold) {
        // Held on, it ignores stops and fast text.
        InstantCount = instantNow;
        GoOn(seen);
        return true;
    }
    bool instant = TextInstant.load() || instantNow != InstantCount;
    bool skip = (SkipActive.load() || instant) && Params.Proc == 0;
    if (skip || EffectStopRequested(Params.Proc, StopCount) || EarlyEnd()) {
        // Only this exit asks for the final values; an effect that was displaced or is over leaves
        // its target as it stands.
        FinalWanted = true;
        return false;
    }
    Advance(now - StartTime);
    GoOn(seen);
    return true;
}

void GatedEffect::GoOn(u32 seen)
{
    // Tested first without the lock, so ordinary steps do not take RenderLock here.
    if (!StopAnswerOwed(Answer)) return;
    CsHold render(RenderLock);
    StopAnswerGoOn(Answer, seen);
}

void GatedEffect::End()
{
    CsHold render(RenderLock);
    if (State != EffectPhase::Running) return;
    // The generation is tested again under the lock, since a newer effect may have taken over
    // after the last step and its values must not be overwritten.
    if (FinalWanted && !GenerationMoved()) SetFinal();
    if (Finish()) RequestFinishFrame();
    Leave();
    // The counts last: whoever sees them fall finds the final values.
    EffectCountAll.fetch_sub(1);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last running
    // effect of its process.
    if (EffectCount[Params.Proc].fetch_sub(1) == 1) EffectStopFlags[Params.Proc] = 0;
    StopAnswerLeave(Answer);
    State = EffectPhase::Ended;
    WakeScript(); // the effect waits, SystemReset and the unload may go on
}

u32 GatedEffect::StepSleep() const { return EffectStepWait.load(); }

bool StartGatedEffect(std::shared_ptr<GatedEffect> effect, const char* threadName)
{
    EffectStartBatch one;
    one.Add(std::move(effect), threadName);
    return one.StartAll();
}

void EffectStartBatch::Add(std::shared_ptr<GatedEffect> effect, const char* threadName)
{
    effect->Prepare();
    Items.emplace_back(std::move(effect), threadName);
}

// Each thread holds its own shared_ptr, so clearing Items does not destroy a running effect. A
// thread that fails to start has its gate count returned, and the others are still started.
bool EffectStartBatch::StartAll()
{
    bool all = true;
    for (auto& [effect, name] : Items) {
        std::shared_ptr<GatedEffect> e = effect;
        if (PlatStartThread(name, [e] { RunGatedEffect(*e); }, &ThreadCount)) continue;
        e->Unprepare();
        all = false;
    }
    Items.clear();
    return all;
}

// Quitting at the gate counts as being displaced. Once Enter succeeds, End is reached on every way
// out of the loop, so the running counts fall again.
void RunGatedEffect(GatedEffect& e)
{
    for (;;) {
        GateResult g = QuitThreads.load() ? GateResult::Superseded : e.TestGate();
        if (g == GateResult::Superseded) {
            e.LeaveGate();
            return;
        }
        if (g == GateResult::Pass) break;
        WorkerSleep(1);
    }
    if (!e.Enter()) return;
    // A plain sleep between steps: many effect threads waking on the shared
    // quit condition would contend for its lock at every step; the loop
    // sees QuitThreads one step later at most.
    while (!QuitThreads.load() && e.Step(EffectClockMs())) PlatSleepMs(e.StepSleep());
    e.End();
}
