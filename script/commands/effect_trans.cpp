// Trans-window tween commands: the window a layer's picture is rendered
// through moves to a target (EffectLS_Trans, EffectLS_AniMoveTrans), or the
// whole picture is rendered at a moving size and angle while it moves
// (EffectLS_TransReSize), from the next commit on. In skip mode the main
// process writes the target at once.
#include "../../effects/layer_tween.h"
#include "../../effects/trans_window.h"
#include "../../gfx/anim_file.h"
#include "../../gfx/cg_file.h"
#include "../../gfx/compositor.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../ani_start.h"
#include "../cg_links.h"
#include "../layer_rules.h"
#include "../layer_trans.h"
#include "../operands.h"
#include "../script_context.h"
#include "commands.h"

namespace {

struct TransOperands {
    u16 Layer = 0;
    u32 Time = 0;
    TransWindow Target;
    u8 Smooth = 0;
    u8 Motion = 0;
};

i32 AtLeastOne(i32 v) { return v < 1 ? 1 : v; }

TransOperands ReadTransTween(ScriptContext& ctx, bool raiseSize)
{
    TransOperands o;
    o.Layer = LayerOperand(ReadArgInt(ctx));
    o.Time = static_cast<u32>(ReadArgInt(ctx));
    o.Target.X = ReadArgInt(ctx);
    o.Target.Y = ReadArgInt(ctx);
    o.Target.W = ReadArgInt(ctx);
    o.Target.H = ReadArgInt(ctx);
    o.Target.Angle = ReadArgInt(ctx);
    o.Smooth = static_cast<u8>(ReadArgInt(ctx));
    o.Motion = static_cast<u8>(ReadArgInt(ctx));
    if (raiseSize) {
        o.Target.W = AtLeastOne(o.Target.W);
        o.Target.H = AtLeastOne(o.Target.H);
    }
    return o;
}

// What the layer shows decides the tween: a frame of an animation file
// whose player runs (the player draws through the moving window), a frame
// of a stopped one, or a picture file. Either state with a picture counts.
// Under RenderLock.
TransKind ChooseTransKind(const ObjLayer& l)
{
    bool anim = false, playing = false;
    for (const ObjHalf& h : l.Half) {
        if (!HalfHasPicture(h)) continue;
        anim = anim || h.SourceIsAnim == 1;
        playing = playing || h.AniMoveMode != 0;
    }
    if (!anim) return TransKind::Picture;
    return playing ? TransKind::Window : TransKind::Frame;
}

// The file the tween renders from, resolved in its folder.
AniMoveStart SourceOf(TransKind kind, const ObjHalf& h)
{
    switch (kind) {
    case TransKind::Frame: return h.FileName[0] ? AniMoveStartFor(h.FileName) : AniMoveStart();
    case TransKind::Picture:
    case TransKind::Resize: return CgFolderFile(h.FileName);
    case TransKind::Window: break;
    }
    return AniMoveStart();
}

// The source decoded for a skip shortcut; false when it cannot be read.
bool LoadSource(TransKind kind, const ObjHalf& h, const AniMoveStart& s, CgBuffer* out)
{
    if (s.File.empty()) return false;
    if (kind == TransKind::Frame) return AnimFileLoadFrame(out, s.File, s.Offset, h.AniMoveFrame);
    return LoadCgFile(out, s.File, s.Offset, s.Size);
}

// The target at once, in skip mode in the main process. Under RenderLock.
void WriteAtOnce(ObjHalf& h, TransKind kind, const TransOperands& o, const AniMoveStart& source)
{
    RedrawHalf(h);
    const TransWindow& t = o.Target;
    if (kind == TransKind::Window) {
        h.Trans = t;
        h.TransRedraw = 1;
        return;
    }
    h.Trans = kind == TransKind::Resize ? TransWindow{0, 0, t.W, t.H, t.Angle} : t;
    CgBuffer loaded;
    if (!LoadSource(kind, h, source, &loaded)) return;
    TransArgs r;
    r.Angle = t.Angle;
    r.Smooth = h.TransSmooth;
    if (kind == TransKind::Resize) {
        r.W = t.W;
        r.H = t.H;
        r.SW = i32(CgWidth(loaded));
        r.SH = i32(CgHeight(loaded));
        if (!RenderIntoHalf(h, &loaded, r)) return;
        // The new size at the corner, grown to the turned picture.
        h.SrcRect = Rect{0, 0, t.W, t.H};
        h.DestRect = Rect{t.X, t.Y, i32(u32(t.X) + u32(t.W)), i32(u32(t.Y) + u32(t.H))};
        FitRectsToTransPicture(h, t.W, t.H);
        return;
    }
    r.W = i32(CgWidth(loaded));
    r.H = i32(CgHeight(loaded));
    r.X = t.X;
    r.Y = t.Y;
    r.SW = t.W;
    r.SH = t.H;
    i64 fromW = CgWidth(h.Cg), fromH = CgHeight(h.Cg);
    if (RenderIntoHalf(h, &loaded, r)) FitRectsToTransPicture(h, fromW, fromH);
}

enum class TransCommand : u8 { Trans, AniMoveTrans, ReSize };

void TransTween(ScriptContext& ctx, TransCommand cmd)
{
    TransOperands o = ReadTransTween(ctx, cmd != TransCommand::AniMoveTrans);
    if (ArgsBad(ctx) || !CheckLayer(ctx, o.Layer)) return;
    EffectStartBatch batch;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(o.Layer);
        TransKind kind = cmd == TransCommand::AniMoveTrans ? TransKind::Window
                         : cmd == TransCommand::ReSize     ? TransKind::Resize
                                                           : ChooseTransKind(l);
        OpenDrawingBatch();
        ObjHalf& h = l.Half[TweenHalfIndex(l)];
        // The half's picture becomes a render of its own: a borrowed one is
        // copied first, as a render releases the picture it replaces.
        MarkHalfRendered(h);
        h.TransSmooth = o.Smooth;
        AniMoveStart source = SourceOf(kind, h);
        if (SkipActive.load() != 0 && ctx.CurProc == 0) {
            WriteAtOnce(h, kind, o, source);
            l.Dirty = 1;
        } else {
            EffectParamsRec& p = EffectParams;
            p.Time = o.Time;
            p.Motion = o.Motion;
            p.Trans = o.Target;
            p.Proc = ctx.CurProc;
            l.EFStop = 0;
            EffectGate = 0;
            AddTransWindowEffect(batch, kind, o.Layer, std::move(source));
        }
    }
    batch.StartAll();
}

} // namespace

void CmdEffectLS_Trans(ScriptContext& c) { TransTween(c, TransCommand::Trans); }
void CmdEffectLS_AniMoveTrans(ScriptContext& c) { TransTween(c, TransCommand::AniMoveTrans); }
void CmdEffectLS_TransReSize(ScriptContext& c) { TransTween(c, TransCommand::ReSize); }
