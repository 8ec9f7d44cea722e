// The lock order InputLock before RenderLock kept by a thread that already
// holds RenderLock (a backlog page open across commands) when it takes
// InputLock, while another thread holds InputLock and waits for RenderLock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/locks.h"

namespace {

TEST(LockOrder, InputLockTakenWhileHoldingRenderLockDoesNotDeadlock)
{
    CsLockEnter(RenderLock);
    CsLockEnter(RenderLock); // two entries, as a page and a command's own hold
    std::atomic<int> stage{0};
    std::thread other([&] {
        CsLockEnter(InputLock);
        stage = 1;
        CsLockEnter(RenderLock);
        stage = 2;
        CsLockLeave(RenderLock);
        CsLockLeave(InputLock);
    });
    while (stage.load() == 0) std::this_thread::yield();
    // The other thread holds InputLock and waits for RenderLock: taking
    // InputLock lets RenderLock go meanwhile and takes both entries again.
    CsLockEnter(InputLock);
    EXPECT_EQ(stage.load(), 2);
    EXPECT_TRUE(CsLockHeldByMe(InputLock));
    EXPECT_EQ(CsLockLeaveAll(RenderLock), 2u);
    CsLockLeave(InputLock);
    other.join();
}

} // namespace
