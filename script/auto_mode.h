// Auto mode: a worker thread clicks for the player at message waits once
// its delay has passed (and, with the voice wait on, once the voice has
// ended plus an extra delay). The message commands advance the state (0 off,
// 1 a new wait begins, 2 timing, 3 click signalled); the thread moves 1 to 2
// and 2 to 3 by compare-and-exchange, the script threads write 0 and 1.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"
#include "../base/timer.h"

constexpr u8 kAutoOff = 0, kAutoStarted = 1, kAutoTiming = 2, kAutoClicked = 3;

struct AutoModeStateRec {
    std::atomic<u8> Running{0}; // 1 while auto mode is on; cleared, the thread ends
    std::atomic<u32> Delay{0};
    std::atomic<u32> VoiceExtra{0};
    std::atomic<u8> State{kAutoOff};
};
extern AutoModeStateRec AutoModeState;

// 1 from the start of the auto-mode thread until it has ended.
extern std::atomic<u8> AutoModeThreadActive;

// The opcode at the main process's program counter, published by the
// dispatcher after each command of the main process (0 without a record).
// Other threads read it instead of the record, which a call or a load may
// free meanwhile.
extern std::atomic<u16> MainOpcode;

// A wait begins: state 0 becomes 1 while auto mode runs, in one step so that
// the thread's 3 is never lost.
inline void AutoModeWaitBegins()
{
    if (!AutoModeState.Running.load()) return;
    u8 off = kAutoOff;
    AutoModeState.State.compare_exchange_strong(off, kAutoStarted);
}

// The commands at which auto mode clicks: R, PAUSE, StopInput, StopInputNotSkip.
bool AutoModeClicksAt(u16 opcode);

// The thread's timing: its private clock and the time the voice was last
// heard.
struct AutoModeTiming {
    Timer Clock; // step 1 ms, from the start of the current wait
    u32 VoiceHeardAt = 0;
};

// One pass of the auto-mode thread; voicePlaying tells whether the voice
// channel plays now.
void AutoModePass(AutoModeTiming& timing, bool voicePlaying);

// Starts the thread (running and the state already set by the caller);
// false when it could not be started (auto mode is then off).
bool StartAutoModeThread();
