// CsLock on std::recursive_mutex.
#include "locks.h"

#include <type_traits>

// The four global locks. No global object's constructor takes a lock, and a
// CsLock has no destructor, so the destructors that run at exit (the
// compositor's frees its tables under RenderLock) find every lock whole,
// whichever file's globals are destroyed first.
static_assert(std::is_trivially_destructible_v<CsLock>);
CsLock SoundLock;
CsLock RenderLock;
CsLock PaintLock;
CsLock InputLock;

void CsLockEnter(CsLock& lock)
{
    // InputLock comes before RenderLock: a thread that holds RenderLock
    // entries (a backlog page that stays open across commands) lets them go
    // while it waits for InputLock and takes them again after.
    if (&lock == &InputLock && !CsLockHeldByMe(InputLock) && CsLockHeldByMe(RenderLock)) {
        u32 render = CsLockLeaveAll(RenderLock);
        lock.Mutex.lock();
        lock.Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        ++lock.Count;
        CsLockEnterTimes(RenderLock, render);
        return;
    }
    lock.Mutex.lock();
    lock.Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++lock.Count;
}

void CsLockLeave(CsLock& lock)
{
    if (lock.Owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || lock.Count == 0) return;
    if (--lock.Count == 0) lock.Owner.store(std::thread::id(), std::memory_order_relaxed);
    lock.Mutex.unlock();
}

u32 CsLockLeaveAll(CsLock& lock)
{
    u32 n = 0;
    while (CsLockHeldByMe(lock)) {
        CsLockLeave(lock);
        ++n;
    }
    return n;
}

void CsLockEnterTimes(CsLock& lock, u32 times)
{
    for (u32 i = 0; i < times; ++i) CsLockEnter(lock);
}

bool CsLockHeldByMe(const CsLock& lock)
{
    return lock.Owner.load(std::memory_order_relaxed) == std::this_thread::get_id() && lock.Count > 0;
}
