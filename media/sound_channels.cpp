// Channel playback and settings: the operations the rest of the engine calls
// on the sound channels. They only set up a sound and record what is to
// happen to it; the fade thread makes every timed change.
#include <cstring>

#include "../platform/plat_file.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "sound_internal.h"

namespace {

SoundManagerRec& M() { return TheSoundManager; }
bool Valid(u32 ch) { return ch < M().ChannelCount; }

void CopyName(char (&dst)[kNameField], const char* src) { CopyCp932(dst, sizeof dst, src, std::strlen(src)); }

// The file inside the sound folder, as an existing file; an escaping or
// over-long name is a missing file.
bool SoundPath(const char* file, std::string& path)
{
    if (!ResolveGamePath(M().SoundFolder, file, path, true)) return false;
    PlatFileHandle h;
    if (!PlatOpenRead(path, h)) return false;
    PlatClose(h);
    return true;
}

// The channel plays on: marked playing, and not every one of its sounds is
// being stopped. A channel whose sounds all fade out after a stop plays no
// file any more: for a play's same-file test (the same file asked for again
// starts) as for the save (the channel is stored as not playing).
bool PlaysOn(const SoundChannel& c)
{
    return c.Playing.load() != 0 && !(c.SlotA.StopRequested && c.SlotB.StopRequested);
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The steps after the request is recorded: the previous sound to Old with a
// stop request, the new one in Cur, created at its start level and started
// or left waiting for the fade thread. SoundLock held.
bool StartNewSound(u32 ch, const std::string& path, u8 fixedFade)
{
    SoundChannel& c = M().Channels[ch];
    f32 eff = ChannelEff(ch);
    std::swap(c.Cur, c.Old);
    PlayerSlot& cur = *c.Cur;
    PlayerSlot& old = *c.Old;
    old.StopRequested = 1;
    old.Target = 0;
    old.FixedFade = fixedFade;
    bool waits = c.FadeMode != 0 && old.Instance;
    // A waiting sound starts afresh: nothing is left of the sound the slot
    // held two plays ago, and a stop asked later is its own.
    cur.StopRequested = 0;
    cur.SeenPlaying = 0;
    if (!waits) {
        cur.Target = eff;
        c.FadeInStart = old.Instance ? c.CrossFadeStart : kSoundFloorLevel;
    }
    if (M().NotStarted) {
        if (c.Repeat == kSoundRepeatEndless) c.Playing.store(1);
        return false;
    }
    if (cur.Instance) {
        SoundPlayer->Stop(cur.Instance);
        SoundPlayer->Release(cur.Instance);
        cur.Instance = nullptr;
        cur.WaitingStart = 0;
    }
    cur.Instance = SoundPlayer->Create(path.c_str(), c.Offset, c.Size);
    if (!cur.Instance) {
        c.File[0] = c.DisplayName[0] = 0;
        c.Offset = c.Size = 0;
        c.Playing.store(0);
        WakeScript();
        return false;
    }
    if (InstanceSetupFlag.load()) {
        SoundPlayer->SetupStep1(cur.Instance);
        SoundPlayer->SetupStep2(cur.Instance);
    }
    cur.Target = eff;
    cur.Current = StartLevel(eff, ChannelDucked(ch));
    SoundPlayer->SetVolume(cur.Instance, cur.Current);
    cur.Repeat = c.Repeat;
    cur.FixedFade = fixedFade;
    cur.WaitingStart = waits ? 1 : 0;
    if (!waits) SoundPlayer->Play(cur.Instance, cur.Repeat);
    c.Playing.store(1);
    return true;
}

bool PlayRecorded(u32 ch, const char* displayName, const char* file, u32 offset, u32 size, u8 sameFileCheck,
                  u8 fixedFade, bool wholeFile)
{
    std::string path;
    if (!SoundPath(file, path)) return false;
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    SoundChannel& c = M().Channels[ch];
    if (sameFileCheck && PlaysOn(c) && std::strcmp(c.File, file) == 0 && (wholeFile || c.Offset == offset))
        return true;
    const char* shown = displayName ? displayName : file;
    CopyName(c.File, file);
    CopyName(c.DisplayName, shown);
    c.Offset = offset;
    c.Size = size;
    CopyName(c.LastFile, file);
    CopyName(c.LastDisplayName, shown);
    c.LastOffset = offset;
    c.LastSize = size;
    return StartNewSound(ch, path, fixedFade);
}

} // namespace

f32 ChannelEff(u32 ch) { return M().MasterVolume / 100.0f * M().Volumes[ch]; }

void ReleaseSlot(PlayerSlot& s)
{
    if (s.Instance) {
        SoundPlayer->Stop(s.Instance);
        SoundPlayer->Release(s.Instance);
    }
    s.Instance = nullptr;
    s.Target = s.Current = 0;
    s.StopRequested = s.SeenPlaying = 0;
    s.WaitingStart = 0;
}

void ClearChannel(SoundChannel& c)
{
    c.File[0] = c.DisplayName[0] = 0;
    c.Offset = c.Size = 0;
    c.Playing.store(0);
    WakeScript(); // a sound wait may end
}

void DelayedStart(SoundChannel& c, f32 eff, bool ducked)
{
    PlayerSlot& cur = *c.Cur;
    // A stop asked while it waited holds: the sound goes without playing.
    if (cur.StopRequested) {
        ReleaseSlot(cur);
        return;
    }
    cur.SeenPlaying = 0;
    cur.WaitingStart = 0;
    cur.Target = eff;
    cur.Current = StartLevel(eff, ducked);
    SoundPlayer->SetVolume(cur.Instance, cur.Current);
    SoundPlayer->Play(cur.Instance, cur.Repeat);
}

bool PlayChannel(u32 ch, const char* displayName, const char* file, u32 offset, u32 size, u8 sameFileCheck,
                 u8 fixedFade)
{
    if (size == 0) return PlayChannelFile(ch, file, sameFileCheck, fixedFade);
    return PlayRecorded(ch, displayName, file, offset, size, sameFileCheck, fixedFade, false);
}

bool PlayChannelFile(u32 ch, const char* file, u8 sameFileCheck, u8 fixedFade)
{
    return PlayRecorded(ch, nullptr, file, 0, 0, sameFileCheck, fixedFade, true);
}

bool ReplayChannel(u32 ch, u8 fixedFade)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    SoundChannel& c = M().Channels[ch];
    std::memcpy(c.File, c.LastFile, kNameField);
    std::memcpy(c.DisplayName, c.LastDisplayName, kNameField);
    c.Offset = c.LastOffset;
    c.Size = c.LastSize;
    std::string path;
    if (!ResolveGamePath(M().SoundFolder, c.File, path, true)) path.clear();
    return StartNewSound(ch, path, fixedFade);
}

