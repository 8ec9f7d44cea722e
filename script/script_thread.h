// The script thread, which loads the scenario and runs the processes, and
// the sub-process thread, which keeps the sub-processes going while the main
// process sits in a modal question.
#pragma once
#include <atomic>

#include "../platform/plat_types.h"
#include "script_state.h"

struct ScriptContext;

// The main process waits in DispWait (read by the window procedure).
extern std::atomic<u8> DispWaitActive;
// While above 0 a skip stops only when its key is released (skip commands;
// the input thread reads it).
extern std::atomic<u32> SkipReleaseLockDepth;
// Scheduler passes the script thread has made, each turn run again inside
// an open drawing batch counted as one (read by the autoplay runner).
extern std::atomic<u32> ScriptPassCount;

// A scenario is loaded and its main process runs.
bool ScenarioLoaded();
// LoadScenario has ended and the scenario runs no more (a failed load, or
// the engine ends): nothing will take a close request.
bool ScenarioEnded();
// The main process waits for the player (a page, a choice, a click or button
// wait, a command that waits for input, Loop) and auto mode will not click
// for it, no effect runs and the guard after a choice has run out.
bool MainProcessWaitsForPlayer();

void ScriptThread();

// One scheduling pass of the script thread: process 0, then the
// sub-processes while any exists; a drawing batch runs on to its commit and
// a raised process priority keeps the pass on its process until one of its
// commands waits (the next pass then goes on with that process alone).
// Unpaced: the single-threaded stepper of the tests calls it directly.
void RunSchedulerPass(ScriptContext& context);

// The sub-process runner around a modal question of the main process.
void StartSubProcRunner(ScriptContext& context);
// Asks the runner to end after the command it runs and waits until it has.
void StopSubProcRunner();
bool OnSubProcThread();
