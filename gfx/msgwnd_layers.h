// The message-window layers as the player's hide key shows and hides them.
#pragma once
#include "../platform/plat_types.h"

// The layer at offset rel of the message-window range as it stands now (the
// script's ObjStock moves it), -1 when that lies outside the range or the
// layer array. Under RenderLock or on the script thread, which alone changes
// the ranges.
i32 MsgWndRangeLayer(u32 rel);

// The layer pass for a new hiding state (1 hidden, 2 shown): the layers of
// the message-window range are hidden, or shown again except those the
// window does not show now. Under RenderLock.
void MsgWndToggleLayerFlags(u8 hideState);
// The pass, a repaint, and the wait for the paint pass to take it. Called by
// the input thread holding InputLock, RenderLock not held.
void MsgWndToggleLayers(u8 hideState);
