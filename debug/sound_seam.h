// What the debug tools read of the sound channels: the last requested sound
// name of a channel and a replay of it. The sound manager keeps both; these
// are the one place the debug tools ask it.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// The channel's last requested sound name (reads the sound manager's channel
// names); false when there is none.
bool DebugChannelName(u32 channel, std::string& name);
// Starts the channel's last requested sound again (the sound manager's replay
// with mode 0); false when it did not start.
bool DebugReplayChannel(u32 channel);
