// RunScriptCommand: the prologue, the fetch and dispatch, and the epilogue
// with the interrupts (key calls and jumps, pseudo keys of the window,
// requested calls and jumps), the watch window's notice and the
// end-of-script check.
#include "dispatcher.h"

#include <cstdio>

#include "trace.h"
#include "../effects/effects.h"
#include "../gfx/compositor.h"
#include "../platform/plat_window.h"
#include "../base/config.h"
#include "../base/engine_constants.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/messages.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "auto_mode.h"
#include "backlog.h"
#include "buttons.h"
#include "choice.h"
#include "command_index.h"
#include "debug_hooks.h"
#include "frame_commit.h"
#include "idle_wait.h"
#include "jumps.h"
#include "processes.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_thread.h"

const CommandIndex* DispatchIndex = nullptr;
KeyJumpTableRec KeyJumpTable;
u16 LastPassProc = 0;
u32 KeyPressTime = 0;

u16 OpcodeAt(const ProcRecord& rec)
{
    const SeenNode* n = rec.Node;
    if (!n || u64(rec.Pc) + 2 > n->Size) return 0;
    return static_cast<u16>(n->Data[rec.Pc] | n->Data[rec.Pc + 1] << 8);
}

namespace {

constexpr u32 kKeyRepeatMs = 300;
constexpr u32 kExitNoPauseMs = 100;

// Key-press edges and repeats, once per scheduler pass (InputLock held).
void AdvanceKeyPushStates()
{
    // Cleared first: a push that lands during the walk raises it again.
    KeyPushAny.store(0);
    u32 speed = GameSpeedLevel.load();
    u32 limit = speed > 0 ? kKeyRepeatMs * (speed + 1) : kKeyRepeatMs;
    bool any = false, haveNow = false;
    u32 now = 0;
    auto Now = [&] {
        if (!haveNow) {
            now = static_cast<u32>(TimerGetValue(EffectClock));
            haveNow = true;
        }
        return now;
    };
    for (u32 k = 1; k < kVirtualKeyCount; ++k) {
        u8 ps = KeyPushState[k].load();
        if (ps == 0) continue;
        if (KeyState[k].load() == 0 && ps >= 2) {
            KeyPushState[k].V.store(0);
            KeyPressTime = 0;
            continue;
        }
        if (ps == 3) {
            if (Now() - KeyPressTime > limit) KeyPushState[k].V.store(4);
        } else if (ps == 2) {
            KeyPushState[k].V.store(3);
        } else if (ps == 1) {
            KeyPushState[k].V.store(2);
            KeyPressTime = Now();
        }
        any = true;
    }
    if (any) KeyPushAny.store(1);
}

// The per-pass input step: button clicks and hover labels, the click signal
// that commands see for one full pass, key-press edges.
[[gnu::noinline]] void InputStepLocked(ScriptContext& ctx, bool newPass)
{
    CsHold hold(InputLock);
    if (newPass) {
        SwitchButtonDisplay(ctx, 0);
        if (ClickKeyHeld.load() == 2 && ClickSignal.load() != 1) ClickKeyHeld = 0;
        u8 click = ClickSignal.load();
        if (click == 2) {
            ClickSignal = 0;
            ClickByKey = 0;
            ClickByMouse = 0;
        } else if (click == 1) {
            ClickSignal = 2;
        }
        AdvanceKeyPushStates();
    } else {
        SwitchButtonDisplay(ctx, 1);
    }
    LastPassProc = ctx.CurProc;
}

// Nothing to do is the common case, seen without the lock.
inline void InputStep(ScriptContext& ctx)
{
    if (ProcPriorityLock.load() || FrameFlag(kFrameOpen) || ScreenEffectRunning.load() || ctx.InsKeyOn != 1 ||
        InsCallLock.load())
        return;
    bool newPass = ctx.CurProc <= LastPassProc;
    bool idle = ButtonDisplayIdle() &&
                (!newPass || (ClickSignal.load() == 0 && ClickKeyHeld.load() != 2 && KeyPushAny.load() == 0));
    if (idle) {
        LastPassProc = ctx.CurProc;
        return;
    }
    // A hovered button with no click and no hover change to show leaves the
    // step nothing to do: a click or a change wakes an idle thread.
    bool hoverOnly = ClickSignal.load() == 0 && ClickKeyHeld.load() != 2 && !KeyPushUnseen() &&
                     HoverNo.load() == ShownHoverNo.load();
    if (!hoverOnly) IdleNoteBusy();
    InputStepLocked(ctx, newPass);
}

[[gnu::noinline]] void PostEndOnce(ScriptContext& ctx)
{
    if (ctx.EndPosted) return;
    ctx.EndPosted = 1;
    ExitStage = 1;
    PlatPostMessage(WM_CLOSE, 0, 0);
}

[[gnu::noinline]] void ReportEndOfScript(ScriptContext& ctx, u16 seen)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgScriptEnd, seen);
    ScriptErrorBox(&ctx, msg);
    EndEngine(ctx, true);
}

