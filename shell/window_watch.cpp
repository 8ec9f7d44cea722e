// The window watcher (window fitting and display changes, 10-ms passes) and
// the full-screen menu-bar hover thread (10-ms passes).
#include "threads.h"
#include "window.h"

void WindowWatchThread()
{
    WorkerIdleLoop();
}

void MenuBarHoverThread()
{
    WorkerIdleLoop();
}
