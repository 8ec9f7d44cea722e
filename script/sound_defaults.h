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

// The sound folders of AudioPlay's folder kind; the other plays use one of
// them (BgmPlay the music's, the voice commands and BakLogKoe the voices').
enum SoundFolderKind : u8 { kSoundBgm = 0, kSoundSe = 1, kSoundKoe = 2 };
// SoundDummyMode 9 also lets voices play while skipping.
constexpr u8 kSoundDummyNone = 8, kSoundDummyAll = 9;
// Plays file of the folder of that kind on the channel (PlayChannel, fixed
// fade 0): a pack member as the pack, its offset and size, any other file by
// its name; the shown name is "folder\file". False for a kind above 2 or a
// refused play. Reports nothing.
bool PlayFromSoundFolder(u32 ch, u8 kind, const char* file, u8 sameFile);
// Whether SoundDummyMode lets a file message of the folder kind through: 8
// none, 0 and 9 every one, any other value the kinds whose bit (1 music, 2
// effects, 4 voices) it has; never for a kind above 2.
bool SoundFileMessageShown(u8 kind);

// The scenario load's sound step: the presets on the channels, the voice
// fields, KoeStopAtR (1, or 0 with no channels), the voice channel and a
// voice-link volume of 0.
void ApplySoundDefaults(ScriptContext& context);
// A reset forgets the current voice and stops every channel (fixed fade).
void ResetSoundState(ScriptContext& context);

// The main process waits in AudioWaitInput or AudioWaitInputNotSkip: a wait
// for the player (script thread writes, the autoplay runner's query reads).
extern std::atomic<u8> MainAudioInputWait;
