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
// Starts the sound that waits in Cur, from its start level.
void DelayedStart(SoundChannel& c, f32 eff, bool ducked);

// Ducking: while the voice channel plays, a linked channel is turned down,
// never up: each of its sounds is held at the lower of its own level (its
// target) and the voice-link level, which the master scales as it scales
// every level. SoundLock held for these three.
// The voice channel plays and the channel is linked.
bool ChannelDucked(u32 ch);
// The level a sound with that target is held at now.
f32 HeldLevel(f32 target, bool ducked);
// The level a new sound begins at: the floor, or the level its channel is
// held at when that is lower (a channel turned down below the floor, a muted
// master, a voice that ducks it), so that no sound starts above it.
f32 StartLevel(f32 eff, bool ducked);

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
