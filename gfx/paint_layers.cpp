// The paint pass's layer walk: layers are taken by groups (a layer and the
// layers joined to it), each group that meets the update area is drawn
// into the back buffer, or through the work buffer and blended by the
// group start's transition; a group whose transition has ended moves its
// changed states on screen.
#include <utility>

#include "blit.h"
#include "blit_clip.h"
#include "compositor.h"
#include "paint.h"
#include "../base/threads.h"

namespace {

Rect Moved(const Rect& clip, const Rect& from, const Rect& to)
{
    return Rect{FitI32(i64(clip.left) - from.left + to.left), FitI32(i64(clip.top) - from.top + to.top),
                FitI32(i64(clip.right) - from.right + to.right), FitI32(i64(clip.bottom) - from.bottom + to.bottom)};
}

// The area BltOpaque covers: it clips as the layer blit does for a picture
// at origin (0, 0).
Rect OpaqueDrawn(const CgBuffer& dest, i32 x, i32 y, const CgBuffer& src, const Rect& srcRect)
{
    UnscaledClip c = ClipUnscaled(dest, x, y, src, srcRect);
    if (RectIsEmpty(c.I)) return Rect();
    return Rect{c.X, c.Y, FitI32(i64(c.X) + c.I.right - c.I.left), FitI32(i64(c.Y) + c.I.bottom - c.I.top)};
}

// What a blitter reports as drawn for a layer state, without drawing it
// (a state under the frame's covering layer).
Rect DrawnArea(const CgBuffer& into, const ObjHalf& h, LayerBlitter b, const Rect& clip, const Rect& src)
{
    switch (b) {
    case LayerBlitter::Opaque: return OpaqueDrawn(into, clip.left, clip.top, h.Cg, src);
    case LayerBlitter::LayerPlain:
    case LayerBlitter::Layer: {
        UnscaledClip c = ClipUnscaled(into, clip.left, clip.top, h.Cg, src);
        return Rect{c.X, c.Y, FitI32(i64(c.X) + c.I.right - c.I.left), FitI32(i64(c.Y) + c.I.bottom - c.I.top)};
    }
    default: break;
    }
    Rect drawn = Intersect(ScaledDrawnArea(into, h.EffDest, h.Cg, h.EffSrc), clip);
    return RectIsEmpty(drawn) ? Rect() : drawn;
}

bool GroupHasEffect(const ObjLayer& start) { return start.EFMode != kEfNone || start.Half[0].EFSCount != 0; }

// Step a of a member: its clip rectangles for this frame and whether it
// meets the update area.
void ClipMember(ObjLayer& l, const Rect& pending)
{
    l.DrawnThisFrame = 0;
    if (!l.Shown && !l.Held) return;
    for (int half = 1; half >= 0; --half) {
        ObjHalf& h = l.Half[half];
        if (!HalfHasPicture(h)) continue;
        Rect redraw;
        GetLayerRedrawRect(&redraw, &h);
        if (!RectIsEmpty(Intersect(redraw, pending))) l.DrawnThisFrame = 1;
        // Clipped whether or not it meets the area, so that no state is
        // ever drawn through the clips of an earlier frame.
        Rect clip = Intersect(pending, h.EffDest);
        l.ClipRects[ClipDestOf(half)] = clip;
        l.ClipRects[ClipSrcOf(half)] = HalfScaled(h) ? h.EffSrc : Moved(clip, h.EffDest, h.EffSrc);
    }
}

// Half[0] moved into Half[1] with its clips; Half[0] keeps no picture.
void MoveToBack(ObjLayer& l)
{
    l.Half[1] = l.Half[0];
    l.ClipRects[kClipSrc1] = l.ClipRects[kClipSrc0];
    l.ClipRects[kClipDest1] = l.ClipRects[kClipDest0];
    l.Half[0].Cg = CgBuffer();
    l.Half[0].UnrotatedCg = CgBuffer();
    l.Half[0].CgSlotNo = l.Half[0].UnrotatedSlotNo = kSlotOwned;
}

// Half[1] as a copy of Half[0]: pictures the state owns are copied, a
// borrowed one is shared with its CG buffer as before.
void CopyToBack(ObjLayer& l)
{
    ObjHalf& from = l.Half[0];
    ObjHalf& to = l.Half[1];
    to = from;
    l.ClipRects[kClipSrc1] = l.ClipRects[kClipSrc0];
    l.ClipRects[kClipDest1] = l.ClipRects[kClipDest0];
    if (from.CgSlotNo < 0) {
        to.Cg = CgBuffer();
        CopyCg(&to.Cg, &from.Cg);
    }
    if (from.UnrotatedSlotNo < 0) {
        to.UnrotatedCg = CgBuffer();
        if (from.UnrotatedCg.Block) CopyCg(&to.UnrotatedCg, &from.UnrotatedCg);
    }
}

void DrawInto(CgBuffer* into, ObjLayer& l, int half, Rect* a, Rect* b = nullptr)
{
    Rect drawn;
    DrawLayerHalf(into, l, half, &drawn);
    *a = RectUnion(*a, drawn);
    if (b) *b = RectUnion(*b, drawn);
}

void CopyBackToWork(const Rect& area)
{
    Compositor& c = TheCompositor;
    if (!RectIsEmpty(area)) BltOpaque(c.WorkCg, area.left, area.top, c.BackBufferCg, &area);
}

// A group of two or more layers (no whole-screen effect).
void ComposeGroup(u32 first, u32 last, bool effect)
{
    Compositor& c = TheCompositor;
    ObjLayer* layers = c.LayerArray.get();
    c.GroupComposed = 1;
    CopyCgPixels(c.WorkCg, c.BackBufferCg);
    for (u32 m = first; m <= last; ++m) {
        ObjLayer& l = layers[m];
        if (!l.DrawnThisFrame) continue;
        l.Held = 1;
        if (HalfHasPicture(l.Half[0]) && !HalfHasPicture(l.Half[1]) && effect && l.Shown) {
            if (l.ShownBefore) CopyToBack(l);
            else MoveToBack(l);
        }
        if (HalfHasPicture(l.Half[1]) && l.Shown) {
            if (HalfHasPicture(l.Half[0]) && l.Half[0].EFSCount && l.EFMode == kEfNone)
                DrawInto(c.WorkCg, l, 0, &c.FrameDrawn, &c.GroupArea);
            DrawInto(c.WorkCg, l, 1, &c.FrameDrawn, &c.GroupArea);
        } else if (!effect && l.Shown && HalfHasPicture(l.Half[0])) {
            // A shown member without a changed state looks as it does on
            // screen; left out of the work buffer, the group's copy onto the
            // back buffer would wipe it out.
            DrawInto(c.WorkCg, l, 0, &c.FrameDrawn, &c.GroupArea);
        }
    }
    for (u32 m = first; m <= last; ++m)
        if (layers[m].DrawnThisFrame) DrawInto(c.BackBufferCg, layers[m], 0, &c.FrameDrawn, &c.GroupNewArea);
    // A member without a changed state keeps the picture just drawn.
    for (u32 m = first; m <= last; ++m)
        if (layers[m].DrawnThisFrame && HalfHasPicture(layers[m].Half[1]) && !effect) ObjLayerEndTransition(layers[m]);
}

// A single layer, or any layer while a whole-screen effect runs. False when
// the layer is done without a blend.
bool ComposeSingle(ObjLayer& l, bool effect, bool screenEffect)
{
    Compositor& c = TheCompositor;
    l.Held = 1;
    bool moved = false;
    if (!HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0]) && effect && l.Shown && !l.ShownBefore) {
        MoveToBack(l);
        moved = true;
    }
    bool drawnUnder = false;
    if (HalfHasPicture(l.Half[1]) && l.Shown) {
        c.GroupComposed = 1;
        if (!screenEffect) {
            c.GroupArea = l.ClipRects[kClipDest1];
            if (HalfHasPicture(l.Half[0])) c.GroupArea = RectUnion(c.GroupArea, l.ClipRects[kClipDest0]);
            CopyBackToWork(c.GroupArea);
        }
        // The area of the state drawn beneath stays in the group's area, so
        // that the copy back shows it.
        if (HalfHasPicture(l.Half[0]) && l.Half[0].EFSCount && l.EFMode == kEfNone) {
            DrawInto(c.WorkCg, l, 0, &c.GroupArea);
            drawnUnder = true;
        }
        DrawInto(c.WorkCg, l, 1, &c.GroupArea);
        c.FrameDrawn = RectUnion(c.FrameDrawn, c.GroupArea);
    } else if (screenEffect) {
        if (HalfHasPicture(l.Half[0]) && l.Shown) DrawInto(c.WorkCg, l, 0, &c.FrameDrawn);
        return false;
    }
    if (!screenEffect) {
        if (HalfHasPicture(l.Half[0]) && !drawnUnder) {
            if (!l.Shown) {
                c.GroupArea = l.ClipRects[kClipDest0];
                CopyBackToWork(c.GroupArea);
                c.GroupComposed = 1;
            }
            DrawInto(c.BackBufferCg, l, 0, &c.GroupNewArea);
            c.FrameDrawn = RectUnion(c.FrameDrawn, c.GroupNewArea);
        }
        if (!c.GroupComposed) return false;
    }
    if ((HalfHasPicture(l.Half[1]) && !effect) || moved) ObjLayerEndTransition(l);
    return true;
}