// A call made between two commands (key call, requested call).
void InterruptCall(ScriptContext& ctx, ProcSlot& slot, u16 seen, const char* label)
{
    TimerStop(slot.Rec->WaitTimer);
    if (OpcodeAt(*slot.Rec) == kOpSEL && CurButtonSet.SelDepth > 0) --CurButtonSet.SelDepth;
    SelWaiting = 0;
    PushCall(slot, kCallOrdinary);
    slot.CallStack->ChoiceMark = MarkStandingChoice(ctx, ctx.CurProc);
    JumpScriptLabel(ctx, seen, label);
}

// A jump made between two commands (key jump, requested jump).
void InterruptJump(ScriptContext& ctx, ProcRecord& rec, u16 seen, const char* label)
{
    TimerStop(rec.WaitTimer);
    TimerStop(rec.CountTimer);
    rec.Waiting = 0;
    rec.CountState = 0;
    SelWaiting = 0;
    ctx.SelEXActive = 0;
    if (ctx.CurProc == 0) MainProcWaiting = 0;
    JumpScriptLabel(ctx, seen, label);
}

void ClearPendingKey(u8 key)
{
    // A request written since the key was read stays pending.
    PendingKeyJump.compare_exchange_strong(key, 0);
}

// A pseudo key of the window, for the main process. False when the exit
// question was answered Yes (the engine ends; InputLock has been left).
bool TakePseudoKey(ScriptContext& ctx, u8 key)
{
    ProcSlot& slot = ctx.ProcSlots[0];
    if (!slot.Rec) {
        ClearPendingKey(key);
        return true;
    }
    if (GameEndCallDepth == 0 && (key == GameEndKey || key == ExitConfirmKey)) {
        StopProcTimers(slot);
        CallStackNode* before = slot.CallStack;
        if (key == GameEndKey) {
            ++GameEndCallDepth;
            PushCall(slot, kCallGameEnd);
            slot.CallStack->ChoiceMark = MarkStandingChoice(ctx, 0);
            JumpScriptLabel(ctx, SysConfig.GameEndHandler.SeenNo, SysConfig.GameEndHandler.Label);
        } else {
            // The question waits for the player: the input thread and the
            // sub-processes need InputLock meanwhile.
            CsLockLeave(InputLock);
            bool yes = AskExitQuestion(ctx, false);
            CsLockEnter(InputLock);
            if (yes) {
                EndEngine(ctx, false);
                CsLockLeave(InputLock);
                return false;
            }
        }
        if (slot.Rec) RestartProcTimers(slot, before);
    } else if (key == WindowModeKey || key == FullScreenKey) {
        const HandlerRec& h = key == WindowModeKey ? SysConfig.WindowModeHandler : SysConfig.FullScreenHandler;
        PushCall(slot, kCallOrdinary);
        slot.CallStack->ChoiceMark = MarkStandingChoice(ctx, 0);
        JumpScriptLabel(ctx, static_cast<u16>(h.SeenNo), h.Label);
    }
    ClearPendingKey(key);
    return true;
}

