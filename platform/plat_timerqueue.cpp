// The timer queue thread. Its state is never destroyed, since the engine's
// global Timers stop their queue timers in their destructors at exit.
#include "plat_timerqueue.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

#include "plat_thread.h"

using QueueClock = std::chrono::steady_clock;

struct PlatQueueTimer {
    u32 Period;
    PlatTimerCallback Callback;
    void* Context;
    QueueClock::time_point Due;
    // Written only under the queue's lock, yet stays true while the callback runs without it;
    // PlatQueueTimerDelete waits on it before freeing.
    bool Running = false;
};

namespace {

struct Queue {
    std::mutex Lock;
    std::condition_variable Cv;
    std::list<PlatQueueTimer*> Timers;
    bool Active = false;
    bool Stop = false;
    bool ThreadStarted = false;
};

Queue& Q()
{
    static Queue* q = new Queue;
    return *q;
}

void QueueThread()
{
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.Lock);
    while (!q.Stop) {
        if (!q.Active || q.Timers.empty()) {
            q.Cv.wait(lock);
            continue;
        }
        PlatQueueTimer* next = nullptr;
        for (PlatQueueTimer* t : q.Timers)
            if (!next || t->Due < next->Due) next = t;
        QueueClock::time_point now = QueueClock::now();
        if (next->Due > now) {
            // A copy: the timer may be deleted while the lock is released.
            QueueClock::time_point due = next->Due;
            // Any notify also ends this wait, so the loop picks the earliest timer afresh after an
            // addition, a removal or a stop.
            q.Cv.wait_until(lock, due);
            continue;
        }
        next->Running = true;
        lock.unlock();
        next->Callback(next->Context);
        lock.lock();
        next->Running = false;
        next->Due += std::chrono::milliseconds(next->Period);
        // Here now predates the callback. With period 10 and due 100, a call at 104 is next due at
        // 110, keeping the beat; one at 135 would give 110, already past, so it becomes 145 and
        // the missed beats are dropped.
        if (next->Due < now) next->Due = now + std::chrono::milliseconds(next->Period);
        q.Cv.notify_all();
    }
}

} // namespace

PlatQueueTimer* PlatQueueTimerCreate(u32 periodMs, PlatTimerCallback callback, void* context)
{
    auto* t = new PlatQueueTimer{periodMs ? periodMs : 1, callback, context, QueueClock::now()};
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.Lock);
    q.Timers.push_back(t);
    // A failed start leaves ThreadStarted false, so the next timer created tries again.
    if (!q.ThreadStarted && !q.Stop) q.ThreadStarted = PlatStartThread("TimerQueue", QueueThread);
    q.Cv.notify_all();
    return t;
}

void PlatQueueTimerDelete(PlatQueueTimer* timer)
{
    if (!timer) return;
    Queue& q = Q();
    std::unique_lock<std::mutex> lock(q.Lock);
    // Unlisting first keeps the thread from choosing the timer again during the wait. A callback
    // must not delete its own timer: Running clears only after it returns.
    q.Timers.remove(timer);
    q.Cv.wait(lock, [timer] { return !timer->Running; });
    delete timer;
}

void PlatTimerQueueSetActive(bool active)
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.Lock);
    // Only the change from inactive makes timers due at once; a repeated true leaves their
    // schedule alone.
    if (active && !q.Active)
        for (PlatQueueTimer* t : q.Timers) t->Due = QueueClock::now();
    q.Active = active;
    q.Cv.notify_all();
}

void PlatTimerQueueShutdown()
{
    Queue& q = Q();
    std::lock_guard<std::mutex> lock(q.Lock);
    // Doesn't wait for the thread, which finishes a running callback first; timers remain their
    // owners' to delete.
    q.Stop = true;
    q.Cv.notify_all();
}