void JoinedCleared(u32 first, u32 last)
{
    for (u32 m = first + 1; m <= last; ++m) TheCompositor.LayerArray[m].Joined = 0;
}

// The work buffer's group area blended onto the back buffer by the group
// start's transition mode.
void BlendGroup(u32 first, u32 last)
{
    Compositor& c = TheCompositor;
    ObjLayer& start = c.LayerArray[first];
    c.GroupComposed = 0;
    Rect& a = c.GroupArea;
    a = RectUnion(a, c.GroupNewArea);
    const MskBuffer* rule = UsableMask(start.EFMskNo);
    u8 status = kBlitMixed;
    switch (start.EFMode) {
    case kEfNone:
        if (!RectIsEmpty(a)) BltOpaque(c.BackBufferCg, a.left, a.top, c.WorkCg, &a);
        for (u32 m = first; m <= last; ++m) c.LayerArray[m].ShownBefore = c.LayerArray[m].Shown;
        JoinedCleared(first, last);
        return;
    case kEfFade:
    case kEfRule:
        if (start.EFMode == kEfRule && rule)
            BltRulePlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, rule, start.EFMskX, start.EFMskY,
                         start.EFMskParm, start.EFAlpha, &status);
        else
            BltLayerPlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, start.EFAlpha, nullptr, &status);
        c.BlitStatus = status;
        if (status == kBlitReached || status == kBlitEmptyArea) {
            start.EFAlpha = 255;
            JoinedCleared(first, last);
        }
        c.BlendPresent = 1;
        return;
    case kEfRuleHeld:
        if (rule)
            BltRulePlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, rule, start.EFMskX, start.EFMskY,
                         start.EFMskParm, start.EFAlpha, nullptr);
        else
            BltLayerPlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, start.EFAlpha, nullptr, nullptr);
        c.BlendPresent = 1;
        return;
    default: return;
    }
}

