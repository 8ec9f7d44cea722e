// The thread registry on std::thread.
#include "plat_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "plat_clock.h"

namespace {

struct ThreadEntry {
    std::string Name;
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
};

// The registry is never destroyed: global objects of the engine stop their
// threads in their destructors, which may run after this file's globals.
struct Registry {
    std::mutex Lock;
    std::vector<ThreadEntry> Entries;
    std::string FailName;
    // Counts thread ends for PlatJoinThreads; a lock of its own, since a
    // thread ends while the joiner holds Lock.
    std::mutex EndLock;
    std::condition_variable Ended;
    u64 EndCount = 0;
};

Registry& Reg()
{
    static Registry* r = new Registry;
    return *r;
}

std::thread::id g_MainThread;
std::atomic<void (*)()> g_ThreadEndHook{nullptr};

// Joins and forgets entries whose threads have ended. Called with the lock held.
void PruneEnded()
{
    std::vector<ThreadEntry>& e = Reg().Entries;
    for (size_t i = 0; i < e.size();) {
        if (e[i].Done->load(std::memory_order_acquire)) {
            if (e[i].Thread.joinable()) e[i].Thread.join();
            e.erase(e.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

} // namespace

bool PlatStartThread(const char* name, std::function<void()> body, std::atomic<u32>* counter)
{
    std::lock_guard<std::mutex> lock(Reg().Lock);
    PruneEnded();
    if (!Reg().FailName.empty() && Reg().FailName == name) {
        Reg().FailName.clear();
        return false;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (counter) counter->fetch_add(1);
    std::string threadName = name;
    try {
        std::thread t([body = std::move(body), counter, done, threadName]() {
            pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
            body();
            if (void (*hook)() = g_ThreadEndHook.load(std::memory_order_acquire)) hook();
            if (counter) counter->fetch_sub(1);
            done->store(true, std::memory_order_release);
            {
                std::lock_guard<std::mutex> ended(Reg().EndLock);
                ++Reg().EndCount;
            }
            Reg().Ended.notify_all();
        });
        Reg().Entries.push_back(ThreadEntry{threadName, std::move(t), done});
    } catch (const std::system_error&) {
        if (counter) counter->fetch_sub(1);
        return false;
    }
    return true;
}

void PlatSetThreadPriority(PlatPriority priority)
{
    int nice = 0;
    switch (priority) {
    case PlatPriority::Idle: nice = 19; break;
    case PlatPriority::BelowNormal: nice = 2; break;
    case PlatPriority::Normal: nice = 0; break;
    case PlatPriority::TimeCritical: nice = -10; break;
    }
    // Raising needs privileges; without them the thread keeps its niceness.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
}

bool PlatJoinThreads(u32 timeoutMs, std::vector<std::string>* stuck, void (*whileWaiting)())
{
    u64 deadline = PlatRealMs() + timeoutMs;
    std::thread::id self = std::this_thread::get_id();
    for (;;) {
        u64 ends;
        {
            std::lock_guard<std::mutex> ended(Reg().EndLock);
            ends = Reg().EndCount;
        }
        bool allDone = true;
        {
            std::lock_guard<std::mutex> lock(Reg().Lock);
            PruneEnded();
            for (const ThreadEntry& e : Reg().Entries)
                if (e.Thread.get_id() != self) allDone = false;
            if (allDone || PlatRealMs() >= deadline) {
                if (stuck) {
                    stuck->clear();
                    for (const ThreadEntry& e : Reg().Entries)
                        if (e.Thread.get_id() != self) stuck->push_back(e.Name);
                }
                return allDone;
            }
        }
        if (whileWaiting) whileWaiting();
        // Up to a millisecond, as the messages sent meanwhile need serving;
        // a thread's end cuts it short.
        std::unique_lock<std::mutex> ended(Reg().EndLock);
        Reg().Ended.wait_for(ended, std::chrono::milliseconds(1), [ends] { return Reg().EndCount != ends; });
    }
}

size_t PlatRunningThreads()
{
    std::lock_guard<std::mutex> lock(Reg().Lock);
    PruneEnded();
    return Reg().Entries.size();
}

void PlatSetThreadEndHook(void (*hook)()) { g_ThreadEndHook.store(hook, std::memory_order_release); }

void PlatMarkMainThread() { g_MainThread = std::this_thread::get_id(); }
bool PlatOnMainThread() { return std::this_thread::get_id() == g_MainThread; }

void PlatFailThreadStart(const char* name)
{
    std::lock_guard<std::mutex> lock(Reg().Lock);
    Reg().FailName = name ? name : "";
}
