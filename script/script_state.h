// Engine-wide state of the script side that other threads poll, and the lock
// that keeps the script state still while another thread reads it.
#pragma once
#include <atomic>

#include "../base/hover_input.h"
#include "../platform/plat_types.h"

struct ScriptContext;

constexpr u32 kKeyCount = 146; // virtual keys 0..145; pseudo keys lie above

// Scheduling flags (written by the script threads; the input thread reads RunOn).
extern std::atomic<u8> MainProcWaiting;   // the main process waits in a blocking command
extern std::atomic<u8> MainProcYieldOnce; // the main process gave up its turn once
extern std::atomic<u8> RunOn;             // a drawing command ran: run the same process again
extern std::atomic<u32> ProcPriorityLock; // while above 0 the schedulers stay on the current process
extern HoverInput<u16> InsCallLock;      // two bytes written together; no interrupt calls while set
extern std::atomic<u8> ScenarioReady;     // LoadScenario has ended, whatever happened
extern std::atomic<u8> SubProcTurn;       // 0 no runner, 1 runner active, 2 runner asked to end
extern std::atomic<u16> MainSeenNo;       // the main process's script, refreshed at every fetch

// Counters raised and lowered in pairs by the commands that open and close them.
extern HoverInput<u32> JumpLockDepth; // while above 0 key and requested jumps wait (the hover thread reads it)
extern HoverInput<u32> GameEndCallDepth; // a game-end handler call is running (the input and hover threads read it)
// Raised while a window the script opened (a text box, the font list, the
// movie window) is open: saving and loading are refused meanwhile.
extern std::atomic<u32> SaveLockDepth;
// Raised while something needs the input method's text input (an open text
// box, a program effect); text input is on while it is above 0.
extern std::atomic<u32> TextBoxImeCount;
// Lowers such a counter by one, never below 0; returns the new value.
template <typename Depth>
inline u32 LowerDepth(Depth& depth)
{
    u32 v = depth.load();
    while (v > 0 && !depth.compare_exchange_weak(v, v - 1)) {
    }
    return v > 0 ? v - 1 : 0;
}

// The context of the running scenario, or null before it is loaded and after
// it is freed. Set and cleared under ScriptStateLock.
extern std::atomic<ScriptContext*> ActiveScript;

// The script threads hold this while they run commands and let go of it while
// they sleep and while a modal box is open; another thread that reads the
// script state (the autoplay runner's save-state) takes it.
void ScriptStateEnter();
void ScriptStateLeave();
// Lets go of the lock for a wait when this thread holds it; returns whether it did.
bool ScriptStateRelease();
void ScriptStateReacquire(bool released);
// Takes the lock from a thread that is not a script thread, giving up after
// timeoutMs; false then.
bool ScriptStateTryEnterFor(u32 timeoutMs);