void TakeRealKey(ScriptContext& ctx, u8 key)
{
    if (KeyJumpTable.Proc[key] != ctx.CurProc) return; // it waits for its process
    ProcSlot& slot = ctx.ProcSlots[ctx.CurProc];
    u8 role = KeyRoles[key].load();
    if (slot.Rec && role == kRoleKeyCall) InterruptCall(ctx, slot, KeyJumpTable.Seen[key], KeyJumpTable.Label[key]);
    else if (slot.Rec && role == kRoleKeyJump)
        InterruptJump(ctx, *slot.Rec, KeyJumpTable.Seen[key], KeyJumpTable.Label[key]);
    ClearPendingKey(key);
}

void TakeRequest(ScriptContext& ctx)
{
    ProcJumpRequestRec& req = ctx.ProcJumpRequest;
    req.Pending = 0;
    ProcSlot& slot = ctx.ProcSlots[ctx.CurProc];
    if (slot.Rec && req.Kind == kRoleKeyCall) {
        if (ctx.CurProc == 0) MainProcWaiting = 0;
        InterruptCall(ctx, slot, req.Seen, req.Label);
    } else if (slot.Rec && req.Kind == kRoleKeyJump) {
        InterruptJump(ctx, *slot.Rec, req.Seen, req.Label);
    }
    SkipKeyHeld = 0;
    SkipRequest = 0;
    SkipActive = 0;
    SkipResumeAfterSel = 0;
}

// The holds under which the epilogue takes no key call, key jump or request.
bool InterruptsHeld(const ScriptContext& ctx)
{
    return JumpLockDepth || InsCallLock.load() || ctx.InsKeyOn != 1 || ScreenEffectRunning.load() ||
           ProcPriorityLock.load() || FrameFlag(kFrameOpen);
}

// False when the engine ends at once (the exit question answered Yes).
[[gnu::noinline]] bool TakeInterrupts(ScriptContext& ctx)
{
    // The player's close reaches the main process from every wait (or
    // while it is locked): an open drawing batch is committed first (the
    // question or the handler's page must be on screen), and the exit
    // question or the game-end handler's call comes past the holds on
    // jumps and key calls.
    bool close = ctx.CurProc == 0 && ClosePending() && (ctx.CmdYield || ctx.ProcSlots[0].LockedBy != -1);
    if (close && DrawingBatchOpen()) CommitFrame(ctx, true);
    if (!close && InterruptsHeld(ctx)) return true;
    CsLockEnter(InputLock);
    u8 key = PendingKeyJump.load();
    if (key >= kKeyCount) {
        if (ctx.CurProc == 0 && !TakePseudoKey(ctx, key)) return false;
    } else if (key != 0) {
        TakeRealKey(ctx, key);
    } else if (ctx.ProcJumpRequest.Pending && ctx.ProcJumpRequest.Proc == ctx.CurProc) {
        TakeRequest(ctx);
    }
    CsLockLeave(InputLock);
    return true;
}

inline bool Interrupts(ScriptContext& ctx)
{
    return (PendingKeyJump.load() == 0 && !ctx.ProcJumpRequest.Pending) || TakeInterrupts(ctx);
}

// The window's close (the game end or the exit question) waits for the
// main process.
bool CloseKeyPending()
{
    u8 key = PendingKeyJump.load();
    return key == GameEndKey || key == ExitConfirmKey;
}

// The player's close is pending for the main process, or its game-end
// handler runs: a step pause does not hold the script then, so that the
// close is answered as in any other wait.
bool CloseAnswering() { return CloseKeyPending() || GameEndCallDepth.load() != 0; }

