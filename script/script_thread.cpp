// The script thread's loop.
#include "script_thread.h"

#include "../shell/threads.h"

std::atomic<u8> DispWaitActive{0};

bool ScenarioLoaded() { return false; }

bool MainProcessWaitsForPlayer() { return false; }

void ScriptThread()
{
    WorkerIdleLoop();
}
