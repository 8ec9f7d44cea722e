// The channel presets and the sound steps of the scenario load and the reset.
#include "sound_defaults.h"

#include "../debug/clipboard_copy.h"
#include "../media/sound_manager.h"
#include "../shell/config.h"

std::atomic<u8> MainAudioInputWait{0};

const ChannelPreset kPresetEveryChannel{0, 0, -1, 0, 20};
const ChannelPreset kPresetBgmChannel{kSoundRepeatEndless, -1, -1, 0, 1};
const ChannelPreset kPresetKoeChannel{0, 0, -1, 1, 20};
const ChannelPreset kParmBgm{kSoundRepeatEndless, -1, -1, 0, -1};
const ChannelPreset kParmSe{0, 0, -1, 0, 20};
const ChannelPreset kParmKoe{0, 0, 10, 1, 20};

bool ApplyChannelPreset(u32 ch, const ChannelPreset& p)
{
    bool a = SetChannelRepeat(ch, p.Repeat);
    bool b = SetChannelFadeInTime(ch, p.FadeInTicks);
    bool c = SetChannelFadeOutTime(ch, p.FadeOutTicks);
    bool d = SetChannelFadeMode(ch, p.FadeMode);
    bool e = SetChannelCrossFadeInVolume(ch, p.CrossFadeStart);
    return a || b || c || d || e;
}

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
    ctx.KoeRepeatChara = 0;
    ctx.KoeRepeatFile[0] = 0;
    if (ctx.DebugOn) {
        TextLogKoeChara = -1;
        TextLogKoeFile[0] = 0;
    }
    for (u32 ch = 0; ch < SysConfig.SoundChannelKazu; ++ch) StopChannel(ch, 1);
}
