// Control flow: if{, else{, while{, break, continue and the block end }, the
// jumps and calls within and across scripts, return and the call stack.
#include <cstdio>

#include "../trace.h"
#include "../../base/input.h"
#include "../../base/window_state.h"
#include "../buttons.h"
#include "../choice.h"
#include "../dispatcher.h"
#include "../jumps.h"
#include "../operands.h"
#include "../processes.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// CmdBlockEnd compares the opcode word that a block end carries with these two; a word that
// matches neither is traced as an else.
constexpr u16 kOpIf = 0x0A3D, kOpWhile = 0x0A3F;

ProcSlot& CurSlot(ScriptContext& ctx) { return ctx.ProcSlots[ctx.CurProc]; }
ProcRecord& CurRec(ScriptContext& ctx) { return *CurSlot(ctx).Rec; }

// Clears the main process's waiting flag. Run from another process it does nothing, so a jump
// there cannot end a wait of process 0.
void NotWaiting(ScriptContext& ctx)
{
    if (ctx.CurProc == 0 && MainProcWaiting.load(std::memory_order_relaxed)) MainProcWaiting = 0;
}

// Pushes the running record and points a new one at the same script.
void CallHere(ScriptContext& ctx, u32 codeOffset)
{
    ProcSlot& slot = CurSlot(ctx);
    // The timer is stopped before the push, while slot.Rec is still the caller's record. Seen and
    // Node are copied out for the same reason: after PushCall, slot.Rec is the new record.
    TimerStop(slot.Rec->WaitTimer);
    NotWaiting(ctx);
    u16 seen = slot.Rec->Seen;
    SeenNode* node = slot.Rec->Node;
    PushCall(slot, kCallOrdinary);
    slot.Rec->Seen = seen;
    slot.Rec->Node = node;
    SetCodePc(*slot.Rec, codeOffset);
}

// Unlike CallHere, this does not give the new record a script position, so the caller must follow
// it with a jump, as both far calls do.
void CallOut(ScriptContext& ctx)
{
    ProcSlot& slot = CurSlot(ctx);
    TimerStop(slot.Rec->WaitTimer);
    NotWaiting(ctx);
    PushCall(slot, kCallOrdinary);
}

// return and LoadToReturn; false with an empty call stack.
bool Return(ScriptContext& ctx)
{
    ProcSlot& slot = CurSlot(ctx);
    // With nothing to return to, the record stays as it is and the user gets a message.
    // LoadKeyLock is released on this path too.
    if (!slot.CallStack) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgReturnUnknown);
        ScriptModalBox(msg, PlatBoxKind::Ok, IDOK);
        LoadKeyLock = 0;
        return false;
    }
    ReturnFromCall(ctx, ctx.CurProc);
    if (ctx.DebugOn && ctx.CurProc == 0) SetDebugSeenTitle(*slot.Rec);
    LoadKeyLock = 0;
    return true;
}

} // namespace

// The opening commands trace their own position: the opcode's byte offset
// in the script file.
void CmdIf(ScriptContext& ctx)
{
    i32 own = static_cast<i32>(ctx.Cmd.OpcodePc);
    if (ctx.DebugOn) TraceAppendOffset(own);
    i32 cond = EvalCond(ctx);
    u32 end = ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    ProcRecord& rec = CurRec(ctx);
    if (cond) {
        rec.IfState = 0;
        return;
    }
    // The target has to lie past this block's own end: CmdBlockEnd would set IfState back to 0,
    // and a following else would be skipped.
    SetCodePc(rec, end);
    rec.IfState = 1;
    if (ctx.DebugOn) TraceBlockEnd("if", own);
}

void CmdElse(ScriptContext& ctx)
{
    i32 own = static_cast<i32>(ctx.Cmd.OpcodePc);
    if (ctx.DebugOn) TraceAppendOffset(own);
    u32 end = ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    ProcRecord& rec = CurRec(ctx);
    // IfState is 1 after a false if, so the body runs and its block end clears the state. After a
    // true if it is 0, and the else jumps to its end.
    if (rec.IfState) return;
    SetCodePc(rec, end);
    rec.IfState = 0;
    if (ctx.DebugOn) TraceBlockEnd("else", own);
}

