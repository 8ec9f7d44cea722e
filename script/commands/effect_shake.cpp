// Shake commands: a layer (ObjShake, ObjShakeEx) or the whole picture
// (Shake, ShakeBC, ShakeEx, ShakeBCEx) moves through a list of offsets and
// back to rest from the next commit on. The script gives the waypoints as
// triples (duration, x, y), or the Ex forms generate them from an amplitude
// and a period per axis and a length in ms. The Shake forms fill the border
// the picture uncovers with the picture tiled, the BC forms with the
// background colour.
#include "../../effects/shake.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_context.h"
#include "commands.h"

namespace {

ShakeList ReadTriples(ScriptContext& ctx)
{
    std::vector<ShakeWaypoint> points;
    while (!ctx.Cmd.ArgFatal && HasMoreArgs(ctx)) {
        ShakeWaypoint w;
        w.Duration = static_cast<u32>(ReadArgInt(ctx));
        w.Dx = ReadArgInt(ctx);
        w.Dy = ReadArgInt(ctx);
        points.push_back(w);
    }
    return ShakeList(std::move(points));
}

ShakeGenerator ReadGenerated(ScriptContext& ctx)
{
    i32 ax = ReadArgInt(ctx);
    u32 px = static_cast<u32>(ReadArgInt(ctx));
    i32 ay = ReadArgInt(ctx);
    u32 py = static_cast<u32>(ReadArgInt(ctx));
    u32 length = static_cast<u32>(ReadArgInt(ctx));
    return ShakeGenerator(ax, px, ay, py, length);
}

// The explicit forms run in every process but the main one in skip mode.
bool SkippedInMain(const ScriptContext& ctx) { return SkipActive.load() != 0 && ctx.CurProc == 0; }
// The generated forms run only in the main process outside skip mode.
bool GeneratedRuns(const ScriptContext& ctx) { return ctx.CurProc == 0 && SkipActive.load() == 0; }

// Hands the list to a new shake machine under RenderLock with the batch
// opened; the thread starts once the lock is left.
void StartShake(ScriptContext& ctx, bool screen, u16 layer, u8 brush, ShakeList list)
{
    EffectStartBatch batch;
    {
        CsHold render(RenderLock);
        OpenDrawingBatch();
        EffectParams.Proc = ctx.CurProc;
        EffectParams.ShakeBrush = brush;
        EffectGate = 0;
        if (screen) AddScreenShake(batch, std::move(list));
        else AddLayerShake(batch, layer, std::move(list));
    }
    batch.StartAll();
}

void ScreenShakeListed(ScriptContext& ctx, u8 brush)
{
    ShakeList list = ReadTriples(ctx);
    if (ArgsBad(ctx) || SkippedInMain(ctx)) return;
    StartShake(ctx, true, 0, brush, std::move(list));
}

void ScreenShakeGenerated(ScriptContext& ctx, u8 brush)
{
    ShakeGenerator g = ReadGenerated(ctx);
    if (ArgsBad(ctx) || !GeneratedRuns(ctx)) return;
    StartShake(ctx, true, 0, brush, ShakeList(g));
}

constexpr u8 kBrushPicture = 1, kBrushColour = 0;

} // namespace

void CmdObjShake(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    ShakeList list = ReadTriples(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || SkippedInMain(ctx)) return;
    StartShake(ctx, false, layer, kBrushColour, std::move(list));
}

void CmdObjShakeEx(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    ShakeGenerator g = ReadGenerated(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !GeneratedRuns(ctx)) return;
    StartShake(ctx, false, layer, kBrushColour, ShakeList(g));
}

void CmdShake(ScriptContext& ctx) { ScreenShakeListed(ctx, kBrushPicture); }
void CmdShakeBC(ScriptContext& ctx) { ScreenShakeListed(ctx, kBrushColour); }
void CmdShakeEx(ScriptContext& ctx) { ScreenShakeGenerated(ctx, kBrushPicture); }
void CmdShakeBCEx(ScriptContext& ctx) { ScreenShakeGenerated(ctx, kBrushColour); }
