// The debug tools' reads of the sound manager: a channel's last requested
// sound name and its replay.
#include "sound_seam.h"

#include "../media/sound_manager.h"

bool DebugChannelName(u32 channel, std::string& name)
{
    char last[kNameField] = {};
    name.clear();
    if (!GetChannelNames(channel, nullptr, last)) return false;
    name = last;
    return !name.empty();
}

bool DebugReplayChannel(u32 channel) { return ReplayChannel(channel, 0); }
