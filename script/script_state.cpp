// Engine-wide script flags and the script state lock.
#include "script_state.h"

#include <chrono>
#include <mutex>


std::atomic<u8> MainProcWaiting{0};
std::atomic<u8> MainProcYieldOnce{0};
std::atomic<u8> RunOn{0};
std::atomic<u32> ProcPriorityLock{0};
std::atomic<u16> InsCallLock{0};
std::atomic<u8> ScenarioReady{0};
std::atomic<u8> SubProcTurn{0};
std::atomic<u16> MainSeenNo{0};
std::atomic<u32> JumpLockDepth{0};
std::atomic<u32> GameEndCallDepth{0};
std::atomic<u32> SaveLockDepth{0};
std::atomic<u32> TextBoxImeCount{0};
std::atomic<ScriptContext*> ActiveScript{nullptr};

namespace {

std::timed_mutex g_StateLock;
thread_local bool t_Held = false;

} // namespace

void ScriptStateEnter()
{
    g_StateLock.lock();
    t_Held = true;
}

void ScriptStateLeave()
{
    if (!t_Held) return;
    t_Held = false;
    g_StateLock.unlock();
}

bool ScriptStateRelease()
{
    if (!t_Held) return false;
    ScriptStateLeave();
    return true;
}

void ScriptStateReacquire(bool released)
{
    if (released) ScriptStateEnter();
}

bool ScriptStateTryEnterFor(u32 timeoutMs)
{
    // The script threads let go of it whenever they wait.
    if (!g_StateLock.try_lock_for(std::chrono::milliseconds(timeoutMs))) return false;
    t_Held = true;
    return true;
}
