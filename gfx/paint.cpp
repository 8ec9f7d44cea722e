// The paint thread's loop.
#include "paint.h"

#include "../shell/threads.h"

void PaintThread()
{
    WorkerIdleLoop();
}
