// Layer transition commands: a transition for one layer (EFObj), for every
// layer changed in the batch (EFAObj) or for a range of layers joined into
// one group led by the lowest (EFGObj), by opacity, through a mask, through
// a moving mask, or a moving mask alone. The transitions start together at
// the next commit.
#include "../../effects/layer_transition.h"
#include "../../gfx/compositor.h"
#include "../../base/locks.h"
#include "../effect_start.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_context.h"
#include "commands.h"

namespace {

enum class Targets : u8 { One, Dirty, Group };
// The operands after the layers: t; m, t, x, y, p; or m, t, x0, y0, x1, y1,
// p, motion.
enum class Shape : u8 { Alpha, Mask, Moving };

struct TransitionArgs {
    u16 A = 0, B = 0, Mask = 0;
    u32 Time = 0;
    Point From, To;
    u32 Parm = 0;
    u8 Motion = 0;
};

TransitionArgs ReadTransitionArgs(ScriptContext& ctx, Targets targets, Shape shape)
{
    TransitionArgs a;
    if (targets != Targets::Dirty) a.A = LayerOperand(ReadArgInt(ctx));
    if (targets == Targets::Group) a.B = LayerOperand(ReadArgInt(ctx));
    if (shape != Shape::Alpha) a.Mask = static_cast<u16>(ReadArgInt(ctx));
    a.Time = static_cast<u32>(ReadArgInt(ctx));
    if (shape == Shape::Mask) {
        a.To.x = ReadArgInt(ctx);
        a.To.y = ReadArgInt(ctx);
    } else if (shape == Shape::Moving) {
        a.From.x = ReadArgInt(ctx);
        a.From.y = ReadArgInt(ctx);
        a.To.x = ReadArgInt(ctx);
        a.To.y = ReadArgInt(ctx);
    }
    if (shape != Shape::Alpha) a.Parm = static_cast<u32>(ReadArgInt(ctx));
    if (shape == Shape::Moving) a.Motion = static_cast<u8>(ReadArgInt(ctx));
    return a;
}

// Joins layers lo+1..hi to lo's group and marks lo changed when any member
// is. Under RenderLock.
void JoinGroup(u16 lo, u16 hi)
{
    bool dirty = false;
    for (u32 i = lo; i <= hi; ++i) dirty = dirty || LayerAt(u16(i)).Dirty;
    if (dirty) LayerAt(lo).Dirty = 1;
    LayerAt(lo).Joined = 0;
    for (u32 i = u32(lo) + 1; i <= hi; ++i) LayerAt(u16(i)).Joined = 1;
}

void LayerTransitionCommand(ScriptContext& ctx, Targets targets, Shape shape, LayerTransitionKind kind)
{
    TransitionArgs a = ReadTransitionArgs(ctx, targets, shape);
    if (ArgsBad(ctx)) return;
    if (targets != Targets::Dirty && !CheckLayer(ctx, a.A)) return;
    if (targets == Targets::Group && !CheckLayer(ctx, a.B)) return;
    if (shape != Shape::Alpha && !CheckEffectMask(ctx, a.Mask)) return;
    if (!TransitionStartAllowed(ctx)) return;

    // The machines are prepared under the lock and their threads started
    // after it, so that many changed layers do not hold it long.
    EffectStartBatch batch;
    CsLockEnter(RenderLock);
    OpenDrawingBatch();
    EffectParamsRec& p = EffectParams;
    p.Time = a.Time;
    p.Mode = shape == Shape::Alpha ? kEfFade : kEfRule;
    p.Proc = ctx.CurProc;
    if (shape != Shape::Alpha) {
        // The plain opacity forms leave the mask fields as they were.
        p.MskNo = a.Mask;
        p.MskTo = a.To;
        p.MskParm = a.Parm;
    }
    if (shape == Shape::Moving) {
        p.MskFrom = a.From;
        p.Motion = a.Motion;
    }
    EffectGate = 0;
    switch (targets) {
    case Targets::One: AddLayerTransition(batch, kind, a.A); break;
    case Targets::Dirty:
        for (u32 i = 0; i < TheCompositor.LayerCount; ++i)
            if (TheCompositor.LayerArray[i].Dirty) AddLayerTransition(batch, kind, i);
        break;
    case Targets::Group: {
        u16 lo = a.A < a.B ? a.A : a.B, hi = a.A < a.B ? a.B : a.A;
        JoinGroup(lo, hi);
        AddLayerTransition(batch, kind, lo);
        break;
    }
    }
    CsLockLeave(RenderLock);
    batch.StartAll();
}

} // namespace

void CmdEFObjAlpha(ScriptContext& c) { LayerTransitionCommand(c, Targets::One, Shape::Alpha, LayerTransitionKind::Fade); }
void CmdEFObjAlphaMsk(ScriptContext& c) { LayerTransitionCommand(c, Targets::One, Shape::Mask, LayerTransitionKind::Fade); }
void CmdEFObjAlphaMskMove(ScriptContext& c)
{
    LayerTransitionCommand(c, Targets::One, Shape::Moving, LayerTransitionKind::FadeMskMove);
}
void CmdEFObjMskMove(ScriptContext& c) { LayerTransitionCommand(c, Targets::One, Shape::Moving, LayerTransitionKind::MskMove); }
void CmdEFAObjAlpha(ScriptContext& c) { LayerTransitionCommand(c, Targets::Dirty, Shape::Alpha, LayerTransitionKind::Fade); }
void CmdEFAObjAlphaMsk(ScriptContext& c) { LayerTransitionCommand(c, Targets::Dirty, Shape::Mask, LayerTransitionKind::Fade); }
void CmdEFAObjAlphaMskMove(ScriptContext& c)
{
    LayerTransitionCommand(c, Targets::Dirty, Shape::Moving, LayerTransitionKind::FadeMskMove);
}
void CmdEFAObjMskMove(ScriptContext& c)
{
    LayerTransitionCommand(c, Targets::Dirty, Shape::Moving, LayerTransitionKind::MskMove);
}
void CmdEFGObjAlpha(ScriptContext& c) { LayerTransitionCommand(c, Targets::Group, Shape::Alpha, LayerTransitionKind::Fade); }
void CmdEFGObjAlphaMsk(ScriptContext& c) { LayerTransitionCommand(c, Targets::Group, Shape::Mask, LayerTransitionKind::Fade); }
void CmdEFGObjAlphaMskMove(ScriptContext& c)
{
    LayerTransitionCommand(c, Targets::Group, Shape::Moving, LayerTransitionKind::FadeMskMove);
}
void CmdEFGObjMskMove(ScriptContext& c)
{
    LayerTransitionCommand(c, Targets::Group, Shape::Moving, LayerTransitionKind::MskMove);
}
