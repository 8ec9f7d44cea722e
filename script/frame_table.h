// What the frame-table commands and the click-wait icon share: the state a
// frame table belongs to, and starting the frame-sequence player on a
// thread of its own (the player's LinkFrameEntry links an entry's picture).
#pragma once
#include "../effects/ani_play.h"
#include "../gfx/layer.h"

// The state the frame-table commands work on: Half[0] when only it holds a
// picture, Half[1] otherwise (also when neither does). Under RenderLock.
ObjHalf& PatternHalf(ObjLayer& layer);

// Starts the frame-sequence player of the layer on a thread of its own
// (handle not kept); the player takes the state itself. Made under
// RenderLock or without it. Tests record the starts by replacing it.
using AniPlayLauncher = void (*)(u16 layer);
extern AniPlayLauncher LaunchAniPlay;