bool StopChannel(u32 ch, u8 fixedFade)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    SoundChannel& c = M().Channels[ch];
    if (M().NotStarted) {
        c.Playing.store(0);
        WakeScript();
        return false;
    }
    for (PlayerSlot* s : {&c.SlotA, &c.SlotB}) {
        s->StopRequested = 1;
        s->Target = 0;
        s->FixedFade = fixedFade;
    }
    return true;
}

namespace {

// Every sound of the channel that is not being stopped at the channel's
// effective volume at once (held down while the voice ducks the channel).
// A sound being stopped keeps fading out to its end whatever the volumes
// do: raised back, it would play on with its stop still asked and never
// be released. SoundLock held.
void ApplyChannelVolume(u32 ch)
{
    SoundChannel& c = M().Channels[ch];
    f32 eff = ChannelEff(ch);
    bool ducked = ChannelDucked(ch);
    for (PlayerSlot* s : {c.Cur, c.Old}) {
        if (s->StopRequested) continue;
        s->Target = eff;
        s->Current = s->Instance ? HeldLevel(eff, ducked) : eff;
        if (!M().NotStarted && s->Instance) SoundPlayer->SetVolume(s->Instance, s->Current);
    }
}

} // namespace

void SetChannelVolume(u32 ch, f32 volume)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    if (!Valid(ch)) return;
    M().Volumes[ch] = Clamp(volume, 0.0f, 100.0f);
    ApplyChannelVolume(ch);
}

