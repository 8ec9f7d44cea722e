// CsLock on std::recursive_mutex.
#include "locks.h"

// Adds an owner and a depth to a recursive mutex, so a leave by a thread that does not hold it is
// ignored.
void CsLockEnter(CsLock& lock)
{
    lock.Mutex.lock();
    lock.Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++lock.Count;
}

void CsLockLeave(CsLock& lock)
{
    if (lock.Owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || lock.Count == 0) return;
    // The owner is cleared before the unlock; afterwards it could erase the next holder's id.
    if (--lock.Count == 0) lock.Owner.store(std::thread::id(), std::memory_order_relaxed);
    lock.Mutex.unlock();
}

bool CsLockHeldByMe(const CsLock& lock)
{
    return lock.Owner.load(std::memory_order_relaxed) == std::this_thread::get_id() && lock.Count > 0;
}
