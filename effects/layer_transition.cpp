// The three layer transition machines.
#include "layer_transition.h"

#include "../gfx/compositor.h"
#include "../base/locks.h"

namespace {

// Moves a layer's EFAlpha and EFMsk fields along with elapsed time. Starting a transition copies
// EffectParams into a machine; its Begin writes the first values into the layer record, Advance
// writes later ones when they differ and the frame may take them, and Finish clears EFMode once
// the final value stands there. The record is shared with the paint pass, so these writes belong
// under RenderLock, and the EFAlpha it holds is what a following fade reads to pick its starting
// progress.
class LayerEffect : public GatedEffect {
public:
    LayerEffect(u32 layer, const EffectParamsRec& p) : GatedEffect(p), LayerNo(layer) {}

protected:
    ObjLayer& L() { return TheCompositor.LayerArray[LayerNo]; }
    Polled<u8>& Generation() override { return L().EFGen; }
    // A record copied over the layer came with no count (the copy's rule).
    void Leave() override
    {
        // The count is unsigned, so lowering it from 0 would wrap to 4294967295.
        u32& c = L().EFCount;
        if (c > 0) --c;
    }
    // The start-value rule: a transition over an unfinished one starts at
    // 255 minus the progress it left.
    i32 StartProgress()
    {
        // Must be read before BeginCommon overwrites EFAlpha: a transition left at 100 is followed
        // by one starting at 155, a finished one at 255 by a start at 0.
        u8 a = L().EFAlpha;
        return a < 255 ? 255 - a : 0;
    }
    void BeginCommon(u8 alpha)
    {
        ObjLayer& l = L();
        ++l.EFCount;
        l.EFMskNo = Params.MskNo;
        l.EFMskParm = Params.MskParm;
        l.EFMode = Params.Mode;
        l.EFAlpha = alpha;
    }
    void Finished(bool alpha255)
    {
        ObjLayer& l = L();
        l.EFMode = kEfNone;
        if (alpha255) l.EFAlpha = 255;
        l.Dirty = 1;
    }

    u32 LayerNo;
};

// Progress 0..255, by opacity or through a mask that may move.
class LayerFade : public LayerEffect {
public:
    LayerFade(u32 layer, const EffectParamsRec& p, bool moving) : LayerEffect(layer, p), Moving(moving) {}

protected:
    void Begin() override
    {
        i32 start = StartProgress();
        BeginCommon(u8(start));
        Progress.Set(Params.Time, start);
        ObjLayer& l = L();
        if (Moving) {
            l.EFMskX = Params.MskFrom.x;
            l.EFMskY = Params.MskFrom.y;
            Mask.Start(Params);
        } else {
            l.EFMskX = Params.MskTo.x;
            l.EFMskY = Params.MskTo.y;
        }
    }
    bool Reached() override { return L().EFAlpha == 255; }
    void Advance(u32 elapsed) override
    {
        i32 p = Progress.At(elapsed);
        if (u8(p) == L().EFAlpha.load()) return;
        CsHold render(RenderLock);
        // A refused step loses nothing, since the next one computes from the whole elapsed time.
        if (!FrameWritable()) return;
        ObjLayer& l = L();
        l.Dirty = 1;
        // Progress.At does not stop at 255, so a late step may give 300, which a bare cast would
        // store as 44.
        l.EFAlpha = u8(p > 255 ? 255 : p);
        if (Moving) {
            // The mask catches up with the clock whenever the progress moves.
            Point m = Mask.At(elapsed);
            l.EFMskX = m.x;
            l.EFMskY = m.y;
        }
        MarkFrameDirty();
    }
    void SetFinal() override { L().EFAlpha = 255; }
    bool Finish() override
    {
        if (L().EFAlpha != 255) return false;
        Finished(false);
        return true;
    }

    bool Moving;
    ProgressRate Progress;
    MaskMotion Mask;
};

// The mask moves over the layer at progress 127 until it arrives.
class LayerMskMove : public LayerEffect {
public:
    using LayerEffect::LayerEffect;

protected:
    void Begin() override
    {
        BeginCommon(127);
        ObjLayer& l = L();
        l.EFMskX = Params.MskFrom.x;
        l.EFMskY = Params.MskFrom.y;
        Mask.Start(Params);
    }
    bool Reached() override
    {
        // Finish calls this with RenderLock already held, so the lock must allow re-entry by its
        // own thread.
        CsHold render(RenderLock);
        return L().EFMskX == Params.MskTo.x && L().EFMskY == Params.MskTo.y;
    }
    void Advance(u32 elapsed) override
    {
        Point m = Mask.At(elapsed);
        CsHold render(RenderLock);
        ObjLayer& l = L();
        if ((m.x == l.EFMskX && m.y == l.EFMskY) || !FrameWritable()) return;
        l.EFMskX = m.x;
        l.EFMskY = m.y;
        l.Dirty = 1;
        MarkFrameDirty();
    }
    void SetFinal() override
    {
        // Puts both coordinates exactly on the target, which is what Finish tests before it closes
        // the transition.
        L().EFMskX = Params.MskTo.x;
        L().EFMskY = Params.MskTo.y;
    }
    bool Finish() override
    {
        if (!Reached()) return false;
        // The progress stood at 127 during the move; left there, the next fade would start at 128
        // instead of 0.
        Finished(true);
        return true;
    }

    MaskMotion Mask;
};

} // namespace

std::shared_ptr<GatedEffect> MakeLayerTransition(LayerTransitionKind kind, u32 layer, const EffectParamsRec& params)
{
    switch (kind) {
    case LayerTransitionKind::Fade: return std::make_shared<LayerFade>(layer, params, false);
    case LayerTransitionKind::FadeMskMove: return std::make_shared<LayerFade>(layer, params, true);
    case LayerTransitionKind::MskMove: return std::make_shared<LayerMskMove>(layer, params);
    }
    return nullptr;
}

namespace {
// Indexed by the LayerTransitionKind value, so the order must follow the enum.
const char* const kThreadNames[] = {"EFObjAlphaThread", "EFObjAlphaMskMoveThread", "EFObjMskMoveThread"};
}

bool StartLayerTransition(LayerTransitionKind kind, u32 layer)
{
    return StartGatedEffect(MakeLayerTransition(kind, layer, EffectParams), kThreadNames[u8(kind)]);
}

void AddLayerTransition(EffectStartBatch& batch, LayerTransitionKind kind, u32 layer)
{
    batch.Add(MakeLayerTransition(kind, layer, EffectParams), kThreadNames[u8(kind)]);
}
