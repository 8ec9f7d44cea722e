// Layer tween commands: the opacity, colours, destination or source
// rectangle, the corner of one, or the rotation angle of one layer (EFS) or
// of every selected layer (EFAS) move to a target over time from the next
// commit on. In skip mode the main process writes the target at once.
#include "../../effects/layer_tween.h"
#include "../../gfx/compositor.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_context.h"
#include "commands.h"

namespace {

// What the command reads after its layer or mask.
struct TweenArgs {
    u16 Target = 0; // layer, or the ObjStockMask of the EFAS forms
    u32 Time = 0;
    i32 V[kColourParams] = {};
    u8 Motion = 0;
};

enum class Aim : u8 { Absolute, Offset };

size_t ValueCount(TweenProp p)
{
    switch (p) {
    case TweenProp::Opacity:
    case TweenProp::Spin: return 1;
    case TweenProp::Colour: return kColourParams;
    case TweenProp::DestRect:
    case TweenProp::SrcRect: return 4;
    case TweenProp::DestArc:
    case TweenProp::SrcArc: return 3;
    default: return 2;
    }
}

bool HasMotion(TweenProp p) { return p != TweenProp::Opacity && p != TweenProp::Colour; }
bool IsDestProp(TweenProp p) { return p == TweenProp::DestRect || p == TweenProp::DestPos || p == TweenProp::DestArc; }
bool IsArcProp(TweenProp p) { return p == TweenProp::DestArc || p == TweenProp::SrcArc; }

// Writes the target into the state at once (the skip shortcut and the
// unused layers of the EFAS forms): an arc turns the rectangle by its full
// angle from where it stands. Under RenderLock.
void WriteAtOnce(ObjHalf& h, TweenProp p, const i32* v)
{
    if (p == TweenProp::Spin) {
        WriteSpinAngle(h, f64(v[0]));
        return;
    }
    if (!IsArcProp(p)) {
        WriteTweenValues(h, p, v);
        return;
    }
    Rect& r = IsDestProp(p) ? h.DestRect : h.SrcRect;
    r = TurnRect(r, v[0], v[1], v[2]);
}

TweenArgs ReadTweenArgs(ScriptContext& ctx, TweenProp p)
{
    TweenArgs a;
    a.Target = static_cast<u16>(ReadArgInt(ctx));
    a.Time = static_cast<u32>(ReadArgInt(ctx));
    for (size_t i = 0; i < ValueCount(p); ++i) a.V[i] = ReadArgInt(ctx);
    if (HasMotion(p)) a.Motion = static_cast<u8>(ReadArgInt(ctx));
    return a;
}

bool LayerInUse(const ObjLayer& l) { return l.Shown || l.ShownNext || l.ShownBefore || LayerHasPicture(l); }

ObjHalf& ActiveHalf(ObjLayer& l) { return l.Half[TweenHalfIndex(l)]; }

i32 Plus(i32 a, i32 b) { return i32(u32(a) + u32(b)); }

// The target of the command on `half`: the values as given, or its
// present rectangle or corner moved by them. A rectangle form whose target
// keeps the present size moves the corner instead.
struct Aimed {
    TweenProp Prop;
    i32 V[kColourParams];
};

Aimed AimAt(TweenProp p, Aim aim, const TweenArgs& a, const ObjHalf& h)
{
    Aimed t{p, {}};
    for (size_t i = 0; i < kColourParams; ++i) t.V[i] = a.V[i];
    if (p == TweenProp::Opacity || p == TweenProp::Colour || p == TweenProp::Spin || IsArcProp(p)) return t;
    const Rect& r = IsDestProp(p) ? h.DestRect : h.SrcRect;
    if (aim == Aim::Offset) {
        t.V[0] = Plus(r.left, a.V[0]);
        t.V[1] = Plus(r.top, a.V[1]);
        if (ValueCount(p) == 4) {
            t.V[2] = Plus(r.right, a.V[2]);
            t.V[3] = Plus(r.bottom, a.V[3]);
        }
    }
    if (ValueCount(p) == 4 && i32(u32(t.V[2]) - u32(t.V[0])) == i32(u32(r.right) - u32(r.left)) &&
        i32(u32(t.V[3]) - u32(t.V[1])) == i32(u32(r.bottom) - u32(r.top)))
        t.Prop = p == TweenProp::DestRect ? TweenProp::DestPos : TweenProp::SrcPos;
    return t;
}

// A destination write, or a turn of a picture, adds the state's present
// area to the update first.
void RedrawIfDest(TweenProp p, const ObjHalf& h)
{
    if (!IsDestProp(p) && !(p == TweenProp::Spin && HalfHasPicture(h))) return;
    Rect old;
    GetLayerRedrawRect(&old, &h);
    AddDirtyRect(&old);
}

void FillParams(const Aimed& t, u32 time, u8 motion, u16 proc)
{
    EffectParamsRec& p = EffectParams;
    p.Time = time;
    p.Motion = motion;
    p.Proc = proc;
    switch (t.Prop) {
    case TweenProp::Opacity: p.Alpha = u8(t.V[0]); break;
    case TweenProp::Colour:
        for (size_t i = 0; i < kColourParams; ++i) p.Color[i] = i16(t.V[i]);
        break;
    case TweenProp::Spin: p.SpinAngle = t.V[0]; break;
    case TweenProp::DestArc:
    case TweenProp::SrcArc:
        p.SpinAngle = t.V[0];
        p.SpinX = t.V[1];
        p.SpinY = t.V[2];
        break;
    default: {
        Rect& r = IsDestProp(t.Prop) ? p.DestRect : p.ScrRect;
        r.left = t.V[0];
        r.top = t.V[1];
        if (ValueCount(t.Prop) == 4) {
            r.right = t.V[2];
            r.bottom = t.V[3];
        }
        break;
    }
    }
}

bool SkipShortcut(const ScriptContext& ctx) { return SkipActive.load() != 0 && ctx.CurProc == 0; }

void TweenOne(ScriptContext& ctx, TweenProp prop, Aim aim)
{
    TweenArgs a = ReadTweenArgs(ctx, prop);
    if (ArgsBad(ctx) || !CheckLayer(ctx, a.Target)) return;
    EffectStartBatch batch;
    CsLockEnter(RenderLock);
    OpenDrawingBatch();
    ObjLayer& l = LayerAt(a.Target);
    ObjHalf& h = ActiveHalf(l);
    Aimed t = AimAt(prop, aim, a, h);
    if (SkipShortcut(ctx)) {
        RedrawIfDest(t.Prop, h);
        WriteAtOnce(h, t.Prop, t.V);
        l.Dirty = 1;
    } else {
        FillParams(t, a.Time, a.Motion, ctx.CurProc);
        l.EFStop = 0;
        EffectGate = 0;
        AddLayerTween(batch, t.Prop, a.Target);
    }
    CsLockLeave(RenderLock);
    batch.StartAll();
}

void TweenSelected(ScriptContext& ctx, TweenProp prop, Aim aim)
{
    TweenArgs a = ReadTweenArgs(ctx, prop);
    if (ArgsBad(ctx)) return;
    EffectStartBatch batch;
    CsLockEnter(RenderLock);
    OpenDrawingBatch();
    bool skip = SkipShortcut(ctx);
    if (!skip) EffectGate = 0;
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
        if (!LayerSelected(a.Target, i)) continue;
        ObjLayer& l = TheCompositor.LayerArray[i];
        bool inUse = LayerInUse(l);
        if (skip || !inUse) {
            // An unused layer takes the change in its second state.
            ObjHalf& h = skip ? ActiveHalf(l) : l.Half[1];
            Aimed t = AimAt(prop, aim, a, h);
            if (skip) RedrawIfDest(t.Prop, h);
            WriteAtOnce(h, t.Prop, t.V);
            if (skip && inUse) l.Dirty = 1;
            continue;
        }
        Aimed t = AimAt(prop, aim, a, ActiveHalf(l));
        FillParams(t, a.Time, a.Motion, ctx.CurProc);
        l.EFStop = 0;
        AddLayerTween(batch, t.Prop, u16(i));
    }
    CsLockLeave(RenderLock);
    batch.StartAll();
}

} // namespace

