// The effect bookkeeping the script threads poll: how many effect threads
// run, and whether a whole-screen effect holds input back.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

extern std::atomic<u32> EffectCountAll;     // effect threads running; they raise and lower it
extern std::atomic<u8> ScreenEffectRunning; // a whole-screen effect thread runs
