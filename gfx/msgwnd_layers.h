// The message-window layers as the player's hide key shows and hides them.
#pragma once
#include "../platform/plat_types.h"

// The layer pass for a new hiding state (1 hidden, 2 shown): the layers of
// the message-window range are hidden, or shown again except those the
// window does not show now. Under RenderLock.
void MsgWndToggleLayerFlags(u8 hideState);
// The pass, a repaint, and the wait for the paint pass to take it. Called by
// the input thread holding InputLock, RenderLock not held.
void MsgWndToggleLayers(u8 hideState);
