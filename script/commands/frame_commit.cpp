// Frame commit commands: Disp commits the drawing batch and waits for the
// paint pass to take it, DispWait does the same and then blocks until the
// effects of its process have ended, DISPLock holds the screen. The commit
// itself is shared with the message window and the choice commands
// (script/frame_commit.cpp).
#include "../frame_commit.h"

#include "../../effects/effects.h"
#include "../../gfx/compositor.h"
#include "../dispatcher.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_state.h"
#include "../script_thread.h"
#include "commands.h"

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
        // Wakes: the whole-screen effect's end (its thread clears
        // ScreenEffectOn before GatedEffect::End wakes); a load or a reset
        // that clears it runs in a script pass.
        IdleUntilWoken();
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
