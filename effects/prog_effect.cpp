// The mask move and alpha fade machines of the program effects and their
// threads.
#include "prog_effect.h"

#include "../gfx/compositor.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_thread.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/threads.h"

ProgEffectTween::ProgEffectTween(ProgTweenKind kind, u16 layer, const EffectParamsRec& params, u32 startTime)
    : Kind(kind), LayerNo(layer), Params(params), StartTime(startTime)
{
    if (Params.Proc >= kProcessCount) Params.Proc = 0;
}

ObjLayer& ProgEffectTween::L() { return TheCompositor.LayerArray[LayerNo]; }

Polled<u8>& ProgEffectTween::Generation() { return Kind == ProgTweenKind::MskMove ? L().ProgEFMskGen : L().ProgEFAlphaGen; }

void ProgEffectTween::Begin()
{
    ObjLayer& l = L();
    Polled<u8>& g = Generation();
    Gen = u8(g.load() + 1);
    g.store(Gen);
    ++l.ProgEFCount;
    StopCount = EffectStopCount[Params.Proc].load();
    InstantCount = EffectInstantCount.load();
    EffectStopFlags[Params.Proc] = 0;
    StopAnswerJoin(Answer);
    if (Kind == ProgTweenKind::MskMove) {
        X.Start(l.EFMskX, Params.MskTo.x, Params.Time, Params.Motion);
        Y.Start(l.EFMskY, Params.MskTo.y, Params.Time, Params.Motion);
        return;
    }
    AlphaStart = l.EFAlpha.load();
    // A time of 0 leaves the rate 0: the target is written at the first step.
    if (Params.Time) AlphaRate = (f64(Params.FadeAlpha) - f64(AlphaStart)) / f64(Params.Time);
}

bool ProgEffectTween::Reached()
{
    if (Kind == ProgTweenKind::AlphaFade) return L().EFAlpha.load() == Params.FadeAlpha;
    CsHold render(RenderLock);
    return L().EFMskX == Params.MskTo.x && L().EFMskY == Params.MskTo.y;
}

void ProgEffectTween::WriteTarget()
{
    ObjLayer& l = L();
    if (Kind == ProgTweenKind::MskMove) {
        l.EFMskX = Params.MskTo.x;
        l.EFMskY = Params.MskTo.y;
    } else {
        l.EFAlpha = Params.FadeAlpha;
    }
    l.Dirty = 1;
}

bool ProgEffectTween::Step(u32 now)
{
    u32 seen = StopAnswerEpoch(); // the requests this step answers
    bool on = StepOn(now);
    if (on && StopAnswerOwed(Answer)) {
        CsHold render(RenderLock);
        StopAnswerGoOn(Answer, seen);
    }
    return on;
}

bool ProgEffectTween::StepOn(u32 now)
{
    if (GenerationMoved() || Reached()) return false;
    bool instant = TextInstant.load() || EffectInstantCount.load() != InstantCount;
    bool skip = (SkipActive.load() || instant) && Params.Proc == 0;
    if (skip || EffectStopRequested(Params.Proc, StopCount)) {
        CsHold render(RenderLock);
        if (GenerationMoved()) return false;
        WriteTarget();
        RequestFinishFrame();
        return false;
    }
    u32 elapsed = now - StartTime;
    // Once its time has passed the final value is written even while a
    // drawing batch holds the frame (it shows with the batch's commit): a
    // wait for the machine's end never waits for a commit.
    bool due = elapsed >= Params.Time;
    if (Kind == ProgTweenKind::MskMove) {
        Point m{X.At(elapsed), Y.At(elapsed)};
        CsHold render(RenderLock);
        ObjLayer& l = L();
        if (due && !FrameWritable() && !GenerationMoved()) {
            WriteTarget();
            return false;
        }
        if ((m.x == l.EFMskX && m.y == l.EFMskY) || !FrameWritable() || GenerationMoved()) return true;
        l.EFMskX = m.x;
        l.EFMskY = m.y;
        l.Dirty = 1;
        MarkFrameDirty();
        return true;
    }
    i32 target = Params.FadeAlpha;
    i32 v = Params.Time ? SatAddI32(AlphaStart, TruncI32(f64(elapsed) * AlphaRate)) : target;
    if (AlphaRate > 0.0 ? v > target : v < target) v = target;
    if (u8(v) == L().EFAlpha.load()) return true;
    CsHold render(RenderLock);
    if (due && !FrameWritable() && !GenerationMoved()) {
        WriteTarget();
        return false;
    }
    if (!FrameWritable() || GenerationMoved()) return true;
    L().EFAlpha = u8(v);
    L().Dirty = 1;
    MarkFrameDirty();
    return true;
}

void ProgEffectTween::End()
{
    CsHold render(RenderLock);
    u32& c = L().ProgEFCount;
    if (c > 0) --c;
    StopAnswerLeave(Answer);
    WakeScript(); // a ProgEFWait on the layer may end
}

namespace {

void RunProgEffectTween(ProgEffectTween& t)
{
    while (!QuitThreads.load() && t.Step(EffectClockMs())) PlatSleepMs(1);
    t.End();
}

} // namespace

bool StartProgEffectTween(ProgTweenKind kind, u16 layer, u32 startTime)
{
    auto t = std::make_shared<ProgEffectTween>(kind, layer, EffectParams, startTime);
    t->Begin();
    const char* name = kind == ProgTweenKind::MskMove ? "ProgEFMskMoveThread" : "ProgEFAlphaFadeThread";
    if (PlatStartThread(name, [t] { RunProgEffectTween(*t); }, &ThreadCount)) return true;
    t->End(); // its counts go back (RenderLock is held, and taken again)
    return false;
}
