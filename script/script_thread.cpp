// The script thread's loop.
#include "script_thread.h"

#include "../shell/threads.h"

std::atomic<u8> DispWaitActive{0};
std::atomic<u8> InsCallLock{0};
std::atomic<u32> GameEndCallDepth{0};
std::atomic<u8> RunOn{0};
std::atomic<u32> SkipReleaseLockDepth{0};

bool ScenarioLoaded() { return false; }

bool MainProcessWaitsForPlayer() { return false; }

void ScriptThread()
{
    WorkerIdleLoop();
}