// A group none of whose members is visible any more.
void DropGroup(u32 first, u32 last, bool screenEffect)
{
    Compositor& c = TheCompositor;
    for (u32 m = first; m <= last; ++m) {
        ObjLayer& l = c.LayerArray[m];
        if (!l.Held) continue;
        l.ShownBefore = 0;
        l.Held = 0;
        if (HalfHasPicture(l.Half[1])) ObjLayerEndTransition(l);
        if (screenEffect) c.FrameDrawn = RectUnion(c.FrameDrawn, l.ClipRects[kClipDest0]);
    }
}

} // namespace

const MskBuffer* UsableMask(u32 no)
{
    Compositor& c = TheCompositor;
    if (no >= c.MskCount || !c.MskTable[no].Msk.Block) return nullptr;
    return &c.MskTable[no].Msk;
}

void DrawLayerHalf(CgBuffer* into, ObjLayer& l, int half, Rect* drawn)
{
    *drawn = Rect();
    ObjHalf& h = l.Half[half];
    const Rect& clip = l.ClipRects[ClipDestOf(half)];
    if (!HalfHasPicture(h) || RectIsEmpty(clip)) return;
    const Rect& src = l.ClipRects[ClipSrcOf(half)];
    CgHeader hd = ReadCgHeader(h.Cg);
    LayerBlitter b = ChooseLayerBlitter(HalfScaled(h), h.Smooth != 0, h.Colour, h.Cg.Mask != nullptr, h.Opacity);
    // The row copy does not place the picture at its origin; the plain blend
    // copies the same bytes at opacity 255 and does.
    if (b == LayerBlitter::Opaque && (hd.OriginX || hd.OriginY)) b = LayerBlitter::LayerPlain;
    Compositor& c = TheCompositor;
    if (into == c.BackBufferCg && PaintCoverLayer != kNoCoverLayer && u32(&l - c.LayerArray.get()) < PaintCoverLayer) {
        *drawn = DrawnArea(*into, h, b, clip, src);
        return;
    }
    Rect scaled;
    switch (b) {
    case LayerBlitter::Opaque:
        BltOpaque(into, clip.left, clip.top, &h.Cg, &src);
        *drawn = OpaqueDrawn(*into, clip.left, clip.top, h.Cg, src);
        return;
    case LayerBlitter::LayerPlain: BltLayerPlain(into, clip.left, clip.top, &h.Cg, &src, h.Opacity, drawn, nullptr); return;
    case LayerBlitter::Layer:
        BltLayer(into, clip.left, clip.top, &h.Cg, &src, h.Opacity, h.Colour, 0, drawn, nullptr);
        return;
    case LayerBlitter::ScaledPlain:
        BltScaledPlain(into, &h.EffDest, &h.Cg, &h.EffSrc, h.Opacity, &scaled, nullptr, &clip);
        break;
    case LayerBlitter::Scaled:
        BltScaled(into, &h.EffDest, &h.Cg, &h.EffSrc, h.Opacity, h.Colour, 0, &scaled, nullptr, &clip);
        break;
    case LayerBlitter::ScaledSmoothPlain:
        BltScaledSmoothPlain(into, &h.EffDest, &h.Cg, &h.EffSrc, h.Opacity, &scaled, nullptr, &clip);
        break;
    case LayerBlitter::ScaledSmooth:
        BltScaledSmooth(into, &h.EffDest, &h.Cg, &h.EffSrc, h.Opacity, h.Colour, 0, &scaled, nullptr, &clip);
        break;
    }
    // A scaled blit reports its whole destination; only the clip was drawn.
    *drawn = Intersect(scaled, clip);
    if (RectIsEmpty(*drawn)) *drawn = Rect();
}

