// Engine-wide script flags and the script state lock.
#include "script_state.h"

#include <chrono>
#include <condition_variable>
#include <mutex>


std::atomic<u8> MainProcWaiting{0};
std::atomic<u8> MainProcYieldOnce{0};
std::atomic<u8> RunOn{0};
std::atomic<u32> ProcPriorityLock{0};
HoverInput<u16> InsCallLock{0};
std::atomic<u8> ScenarioReady{0};
std::atomic<u8> SubProcTurn{0};
std::atomic<u16> MainSeenNo{0};
HoverInput<u32> JumpLockDepth{0};
HoverInput<u32> GameEndCallDepth{0};
std::atomic<u32> SaveLockDepth{0};
std::atomic<u32> TextBoxImeCount{0};
std::atomic<ScriptContext*> ActiveScript{nullptr};

namespace {

std::mutex g_StateLock;
// Another thread that waits for the lock sleeps on this until a script
// thread lets go of it.
std::mutex g_ReleasedLock;
std::condition_variable g_Released;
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
    {
        // Taken so that a waiter between its try and its wait sees the notice.
        std::lock_guard<std::mutex> lock(g_ReleasedLock);
    }
    g_Released.notify_all();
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
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(g_ReleasedLock);
    while (!g_StateLock.try_lock()) {
        if (g_Released.wait_until(lock, end) != std::cv_status::timeout) continue;
        if (!g_StateLock.try_lock()) return false;
        break;
    }
    t_Held = true;
    return true;
}