// The debug side of the epilogue: the command's log line, and the watch
// window's notice with its step pause.
[[gnu::noinline]] void DebugEpilogue(ScriptContext& ctx, bool afterInterrupts)
{
    ProcSlot& slot = ctx.ProcSlots[ctx.CurProc];
    if (!afterInterrupts) {
        TraceLogWrite(false, ctx.CurProc);
        return;
    }
    if (!slot.Rec || !HookWatchWndOpen()) return;
    HookWatchWndCommand(kWatchCommandStep, static_cast<intptr_t>(u32(ctx.CurProc) << 16 | slot.Rec->Seen));
    if (!StepPause.load() || CloseAnswering()) return;
    bool released = ScriptStateRelease();
    WorkerAwait(ScriptWake, [] { return StepPause.load() == 0 || QuitThreads.load() != 0 || CloseAnswering(); }, 0);
    ScriptStateReacquire(released);
}

inline void Epilogue(ScriptContext& ctx)
{
    if (ctx.DebugOn) DebugEpilogue(ctx, false);
    if (!Interrupts(ctx)) return;
    if (ctx.DebugOn) DebugEpilogue(ctx, true);
    const ProcSlot& slot = ctx.ProcSlots[ctx.CurProc];
    const ProcRecord* rec = slot.Rec.get();
    if (rec && rec->Node && rec->Pc >= rec->Node->Size && !ctx.Cmd.ArgFatal && !EngineEnding(ctx))
        ReportEndOfScript(ctx, rec->Seen);
}

inline __attribute__((always_inline)) void Dispatch(ScriptContext& ctx, u16 opcode)
{
    const CommandIndex& index = *DispatchIndex;
    if (ctx.DebugOn) {
        const CommandRow* row = index.Rows[opcode];
        if (row && !(row->Flags & kCmdNoTrace)) TraceCommand(&ctx, row->Name);
    }
    index.Handlers[opcode](ctx);
}

} // namespace

bool ClosePending() { return CloseKeyPending() && GameEndCallDepth == 0; }

bool RequestTakeable(const ScriptContext& ctx)
{
    const ProcJumpRequestRec& req = ctx.ProcJumpRequest;
    if (!req.Pending || req.Proc >= kProcCount) return false;
    const ProcSlot& slot = ctx.ProcSlots[req.Proc];
    // A locked sub-process is not called; a locked main process still
    // ends its turns.
    return slot.Rec && (req.Proc == 0 || slot.LockedBy == -1) && !InterruptsHeld(ctx);
}

void EndEngine(ScriptContext& ctx, bool fatal)
{
    ctx.EngineEnd = 1;
    if (!fatal) return;
    int normal = kExitNormal;
    EngineExitStatus.compare_exchange_strong(normal, kExitScriptFatal);
}

bool EngineEnding(const ScriptContext& ctx) { return ctx.EngineEnd || ExitStage.load() != 0 || QuitThreads.load(); }

