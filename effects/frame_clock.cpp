// The frame clock's loop. It is not counted in ThreadCount but ends on
// QuitThreads all the same.
#include "frame_clock.h"

#include "../platform/plat_thread.h"
#include "../shell/threads.h"

void FrameClockThread()
{
    PlatSetThreadPriority(PlatPriority::BelowNormal);
    WorkerIdleLoop();
}
