// Process commands: sub-process starts and releases, the button value of a
// hover process, locks between processes, the scheduler's priority hold,
// calls and jumps requested of other processes, and the interrupt-call lock.
#include "../../gfx/compositor.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../processes.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "../script_thread.h"
#include "commands.h"

namespace {

const CpText MsgStartRange{"メインプロセス又は存在しないプロセス番号ですサブプロセス作成に失敗しました"};
const CpText MsgReleaseMain{"メインプロセスです解放することは出来ません"};
const CpText MsgReleaseRange{"メインプロセス又は存在しないプロセス番号です解放することは出来ません"};
const CpText MsgLockSelf{"LockProc(%d)：対象に自分のプロセスを指定しました"};

void Report(ScriptContext& ctx, const CpText& text) { ScriptErrorBox(&ctx, text.Cp()); }

bool SubProcNumber(i32 p) { return p > 0 && p < i32(kProcCount); }

void Start(ScriptContext& ctx, bool withLabel)
{
    i32 p = ReadArgInt(ctx);
    u16 seen = u16(ReadArgInt(ctx));
    char label[kNameField] = {};
    if (withLabel) ReadArgStr(ctx, label);
    if (ArgsBad(ctx)) return;
    if (!SubProcNumber(p)) return Report(ctx, MsgStartRange);
    StartSubProcess(ctx, u16(p), seen, withLabel ? label : nullptr);
}

// A call or jump asked of another process; it waits while an earlier
// request has not been taken. A process outside 0..255 or without a record
// is refused without a change.
void Request(ScriptContext& ctx, u8 kind, bool withLabel)
{
    if (ctx.ProcJumpRequest.Pending) {
        // A request is taken only outside a drawing batch, and a process
        // keeps the turn while its own batch is open.
        CommitOwnBatch(ctx);
        CmdWaitAgain(ctx);
        // Wakes: the request is taken at the end of its process's turn or
        // dropped with the process, in a script pass; a load and the
        // process's end wake the threads.
        IdleUntilWoken();
        return;
    }
    i32 p = ReadArgInt(ctx);
    u16 seen = u16(ReadArgInt(ctx));
    char label[kNameField] = {};
    if (withLabel) ReadArgStr(ctx, label);
    if (ArgsBad(ctx)) return;
    if (p < 0 || p >= i32(kProcCount) || !ctx.ProcSlots[p].Rec) return;
    ProcJumpRequestRec& req = ctx.ProcJumpRequest;
    req.Kind = kind;
    req.Proc = u16(p);
    req.Seen = seen;
    CopyCp932(req.Label, sizeof req.Label, label, sizeof label);
    req.Pending = 1;
    ctx.CmdYield = 1;
}

void PriorityOn(ScriptContext& ctx) { RaisePriority(ctx, ctx.CurProc); }
void PriorityOff(ScriptContext& ctx) { LowerPriority(ctx, ctx.CurProc, 1); }

} // namespace

void CmdSubProcLabel(ScriptContext& ctx) { Start(ctx, true); }
void CmdSubProc(ScriptContext& ctx) { Start(ctx, false); }

void CmdReleaseProc(ScriptContext& ctx)
{
    if (ctx.CurProc == 0) return Report(ctx, MsgReleaseMain);
    ReleaseProcess(ctx, ctx.CurProc);
}

void CmdReleaseProcToNo(ScriptContext& ctx)
{
    i32 p = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (!SubProcNumber(p)) return Report(ctx, MsgReleaseRange);
    ReleaseProcess(ctx, u16(p));
}

void CmdGetProcOrgData(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    CsHold hold(RenderLock);
    *var = i32(ctx.ProcSlots[ctx.CurProc].Rec->ButtonValue);
    RunOn = 1;
}

void CmdLockProc(ScriptContext& ctx)
{
    // Locks wait for the open drawing batch to be committed, unless it is
    // the process's own: only it could commit that one.
    if (FrameFlag(kFrameOpen) && !OwnBatchOpen(ctx)) return CmdWaitAgain(ctx);
    i32 p = ReadArgInt(ctx);
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    ctx.CmdYield = 1;
    if (p == ctx.CurProc) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgLockSelf, p);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    if (p < 0 || p >= i32(kProcCount)) return;
    ProcSlot& slot = ctx.ProcSlots[p];
    if (on) {
        slot.LockedBy = ctx.CurProc;
        StopProcTimers(slot);
    } else {
        slot.LockedBy = -1;
        if (slot.Rec) RestartProcTimers(slot, slot.CallStack);
    }
}

void CmdProcPriorityON(ScriptContext& ctx) { PriorityOn(ctx); }
void CmdProcPriorityOFF(ScriptContext& ctx) { PriorityOff(ctx); }
void CmdMacroPriority_Set(ScriptContext& ctx) { PriorityOn(ctx); }
void CmdMacroPriority(ScriptContext& ctx) { PriorityOff(ctx); }

void CmdInProcCallLabel(ScriptContext& ctx) { Request(ctx, kRoleKeyCall, true); }
void CmdInProcCall(ScriptContext& ctx) { Request(ctx, kRoleKeyCall, false); }
void CmdInProcJumpLabel(ScriptContext& ctx) { Request(ctx, kRoleKeyJump, true); }
void CmdSetKeyInputJumpRequest(ScriptContext& ctx) { Request(ctx, kRoleKeyJump, false); }

void CmdLoadInsCallLock(ScriptContext&)
{
    InsCallLock = 1;
    WakeInputThread();
}
