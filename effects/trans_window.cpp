// The trans-window tween machines.
#include "trans_window.h"

#include "../gfx/anim_file.h"
#include "../gfx/cg_file.h"
#include "../gfx/compositor.h"
#include "../gfx/transform.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "layer_tween.h"

namespace {

constexpr u32 kRenderGapMs = 18;   // the rendering kinds' least time between two renders
constexpr u32 kWindowStepMs = 20;  // the window kind's step sleep
constexpr u8 kMotionSmoothing = 1; // renders during the motion

// The five values a trans-window tween moves: four integers (the window's
// x, y, w, h, or the resize's corner and size) and the angle.
struct TransValues {
    i32 V[4] = {};
    f64 Angle = 0.0;
    bool operator==(const TransValues& o) const
    {
        return V[0] == o.V[0] && V[1] == o.V[1] && V[2] == o.V[2] && V[3] == o.V[3] && Angle == o.Angle;
    }
};

TransValues FromWindow(const TransWindow& t) { return TransValues{{t.X, t.Y, t.W, t.H}, t.Angle}; }

// Renders src through the window scaled to outW x outH into the state's
// picture, released first; a borrowed picture is only forgotten, so that
// no CG buffer's picture is freed through a layer. A turning render gives
// src a mask plane first, which stays with src. The rectangles follow the
// turned picture about their centre. Under RenderLock.
void RenderThroughWindow(ObjHalf& h, CgBuffer* src, i32 outW, i32 outH, const TransWindow& t, u8 smoothing)
{
    if (TransTurns(t.Angle) && !src->Mask) AttachMaskBitmap(src);
    i64 fromW = CgWidth(h.Cg), fromH = CgHeight(h.Cg);
    if (h.CgSlotNo >= 0) {
        h.Cg = CgBuffer();
        h.CgSlotNo = kSlotRendered;
    }
    if (RotateCgGdip(&h.Cg, src, nullptr, nullptr, outW, outH, t.X, t.Y, t.W, t.H, t.Angle, smoothing))
        FitRectsToTransPicture(h, fromW, fromH);
}

void AddHalfRedraw(const ObjHalf& h)
{
    Rect r;
    GetLayerRedrawRect(&r, &h);
    AddDirtyRect(&r);
}

class TransTween : public GatedEffect {
public:
    TransTween(TransKind kind, u16 layer, const EffectParamsRec& p, AniMoveStart source)
        : GatedEffect(p), Kind(kind), LayerNo(layer), Source(std::move(source))
    {
        Bound = TweenHalfIndex(L());
        Track = Bound == 1 ? 1 : 0;
        Factor = H().Xspeed.load();
        Target = FromWindow(Params.Trans);
        Corner[0] = H().DestRect.left;
        Corner[1] = H().DestRect.top;
    }
    ~TransTween() override { ReleaseCgBuffer(&Src); }

    u32 StepSleep() const override { return Kind == TransKind::Window ? kWindowStepMs : GatedEffect::StepSleep(); }

protected:
    ObjLayer& L() { return TheCompositor.LayerArray[LayerNo]; }
    ObjHalf& H() { return L().Half[Bound]; }
    bool HalfGone() { return Track == 2 && !HalfHasPicture(L().Half[1]); }
    bool Renders() const { return Kind != TransKind::Window; }

    Polled<u8>& Generation() override { return H().Gen[kGenTrans]; }
    void Prepared() override { RaiseTweenCount(H().EFSCount); }
    void LeftGate() override { LowerTweenCount(H().EFSCount); }

    void Begin() override
    {
        ObjLayer& l = L();
        if (Track == 0 && HalfHasPicture(l.Half[1])) Track = 2;
        ++l.EFCount;
        ObjHalf& h = H();
        ++h.KindCount[kTweenTrans];
        h.EFSTarget.Trans = Params.Trans;
        if (Kind == TransKind::Resize) h.EFSTarget.Trans = TransWindow{0, 0, Target.V[2], Target.V[3], Target.Angle};
        Rect d = TransUnturnedDest(h);
        Corner[0] = d.left;
        Corner[1] = d.top;
        FrameNo = h.AniMoveFrame;
        BaseTime = StartTime;
        Consumed = 0.0;
        StartSegment(f64(Params.Time));
    }

