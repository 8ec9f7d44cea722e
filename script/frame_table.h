// What the frame-table commands and the click-wait icon share: the state a
// frame table belongs to, linking a table entry's CG buffer into a state,
// and starting the frame-sequence player on a thread of its own.
#pragma once
#include "../gfx/layer.h"

// The state the frame-table commands work on: Half[0] when only it holds a
// picture, Half[1] otherwise (also when neither does). Under RenderLock.
ObjHalf& PatternHalf(ObjLayer& layer);

// Links the state to the CG buffer of its table's entry (the slot keeps the
// picture). A picture the state owned is released; a turned copy goes with
// its unturned picture, and a turned state shows the entry turned by its
// angle, as the player turns every entry. With sizeRects the rectangles
// become the (unturned) picture's size; a slot without picture leaves the
// state without one and the rectangles as they were. Under RenderLock.
void LinkFrameEntry(ObjHalf& half, u16 entry, bool sizeRects);

// Starts the frame-sequence player of the layer on a thread of its own
// (handle not kept); the player takes the state itself. Made under
// RenderLock or without it. Tests record the starts by replacing it.
using AniPlayLauncher = void (*)(u16 layer);
extern AniPlayLauncher LaunchAniPlay;
