// The animation-file player.
#include "ani_move.h"

u32 AniMoveThread(ObjLayer* layer, AniMoveStart start)
{
    (void)layer;
    (void)start;
    return 1;
}
