// The sound manager: sound channels with fades and voice ducking.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// Starts the channels and the sound thread; false when sound is unavailable.
bool SoundManagerStart(u32 channelCount, const std::string& textFolder);
void SoundManagerShutdown();

// The channel's playing flag; false for a channel out of range or while
// sound is unavailable. Read by the audio waits, auto mode's voice test and
// the debug dumps.
bool IsChannelPlaying(u32 channel);
