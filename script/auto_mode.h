// Auto mode's state block: the auto-mode thread clicks for the player at
// message waits once its delay has passed. The message commands advance the
// state (0 off, 1 a new wait begins, 2 timing, 3 click signalled); the thread
// writes 2 and 3, the script threads 0 and 1.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

constexpr u8 kAutoOff = 0, kAutoStarted = 1, kAutoTiming = 2, kAutoClicked = 3;

struct AutoModeStateRec {
    std::atomic<u8> Running{0}; // 1 while auto mode is on
    std::atomic<u32> Delay{0};
    std::atomic<u32> VoiceExtra{0};
    std::atomic<u8> State{kAutoOff};
};
extern AutoModeStateRec AutoModeState;

// A wait begins: state 0 becomes 1 while auto mode runs, in one step so that
// the thread's 3 is never lost.
inline void AutoModeWaitBegins()
{
    if (!AutoModeState.Running.load()) return;
    u8 off = kAutoOff;
    AutoModeState.State.compare_exchange_strong(off, kAutoStarted);
}
