// The watch and information windows come with the debug tools; until then
// none is ever open.
#include "watch.h"

std::atomic<u8> StepPause{0};

bool WatchWndOpen() { return false; }
void WatchWndCommand(u32, intptr_t) {}
void RefreshInfoWindows(ScriptContext&) {}
