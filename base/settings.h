// The display and timing settings of the system menu, kept in the global data
// file. Written by the UI thread (menu) and the script thread (global data
// load); read by the paint, watcher, frame-clock, effect and script threads.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

extern std::atomic<u8> DirectXMode;     // 0 GDI, 1 Direct3D, 2 Direct3D without drawing optimisation
extern std::atomic<u8> HighPriority;    // the process asks for a high priority
extern std::atomic<u32> FrameInterval;  // minimum frame period in ms
extern std::atomic<u32> EffectStepWait; // sleep between effect steps in ms

// The two step sleeps the system menu switches between; a stored value
// outside them is read as the default.
constexpr u32 kEffectStepWaitShort = 3, kEffectStepWaitLong = 35;
