// Process records and call stacks.
#include "processes.h"

#include "../base/threads.h"
#include "../base/window_state.h"
#include "../gfx/compositor.h"
#include "choice.h"
#include "frame_commit.h"
#include "jumps.h"
#include "script_state.h"
#include "script_thread.h"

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
    // A running process in the slot ends as a release ends it.
    EndProcess(ctx, proc, ProcEnd::Released);
    FreeCallStack(slot);
    ++ctx.SubProcCount;
    slot.Rec = NewProcRecord();
    if (label) SubProcSeenLabel(ctx, proc, seen, label);
    else SubProcSeen(ctx, proc, seen);
    WakeScript(); // the other script thread's idle pass did not know it
}

void EndProcess(ScriptContext& ctx, u16 proc, ProcEnd how)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    if (!slot.Rec || proc == 0) return;
    bool owner = ctx.BatchProc == i32(proc) || (ctx.BatchProc == -1 && proc == ctx.CurProc);
    if (how == ProcEnd::Released) {
        // Its drawing batch is committed as its Disp would have; a DispWait
        // of it waits for the frame it committed.
        if (owner && DrawingBatchOpen()) CommitFrame(ctx, true);
        if (slot.Rec->DispWaitFlag) {
            WaitFrameCommit();
            DispWaitActive = 0;
        }
    }
    if (owner) ctx.BatchProc = -1;
    // The processes it locked run again; the priority it holds is given back.
    for (u32 p = 0; p < kProcCount; ++p) {
        ProcSlot& other = ctx.ProcSlots[p];
        if (other.LockedBy != i32(proc)) continue;
        other.LockedBy = -1;
        if (other.Rec) RestartProcTimers(other, other.CallStack);
    }
    LowerPriority(ctx, proc, ctx.PriorityHeld[proc]);
    TimerStop(slot.Rec->WaitTimer);
    TimerStop(slot.Rec->CountTimer);
    FreeCallStack(slot);
    RetireRecord(ctx, proc);
    if (ctx.SubProcCount > 0) --ctx.SubProcCount;
    // A request to a process that is gone would hold every later one.
    if (ctx.ProcJumpRequest.Pending && ctx.ProcJumpRequest.Proc == proc) ctx.ProcJumpRequest.Pending = 0;
    WakeScript();
}

void ReleaseProcess(ScriptContext& ctx, u16 proc) { EndProcess(ctx, proc, ProcEnd::Released); }

void RaisePriority(ScriptContext& ctx, u16 proc)
{
    ++ctx.PriorityHeld[proc];
    ProcPriorityLock.fetch_add(1);
}

void LowerPriority(ScriptContext& ctx, u16 proc, u32 count)
{
    for (; count > 0; --count) {
        u32 v = ProcPriorityLock.load();
        do {
            if (v == 0) return;
        } while (!ProcPriorityLock.compare_exchange_weak(v, v - 1));
        // The hold given back is the process's own, else another's that it
        // lowers for it.
        u32 from = proc;
        if (ctx.PriorityHeld[from] == 0)
            for (from = 0; from < kProcCount && ctx.PriorityHeld[from] == 0; ++from) {
            }
        if (from < kProcCount) --ctx.PriorityHeld[from];
    }
}

void RetireRecord(ScriptContext& ctx, u16 proc)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    if (ctx.LeaveLabelProc == proc) ctx.LeaveLabelProc = 0;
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

bool ReturnFromCall(ScriptContext& ctx, u16 proc)
{
    ProcSlot& slot = ctx.ProcSlots[proc];
    if (!slot.CallStack) return false;
    if (slot.CallStack->Kind == kCallGameEnd) {
        for (CallStackNode* n = slot.CallStack; n; n = n->Next)
            if (n->Saved->CountState == 1) TimerStartF(n->Saved->CountTimer);
        if (proc == 0) {
            GameEndCallDepth = 0;
            GameEndMode = 0;
        }
    }
    u32 choiceMark = slot.CallStack->ChoiceMark;
    PopCall(slot);
    if (slot.Rec->Waiting == 1) TimerStart(slot.Rec->WaitTimer, 1);
    if (proc == 0) MainProcWaiting = 0;
    if (choiceMark) GiveChoiceBack(ctx, proc, choiceMark);
    return true;
}
