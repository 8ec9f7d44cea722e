// Process records and call stacks: making, resetting and freeing records,
// calls and returns, and the starts and releases of sub-processes, which
// keep SubProcCount equal to the number of slots 1..255 that have a record.
#pragma once
#include <memory>

#include "script_context.h"

// A new record: both timers made and stopped, every field 0.
std::unique_ptr<ProcRecord> NewProcRecord();
// IfState, Waiting, CountState and DispWaitFlag 0; both timers stopped.
void ProcRecordReset(ProcRecord& rec);

// Pushes the running record (kind 0 or 1) and gives the slot a new record.
void PushCall(ProcSlot& slot, u8 kind);
// Deletes the running record and makes the newest saved one run again;
// false with an empty stack.
bool PopCall(ProcSlot& slot);
// Frees every saved record and node.
void FreeCallStack(ProcSlot& slot);
// Frees the call stack as a dropped stack: the running record's timers
// stopped, and for the main process a game-end call among the nodes ends
// the game-end state (GameEndCallDepth and GameEndMode 0) as its return
// would.
void DropCallStack(ProcSlot& slot, bool mainProcess);
u32 CallDepth(const ProcSlot& slot);
// The newest caller of process proc runs again (return, LoadToReturn); the
// return of a game-end call ends the game-end state. False with an empty
// call stack.
bool ReturnFromCall(ScriptContext& context, u16 proc);

// Starts process proc (1..255) at the start of a script (label null) or at a label: the
// slot's old record and call stack go, a new record is pointed with
// SubProcSeen or SubProcSeenLabel. A record whose script is missing stays
// idle until it is released or started again.
void StartSubProcess(ScriptContext& context, u16 proc, u16 seen, const char* label);
// How a sub-process ends: released or replaced by a new start (its open
// drawing batch committed, a DispWait's frame awaited), or freed by a load
// or a reset, which hold the locks and make their own frame.
enum class ProcEnd : u8 { Released, Freed };
// The one end of a sub-process (1..255), however it ends: its drawing
// batch, the processes it locked unlocked, the priority holds it raised
// lowered, its timers stopped, call stack and record freed (the executing
// record retired), a pending request to it dropped.
void EndProcess(ScriptContext& context, u16 proc, ProcEnd how);
// EndProcess as a release.
void ReleaseProcess(ScriptContext& context, u16 proc);
// The scheduler's priority hold raised by process proc, and lowered count
// times (the process's own holds first).
void RaisePriority(ScriptContext& context, u16 proc);
void LowerPriority(ScriptContext& context, u16 proc, u32 count);
// Takes the slot's record away; the executing process's record is kept in
// RetiredRecord until its command returns.
void RetireRecord(ScriptContext& context, u16 proc);
// After an unlock or an interrupt: the wait timer restarts when the record
// waits, the count timers of the record and of the saved records from
// stackBefore on when they run.
void RestartProcTimers(ProcSlot& slot, CallStackNode* stackBefore);
// Stops the record's wait and count timers and the count timers of its
// call stack.
void StopProcTimers(ProcSlot& slot);