    bool Reached() override
    {
        if (!Loaded) LoadSource();
        if (Over) return true;
        CsHold render(RenderLock);
        if (HalfGone()) {
            Over = true;
            return true;
        }
        return Current() == Target;
    }

    StepHold Hold(u32 clock) override
    {
        if (L().EFStop.load()) return StepHold::Over;
        if (H().Pouse.load()) return StepHold::Hold;
        Now = clock;
        f64 x = H().Xspeed.load();
        if (x != Factor) Rebase(x);
        return StepHold::Go;
    }

    void Advance(u32) override
    {
        TransValues next = At(Now - BaseTime);
        CsHold render(RenderLock);
        if (next == Current()) return;
        if (Renders()) {
            if (Rendered && i32(Now - NextRender) <= 0) return;
            if (L().Dirty) return;
        }
        if (!FrameWritable()) return;
        if (!FollowTweenHalf(L(), Bound, Track)) {
            Over = true;
            return;
        }
        ObjHalf& h = H();
        if (!Renders()) {
            h.Trans = Window(next);
            h.TransRedraw = 1;
            WakeAniPlayers(); // the animation-file player redraws through the window
            return;
        }
        AddHalfRedraw(h);
        Write(h, next, kMotionSmoothing);
        NextRender = Now + kRenderGapMs;
        Rendered = true;
    }

    void SetFinal() override
    {
        // The final window follows the picture as a step's write does.
        if (!FollowTweenHalf(L(), Bound, Track)) {
            Over = true;
            return;
        }
        if (GenerationMoved()) return;
        ObjHalf& h = H();
        FinalWritten = true;
        if (!Renders()) {
            h.Trans = Window(Target);
            h.TransRedraw = 1;
            WakeAniPlayers(); // the animation-file player redraws through the window
            return;
        }
        AddHalfRedraw(h);
        Write(h, Target, h.TransSmooth);
    }

    bool Finish() override
    {
        // The end render: the window where it stands at the layer's own
        // smoothing, unless the final write made it or the half went to
        // another tween, a reset or the transition.
        if (Renders() && Src.Block && !FinalWritten && !Over && !HalfGone() && !GenerationMoved()) {
            ObjHalf& h = H();
            if (Kind == TransKind::Resize) {
                RenderResized(h, h.Trans.W, h.Trans.H, h.Trans.Angle, h.TransSmooth);
                AddHalfRedraw(h);
            } else {
                RenderThroughWindow(h, &Src, SrcW(), SrcH(), h.Trans, h.TransSmooth);
            }
            L().Dirty = 1;
            MarkFrameDirty();
        }
        // The frame request is the paint pass's: these writes set no commit.
        return false;
    }

    void Leave() override
    {
        ReleaseCgBuffer(&Src);
        ObjLayer& l = L();
        if (l.EFCount > 0) --l.EFCount;
        // The counts went with the picture's record.
        if (!Over && !GenerationMoved() && !FollowTweenHalf(l, Bound, Track)) Over = true;
        if (Over || HalfGone()) return;
        LowerTweenCount(H().KindCount[kTweenTrans]);
        LowerTweenCount(H().EFSCount);
    }

private:
    i32 SrcW() const { return i32(CgWidth(Src)); }
    i32 SrcH() const { return i32(CgHeight(Src)); }

    // The source, decoded once after the gate and without RenderLock; a
    // failed decode leaves the tween moving the window without rendering.
    void LoadSource()
    {
        Loaded = true;
        if (!Renders() || Source.File.empty()) return;
        if (Kind == TransKind::Frame) AnimFileLoadFrame(&Src, Source.File, Source.Offset, FrameNo);
        else LoadCgFile(&Src, Source.File, Source.Offset, Source.Size);
    }

    // The values as they stand in the bound state: its window, or for a
    // resize the corner and the window's size and angle. A resize without a
    // source moves no rectangle: its corner is the one it computed.
    TransValues Current()
    {
        const ObjHalf& h = H();
        TransValues v = FromWindow(h.Trans);
        if (Kind != TransKind::Resize) return v;
        bool rects = Src.Block != nullptr;
        Rect d = TransUnturnedDest(h);
        v.V[0] = rects ? d.left : Corner[0];
        v.V[1] = rects ? d.top : Corner[1];
        return v;
    }


