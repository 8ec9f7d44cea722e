// What the effect threads share with the rest of the engine.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

// A whole-screen effect runs (its threads set it after their start gate and
// clear it at their end); the input and button hover threads hold back.
// Writers wake the input thread (WakeInputThread).
extern std::atomic<u8> ScreenEffectRunning;

// Effect threads running per process and in all (raised after the start
// gate, lowered at the end).
constexpr u32 kProcessCount = 256;
extern std::atomic<u32> EffectCount[kProcessCount];
extern std::atomic<u32> EffectCountAll;