void CmdWhile(ScriptContext& ctx)
{
    if (ctx.DebugOn) TraceAppendOffset(static_cast<i32>(ctx.Cmd.OpcodePc));
    i32 cond = EvalCond(ctx);
    u32 end = ReadRawU32(ctx);
    if (ArgsBad(ctx) || cond) return;
    SetCodePc(CurRec(ctx), end);
}

void CmdBreak(ScriptContext& ctx)
{
    u32 head = ReadRawU32(ctx);
    u32 end = ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    // The offset as the script carries it (relative to the code start).
    if (ctx.DebugOn) TraceAppendOffset(static_cast<i32>(head));
    SetCodePc(CurRec(ctx), end);
    // The jump passes over the ends of blocks inside the loop. For example, a break in an else
    // body that runs after a false if would otherwise leave IfState at 1.
    CurRec(ctx).IfState = 0;
}

void CmdContinue(ScriptContext& ctx)
{
    u32 head = ReadRawU32(ctx);
    // Continue has no use for the end offset, but reads it so that ArgsBad covers both operands.
    ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    if (ctx.DebugOn) TraceAppendOffset(static_cast<i32>(head));
    SetCodePc(CurRec(ctx), head);
    CurRec(ctx).IfState = 0;
}

void CmdBlockEnd(ScriptContext& ctx)
{
    u16 closed = ReadRawU16(ctx);
    u32 offset = ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    // Only a while uses the offset as a jump target, going back for the next pass; for if and else
    // it is just traced.
    if (closed == kOpWhile) {
        if (ctx.DebugOn) TraceAppend("(while)");
        SetCodePc(CurRec(ctx), offset);
    } else {
        CurRec(ctx).IfState = 0;
        if (ctx.DebugOn) TraceAppend(closed == kOpIf ? "(if)" : "(else)");
    }
    if (ctx.DebugOn) TraceAppendOffset(static_cast<i32>(offset));
}

void CmdGoto(ScriptContext& ctx)
{
    u32 target;
    if (!ReadArgLabel(ctx, &target)) return;
    SetCodePc(CurRec(ctx), target);
    CurRec(ctx).IfState = 0;
    NotWaiting(ctx);
}

void CmdCall(ScriptContext& ctx)
{
    u32 target;
    if (!ReadArgLabel(ctx, &target)) return;
    // IfState is not cleared as in goto, because the called code runs on a record of its own.
    CallHere(ctx, target);
}

void CmdFarCallLabel(ScriptContext& ctx)
{
    u16 seen = static_cast<u16>(ReadArgInt(ctx));
    char label[kNameField];
    ReadArgStr(ctx, label, sizeof label);
    if (ArgsBad(ctx)) return;
    // The push waits until the operands are read and checked, so a bad operand leaves no stray
    // call on the stack.
    CallOut(ctx);
    JumpSeenLabel(ctx, seen, label);
}

void CmdFarCall(ScriptContext& ctx)
{
    u16 seen = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    CallOut(ctx);
    JumpSeen(ctx, seen);
}

void CmdReleaseCallStack(ScriptContext& ctx)
{
    DropCallStack(CurSlot(ctx), ctx.CurProc == 0);
    NotWaiting(ctx);
    // A choice still on show in the main process is taken down as well. SelShown then being 0, a
    // second release skips this part.
    if (ctx.CurProc == 0 && ctx.SelShown > 0) {
        HideChoiceLayers(ctx);
        CurButtonSet.SelDepth = 0;
        SelWaiting = 0;
        ctx.SelShown = 0;
        SelLayerCount = 0;
    }
}

void CmdReturn(ScriptContext& ctx) { Return(ctx); }

void CmdJump(ScriptContext& ctx)
{
    u16 seen = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    JumpSeen(ctx, seen);
    NotWaiting(ctx);
}

void CmdJumpLabel(ScriptContext& ctx)
{
    u16 seen = static_cast<u16>(ReadArgInt(ctx));
    char label[kNameField];
    ReadArgStr(ctx, label, sizeof label);
    if (ArgsBad(ctx)) return;
    JumpSeenLabel(ctx, seen, label);
    CurRec(ctx).IfState = 0;
    NotWaiting(ctx);
}

void CmdLoadToReturn(ScriptContext& ctx)
{
    // InsCallLock is lifted only after a real return; with an empty call stack it keeps its value.
    if (Return(ctx)) InsCallLock = 0;
}

void CmdEndMarker(ScriptContext&) {}
