// The shape every gated effect shares: a state machine over copied start
// parameters, driven by a thread of its own.
//
// A starting command fills EffectParams under RenderLock and hands a new
// machine to StartGatedEffect, still under the lock. The machine copies the
// parameters, raises its target's generation (an older effect on the same
// target ends at its next look), clears its process's stop flag and is
// counted in EffectGateWaiters, all before its thread runs, so nothing
// spins on a handshake. The thread then only waits at the gate, steps and
// sleeps:
//
//   at the gate   until the gate opens or a commit happened since the start
//                 (or the generation moved: it leaves, target untouched)
//   running       Enter() under RenderLock counted it and wrote the
//                 starting state; Step(now) makes one pass at EffectClock ms
//                 `now` and writes only changed values, under RenderLock,
//                 while the frame may be written
//   ended         End() under RenderLock wrote the finished state (when
//                 the target stands at its final value) and lowered the counts
//
// Unit tests drive the same machine by hand: Prepare (as the command does),
// TestGate, Enter, Step(now) with chosen clock values, End.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "../gfx/layer.h"
#include "../platform/plat_types.h"
#include "effects.h"

// The start parameters of a new effect. The starting command fills the
// fields its effect reads (under RenderLock); every other field keeps what
// an earlier command left, and a machine that copies such a field must not
// depend on it.
struct EffectParamsRec {
    u16 Proc = 0;
    u32 Time = 0;    // ms
    u8 Mode = 0;     // layer or whole-screen mode
    u8 Motion = 0;   // MotionMode of moving values
    u16 MskNo = 0;
    Point MskFrom, MskTo;
    u32 MskParm = 0; // softness of the rule edge
    u8 FadeAlpha = 0;
    u8 Alpha = 0;
    i16 Color[kColourParams] = {0, 0, 0, 0, 0, 0, 100, 100, 100};
    i32 SpinAngle = 0, SpinX = 0, SpinY = 0;
    Rect DestRect, ScrRect;
    Rect ZoomFrom, ZoomTo;
    u8 ShakeBrush = 0;
    TransWindow Trans;
};
extern EffectParamsRec EffectParams;

// Truncation toward zero into a signed 32-bit value, saturating at its
// ends (a wrapped elapsed time times a rate may lie far outside).
i32 TruncI32(f64 v);
// a + b kept inside the signed 32-bit range.
i32 SatAddI32(i32 a, i32 b);
// The EffectClock in whole ms, truncated and taken modulo 2^32.
u32 EffectClockMs();

// MotionMode: 0 linear, 1 accelerating, 2 decelerating; other values move
// linearly.
constexpr u8 kMotionLinear = 0, kMotionAccel = 1, kMotionDecel = 2;

// One coordinate moving from From to To over a duration by a MotionMode.
// The value is From + elapsed x the current speed; the accelerating and
// decelerating speeds change once per elapsed ms, at most duration times.
struct MotionAxis {
    i32 From = 0, To = 0;
    f64 Speed = 0.0, Increment = 0.0, Duration = 0.0;
    u32 Applied = 0;
    void Start(i32 from, i32 to, u32 timeMs, u8 motion);
    // The speeds alone for a distance `span` (a value that is not an
    // integer, such as an angle, keeps its own start and end).
    void StartSpan(f64 span, u32 timeMs, u8 motion);
    // Advances the speed to `elapsed` and returns the clamped value; a
    // duration of 0 gives To.
    i32 At(u32 elapsed);
    // Advances the speed to `elapsed` and returns the distance covered,
    // elapsed x the current speed.
    f64 Travel(u32 elapsed);
};

// A mask position moving from the parameters' MskFrom to MskTo by their
// motion and duration, one axis each.
struct MaskMotion {
    MotionAxis X, Y;
    void Start(const EffectParamsRec& p);
    Point At(u32 elapsed) { return Point{X.At(elapsed), Y.At(elapsed)}; }
};

// A progress running from `start` at rate per ms: start + trunc(elapsed x
// rate), saturated; a duration of 0 gives 255 at once.
struct ProgressRate {
    f64 Rate = 0.0;
    i32 Start = 0;
    bool Instant = false;
    void Set(u32 timeMs, i32 start);
    i32 At(u32 elapsed) const;
};

