// The interpreter's calls into the debug windows, and the watch window's
// step hold.
#include "debug_hooks.h"

ScriptDebugHooks DebugHooks{};
std::atomic<u8> StepPause{0};
