// The commit of the drawing batch (frame_commit.h), shared by Disp and
// DispWait, the message window and the choice commands.
#include "frame_commit.h"

#include "../effects/effects.h"
#include "../gfx/compositor.h"
#include "../base/locks.h"
#include "script_context.h"
#include "script_state.h"

void CommitLayerState(ScriptContext& ctx, bool resetTimers)
{
    CsHold render(RenderLock);
    Compositor& c = TheCompositor;
    u32 top = 0;
    for (u32 i = 0; i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        if (l.ShownNext != l.Shown) {
            l.ShownBefore = l.Shown;
            l.Shown = l.ShownNext;
        }
        if (resetTimers && l.TimerReset) {
            l.TimerReset = 0;
            TimerReset(l.LayerTimer);
        }
        if (l.Shown || l.ShownBefore) top = i;
    }
    c.TopLayer = top;
    if (ctx.ScreenEffectPending == kScreenEffectPlain && c.BackBufferCg) {
        // The presenters read the back buffer under PaintLock.
        CsHold paint(PaintLock);
        if (c.ScreenEffectOn.load()) CopyCgPixels(c.BackBufferCg, c.WorkCg);
        CopyCgPixels(&c.ScreenSnapshotCg, c.BackBufferCg);
    }
    RunOn = 0;
    // A commit without a new whole-screen effect ends the one on show: the
    // next frame is composed whole, not only where the layers changed, or
    // the rest of the screen would keep the blend of this moment.
    if (c.ScreenEffectOn.load() && ctx.ScreenEffectPending == 0) MarkScreenDirty();
    c.ScreenEffectOn = ctx.ScreenEffectPending;
    ctx.ScreenEffectPending = 0;
    c.LayersComposedForEffect = 0;
    c.DispDone = 1;
    OpenEffectGate();
}

void CommitFrame(ScriptContext& ctx, bool resetTimers)
{
    {
        CsHold render(RenderLock);
        CommitLayerState(ctx, resetTimers);
        UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
    }
    WaitFrameCommit();
    // The batch is committed: no process owns one now.
    ctx.BatchProc = -1;
}

bool DrawingBatchOpen()
{
    return (FrameBytesNow() & (kFrameOpen | kFrameCommit)) == kFrameOpen || RunOn.load() == 1;
}

bool OwnBatchOpen(const ScriptContext& ctx)
{
    return DrawingBatchOpen() && (ctx.BatchProc == -1 || ctx.BatchProc == i32(ctx.CurProc));
}

void CommitOwnBatch(ScriptContext& ctx)
{
    if (!OwnBatchOpen(ctx)) return;
    CommitFrame(ctx, true);
}
