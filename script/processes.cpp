// Process records and call stacks.
#include "processes.h"

#include "../shell/window.h"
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
    if (!slot.Rec) ++ctx.SubProcCount;
    slot.Rec = NewProcRecord();
    if (label) SubProcSeenLabel(ctx, proc, seen, label);
    else SubProcSeen(ctx, proc, seen);
}

void ReleaseProcess(ScriptContext& ctx, u16 proc)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    if (!slot.Rec) return;
    TimerStop(slot.Rec->WaitTimer);
    TimerStop(slot.Rec->CountTimer);
    FreeCallStack(slot);
    slot.Rec.reset();
    if (ctx.SubProcCount > 0) --ctx.SubProcCount;
}
