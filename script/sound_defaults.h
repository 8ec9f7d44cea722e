// The channel presets in one place: those the scenario load applies (every
// channel, then the music channel, then the voice channel) and those of the
// three AudioSetParm commands, each given through the channel setters.
#pragma once
#include <atomic>

#include "script_context.h"

struct ChannelPreset {
    u32 Repeat;
    i32 FadeInTicks, FadeOutTicks;
    u8 FadeMode;
    i32 CrossFadeStart;
};

extern const ChannelPreset kPresetEveryChannel;
extern const ChannelPreset kPresetBgmChannel;
extern const ChannelPreset kPresetKoeChannel;
extern const ChannelPreset kParmBgm;
extern const ChannelPreset kParmSe;
extern const ChannelPreset kParmKoe;

// Through the five setters; false only when all five refused.
bool ApplyChannelPreset(u32 ch, const ChannelPreset& preset);
// The preset as the channel then holds it (a negative fade time as 50, the
// cross-fade start clamped to 20..100).
void StoredPreset(const ChannelPreset& preset, u32& repeat, i32& fadeIn, i32& fadeOut, u8& mode, i32& crossFade);

// The scenario load's sound step: the presets on the channels, the voice
// fields, KoeStopAtR (1, or 0 with no channels), the voice channel and a
// voice-link volume of 0.
void ApplySoundDefaults(ScriptContext& context);
// A reset forgets the current voice and stops every channel (fixed fade).
void ResetSoundState(ScriptContext& context);

// The main process waits in AudioWaitInput or AudioWaitInputNotSkip: a wait
// for the player (script thread writes, the autoplay runner's query reads).
extern std::atomic<u8> MainAudioInputWait;
