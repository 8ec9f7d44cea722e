// The script's display setting (the command SetDisplay), carried out on the
// main thread: a full-screen display mode or the window with the software
// presenter, the stretched screen or the window with the accelerated one.
// The first call is what first shows the main window.
#pragma once
#include "../platform/plat_types.h"

// mode: 0 window, any other value full screen. Main thread.
void ApplyScriptDisplay(i32 mode);

// Calls made so far (main thread; the first one differs from the others).
extern u32 ScriptDisplayCalls;
