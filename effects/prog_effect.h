// The timed changes of a program effect: the mask of a layer under a
// program effect moves, or its transition alpha fades, to a target over a
// time. Unlike the gated effects they pass no start gate: they start at
// once, on the clock time their command took, step every 1 ms and are
// counted only in the layer's ProgEFCount (ProgEFWait waits on it), not in
// the effect counts of their process.
//
// The command starts a machine under RenderLock: Begin raises the kind's
// generation (an older change of the same kind ends at its next look),
// counts it and takes the start values, all before the thread runs. The
// thread then steps until the target stands, the generation moves, or skip
// or a stop ends it at the target.
#pragma once
#include <memory>

#include "effect_thread.h"

enum class ProgTweenKind : u8 {
    MskMove,   // EFMskX, EFMskY to Params.MskTo by Params.Motion
    AlphaFade, // EFAlpha to Params.FadeAlpha, linear
};

class ProgEffectTween {
public:
    ProgEffectTween(ProgTweenKind kind, u16 layer, const EffectParamsRec& params, u32 startTime);

    // Under RenderLock, by the starting command.
    void Begin();
    // One pass at EffectClock ms `now`; false when the run is over.
    bool Step(u32 now);
    // The end, under RenderLock taken here: the layer's count lowered.
    void End();

private:
    ObjLayer& L();
    Polled<u8>& Generation();
    bool GenerationMoved() { return Generation().load() != Gen; }
    bool Reached();
    // The step itself; Step answers the requests it went on through.
    bool StepOn(u32 now);
    // The target written (skip, fast text, a stop). Under RenderLock.
    void WriteTarget();

    ProgTweenKind Kind;
    u16 LayerNo;
    EffectParamsRec Params;
    u32 StartTime;
    u8 Gen = 0;
    u32 StopCount = 0;
    u32 InstantCount = 0;
    StopAnswer Answer;
    MotionAxis X, Y;
    i32 AlphaStart = 0;
    f64 AlphaRate = 0.0;
};

// Starts the machine for `layer` from EffectParams and the start time on a
// thread of its own (counted in ThreadCount). Under RenderLock. False when
// the thread cannot be started: its count is taken back.
bool StartProgEffectTween(ProgTweenKind kind, u16 layer, u32 startTime);
