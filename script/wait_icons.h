// The click-wait icon and the voice-repeat button shown and hidden while the
// message window waits (their settings are in gfx/wait_icon.h). Showing one
// links its layer to entry 0 of the layer's frame table, shows the layer at
// once, without Disp, and starts the frame-sequence player on it, looping;
// hiding stops the player and hides the layer at once. The reset forgets
// that the icon was shown and hides it from the next commit. Script thread,
// RenderLock not held.
#pragma once
#include "../platform/plat_types.h"

struct ScriptContext;

// The click-wait icon: 0 hide, 1 show (at its place, or after the last
// glyph drawn), 2 reset.
void ShowTextWaitIcon(ScriptContext& context, u8 mode);
// The voice-repeat button: 0 hide, 1 show, 2 reset.
void ShowKoeRepeatObj(u8 mode);
