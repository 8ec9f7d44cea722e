// Starting a layer's animation-file player: the file resolved in the
// animation folder, the player started on its own thread without RenderLock,
// and the restart after a command that changed or moved a layer playing
// such a file.
#pragma once
#include "../effects/ani_move.h"

// The start of a player on a layer with a file of the animation folder; the
// file is resolved here. Made under RenderLock (it reads the layer's name);
// the player is launched after the lock is released.
AniMoveStart AniMoveStartFor(const char* fileName);
// Launches the player on a thread of its own (handle not kept). Without
// RenderLock. Tests record the starts by replacing it.
using AniPlayerLauncher = void (*)(u16 layer, const AniMoveStart& start);
extern AniPlayerLauncher LaunchAniPlayer;

// The restart the layer needs: true when the state the player takes
// (Half[1] when it holds a picture, else Half[0]) shows a frame of an
// animation file that plays (AniMoveMode not 0); start is its file. Under
// RenderLock.
bool LayerPlayerRestart(u16 layer, AniMoveStart* start);
// LayerPlayerRestart and, when it asks for one, the start. Takes RenderLock
// itself; called without it.
void RestartLayerPlayer(u16 layer);
