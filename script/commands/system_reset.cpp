// SystemReset and SystemResetEx: the whole game state put back for a return
// to the title. The windows the script opened over the game (text-input
// boxes, the font list, the movie) are closed first; every running effect,
// tween and animation thread is ended and waited for, and every program
// effect ended with its holds given back; then the processes, a key call or
// jump not taken yet, the frame bytes, the working variables, the buttons
// and key roles, the choices, the layers (SystemReset only), the message
// state and the sounds are reset in that order.
#include "../../effects/effects.h"
#include "../../effects/screen_transition.h"
#include "../../gfx/compositor.h"
#include "../../platform/plat_window.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/text_boxes.h"
#include "../../base/threads.h"
#include "../../base/window_state.h"
#include "../auto_mode.h"
#include "../backlog.h"
#include "../buttons.h"
#include "../choice.h"
#include "../dispatcher.h"
#include "../key_input.h"
#include "../layer_rules.h"
#include "../msg_window.h"
#include "../processes.h"
#include "../save_held.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "../script_thread.h"
#include "../sound_defaults.h"
#include "../variables.h"
#include "../wait_icons.h"
#include "commands.h"

namespace {

// A close request to the main window; true when it closed a window.
bool CloseWindow(uintptr_t id, intptr_t arg)
{
    return PlatMainWindowExists() && PlatSendMessage(WM_COMMAND, id, arg) != 0;
}

// The windows the script opened close as their release commands close
// them: each open text-input box and the font list (their last texts reach
// their variables before those are cleared; the cursor their open showed is
// hidden again), and the movie window with its picture and sound. Saving
// is allowed again once they are gone.
void CloseScriptWindows()
{
    for (u32 box : OpenTextBoxes())
        if (CloseWindow(kReqCloseTextBox, intptr_t(box))) SendWindowCommand(kReqHideCursor);
    if (CloseWindow(kReqCloseFontList, 0)) SendWindowCommand(kReqHideCursor);
    CloseWindow(kReqCloseMovie, 0);
}

// Every thread working on a layer state or on the whole screen sees its
// generation byte change and ends; the wait ends early only when the engine
// shuts down.
void EndEveryEffect()
{
    Compositor& c = TheCompositor;
    for (u32 i = 0; i < c.LayerCount; ++i) {
        ObjLayer& l = c.LayerArray[i];
        for (ObjHalf& h : l.Half)
            for (auto& g : h.Gen) g = u8(g + 1);
        l.EFGen = u8(l.EFGen + 1);
        l.ProgEFAlphaGen = u8(l.ProgEFAlphaGen + 1);
        l.ProgEFMskGen = u8(l.ProgEFMskGen + 1);
    }
    c.ScreenEffect.Gen = u8(c.ScreenEffect.Gen + 1);
    c.ScreenEffect.ShakeGen = u8(c.ScreenEffect.ShakeGen + 1);
    WorkerAwait(ScriptWake, [] { return EffectCountAll.load() == 0 || QuitThreads.load() != 0; }, 0);
    // The abandoned whole-screen effect is over: a DispWait in AllEFMode 1
    // must not wait for it.
    CsHold render(RenderLock);
    WriteScreenEffectFinished();
}

void ResetProcesses(ScriptContext& ctx)
{
    for (u16 p = 1; p < kProcCount && ctx.SubProcCount != 0; ++p) {
        if (!ctx.ProcSlots[p].Rec) continue;
        EndProcess(ctx, p, ProcEnd::Freed);
        ctx.ProcSlots[p].LockedBy = -1;
    }
    // The main process keeps its running record; a game-end call freed with
    // its stack ends the game-end state as its return would.
    DropCallStack(ctx.ProcSlots[0], true);
}

void ResetButtons()
{
    ClearButtonSet();
    FreeKeyInputStack();
    SetStartKeyRoles();
}

// Choice rows built or shown: their four layers hidden and marked, and no
// choice counts as shown. Under RenderLock.
void ResetChoices(ScriptContext& ctx)
{
    for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r)
        for (u8 k = 0; k < kChoiceRowLayers; ++k)
            HideChoiceLayerNow(TheCompositor.LayerArray[ChoiceRowLayer(r, k)]);
    CurButtonSet.SelDepth = 0;
    SelWaiting = 0;
    ctx.SelShown = 0;
    SelLayerCount = 0;
    // Extended choices waiting in SelEXLoop are gone too: a later loop
    // shows its rows afresh.
    ctx.SelEXActive = 0;
    ctx.SelEXSeen = 0xFFFF;
    ForgetChoicesAside();
}

