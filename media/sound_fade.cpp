// The sound fade thread's pass: ducking of the linked channels while the
// voice plays, the fades of both slots of every channel, the release of
// ended sounds and the delayed start of fade mode. All arithmetic is f32.
#include <algorithm>

#include "../base/locks.h"
#include "sound_internal.h"

namespace {

void SetVolumeIfChanged(PlayerSlot& s, f32 before)
{
    if (s.Instance && s.Current != before) SoundPlayer->SetVolume(s.Instance, s.Current);
}

void Rise(const SoundChannel& c, PlayerSlot& s, f32 eff)
{
    f32 start = kSoundFloorLevel;
    i32 passes = kSoundFixedFadePasses;
    if (!s.FixedFade) {
        passes = c.FadeInTicks;
        start = c.FadeInStart;
        if (passes <= 0) {
            s.Current = s.Target;
            return;
        }
    }
    if (start > s.Current && s.Target > start) {
        s.Current = start;
    } else if (eff > start) {
        s.Current = s.Current + (eff - start) / f32(passes);
        if (s.Current > s.Target) s.Current = s.Target;
    } else {
        s.Current = s.Target;
    }
}

void Fall(const SoundChannel& c, PlayerSlot& s, f32 eff)
{
    i32 passes = s.FixedFade ? kSoundFixedFadePasses : c.FadeOutTicks;
    if (!s.FixedFade && passes <= 0) {
        s.Current = s.Target;
        return;
    }
    if (s.Current < kSoundFloorLevel && s.Target < kSoundFloorLevel) {
        s.Current = s.Target;
    } else if (eff <= kSoundFloorLevel) {
        s.Current = s.Target;
    } else {
        s.Current = s.Current - (eff - kSoundFloorLevel) / f32(passes);
        if (s.Current < s.Target) s.Current = s.Target;
    }
}

void FadeRule(SoundChannel& c, f32 eff)
{
    PlayerSlot& cur = *c.Cur;
    f32 before = cur.Current;
    if (cur.Target > cur.Current) Rise(c, cur, eff);
    else if (cur.Target < cur.Current) Fall(c, cur, eff);
    SetVolumeIfChanged(cur, before);
    PlayerSlot& old = *c.Old;
    before = old.Current;
    Fall(c, old, eff);
    SetVolumeIfChanged(old, before);
}

bool BothEmpty(const SoundChannel& c) { return !c.SlotA.Instance && !c.SlotB.Instance; }

// Old released while Cur waits for it: the delayed start.
void AfterOldReleased(SoundChannel& c, f32 eff, bool ducked)
{
    if (c.FadeMode != 0 && c.Cur->Instance && c.Cur->WaitingStart) DelayedStart(c, eff, ducked);
}

// Fades wait while the voice ducks the channel; a stop is carried out at
// once. A stopping sound's target is 0, so it is silent from this pass on
// also where the channel no longer counts as playing.
void VoiceLinkRule(SoundChannel& c, f32 eff)
{
    for (PlayerSlot* s : {c.Cur, c.Old}) {
        f32 level = HeldLevel(s->Target, true);
        if (s->Instance && s->Current != level) {
            s->Current = level;
            SoundPlayer->SetVolume(s->Instance, s->Current);
        }
    }
    if (!c.Playing.load()) return;
    if (c.Cur->StopRequested && c.Old->StopRequested) ClearChannel(c);
    if (c.Cur->StopRequested) ReleaseSlot(*c.Cur);
    if (c.Old->StopRequested) {
        bool held = c.Old->Instance != nullptr;
        ReleaseSlot(*c.Old);
        if (held) AfterOldReleased(c, eff, true);
    }
}

// A slot is released once its sound ended (seen playing before or not) or
// faded out to 0 after a stop.
void EndCheck(SoundChannel& c, f32 eff, bool ducked)
{
    for (PlayerSlot* s : {c.Old, c.Cur}) {
        if (!s->Instance) continue;
        bool playing = SoundPlayer->IsPlaying(s->Instance);
        if (playing && !(s->StopRequested && s->Current == 0.0f)) {
            s->SeenPlaying = 1;
            continue;
        }
        ReleaseSlot(*s);
        if (s == c.Old) AfterOldReleased(c, eff, ducked);
        if (BothEmpty(c)) ClearChannel(c);
    }
}

// The voice channel is valid and plays. SoundLock held.
bool VoicePlaying()
{
    const SoundManagerRec& m = TheSoundManager;
    u16 voice = VoiceChannel.load();
    return voice < m.ChannelCount && m.Channels[voice].Playing.load() != 0;
}

bool Linked(u32 ch)
{
    for (u16 i = 0; i < VoiceLinkCount; ++i)
        if (VoiceLinkList[i] == ch) return true;
    return false;
}

} // namespace

bool ChannelDucked(u32 ch) { return VoicePlaying() && Linked(ch); }

f32 HeldLevel(f32 target, bool ducked)
{
    if (!ducked) return target;
    return std::min(target, TheSoundManager.MasterVolume / 100.0f * VoiceLinkVolume);
}

f32 StartLevel(f32 eff, bool ducked) { return std::min(kSoundFloorLevel, HeldLevel(eff, ducked)); }

bool SoundFadePass()
{
    bool more = false;
    SoundManagerRec& m = TheSoundManager;
    bool voicePlaying;
    {
        CsHold sound(SoundLock);
        voicePlaying = VoicePlaying();
    }
    for (u32 ch = 0;; ++ch) {
        CsHold sound(SoundLock);
        if (ch >= m.ChannelCount) break;
        SoundChannel& c = m.Channels[ch];
        f32 eff = ChannelEff(ch);
        bool ducked = voicePlaying && Linked(ch);
        if (ducked) VoiceLinkRule(c, eff);
        else FadeRule(c, eff);
        EndCheck(c, eff, ducked);
        for (const PlayerSlot* s : {&c.SlotA, &c.SlotB}) more = more || s->Instance || s->Current != s->Target;
        more = more || c.Playing.load() != 0;
    }
    return more;
}

bool SoundFadeOnlyWatches()
{
    SoundManagerRec& m = TheSoundManager;
    CsHold sound(SoundLock);
    bool voicePlaying = VoicePlaying();
    for (u32 ch = 0; ch < m.ChannelCount; ++ch) {
        const SoundChannel& c = m.Channels[ch];
        if (c.Playing.load() != 0 && BothEmpty(c)) return false;
        bool linked = voicePlaying && Linked(ch);
        for (const PlayerSlot* s : {&c.SlotA, &c.SlotB}) {
            f32 level = HeldLevel(s->Target, linked && s->Instance);
            if (s->Current != level) return false;
            if (s->Instance && (s->StopRequested || s->WaitingStart || !s->SeenPlaying)) return false;
        }
    }
    return true;
}