void CmdEFSObjAlpha(ScriptContext& c) { TweenOne(c, TweenProp::Opacity, Aim::Absolute); }
void CmdEFSObjColor(ScriptContext& c) { TweenOne(c, TweenProp::Colour, Aim::Absolute); }
void CmdEFASObjColor(ScriptContext& c) { TweenSelected(c, TweenProp::Colour, Aim::Absolute); }
void CmdEFSObjRectDest(ScriptContext& c) { TweenOne(c, TweenProp::DestRect, Aim::Absolute); }
void CmdEFSObjRectScr(ScriptContext& c) { TweenOne(c, TweenProp::SrcRect, Aim::Absolute); }
void CmdEFSObjRectDestOffset(ScriptContext& c) { TweenOne(c, TweenProp::DestRect, Aim::Offset); }
void CmdEFSObjRectScrOffset(ScriptContext& c) { TweenOne(c, TweenProp::SrcRect, Aim::Offset); }
void CmdEFASObjRectDestOffset(ScriptContext& c) { TweenSelected(c, TweenProp::DestRect, Aim::Offset); }
void CmdEFASObjRectScrOffset(ScriptContext& c) { TweenSelected(c, TweenProp::SrcRect, Aim::Offset); }
void CmdEFSObjPosDest(ScriptContext& c) { TweenOne(c, TweenProp::DestPos, Aim::Absolute); }
void CmdEFSObjPosScr(ScriptContext& c) { TweenOne(c, TweenProp::SrcPos, Aim::Absolute); }
void CmdEFSObjPosDestOffset(ScriptContext& c) { TweenOne(c, TweenProp::DestPos, Aim::Offset); }
void CmdEFSObjPosScrOffset(ScriptContext& c) { TweenOne(c, TweenProp::SrcPos, Aim::Offset); }
void CmdEFASObjPosDestOffset(ScriptContext& c) { TweenSelected(c, TweenProp::DestPos, Aim::Offset); }
void CmdEFASObjPosScrOffset(ScriptContext& c) { TweenSelected(c, TweenProp::SrcPos, Aim::Offset); }
void CmdEFSObjPosSpinDest(ScriptContext& c) { TweenOne(c, TweenProp::DestArc, Aim::Absolute); }
void CmdEFSObjPosSpinScr(ScriptContext& c) { TweenOne(c, TweenProp::SrcArc, Aim::Absolute); }
void CmdEFSObjSpin(ScriptContext& c) { TweenOne(c, TweenProp::Spin, Aim::Absolute); }
