// The layer tween machine: per component a motion curve from the bound
// state's value at the segment's start to the target; a change of the
// speed factor starts a new segment over the tween time still owed.
#include "layer_tween.h"

#include <cmath>

#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../base/locks.h"
#include "shake.h"

namespace {

constexpr size_t kMaxParts = kColourParams;

struct PropInfo {
    u8 Gen;
    u8 Kind;
    u8 Parts;
    const char* ThreadName;
};

const PropInfo kProps[] = {
    {kGenOpacity, kTweenOpacity, 1, "EFSObjAlphaThread"},
    {kGenColour, kTweenColour, kColourParams, "EFSObjColorThread"},
    {kGenDestRect, kTweenDest, 4, "EFSObjRectDestThread"},
    {kGenSrcRect, kTweenSrc, 4, "EFSObjRectScrThread"},
    {kGenDestRect, kTweenDest, 2, "EFSObjPosDestThread"},
    {kGenSrcRect, kTweenSrc, 2, "EFSObjPosScrThread"},
    {kGenDestRect, kTweenDest, 1, "EFSObjPosSpinDestThread"},
    {kGenSrcRect, kTweenSrc, 1, "EFSObjPosSpinScrThread"},
    {kGenSpin, kTweenSpin, 1, "EFSObjSpinThread"},
};

const PropInfo& Info(TweenProp p) { return kProps[u8(p)]; }

bool IsDest(TweenProp p) { return p == TweenProp::DestRect || p == TweenProp::DestPos || p == TweenProp::DestArc; }
bool IsArc(TweenProp p) { return p == TweenProp::DestArc || p == TweenProp::SrcArc; }

Rect& RectOf(ObjHalf& h, TweenProp p) { return IsDest(p) ? h.DestRect : h.SrcRect; }

// Moves the rectangle's corner to (v[0], v[1]), its size kept.
void WriteCorner(Rect& r, const i32* v)
{
    r.right = i32(u32(r.right) + u32(v[0]) - u32(r.left));
    r.bottom = i32(u32(r.bottom) + u32(v[1]) - u32(r.top));
    r.left = v[0];
    r.top = v[1];
}

// A rectangle's edges, or its corner alone for the corner kinds.
void RectValues(const Rect& r, TweenProp p, i32* v)
{
    v[0] = r.left;
    v[1] = r.top;
    if (Info(p).Parts < 4) return;
    v[2] = r.right;
    v[3] = r.bottom;
}

// The property's values, widened to i32.
void ReadValues(ObjHalf& h, TweenProp p, i32* v)
{
    switch (p) {
    case TweenProp::Opacity: v[0] = h.Opacity; break;
    case TweenProp::Colour:
        for (size_t i = 0; i < kColourParams; ++i) v[i] = h.Colour[i];
        break;
    case TweenProp::DestRect:
    case TweenProp::SrcRect:
    case TweenProp::DestPos:
    case TweenProp::SrcPos: RectValues(RectOf(h, p), p, v); break;
    case TweenProp::DestArc:
    case TweenProp::SrcArc: break; // the angle is the machine's own
    case TweenProp::Spin: break;   // a floating-point angle, the machine's own
    }
}

// The spin angle on a MotionMode curve, in floating point and not
// truncated: base + elapsed x the current speed, whose accelerating and
// decelerating changes come once per elapsed ms.
struct SpinCurve {
    f64 Base = 0.0, Target = 0.0, Speed = 0.0, Increment = 0.0;
    u32 Duration = 0, Applied = 0;
    void Start(f64 base, f64 target, u32 d, u8 motion)
    {
        Base = base;
        Target = target;
        Duration = d;
        Applied = 0;
        f64 v = d ? (target - base) / f64(d) : 0.0;
        Increment = 0.0;
        Speed = v;
        if (motion == kMotionAccel) {
            Speed = 0.0;
            Increment = d ? v / f64(d) : 0.0;
        } else if (motion == kMotionDecel) {
            Speed = 2.0 * v;
            Increment = d ? (v - 2.0 * v) / f64(d) : 0.0;
        }
    }
    // Clamped at the target by the sign of the speed.
    f64 At(u32 elapsed)
    {
        if (Duration == 0) return Target;
        while (Applied < elapsed && Applied < Duration) {
            ++Applied;
            Speed += Increment;
        }
        f64 v = Base + f64(elapsed) * Speed;
        if (Speed > 0.0 && v > Target) v = Target;
        if (Speed < 0.0 && v < Target) v = Target;
        return v;
    }
};

} // namespace

