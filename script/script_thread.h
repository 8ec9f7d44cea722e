// The script thread: loads the scenario and runs the processes.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"

// The main process waits in DispWait (read by the window procedure).
extern std::atomic<u8> DispWaitActive;

// A scenario is loaded and its main process runs.
bool ScenarioLoaded();
// The main process waits for the player (a page, a choice, a click or button
// wait), no effect runs and the guard after a choice has run out.
bool MainProcessWaitsForPlayer();

void ScriptThread();