void ComposeLayers(u32 n)
{
    Compositor& c = TheCompositor;
    ObjLayer* layers = c.LayerArray.get();
    bool screenEffect = c.ScreenEffectOn.load() != 0;
    c.LayersComposedForEffect = 1;
    c.FrameDrawn = Rect();
    c.GroupComposed = 0;
    for (u32 i = 0; i < n;) {
        u32 first = i, last = i;
        if (!screenEffect)
            while (last + 1 < c.LayerCount && layers[last + 1].Joined) ++last;
        i = last + 1;
        bool effect = GroupHasEffect(layers[first]);
        bool meets = false, visible = false;
        for (u32 m = first; m <= last; ++m) {
            ObjLayer& l = layers[m];
            ClipMember(l, c.PendingDirtyRect);
            meets = meets || l.DrawnThisFrame;
            visible = visible || l.Shown || (effect && l.Held);
        }
        if (!meets) continue;
        c.GroupNewArea = c.GroupArea = Rect();
        bool blended;
        if (!visible) {
            DropGroup(first, last, screenEffect);
            blended = true;
        } else if (last > first) {
            ComposeGroup(first, last, effect);
            BlendGroup(first, last);
            blended = true;
        } else if (screenEffect) {
            // The whole-screen effect brings a shown layer on screen as it
            // brings the new screen: its visibility change is complete, so
            // that a picture loaded into it next waits beside the one shown
            // and a layer transition blends from it.
            ComposeSingle(layers[first], effect, true);
            blended = layers[first].Shown != 0;
        } else {
            blended = ComposeSingle(layers[first], effect, false);
            if (blended && c.GroupComposed) BlendGroup(first, last);
            else blended = false;
        }
        if (blended && layers[last].EFCount == 0) layers[last].ShownBefore = layers[last].Shown;
    }
    // ShownBefore and the states a transition's end moved reach the
    // animation players that sleep until their entry is due.
    WakeAniPlayers();
}