void WriteSpinAngle(ObjHalf& h, f64 angle)
{
    // A turn renders only when it reaches the next whole degree.
    if (!SpinHalfRendered(h, angle)) ShowHalfSpun(h, angle);
    h.SpinAngle = angle;
}

void WriteTweenValues(ObjHalf& h, TweenProp p, const i32* v)
{
    switch (p) {
    case TweenProp::Opacity: h.Opacity = u8(v[0]); break;
    case TweenProp::Colour:
        for (size_t i = 0; i < kColourParams; ++i) h.Colour[i] = i16(v[i]);
        break;
    case TweenProp::DestRect:
    case TweenProp::SrcRect: RectOf(h, p) = Rect{v[0], v[1], v[2], v[3]}; break;
    case TweenProp::DestPos:
    case TweenProp::SrcPos: WriteCorner(RectOf(h, p), v); break;
    case TweenProp::DestArc:
    case TweenProp::SrcArc:
    case TweenProp::Spin: break; // written as a turned rectangle, or a turned picture
    }
}

Rect TurnRect(const Rect& r, i32 degrees, i32 cx, i32 cy)
{
    const f32 pi = 3.1415927f;
    f32 t = (-static_cast<f32>(degrees) * pi) / 180.0f;
    f64 c = std::cos(f64(t)), s = std::sin(f64(t));
    f64 dx = f64(r.left) - f64(cx), dy = f64(r.top) - f64(cy);
    u32 mx = u32(TruncI32((dx * c - dy * s + f64(cx)) - f64(r.left)));
    u32 my = u32(TruncI32((dx * s + dy * c + f64(cy)) - f64(r.top)));
    return Rect{i32(u32(r.left) + mx), i32(u32(r.top) + my), i32(u32(r.right) + mx), i32(u32(r.bottom) + my)};
}

namespace {

// Equal on the stored width.
bool SameValues(TweenProp p, const i32* a, const i32* b)
{
    size_t n = Info(p).Parts;
    for (size_t i = 0; i < n; ++i) {
        bool same = p == TweenProp::Opacity ? u8(a[i]) == u8(b[i])
                    : p == TweenProp::Colour ? i16(a[i]) == i16(b[i])
                                             : a[i] == b[i];
        if (!same) return false;
    }
    return true;
}

// The target as the parameters give it (a corner keeps the size of the
// rectangle it moves).
void TargetValues(const EffectParamsRec& prm, TweenProp p, i32* v)
{
    const Rect& r = IsDest(p) ? prm.DestRect : prm.ScrRect;
    switch (p) {
    case TweenProp::Opacity: v[0] = prm.Alpha; break;
    case TweenProp::Colour:
        for (size_t i = 0; i < kColourParams; ++i) v[i] = prm.Color[i];
        break;
    case TweenProp::DestRect:
    case TweenProp::SrcRect:
    case TweenProp::DestPos:
    case TweenProp::SrcPos: RectValues(r, p, v); break;
    case TweenProp::DestArc:
    case TweenProp::SrcArc:
    case TweenProp::Spin: v[0] = prm.SpinAngle; break;
    }
}

} // namespace