u16 RunScriptCommand(ScriptContext& ctx, u16 process)
{
    ctx.CurProc = process;
    ctx.CmdYield = 0;
    IdleCommandBegin();
    if (ctx.EngineEnd) {
        PostEndOnce(ctx);
        ctx.CmdYield = 1;
        return 0;
    }
    InputStep(ctx);
    if (ctx.EngineEnd) return 0;
    CommandFrame& f = ctx.Cmd;
    f.ArgBad = 0;
    f.ArgFatal = 0;
    f.Opcode = 0;
    ProcSlot& slot = ctx.ProcSlots[process];
    ProcRecord* rec = slot.Rec.get();
    u32 pcAfterCommand = 0;
    // A locked process, or a record without a script, runs no command.
    if (slot.LockedBy == -1 && rec && rec->Node) {
        SeenNode* node = rec->Node;
        f.OpcodePc = rec->Pc;
        f.Cur = ScriptCursor{node, node->Data.data(), node->Size, &rec->Pc, rec->Seen};
        if (u64(rec->Pc) + 2 > node->Size) {
            f.ArgFatal = 1;
            if (!EngineEnding(ctx)) ReportEndOfScript(ctx, rec->Seen);
        } else {
            f.Opcode = static_cast<u16>(node->Data[rec->Pc] | node->Data[rec->Pc + 1] << 8);
            rec->Pc += 2;
            const ProcRecord* main = ctx.ProcSlots[0].Rec.get();
            MainSeenNo.store(main ? main->Seen : 0, std::memory_order_relaxed);
            Dispatch(ctx, f.Opcode);
            if (slot.Rec.get() == rec) pcAfterCommand = rec->Pc;
            // A command that waits (it stands on its opcode again) gives
            // the paint pass a backlog page's RenderLock back.
            if (BakLogPageOpen(ctx) && (ctx.CmdYield || (slot.Rec.get() == rec && rec->Pc == f.OpcodePc)))
                CloseBakLogPage(ctx);
        }
    } else if (rec && slot.LockedBy != -1) {
        // A locked process stands where it is until it is unlocked.
        pcAfterCommand = rec->Pc;
        ctx.CmdYield = 1;
        // Wakes: the unlock runs in a script pass (the locker's command);
        // the locker's end and a load wake the threads.
        IdleUntilWoken();
    }
    u16 opcode = f.Opcode;
    // The batch open now is the process's that opened it.
    if (!DrawingBatchOpen()) ctx.BatchProc = -1;
    else if (ctx.BatchProc == -1) ctx.BatchProc = process;
    Epilogue(ctx);
    // An interrupt of the epilogue moves the process on: no idle wait then.
    IdleCommandEnd(ctx.CmdYield && rec && slot.Rec.get() == rec && rec->Pc == pcAfterCommand);
    if (process == 0) {
        const ProcRecord* main = ctx.ProcSlots[0].Rec.get();
        MainOpcode.store(main ? OpcodeAt(*main) : 0, std::memory_order_relaxed);
    }
    ctx.RetiredRecord.reset();
    return opcode;
}

void CmdUnassigned(ScriptContext&) {}

void CmdUnwritten(ScriptContext& ctx)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgUnwrittenCommand, ctx.Cmd.Opcode);
    ScriptErrorBox(&ctx, msg);
    EndEngine(ctx, true);
}

void CmdWaitAgain(ScriptContext& ctx)
{
    if (ctx.Cmd.Cur.Pc) *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    ctx.CmdYield = 1;
    if (ctx.CurProc == 0) MainProcWaiting = 1;
}

void SendWindowCommand(u32 id)
{
    if (PlatMainWindowExists()) PlatSendMessage(WM_COMMAND, id, 0);
}

int AskScriptQuestion(ScriptContext& ctx, const char* text, PlatBoxKind kind, int defaultAnswer)
{
    CloseBakLogPage(ctx);
    bool runner = ctx.SubProcRunnerEnabled && ctx.CurProc == 0 && ctx.SubProcCount != 0 && !OnSubProcThread();
    u16 proc = ctx.CurProc;
    CommandFrame frame = ctx.Cmd;
    u8 yield = ctx.CmdYield;
    bool released = ScriptStateRelease();
    if (runner) StartSubProcRunner(ctx);
    int answer = PlatMessageBox(text, SysConfig.GameTitle, kind, defaultAnswer);
    // The runner finishes the command it runs and ends before this command goes on.
    if (runner) StopSubProcRunner();
    ScriptStateReacquire(released);
    ctx.CurProc = proc;
    ctx.Cmd = frame;
    ctx.CmdYield = yield;
    return answer;
}

bool AskExitQuestion(ScriptContext& ctx, bool clearSkip)
{
    char text[kNameField + 64];
    std::snprintf(text, sizeof text, LangText(MsgExitAskJa, MsgExitAskEn), SysConfig.GameTitle);
    PlatShowMainWindow(PlatShow::Show);
    SendWindowCommand(kReqShowCursor);
    if (AskScriptQuestion(ctx, text, PlatBoxKind::YesNo, IDNO) == IDYES) return true;
    SendWindowCommand(kReqHideCursor);
    bool released = ScriptStateRelease();
    WorkerSleep(kExitNoPauseMs);
    ScriptStateReacquire(released);
    ClearKeysAndClicks(clearSkip);
    return false;
}
