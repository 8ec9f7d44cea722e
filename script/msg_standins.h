// Calls of the message and choice commands into subsystems that come later:
// the click-wait icon and the voice-repeat button, the voice channel and
// the debug text log. Until their own code replaces
// these they change nothing.
#pragma once
#include "../platform/plat_types.h"

struct ScriptContext;

// The click-wait icon: 0 hide, 1 show, 2 reset.
void ShowTextWaitIcon(ScriptContext& context, u8 mode);
// The voice-repeat button: 0 hide, 1 show, 2 reset.
void ShowKoeRepeatObj(u8 mode);
// Stops a sound channel (fixed fade 1: over 150 steps).
bool StopChannel(u32 channel, u8 fixedFade);
// The debug text log: a new entry for a page's first text (null empties the
// current one), and a further text of the page.
void TextLogAdd(ScriptContext& context, const char* text);
void TextLogAppend(const char* text);
// The debug text-skip search window is open.
bool SkipSearchWndOpen();
