// The animation-file player of a layer, and what a start hands to it.
#pragma once
#include <string>

#include "../gfx/layer.h"

// The animation file a player plays: its path (a data pack or the loose
// file) and byte offset and size there, given by value, so that each player
// works on the file of its own start.
struct AniMoveStart {
    std::string File;
    u32 Offset = 0;
    u32 Size = 0;
};

// The player: takes the layer's active state (Half[1] when it holds a
// picture, else Half[0]) and draws the file's frames after AniMoveFrame at
// their times. Returns 1. It does not play yet: it returns at once, and the
// layer shows the frame it holds.
u32 AniMoveThread(ObjLayer* layer, AniMoveStart start);