// The frame may take a value: no script batch is open, or the open frame is
// the frame clock's request. Under RenderLock.
bool FrameWritable();
// Marks the frame dirty after a write. Under RenderLock.
void MarkFrameDirty();
// The paint request of a finishing write: FrameCommit 1, FrameDirty 0.
void RequestFinishFrame();

enum class EffectPhase : u8 { AtGate, Running, Ended };
// What a kind's own checks ahead of skip and the stop flags decide: step
// on, hold this step (no skip, no advance), or end where it stands.
enum class StepHold : u8 { Go, Hold, Over };
enum class GateResult : u8 { Wait, Pass, Superseded };

class GatedEffect {
public:
    explicit GatedEffect(const EffectParamsRec& params);
    virtual ~GatedEffect() = default;
    GatedEffect(const GatedEffect&) = delete;
    GatedEffect& operator=(const GatedEffect&) = delete;

    // The steps before the gate, by the starting command under RenderLock.
    void Prepare();
    // A thread that could not be started: its gate count taken back.
    void Unprepare();
    // No lock.
    GateResult TestGate();
    // Leaves at the gate (superseded, QuitThreads), under RenderLock.
    void LeaveGate();
    // Enters the run under RenderLock; false when superseded meanwhile (the
    // machine has then left as at the gate).
    bool Enter();
    // One pass at EffectClock ms `now`; false when the run is over.
    bool Step(u32 now);
    // The end step under RenderLock.
    void End();

    EffectPhase Phase() const { return State; }
    // The thread's sleep between two steps, in ms: EffectStepWait.
    virtual u32 StepSleep() const;
    u16 Proc() const { return Params.Proc; }

protected:
    // The generation byte of the target and kind.
    virtual Polled<u8>& Generation() = 0;
    // Under RenderLock: the target's own counts and its starting state.
    virtual void Begin() = 0;
    // The target stands at its final value.
    virtual bool Reached() = 0;
    // An end of the kind's own (whole-screen: the paint pass saw it done).
    virtual bool EarlyEnd() { return false; }
    // Checks of the kind's own ahead of skip and the stop flags (a tween's
    // layer stop request, pause and speed factor), at EffectClock ms `now`.
    virtual StepHold Hold(u32 now)
    {
        (void)now;
        return StepHold::Go;
    }
    // Under RenderLock: the kind's own counts of a prepared machine, and
    // their return when it leaves at the gate or its thread cannot start.
    virtual void Prepared() {}
    virtual void LeftGate() {}
    // Computes the value at elapsed ms and writes it when it changed and
    // the frame allows.
    virtual void Advance(u32 elapsed) = 0;
    // Under RenderLock: the final value after a skip or stop.
    virtual void SetFinal() = 0;
    // Under RenderLock, at the end: the finished state when the target
    // stands at its final value; true when it asks for a paint.
    virtual bool Finish() = 0;
    // Under RenderLock, the last act of every run: the target's counts down.
    virtual void Leave() = 0;

    bool GenerationMoved() { return Generation().load() != Gen; }

    EffectParamsRec Params;
    u32 StartTime = 0;

private:
    // Answers the requests up to epoch `seen` that the step went on through.
    void GoOn(u32 seen);

    EffectPhase State = EffectPhase::AtGate;
    u8 Gen = 0;
    u32 StopCount = 0;
    u32 InstantCount = 0;
    StopAnswer Answer;
    u32 GateCommits = 0;
    bool FinalWanted = false;
};

// Prepares the machine and starts its thread (counted in ThreadCount).
// Under RenderLock. False when the thread cannot be started: the machine's
// counts are taken back and nothing will run.
bool StartGatedEffect(std::shared_ptr<GatedEffect> effect, const char* threadName);

// Machines prepared under RenderLock and their threads started after it is
// left, so that a command starting many (one per changed layer) holds the
// lock only for the preparations. A prepared machine is counted at the
// gate already; its thread needs nothing else of the command.
struct EffectStartBatch {
    // Under RenderLock.
    void Add(std::shared_ptr<GatedEffect> effect, const char* threadName);
    // Without RenderLock; false when a thread could not be started (that
    // machine's counts are taken back).
    bool StartAll();

    std::vector<std::pair<std::shared_ptr<GatedEffect>, const char*>> Items;
};

// The thread body: the gate, the run with a step sleep of StepSleep(),
// the end. Leaves on QuitThreads wherever it stands.
void RunGatedEffect(GatedEffect& effect);
