// The sound manager: the sound channels, each with two player slots so that
// a new sound fades in while the previous one fades out, the voice links
// that duck channels while the voice plays, and the fade thread that makes
// every timed change, one pass every 10 ms.
//
// SoundLock guards the channel records, the voice-link list and every call
// into the player layer. It is the innermost lock: taken last and never held
// while taking another. Playing, Running and VoiceChannel are atomics, read
// without the lock.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "../platform/plat_types.h"

constexpr u32 kSoundRepeatEndless = 0xFFFFFFFFu;
constexpr f32 kSoundFloorLevel = 20.0f;     // where fades start and end
constexpr i32 kSoundFixedFadePasses = 150;
constexpr i32 kSoundDefaultFadePasses = 50; // a negative fade time
constexpr u32 kSoundPassMs = 10;
// The longest wait of the fade thread while sounds only play on.
constexpr u32 kSoundWatchBoundMs = 500;
constexpr u32 kSoundThreadFinalWaitMs = 500;
constexpr u8 kSoundThreadStopped = 0xFF;

// What the manager calls on a player. The real one is our player layer;
// tests put a recording fake in its place.
struct SoundPlayerApi {
    bool (*Initialize)();
    void (*Uninitialize)();
    void* (*Create)(const char* path, u32 offset, u32 size);
    bool (*IsPlaying)(void* player);
    void (*SetupStep1)(void* player);
    void (*SetupStep2)(void* player);
    void (*Play)(void* player, u32 repeat);
    void (*Stop)(void* player);
    void (*SetVolume)(void* player, f32 level);
    void (*Release)(void* player);
};
// Null puts the player layer back.
void SoundUsePlayerApi(const SoundPlayerApi* api);

struct PlayerSlot {
    void* Instance = nullptr;
    f32 Current = 0, Target = 0;
    u8 SeenPlaying = 0, StopRequested = 0;
    u32 Repeat = 0;
    u8 FixedFade = 0; // 150-pass fades from or to level 20
    u8 WaitingStart = 0; // created in fade mode, waits for the previous sound to end
};

struct SoundChannel {
    PlayerSlot SlotA, SlotB;
    PlayerSlot* Cur = &SlotA; // the newest sound
    PlayerSlot* Old = &SlotB;
    char File[kNameField] = {};        // relative to the sound folder; a pack for a member
    char DisplayName[kNameField] = {};
    f32 FadeInStart = kSoundFloorLevel;
    u32 Repeat = 0;
    i32 FadeInTicks = kSoundDefaultFadePasses, FadeOutTicks = kSoundDefaultFadePasses;
    u8 FadeMode = 0; // not 0: a new sound waits until the previous one ended
    f32 CrossFadeStart = kSoundFloorLevel;
    std::atomic<u8> Playing{0};
    u32 Offset = 0, Size = 0;
    char LastFile[kNameField] = {};
    char LastDisplayName[kNameField] = {};
    u32 LastOffset = 0, LastSize = 0;
};

struct SoundManagerRec {
    u8 NotStarted = 1;
    std::string SoundFolder;
    u32 ChannelCount = 0;
    std::unique_ptr<SoundChannel[]> Channels;
    std::unique_ptr<f32[]> Volumes;
    f32 MasterVolume = 100.0f;
    u8 Available = 1; // our player layer is always there
    u8 OldOs = 0;
    std::atomic<u8> Running{0}; // the fade thread: 1 run, 0 stop asked, 0xFF stopped
};
extern SoundManagerRec TheSoundManager;
// Every new player gets SetupStep1 and SetupStep2 while it is set; kept in
// the global data file, toggled by system command 1302.
extern std::atomic<u8> InstanceSetupFlag;

// Voice links.
extern std::atomic<u16> VoiceChannel;
extern std::unique_ptr<u16[]> VoiceLinkList;
extern u16 VoiceLinkCount;
extern f32 VoiceLinkVolume;

// Starts the channels and the fade thread; false when the device did not
// open (the channels exist, in their not-started form).
bool SoundManagerStart(u32 channelCount, const std::string& soundFolder);
// Stops the fade thread, releases every player and closes the device; a
// second call releases nothing more.
void SoundManagerShutdown();
// Test tooling: the next start makes no fade thread (tests run the passes).
extern bool SoundFadeThreadOff;
// Test tooling: the longest rest of the fade thread while the sounds only
// play on (kSoundWatchBoundMs); a test that must see every change wake the
// thread makes it longer than its own bounds.
extern u32 SoundWatchBoundMs;

// Channel operations; false for an invalid channel, a missing file or a
// failed player.
bool PlayChannel(u32 ch, const char* displayName, const char* file, u32 offset, u32 size, u8 sameFileCheck,
                 u8 fixedFade);
bool PlayChannelFile(u32 ch, const char* file, u8 sameFileCheck, u8 fixedFade);
bool ReplayChannel(u32 ch, u8 fixedFade);
bool StopChannel(u32 ch, u8 fixedFade);
void SetChannelVolume(u32 ch, f32 volume);
void SetMasterVolume(f32 volume);
bool SetChannelRepeat(u32 ch, u32 repeat);
bool SetChannelFadeInTime(u32 ch, i32 passes);
bool SetChannelFadeOutTime(u32 ch, i32 passes);
bool SetChannelFadeMode(u32 ch, u8 mode);
bool SetChannelCrossFadeInVolume(u32 ch, i32 volume);
// The channel's playing flag; false for a channel out of range or while
// sound is unavailable. Read by the audio waits, auto mode's voice test and
// the debug dumps.
bool IsChannelPlaying(u32 channel);
// Copies the names into the buffers (kNameField bytes) that are not null.
bool GetChannelNames(u32 ch, char* displayNameOut, char* lastDisplayNameOut);
bool SetVoiceChannel(u16 ch);
bool AddVoiceLink(u16 ch);
void ClearVoiceLinks();
void SetVoiceLinkVolume(i32 volume);

// One pass of the fade thread over every channel; false when it left
// nothing for a next pass to do (no player in any slot, no level on its way,
// no channel marked playing), so that the thread can rest until a channel
// operation wakes it.
bool SoundFadePass();
// A next pass would only look for a sound's end: every slot in use has
// been seen playing and stands at its level (the voice-link level while
// the voice ducks it), with no stop or delayed start pending.
bool SoundFadeOnlyWatches();

// A channel's record as the local save stores it.
struct SoundChannelSave {
    u8 Playing = 0;
    char File[kNameField] = {};
    char DisplayName[kNameField] = {};
    u32 Offset = 0, Size = 0, Repeat = 0;
    i32 FadeInTicks = 0, FadeOutTicks = 0;
    u8 FadeMode = 0;
    i32 CrossFadeStart = 0;
};
// False for a channel out of range.
bool ReadChannelForSave(u32 ch, SoundChannelSave& out);
