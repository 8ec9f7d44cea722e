// The worker contract: starting a worker, its sleeps and waits, and the quit
// flag that ends them.
#include "threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "../platform/plat_thread.h"
#include "engine_constants.h"

// Workers sleep here in two ways: on the quit condition alone, or on a WorkerEvent whose
// generation counter records signals. Each event wait first enters its event in a shared list, and
// SetQuitThreads stores the flag, then wakes the plain sleepers and every listed event. The waits
// test their condition under the same mutex the waker takes, which is what keeps a wake-up from
// being lost.
std::atomic<u8> QuitThreads{0};
std::atomic<u32> ThreadCount{0};
std::atomic<u8> ExitStage{0};
std::atomic<u8> AppAlive{1};
std::atomic<int> EngineExitStatus{kExitNormal};
WorkerEvent& ScriptWake = *new WorkerEvent;
WorkerEvent& AniPlayWake = *new WorkerEvent;
WorkerEvent& HoverWake = *new WorkerEvent;

namespace {

std::mutex g_QuitLock;
std::condition_variable g_QuitCv;

// Every event a worker waits on, so that QuitThreads wakes them all.
std::mutex g_EventsLock;
// Entries are never removed, so an event that has been waited on must outlive any later
// SetQuitThreads.
std::vector<WorkerEvent*> g_Events;

} // namespace

bool StartWorker(const char* name, void (*body)(), bool counted)
{
    return PlatStartThread(name, body, counted ? &ThreadCount : nullptr);
}

void WorkerSleep(u32 ms)
{
    std::unique_lock<std::mutex> lock(g_QuitLock);
    // The predicate makes a spurious wake-up go back to sleep for the remaining time.
    g_QuitCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return QuitThreads.load() != 0; });
}

void WorkerSignal(WorkerEvent& event)
{
    {
        std::lock_guard<std::mutex> lock(event.Lock);
        // Counting under the lock means a waiter either sees the new generation in its test or is
        // already asleep when the notify comes.
        ++event.Generation;
    }
    event.Cv.notify_all();
}

u64 WorkerGeneration(WorkerEvent& event)
{
    std::lock_guard<std::mutex> lock(event.Lock);
    return event.Generation;
}

void WakeScript() { WorkerSignal(ScriptWake); }

void WakeAniPlayers() { WorkerSignal(AniPlayWake); }

void WakeHoverThread() { WorkerSignal(HoverWake); }

namespace {

void RegisterEvent(WorkerEvent& event)
{
    std::lock_guard<std::mutex> lock(g_EventsLock);
    bool known = false;
    for (WorkerEvent* e : g_Events) known = known || e == &event;
    if (!known) g_Events.push_back(&event);
}

} // namespace

bool WorkerAwait(WorkerEvent& event, bool (*done)(), u32 boundMs)
{
    // Registered before event.Lock is taken: SetQuitThreads locks the list first and the event
    // second, so the opposite order here could deadlock.
    RegisterEvent(event);
    std::unique_lock<std::mutex> lock(event.Lock);
    if (boundMs == 0) {
        // done runs with event.Lock held, so it must not signal or wait on this same event.
        event.Cv.wait(lock, done);
        return true;
    }
    return event.Cv.wait_for(lock, std::chrono::milliseconds(boundMs), done);
}

void WorkerWait(WorkerEvent& event, u64& seen, u32 timeoutMs)
{
    RegisterEvent(event);
    std::unique_lock<std::mutex> lock(event.Lock);
    auto ready = [&] { return event.Generation != seen || QuitThreads.load() != 0; };
    if (timeoutMs) event.Cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    else event.Cv.wait(lock, ready);
    // Several signals merge into one return: with seen at 4 and Generation at 6, the wait ends at
    // once and seen becomes 6.
    seen = event.Generation;
}

void WorkerIdleLoop()
{
    std::unique_lock<std::mutex> lock(g_QuitLock);
    g_QuitCv.wait(lock, [] { return QuitThreads.load() != 0; });
}

void SetQuitThreads()
{
    {
        // Storing under g_QuitLock keeps a sleeper from testing the flag just before the store and
        // then missing the notify.
        std::lock_guard<std::mutex> lock(g_QuitLock);
        QuitThreads = 1;
    }
    g_QuitCv.notify_all();
    std::lock_guard<std::mutex> lock(g_EventsLock);
    for (WorkerEvent* e : g_Events) {
        // Taking the event's lock orders the store above before its waiter's test.
        std::lock_guard<std::mutex> l(e->Lock);
        e->Cv.notify_all();
    }
}
