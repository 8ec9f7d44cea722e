// The debug tools' reads of the sound manager. The channel names and the
// replay are not offered by the sound manager yet: no channel has a name and
// nothing replays.
#include "sound_seam.h"

bool DebugChannelName(u32, std::string& name)
{
    name.clear();
    return false;
}

bool DebugReplayChannel(u32) { return false; }
