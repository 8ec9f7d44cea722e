// Process records and call stacks.
#include "processes.h"

#include "../base/threads.h"
#include "../base/window_state.h"
#include "jumps.h"
#include "script_state.h"

ProcSlot::~ProcSlot() { FreeCallStack(*this); }

std::unique_ptr<ProcRecord> NewProcRecord() { return std::make_unique<ProcRecord>(); }

void ProcRecordReset(ProcRecord& rec)
{
    rec.IfState = 0;
    rec.Waiting = 0;
    rec.CountState = 0;
    rec.DispWaitFlag = 0;
    TimerStop(rec.WaitTimer);
    TimerStop(rec.CountTimer);
}

void PushCall(ProcSlot& slot, u8 kind)
{
    CallStackNode* node = new CallStackNode;
    node->Saved = std::move(slot.Rec);
    node->Next = slot.CallStack;
    node->Kind = kind;
    slot.CallStack = node;
    slot.Rec = NewProcRecord();
}

bool PopCall(ProcSlot& slot)
{
    CallStackNode* node = slot.CallStack;
    if (!node) return false;
    slot.Rec = std::move(node->Saved);
    slot.CallStack = node->Next;
    delete node;
    return true;
}

void FreeCallStack(ProcSlot& slot)
{
    // Iteratively: a call stack has no depth limit.
    while (CallStackNode* node = slot.CallStack) {
        slot.CallStack = node->Next;
        delete node;
    }
}

void DropCallStack(ProcSlot& slot, bool mainProcess)
{
    while (CallStackNode* node = slot.CallStack) {
        if (slot.Rec) {
            TimerStop(slot.Rec->WaitTimer);
            TimerStop(slot.Rec->CountTimer);
        }
        if (node->Kind == kCallGameEnd && mainProcess) {
            GameEndCallDepth = 0;
            GameEndMode = 0;
        }
        slot.CallStack = node->Next;
        delete node;
    }
}

u32 CallDepth(const ProcSlot& slot)
{
    u32 n = 0;
    for (const CallStackNode* node = slot.CallStack; node; node = node->Next) ++n;
    return n;
}

void StartSubProcess(ScriptContext& ctx, u16 proc, u16 seen, const char* label)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    FreeCallStack(slot);
    if (slot.Rec) RetireRecord(ctx, proc);
    else ++ctx.SubProcCount;
    slot.Rec = NewProcRecord();
    if (label) SubProcSeenLabel(ctx, proc, seen, label);
    else SubProcSeen(ctx, proc, seen);
    WakeScript(); // the other script thread's idle pass did not know it
}

void ReleaseProcess(ScriptContext& ctx, u16 proc)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    if (!slot.Rec) return;
    TimerStop(slot.Rec->WaitTimer);
    TimerStop(slot.Rec->CountTimer);
    FreeCallStack(slot);
    RetireRecord(ctx, proc);
    if (ctx.SubProcCount > 0) --ctx.SubProcCount;
    // A request to a process that is gone would hold every later one.
    if (ctx.ProcJumpRequest.Pending && ctx.ProcJumpRequest.Proc == proc) ctx.ProcJumpRequest.Pending = 0;
    WakeScript();
}

void RetireRecord(ScriptContext& ctx, u16 proc)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    // The command that runs stands in the executing record: it lives until
    // that command has returned.
    if (proc == ctx.CurProc) ctx.RetiredRecord = std::move(slot.Rec);
    else slot.Rec.reset();
}

void RestartProcTimers(ProcSlot& slot, CallStackNode* stackBefore)
{
    ProcRecord& rec = *slot.Rec;
    if (rec.Waiting == 1) TimerStart(rec.WaitTimer, 1);
    if (rec.CountState == 1) TimerStartF(rec.CountTimer);
    for (CallStackNode* n = stackBefore; n; n = n->Next)
        if (n->Saved->CountState == 1) TimerStartF(n->Saved->CountTimer);
}

void StopProcTimers(ProcSlot& slot)
{
    if (slot.Rec) {
        TimerStop(slot.Rec->WaitTimer);
        TimerStop(slot.Rec->CountTimer);
    }
    for (CallStackNode* n = slot.CallStack; n; n = n->Next) TimerStop(n->Saved->CountTimer);
}
