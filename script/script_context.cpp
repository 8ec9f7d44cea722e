// The script context's life: built empty on the script thread's stack,
// filled by LoadScenario, emptied by UnloadScenario.
#include "script_context.h"

ScriptContext::ScriptContext() = default;
ScriptContext::~ScriptContext() = default;
