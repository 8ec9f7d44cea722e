// The debug layer's start-up step: the interpreter reaches the watch window
// and the information windows through DebugHooks, filled here.
#include "watch.h"

void RegisterDebugHooks()
{
    DebugHooks.WatchWndOpen = WatchWndOpen;
    DebugHooks.WatchWndCommand = WatchWndCommand;
    DebugHooks.RefreshInfoWindows = RefreshInfoWindows;
    DebugHooks.SkipSearchWndOpen = SkipSearchWndOpen;
}
