// Sound manager set-up.
#include "sound_manager.h"

bool SoundManagerStart(u32, const std::string&) { return false; }
void SoundManagerShutdown() {}
bool IsChannelPlaying(u32) { return false; }
