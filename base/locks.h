// CsLock, the engine's one lock type, and the four global locks. When a thread
// holds several it takes them in the order InputLock, RenderLock, PaintLock,
// then the presenter's and the image loader's own locks. The window procedure
// never takes InputLock.
#pragma once
#include <atomic>
#include <mutex>
#include <thread>

#include "../platform/plat_types.h"

// A re-entrant lock with an entry count kept for its owning thread: a leave by
// a thread that holds no entry does nothing, so code that may or may not hold
// the lock can leave once more without effect.
struct CsLock {
    std::recursive_mutex Mutex;
    std::atomic<std::thread::id> Owner{};
    u32 Count = 0; // entries of the owner; touched only by the owner
};

// Entering InputLock while holding RenderLock keeps the order: the
// RenderLock entries are left and taken again once InputLock is held.
void CsLockEnter(CsLock& lock);
void CsLockLeave(CsLock& lock);
bool CsLockHeldByMe(const CsLock& lock);
// Leaves every entry the calling thread holds and returns their number, so
// that a wait or a message box can run without the lock; CsLockEnterTimes
// takes them again.
u32 CsLockLeaveAll(CsLock& lock);
void CsLockEnterTimes(CsLock& lock, u32 times);

// Holds a CsLock for a scope.
struct CsHold {
    explicit CsHold(CsLock& lock) : Lock(lock) { CsLockEnter(Lock); }
    ~CsHold() { CsLockLeave(Lock); }
    CsHold(const CsHold&) = delete;
    CsHold& operator=(const CsHold&) = delete;
    CsLock& Lock;
};

extern CsLock SoundLock;  // sound channels
extern CsLock RenderLock; // layers, CG buffer and mask tables, the frame handshake, effect start parameters
extern CsLock PaintLock;  // presenting and switching the presenter
extern CsLock InputLock;  // key assignments, buttons, the input pass, local save and load