    TransWindow Window(const TransValues& v) const
    {
        if (Kind == TransKind::Resize) return TransWindow{0, 0, v.V[2], v.V[3], v.Angle};
        return TransWindow{v.V[0], v.V[1], v.V[2], v.V[3], v.Angle};
    }

    // The whole source rendered at w x h turned by the angle.
    void RenderResized(ObjHalf& h, i32 w, i32 ht, f64 angle, u8 smoothing)
    {
        TransWindow whole{0, 0, SrcW(), SrcH(), angle};
        RenderThroughWindow(h, &Src, w, ht, whole, smoothing);
    }

    // Writes the values into the state and renders them when there is a
    // source. Under RenderLock.
    void Write(ObjHalf& h, const TransValues& v, u8 smoothing)
    {
        h.Trans = Window(v);
        Corner[0] = v.V[0];
        Corner[1] = v.V[1];
        if (!Src.Block) return;
        if (Kind == TransKind::Resize) {
            RenderResized(h, v.V[2], v.V[3], v.Angle, smoothing);
            h.SrcRect = Rect{0, 0, v.V[2], v.V[3]};
            h.DestRect = Rect{v.V[0], v.V[1], i32(u32(v.V[0]) + u32(v.V[2])), i32(u32(v.V[1]) + u32(v.V[3]))};
            FitRectsToTransPicture(h, v.V[2], v.V[3]);
        } else {
            RenderThroughWindow(h, &Src, SrcW(), SrcH(), h.Trans, smoothing);
        }
        L().Dirty = 1;
        MarkFrameDirty();
    }

    // The curves from the present values over `owed` ms of tween time at
    // the factor in force.
    void StartSegment(f64 owed)
    {
        Frozen = Factor == 0.0;
        if (Frozen) return;
        u32 d = TweenSegmentMs(owed, Factor);
        Base = Current();
        for (int i = 0; i < 4; ++i) Axes[i].Start(Base.V[i], Target.V[i], d, Params.Motion);
        Turn.StartSpan(Target.Angle - Base.Angle, d, Params.Motion);
    }

    void Rebase(f64 factor)
    {
        f64 owed = RebaseTweenClock(Factor, Consumed, BaseTime, Now, StartTime, Params.Time, factor);
        CsHold render(RenderLock);
        StartSegment(owed);
    }

    // The values at `e` ms of the segment, each held at its target by the
    // sign of its speed; the angle is not truncated.
    TransValues At(u32 e)
    {
        if (Frozen) return Base;
        TransValues v;
        for (int i = 0; i < 4; ++i) v.V[i] = Axes[i].At(e);
        if (Turn.Duration == 0.0) {
            v.Angle = Target.Angle;
        } else {
            v.Angle = Base.Angle + Turn.Travel(e);
            if ((Turn.Speed > 0.0 && v.Angle > Target.Angle) || (Turn.Speed < 0.0 && v.Angle < Target.Angle))
                v.Angle = Target.Angle;
        }
        return v;
    }

    TransKind Kind;
    u16 LayerNo;
    AniMoveStart Source;
    CgBuffer Src;
    u32 FrameNo = 0;
    int Bound = 0;
    u8 Track = 0;
    TransValues Target, Base;
    i32 Corner[2] = {};
    MotionAxis Axes[4];
    MotionAxis Turn;
    f64 Factor = 1.0, Consumed = 0.0;
    u32 BaseTime = 0, Now = 0, NextRender = 0;
    bool Loaded = false, Rendered = false, Frozen = false, Over = false, FinalWritten = false;
};

} // namespace

const char* TransThreadName(TransKind kind)
{
    switch (kind) {
    case TransKind::Window: return "EffectLSTransThread";
    case TransKind::Frame: return "EffectLSTransAnimThread";
    case TransKind::Picture: return "EffectLSTransCgThread";
    case TransKind::Resize: return "EffectLSTransReSizeThread";
    }
    return "EffectLSTransThread";
}

std::shared_ptr<GatedEffect> MakeTransWindowEffect(TransKind kind, u16 layer, const EffectParamsRec& params,
                                                   AniMoveStart source)
{
    return std::make_shared<TransTween>(kind, layer, params, std::move(source));
}

void AddTransWindowEffect(EffectStartBatch& batch, TransKind kind, u16 layer, AniMoveStart source)
{
    batch.Add(MakeTransWindowEffect(kind, layer, EffectParams, std::move(source)), TransThreadName(kind));
}