// The message-window layers, and the choice layers counted from the start
// of that range.
bool WindowLayer(u32 i)
{
    if (LayerSelected(2, i)) return true;
    u32 first = TheCompositor.ObjStockRanges[2];
    return first + SysConfig.SelLayerFirst <= i && i < first + SysConfig.SelLayerEnd;
}

// Every other layer is emptied and hidden from the next frame (a shown one
// repainted); the window and choice layers are only hidden.
void ResetLayers()
{
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i) {
        ObjLayer& l = TheCompositor.LayerArray[i];
        l.ShownNext = 0;
        if (WindowLayer(i)) continue;
        if (l.Shown) {
            l.Dirty = 1;
            RedrawHalf(l.Half[1]);
            RedrawHalf(l.Half[0]);
        }
        ObjLayerHalfReset(&l.Half[0]);
        ObjLayerHalfReset(&l.Half[1]);
    }
}

// The last page goes: no speaker name or text is kept for a save, the name
// layers are hidden, and the text layer shows a cleared page from the next
// commit on (its drawers back at the top-left). Under RenderLock.
void ResetPage(ScriptContext& ctx)
{
    ctx.MsgName[0] = 0;
    ctx.MsgText[0] = 0;
    ctx.MsgPageText[0] = 0;
    for (u8 p : {kNameBg, kNameFrame, kNameText})
        if (ObjLayer* l = MsgWndLayer(p)) {
            l->ShownNext = 0;
            l->Dirty = 1;
        }
    ClearPageForNextCommit(ctx);
}

void ResetMessageState(ScriptContext& ctx)
{
    NameFrameShown = 0;
    MsgWndHideState = 0;
    ctx.MsgRestart = 1;
    // Auto mode stays on and times the next wait afresh.
    AutoModeState.State = kAutoOff;
    ctx.MsgPageNew = 1;
    ctx.NameState = 0;
    for (int i = 0; i < 3; ++i) ctx.SpeakerColor[i] = ctx.DefaultTextColor[i];
    ctx.MsgWaitState = 0;
    if (!ctx.ColorOnSet)
        for (int i = 0; i < 3; ++i) ctx.CurTextColor[i] = ctx.SpeakerColor[i];
    ShowTextWaitIcon(ctx, 2);
    ctx.KoeCurChara = 0;
    ShowKoeRepeatObj(2);
    ResetSoundState(ctx);
}

void SystemResetCommon(ScriptContext& ctx, bool layers)
{
    if (ctx.CurProc != 0) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgResetInSubProcess);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    // The effect threads wait for RenderLock, which an open backlog page holds.
    CloseBakLogPage(ctx);
    CloseScriptWindows();
    {
        CsHold input(InputLock);
        // The effect threads do not take InputLock: waiting for them here
        // cannot block them.
        EndEveryEffect();
        ResetProcesses(ctx);
        // A key call or jump the player gave before the reset, or a jump a
        // sub-process asked of the main process, would lead the title away.
        DropPendingKeyCall();
        ctx.ProcJumpRequest.Pending = 0;
        CsHold render(RenderLock);
        EndAllProgramEffects();
        OpenDrawingBatch();
        for (i32& v : Vars.DI) v = 0;
        for (StrVarRec& s : Vars.SI) s.Text[0] = 0;
        ResetButtons();
        ClearBakLog(ctx);
        ResetChoices(ctx);
        if (layers) {
            ResetLayers();
            ResetPage(ctx);
        }
        TextInstant = 0;
    }
    ResetMessageState(ctx);
    SkipReleaseLockDepth = 0;
}

} // namespace

void CmdSystemReset(ScriptContext& ctx) { SystemResetCommon(ctx, true); }
void CmdSystemResetEx(ScriptContext& ctx) { SystemResetCommon(ctx, false); }
