// The script thread's loop, the sub-process runner, scheduling passes and
// their pacing on the MasterClock.
#include "script_thread.h"

#include <memory>

#include "../effects/effects.h"
#include "../gfx/compositor.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_thread.h"
#include "../base/input.h"
#include "../base/text_boxes.h"
#include "../base/threads.h"
#include "../base/timer.h"
#include "auto_mode.h"
#include "backlog.h"
#include "buttons.h"
#include "choice.h"
#include "debug_hooks.h"
#include "dispatcher.h"
#include "frame_commit.h"
#include "idle_wait.h"
#include "msg_window.h"
#include "scenario_loader.h"
#include "script_context.h"
#include "script_state.h"
#include "sound_defaults.h"

std::atomic<u8> DispWaitActive{0};
std::atomic<u32> SkipReleaseLockDepth{0};
std::atomic<u32> ScriptPassCount{0};

namespace {

constexpr u32 kStartPauseMs = 500;
constexpr u32 kBatchPasses = 300;      // passes a batch may run before the thread sleeps
constexpr u32 kPeriodMs = 1;           // pacing of a waiting main process
constexpr u32 kFastPeriodMs = 10;      // in skip mode or while effects run
constexpr u32 kInfoRefreshMs = 100;    // debug information windows
constexpr u32 kStateQueryWaitMs = 20;  // bound of another thread's look at the script state
constexpr u32 kNoIdleCap = ~0u;

thread_local bool t_OnRunner = false;
// The process whose priority hold ended this thread's last pass on a wait:
// the next pass goes on with it alone (kProcCount: none).
thread_local u32 t_PriorityProc = kProcCount;

bool Runnable(const ScriptContext& ctx, u32 p)
{
    const ProcSlot& slot = ctx.ProcSlots[p];
    return slot.Rec && (p == 0 || slot.LockedBy == -1);
}

// The commands that wait for a click or another input of the player.
bool WaitsForInputAt(u16 op)
{
    switch (op) {
    case 0x0A4C: // WaitInput
    case 0x0A4D: // WaitInputNotSkip
    case 0x0A4E: // StopInput
    case 0x0A4F: // StopInputNotSkip
    case 0x0A56: // CountInput
    case 0x0A57: // CountInputNotSkip
    case 0x0A39: // GetMouseInputDT
    case 0x0A51: // Loop
    case 0x0903: // VideoWait
    case 0x0904: // VideoWaitNotSkip
    case kOpSEL:
    case kOpSelEXLoop:
        return true;
    default: return false;
    }
}

bool RunnerAskedToStop() { return SubProcTurn.load() != 1 || QuitThreads.load(); }

// Visits the processes from first on; a runner's pass ends when it is asked to stop.
void Pass(ScriptContext& ctx, u32 first, bool runner)
{
    // What the pass wrote (show flags, frame tables, play modes, pictures)
    // reaches the animation players that sleep until their entry is due.
    struct WakePlayers {
        ~WakePlayers() { WakeAniPlayers(); }
    } wakePlayers;
    IdlePassBegin();
    if (t_PriorityProc < kProcCount && ProcPriorityLock.load() > 0) first = t_PriorityProc;
    t_PriorityProc = kProcCount;
    for (u32 p = first; p < kProcCount; ++p) {
        while (Runnable(ctx, p)) {
            do {
                RunScriptCommand(ctx, static_cast<u16>(p));
                if (runner && RunnerAskedToStop()) return;
                // A wait inside the batch would otherwise be run again and
                // again without a pause until what ends it comes.
                if (DrawingBatchOpen()) {
                    IdleSleepInBatch();
                    // The command's next turn reads the player's input as
                    // the next pass would: the runner counts it as one.
                    if (!runner) ScriptPassCount.fetch_add(1, std::memory_order_relaxed);
                }
                // The player's close is taken by the main process's turn.
            } while (DrawingBatchOpen() && ctx.ProcSlots[p].Rec && !QuitThreads.load() && !ctx.EngineEnd &&
                     !(p != 0 && ClosePending()));
            if (ProcPriorityLock.load() == 0 || QuitThreads.load() || ctx.EngineEnd || (p != 0 && ClosePending()))
                break;
            // The priority keeps the other processes from running, not a
            // waiting process from sleeping: a wait ends the pass, the pacing
            // (or an idle sleep) follows, and the next pass is this process's.
            if (IdleCommandStood()) {
                t_PriorityProc = p;
                return;
            }
        }
        if (ctx.SubProcCount == 0) break;
    }
}

u32 MasterNow() { return TimerGetMs(MasterClock); }

bool Before(u32 now, u32 deadline) { return static_cast<i32>(now - deadline) < 0; }

// The pacing after a pass: a batch of passes runs until the main process
// waits (or gave up its turn) or 300 passes have run; then the thread sleeps
// to the batch deadline.
struct Pacer {
    u32 Deadline = 0;
    u32 Passes = 0;

    void NewBatch(bool fast)
    {
        Deadline = MasterNow() + (fast ? kFastPeriodMs : kPeriodMs);
        Passes = 1;
    }

    void SleepToDeadline()
    {
        bool released = ScriptStateRelease();
        do {
            WorkerSleep(1);
        } while (Before(MasterNow(), Deadline) && !QuitThreads.load());
        ScriptStateReacquire(released);
    }