u32 TweenSegmentMs(f64 owed, f64 factor)
{
    f64 d = owed / factor;
    if (!(d >= 1.0)) return 0;
    if (d >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<u32>(d);
}

f64 RebaseTweenClock(f64& factor, f64& consumed, u32& baseTime, u32 now, u32 startTime, u32 time, f64 newFactor)
{
    consumed += f64(now - baseTime) * (factor - 1.0);
    f64 owed = f64(time) - (f64(now - startTime) + consumed);
    baseTime = now;
    factor = newFactor;
    return owed;
}

bool FollowTweenHalf(const ObjLayer& l, int& bound, u8& track)
{
    bool second = HalfHasPicture(l.Half[1]);
    if (!second && track == 1) {
        bound = 0;
        track = 0;
    } else if (!second && track == 2) {
        return false;
    } else if (second && track == 0) {
        track = 2;
    }
    return true;
}

namespace {

class LayerTween : public GatedEffect {
public:
    LayerTween(TweenProp prop, u16 layer, const EffectParamsRec& p)
        : GatedEffect(p), Prop(prop), LayerNo(layer), Parts(Info(prop).Parts)
    {
        Bound = TweenHalfIndex(L());
        Track = Bound == 1 ? 1 : 0;
        Factor = H().Xspeed.load();
        TargetValues(Params, Prop, Target);
    }

protected:
    ObjLayer& L() { return TheCompositor.LayerArray[LayerNo]; }
    ObjHalf& H() { return L().Half[Bound]; }
    bool SecondInUse() { return HalfHasPicture(L().Half[1]); }
    // The bound state went away under the tween: it was Half[0] behind a
    // waiting Half[1], and the transition replaced it.
    bool HalfGone() { return Track == 2 && !SecondInUse(); }

    Polled<u8>& Generation() override { return H().Gen[Info(Prop).Gen]; }
    void Prepared() override { RaiseTweenCount(H().EFSCount); }
    void LeftGate() override { LowerTweenCount(H().EFSCount); }

    void Begin() override
    {
        ObjLayer& l = L();
        if (Track == 0 && SecondInUse()) Track = 2;
        ++l.EFCount;
        ObjHalf& h = H();
        ++h.KindCount[Info(Prop).Kind];
        if (IsDest(Prop)) TakeOverShakenRect(l, h);
        StartRect = RectOf(h, Prop);
        StoreTarget(h);
        BaseTime = StartTime;
        LastSample = StartTime; // the first pause sample: the gate's moment
        Consumed = 0.0;
        StartSegment(f64(Params.Time));
    }

    bool Reached() override
    {
        if (Over) return true;
        CsHold render(RenderLock);
        if (HalfGone()) {
            Over = true;
            return true;
        }
        // A turn ends once a paint pass has taken its last picture, so that
        // whoever waits for its end finds that picture on screen.
        if (Prop == TweenProp::Spin) return H().SpinAngle == f64(Target[0]) && !H().SpinPending.load();
        i32 cur[kMaxParts];
        Current(cur);
        return SameValues(Prop, cur, Target);
    }

    StepHold Hold(u32 clock) override
    {
        if (L().EFStop.load()) return StepHold::Over;
        if (H().Pouse.load()) {
            // The destination corner's clock stands still while paused; the
            // other kinds jump to where their time puts them afterwards.
            if (Prop == TweenProp::DestPos) Paused += clock - LastSample;
            LastSample = clock;
            return StepHold::Hold;
        }
        LastSample = clock;
        Now = clock - Paused;
        f64 x = H().Xspeed.load();
        if (x != Factor) Rebase(x);
        return StepHold::Go;
    }

    void Advance(u32) override
    {
        if (Frozen) return;
        u32 e = Now - BaseTime;
        if (Prop == TweenProp::Spin) {
            AdvanceSpin(e);
            return;
        }
        i32 next[kMaxParts];
        for (size_t i = 0; i < Parts; ++i) next[i] = Axes[i].At(e);
        CsHold render(RenderLock);
        i32 cur[kMaxParts];
        Current(cur);
        if (SameValues(Prop, next, cur) || !FrameWritable()) return;
        if (!FollowHalf()) return;
        Write(next);
        MarkFrameDirty();
    }

    void SetFinal() override
    {
        // The final value follows the picture as a step's write does: a
        // tween stopped before its first write is still bound to the Half[1]
        // that the paint has moved into Half[0].
        if (!FollowHalf() || GenerationMoved()) return;
        if (Prop == TweenProp::Spin) WriteSpin(f64(Target[0]));
        else Write(Target);
        FinalWritten = true;
    }
    bool Finish() override { return FinalWritten; }

    void Leave() override
    {
        ObjLayer& l = L();
        if (l.EFCount > 0) --l.EFCount;
        // The counts went with the picture's record; a superseded tween's
        // state is where it was bound.
        if (!Over && !GenerationMoved()) FollowHalf();
        if (Over || HalfGone()) return;
        LowerTweenCount(H().KindCount[Info(Prop).Kind]);
        LowerTweenCount(H().EFSCount);
    }

private:
    // One spin step: a new angle is rendered only once the paint pass has
    // shown the last one, so a slow paint lowers the number of angles, not
    // the speed of the turn.
    void AdvanceSpin(u32 e)
    {
        f64 next = Turn.At(e);
        CsHold render(RenderLock);
        ObjHalf& h = H();
        if (next == h.SpinAngle || h.SpinPending.load() || !FrameWritable()) return;
        if (!FollowHalf()) return;
        WriteSpin(next);
        H().SpinPending = 1;
        MarkFrameDirty();
    }

    void WriteSpin(f64 angle)
    {
        ObjHalf& h = H();
        if (HalfHasPicture(h)) {
            Rect old;
            GetLayerRedrawRect(&old, &h);
            AddDirtyRect(&old);
        }
        WriteSpinAngle(h, angle);
        L().Dirty = 1;
    }

    void StoreTarget(ObjHalf& h)
    {
        EfsTargetRec& t = h.EFSTarget;
        switch (Prop) {
        case TweenProp::Spin: t.Spin = f64(Target[0]); break;
        case TweenProp::Opacity: t.Opacity = u8(Target[0]); break;
        case TweenProp::Colour:
            for (size_t i = 0; i < kColourParams; ++i) t.Colour[i] = i16(Target[i]);
            break;
        case TweenProp::DestRect:
        case TweenProp::SrcRect: (IsDest(Prop) ? t.Dest : t.Src) = Rect{Target[0], Target[1], Target[2], Target[3]}; break;
        case TweenProp::DestPos:
        case TweenProp::SrcPos: {
            Rect r = RectOf(h, Prop);
            WriteCorner(r, Target);
            (IsDest(Prop) ? t.Dest : t.Src) = r;
            break;
        }
        case TweenProp::DestArc:
        case TweenProp::SrcArc: (IsDest(Prop) ? t.Dest : t.Src) = TurnRect(StartRect, Target[0], Params.SpinX, Params.SpinY); break;
        }
    }

    // The curves from the bound state's present values over `owed` ms of
    // tween time at the factor in force. Under RenderLock or by the thread
    // that alone writes these values.
    void StartSegment(f64 owed)
    {
        Frozen = Factor == 0.0;
        if (Frozen) return;
        u32 d = TweenSegmentMs(owed, Factor);
        if (Prop == TweenProp::Spin) {
            Turn.Start(H().SpinAngle, f64(Target[0]), d, Params.Motion);
            return;
        }
        i32 cur[kMaxParts];
        Current(cur);
        u8 motion = (Prop == TweenProp::Opacity || Prop == TweenProp::Colour) ? kMotionLinear : Params.Motion;
        for (size_t i = 0; i < Parts; ++i) Axes[i].Start(cur[i], Target[i], d, motion);
    }

    // A new segment at Now for the new factor: the tween time already
    // covered is the clock time plus what earlier segments gained or lost.
    void Rebase(f64 factor)
    {
        f64 owed = RebaseTweenClock(Factor, Consumed, BaseTime, Now, StartTime, Params.Time, factor);
        CsHold render(RenderLock);
        StartSegment(owed);
    }

    // The tracking rule before a write; false when the tween has lost its
    // state and ends. Under RenderLock.
    bool FollowHalf()
    {
        if (FollowTweenHalf(L(), Bound, Track)) return true;
        Over = true;
        return false;
    }

    void Write(const i32* v)
    {
        ObjHalf& h = H();
        if (IsDest(Prop)) {
            Rect old;
            GetLayerRedrawRect(&old, &h);
            AddDirtyRect(&old);
        }
        if (IsArc(Prop)) {
            Angle = v[0];
            RectOf(h, Prop) = TurnRect(StartRect, Angle, Params.SpinX, Params.SpinY);
        } else {
            WriteTweenValues(h, Prop, v);
        }
        L().Dirty = 1;
    }

    // The values the tween moves as they stand: the arc's angle reached, or
    // the bound state's property.
    void Current(i32* cur)
    {
        if (IsArc(Prop)) cur[0] = Angle;
        else ReadValues(H(), Prop, cur);
    }

    TweenProp Prop;
    u16 LayerNo;
    size_t Parts;
    int Bound = 0;
    u8 Track = 0;
    i32 Target[kMaxParts] = {};
    i32 Angle = 0;    // an arc's angle reached
    Rect StartRect;   // an arc's rectangle at the gate
    MotionAxis Axes[kMaxParts];
    SpinCurve Turn;
    f64 Factor = 1.0, Consumed = 0.0;
    u32 BaseTime = 0, Now = 0, LastSample = 0, Paused = 0;
    bool Frozen = false, Over = false, FinalWritten = false;
};

} // namespace

int TweenHalfIndex(const ObjLayer& l) { return HalfHasPicture(l.Half[1]) ? 1 : 0; }

std::shared_ptr<GatedEffect> MakeLayerTween(TweenProp prop, u16 layer, const EffectParamsRec& params)
{
    return std::make_shared<LayerTween>(prop, layer, params);
}

void AddLayerTween(EffectStartBatch& batch, TweenProp prop, u16 layer)
{
    batch.Add(MakeLayerTween(prop, layer, EffectParams), Info(prop).ThreadName);
}
