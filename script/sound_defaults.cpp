// The channel presets and the sound steps of the scenario load and the reset.
#include "sound_defaults.h"

#include "clipboard_copy.h"
#include "../gfx/data_pack.h"
#include "../media/sound_manager.h"
#include "../platform/plat_text.h"
#include "../base/config.h"
#include "../base/dev_settings.h"
#include "scenario_loader.h"

// Sets up, resets and plays the sound channels for the script side. Presets reach a channel
// through its setters, and StoredPreset works out the values they end as, without touching a
// channel. The load lays a common preset on every channel and then overrides two of them, so that
// order matters. Playing and message filtering both take a folder kind and refuse one above
// kSoundKoe before indexing by it.
std::atomic<u8> MainAudioInputWait{0};

const ChannelPreset kPresetEveryChannel{0, 0, -1, 0, 20};
const ChannelPreset kPresetBgmChannel{kSoundRepeatEndless, -1, -1, 0, 1};
const ChannelPreset kPresetKoeChannel{0, 0, -1, 1, 20};
const ChannelPreset kParmBgm{kSoundRepeatEndless, -1, -1, 0, -1};
const ChannelPreset kParmSe{0, 0, -1, 0, 20};
const ChannelPreset kParmKoe{0, 0, 10, 1, 20};

// Each result goes into its own variable so that all five setters run; calls chained with || would
// stop at the first success and leave the later settings unapplied.
bool ApplyChannelPreset(u32 ch, const ChannelPreset& p)
{
    bool a = SetChannelRepeat(ch, p.Repeat);
    bool b = SetChannelFadeInTime(ch, p.FadeInTicks);
    bool c = SetChannelFadeOutTime(ch, p.FadeOutTicks);
    bool d = SetChannelFadeMode(ch, p.FadeMode);
    bool e = SetChannelCrossFadeInVolume(ch, p.CrossFadeStart);
    return a || b || c || d || e;
}

// Only a negative fade time means the default; 0 stays 0. kPresetBgmChannel thus gives fades of 50
// and 50, and its cross-fade start of 1 rises to 20.
void StoredPreset(const ChannelPreset& p, u32& repeat, i32& fadeIn, i32& fadeOut, u8& mode, i32& crossFade)
{
    repeat = p.Repeat;
    fadeIn = p.FadeInTicks < 0 ? kSoundDefaultFadePasses : p.FadeInTicks;
    fadeOut = p.FadeOutTicks < 0 ? kSoundDefaultFadePasses : p.FadeOutTicks;
    mode = p.FadeMode;
    crossFade = p.CrossFadeStart < i32(kSoundFloorLevel) ? i32(kSoundFloorLevel)
                : p.CrossFadeStart > 100                 ? 100
                                                         : p.CrossFadeStart;
}

// With no channels the presets are skipped, but the voice fields are still set. If music and voice
// share a channel number, the voice preset wins, being applied last.
void ApplySoundDefaults(ScriptContext& ctx)
{
    u32 count = SysConfig.SoundChannelKazu;
    if (count != 0) {
        for (u32 ch = 0; ch < count; ++ch) ApplyChannelPreset(ch, kPresetEveryChannel);
        ApplyChannelPreset(SysConfig.BgmChannelNo, kPresetBgmChannel);
        ApplyChannelPreset(SysConfig.KoeChannelNo, kPresetKoeChannel);
    }
    ctx.KoeStopAtR = count != 0 ? 1 : 0;
    ctx.KoeRepeatChara = 0;
    ctx.KoeRepeatFile[0] = 0;
    ctx.KoeCurChara = 0;
    SetVoiceChannel(SysConfig.KoeChannelNo);
    SetVoiceLinkVolume(0);
}

void ResetSoundState(ScriptContext& ctx)
{
    MainAudioInputWait = 0;
    ctx.KoeRepeatChara = 0;
    ctx.KoeRepeatFile[0] = 0;
    if (ctx.DebugOn) {
        TextLogKoeChara = -1;
        TextLogKoeFile[0] = 0;
    }
    for (u32 ch = 0; ch < SysConfig.SoundChannelKazu; ++ch) StopChannel(ch, 1);
}

bool PlayFromSoundFolder(u32 ch, u8 kind, const char* file, u8 sameFile)
{
    if (kind > kSoundKoe) return false;
    const char* folders[3] = {SysConfig.BgmFolder, SysConfig.SeFolder, SysConfig.KoeFolder};
    // Same order as SoundFolderKind, since kind indexes this array and folders alike.
    const u8 packFlags[3] = {PackFlags[kFolderBgm], PackFlags[kFolderSe], PackFlags[kFolderKoe]};
    char name[kNameField] = {};
    AppendFormatCp932(name, sizeof name, "%s\\%s", folders[kind], file);
    std::string path;
    u32 offset = 0, size = 0;
    ResolveDataPath(packFlags[kind] != 0, folders[kind], file, path, &offset, &size);
    // A path that would not fit kNameField with its terminator is refused before PlayChannel is
    // called.
    return path.size() < kNameField && PlayChannel(ch, name, path.c_str(), offset, size, sameFile, 0);
}

bool SoundFileMessageShown(u8 kind)
{
    constexpr u8 kBits[3] = {1, 2, 4};
    if (kind > kSoundKoe || SoundDummyMode == kSoundDummyNone) return false;
    // 0 and 9 must be settled before the mask: 0 has no bits and would block everything, while 9 &
    // 1 would let only music through. A mode of 5 passes music and voices but not effects.
    if (SoundDummyMode == 0 || SoundDummyMode == kSoundDummyAll) return true;
    return (SoundDummyMode & kBits[kind]) != 0;
}
