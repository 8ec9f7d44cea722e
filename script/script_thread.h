// The script thread: loads the scenario and runs the processes.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

// The main process waits in DispWait (read by the window procedure).
extern std::atomic<u8> DispWaitActive;
// Script-side state the input thread reads: an interrupt call holds input
// back; a game-end handler runs; a drawing batch is being built; stopping
// skip waits.
extern std::atomic<u8> InsCallLock;
extern std::atomic<u32> GameEndCallDepth;
extern std::atomic<u8> RunOn;
extern std::atomic<u32> SkipReleaseLockDepth;

// A scenario is loaded and its main process runs.
bool ScenarioLoaded();
// The main process waits for the player (a page, a choice, a click or button
// wait), no effect runs and the guard after a choice has run out.
bool MainProcessWaitsForPlayer();

void ScriptThread();