void SetMasterVolume(f32 volume)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    M().MasterVolume = Clamp(volume, 0.0f, 100.0f);
    for (u32 ch = 0; ch < M().ChannelCount; ++ch) ApplyChannelVolume(ch);
}

bool SetChannelRepeat(u32 ch, u32 repeat)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    M().Channels[ch].Repeat = repeat;
    return true;
}

bool SetChannelFadeInTime(u32 ch, i32 passes)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    M().Channels[ch].FadeInTicks = passes < 0 ? kSoundDefaultFadePasses : passes;
    return true;
}

bool SetChannelFadeOutTime(u32 ch, i32 passes)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    M().Channels[ch].FadeOutTicks = passes < 0 ? kSoundDefaultFadePasses : passes;
    return true;
}

bool SetChannelFadeMode(u32 ch, u8 mode)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    M().Channels[ch].FadeMode = mode;
    return true;
}

bool SetChannelCrossFadeInVolume(u32 ch, i32 volume)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    M().Channels[ch].CrossFadeStart = Clamp(f32(volume), kSoundFloorLevel, 100.0f);
    return true;
}

bool IsChannelPlaying(u32 ch)
{
    // Under the lock only so that a shut-down cannot free the record under
    // the reader; the flag itself is an atomic.
    CsHold sound(SoundLock);
    return Valid(ch) && M().Channels[ch].Playing.load() != 0;
}

bool GetChannelNames(u32 ch, char* displayNameOut, char* lastDisplayNameOut)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    SoundChannel& c = M().Channels[ch];
    if (displayNameOut) std::memcpy(displayNameOut, c.DisplayName, kNameField);
    if (lastDisplayNameOut) std::memcpy(lastDisplayNameOut, c.LastDisplayName, kNameField);
    return true;
}

// The voice channel and the links change what the fade thread does to a
// linked channel on its next pass; like the channel operations, each wakes
// it from its rest.
bool SetVoiceChannel(u16 ch)
{
    SoundFadeWakeOnReturn wake;
    VoiceChannel.store(ch);
    CsHold sound(SoundLock);
    return Valid(ch);
}

bool AddVoiceLink(u16 ch)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    if (!Valid(ch) || VoiceLinkCount >= M().ChannelCount) return false;
    VoiceLinkList[VoiceLinkCount++] = ch;
    return true;
}

void ClearVoiceLinks()
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    VoiceLinkCount = 0;
}

void SetVoiceLinkVolume(i32 volume)
{
    SoundFadeWakeOnReturn wake;
    CsHold sound(SoundLock);
    VoiceLinkVolume = Clamp(f32(volume), 0.0f, 100.0f);
}

bool ReadChannelForSave(u32 ch, SoundChannelSave& out)
{
    CsHold sound(SoundLock);
    if (!Valid(ch)) return false;
    const SoundChannel& c = M().Channels[ch];
    out.Playing = PlaysOn(c) ? 1 : 0;
    std::memcpy(out.File, c.File, kNameField);
    std::memcpy(out.DisplayName, c.DisplayName, kNameField);
    out.Offset = c.Offset;
    out.Size = c.Size;
    out.Repeat = c.Repeat;
    out.FadeInTicks = c.FadeInTicks;
    out.FadeOutTicks = c.FadeOutTicks;
    out.FadeMode = c.FadeMode;
    out.CrossFadeStart = i32(c.CrossFadeStart);
    return true;
}
