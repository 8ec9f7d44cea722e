// Frame commit commands: Disp commits the drawing batch and waits for the
// paint pass to take it, DispWait does the same and then blocks until the
// effects of its process have ended, DISPLock holds the screen. The commit
// itself is shared with the message and choice commands (frame_commit.h).
#include "../frame_commit.h"

#include "../../effects/effects.h"
#include "../../gfx/compositor.h"
#include "../../shell/locks.h"
#include "../dispatcher.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_state.h"
#include "../script_thread.h"
#include "commands.h"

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
}

void CmdDisp(ScriptContext& ctx) { CommitFrame(ctx, true); }

void CmdDispWait(ScriptContext& ctx)
{
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    bool main = ctx.CurProc == 0;
    // A whole-screen effect of AllEFMode 1 runs to its end first; with
    // FrameOpen clear it may write its frames, and the process is not run
    // again at once.
    if (TheCompositor.AllEFMode == 1 && TheCompositor.ScreenEffectOn.load() != 0) {
        UpdateFrameBytes(0, kFrameOpen);
        CmdWaitAgain(ctx);
        return;
    }
    if (rec.DispWaitFlag == 0) {
        rec.DispWaitFlag = 1;
        CommitFrame(ctx, false);
    }
    if (EffectCount[ctx.CurProc].load() != 0) {
        if (main) DispWaitActive = 1;
        CmdWaitAgain(ctx);
        // Wakes: an effect's end (effect threads).
        IdleUntilWoken();
        return;
    }
    WaitFrameCommit();
    rec.DispWaitFlag = 0;
    // DispWaitActive is the main process's: another process's end leaves it.
    if (main) {
        DispWaitActive = 0;
        MainProcWaiting = 0;
    }
}

void CmdDISPLock(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    SetDispLock(static_cast<u8>(on) != 0);
}
