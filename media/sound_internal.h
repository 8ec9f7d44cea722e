// Shared by the sound manager's files.
#pragma once
#include "../base/threads.h"
#include "sound_manager.h"

extern const SoundPlayerApi* SoundPlayer;

// The channel's effective volume: master / 100 x the channel's volume, in f32.
f32 ChannelEff(u32 ch);
// Stop, release and empty the slot.
void ReleaseSlot(PlayerSlot& slot);
// File and names emptied, range 0, not playing.
void ClearChannel(SoundChannel& c);
// Starts the sound that waits in Cur, from level 20.
void DelayedStart(SoundChannel& c, f32 eff);

// The fade thread rests on this event while its passes have nothing to do;
// every operation that gives a pass work (a player made, a stop asked, a
// level changed, the voice channel or the voice links changed) signals it
// once SoundLock is let go.
extern WorkerEvent SoundFadeWake;
// Declared before a function's CsHold: signals SoundFadeWake as the function
// returns, after the lock was let go.
struct SoundFadeWakeOnReturn {
    ~SoundFadeWakeOnReturn() { WorkerSignal(SoundFadeWake); }
};