    // idleCapMs bounds the sleep of an idle pass (kNoIdleCap: the idle
    // waits' own bounds).
    void AfterPass(const ScriptContext& ctx, u32 idleCapMs)
    {
        bool fast = SkipActive.load() || EffectCountAll.load() != 0;
        // Every process that ran stands on a wait: polled as a waiting main
        // process is (not 300 passes to a sleep while the main one is in Loop).
        bool waiting = MainProcWaiting.load() == 1 || MainProcYieldOnce.load() == 1 || IdlePassAllStood();
        bool sleep = fast ? waiting : ((waiting && Before(MasterNow(), Deadline)) || Passes > kBatchPasses);
        bool idle = IdlePassQuiet(ctx);
        if (sleep || idle) {
            if (idle) IdleSleep(idleCapMs);
            else SleepToDeadline();
            MainProcYieldOnce = 0;
            NewBatch(fast);
        } else if (Passes > 0) {
            ++Passes;
        } else {
            NewBatch(fast);
        }
    }
};

void SubProcThread(ScriptContext& ctx)
{
    t_OnRunner = true;
    if (!QuitThreads.load()) {
        Pacer pacer;
        pacer.Deadline = MasterNow();
        ScriptStateEnter();
        while (!RunnerAskedToStop()) {
            Pass(ctx, 1, true);
            if (RunnerAskedToStop()) break;
            pacer.AfterPass(ctx, kNoIdleCap);
        }
        // The main process goes on on the script thread: a page this
        // thread opened is closed before the hand-back.
        CloseBakLogPage(ctx);
        ScriptStateLeave();
    }
    SubProcTurn = 0;
    WakeScript();
}

} // namespace

void RunSchedulerPass(ScriptContext& ctx) { Pass(ctx, 0, false); }

void StartSubProcRunner(ScriptContext& ctx)
{
    SubProcTurn = 1;
    if (!PlatStartThread("SubProcThread", [&ctx] { SubProcThread(ctx); }, &ThreadCount)) SubProcTurn = 0;
}

void StopSubProcRunner()
{
    u8 active = 1;
    SubProcTurn.compare_exchange_strong(active, 2);
    WakeScript(); // the runner may sleep in an idle pass
    WorkerAwait(ScriptWake, [] { return SubProcTurn.load() == 0; }, 0);
}

bool OnSubProcThread() { return t_OnRunner; }

bool ScenarioLoaded()
{
    if (!ScriptStateTryEnterFor(kStateQueryWaitMs)) return ActiveScript.load() != nullptr;
    ScriptContext* ctx = ActiveScript.load();
    bool loaded = ctx && !ctx->EngineEnd;
    ScriptStateLeave();
    return loaded;
}

bool ScenarioEnded() { return ScenarioReady.load() && !ScenarioLoaded(); }

bool MainProcessWaitsForPlayer()
{
    if (!ScriptStateTryEnterFor(kStateQueryWaitMs)) return false;
    ScriptContext* ctx = ActiveScript.load();
    // Choice rows count only while they are offered (not while built, nor
    // before a choice command's first turn has shown them); a wait that
    // auto mode will click for does not wait for the player.
    u8 wait = ctx ? ctx->MsgWaitState.load() : 0;
    u16 op = MainOpcode.load();
    bool choiceOp = op == kOpSEL || op == kOpSelEXLoop;
    bool offered = (wait != kMsgWaitChoice && !choiceOp) || (ctx && ChoiceWaitsForPlayer(*ctx));
    bool autoClicks = AutoModeState.Running.load() && AutoModeClicksAt(op);
    bool waits = ctx && !ctx->EngineEnd &&
                 (((wait != 0 || WaitsForInputAt(op)) && offered) || MainAudioInputWait.load() != 0) && !autoClicks &&
                 EffectCountAll.load() == 0 &&
                 SkipStopGuard.load() <= 0 && ClickSignal.load() == 0 && // a click not yet taken is no wait
                 !ButtonHoverTestDue(); // nor one whose button under the pointer is not yet known
    ScriptStateLeave();
    return waits;
}

void ScriptThread()
{
    auto ctx = std::make_unique<ScriptContext>();
    ScriptStateEnter();
    ScenarioReady = 0;
    LoadScenario(*ctx);
    ctx->SubProcRunnerEnabled = 1;
    ActiveScript = ctx.get();
    ScriptStateLeave();
    WorkerSleep(kStartPauseMs);

    Pacer pacer;
    pacer.Deadline = MasterNow();
    u32 lastRefresh = pacer.Deadline;
    ScriptStateEnter();
    while (!QuitThreads.load()) {
        RunSchedulerPass(*ctx);
        TextBoxTableSync(); // the boxes' texts into their variables, between passes
        ScriptPassCount.fetch_add(1, std::memory_order_relaxed);
        if (ctx->DebugOn && MasterNow() - lastRefresh >= kInfoRefreshMs) {
            lastRefresh = MasterNow();
            HookRefreshInfoWindows(*ctx);
        }
        u32 idleCap = kNoIdleCap;
        if (ctx->DebugOn) {
            u32 since = MasterNow() - lastRefresh;
            idleCap = since < kInfoRefreshMs ? kInfoRefreshMs - since : 1;
        }
        pacer.AfterPass(*ctx, idleCap);
    }
    CloseBakLogPage(*ctx);
    ActiveScript = nullptr;
    ScriptStateLeave();
    // The auto-mode thread ends within its pass once QuitThreads is set.
    WorkerAwait(ScriptWake, [] { return AutoModeThreadActive.load() == 0; }, 0);
    UnloadScenario(*ctx);
}
