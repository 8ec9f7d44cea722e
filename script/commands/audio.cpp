// The audio commands: plays and stops on the sound channels from the three
// sound folders (loose or in packs), the channel settings and presets, the
// voices with their per-character volumes and the voice of the current
// message, the voice links, and the four waits. A refused operation is
// reported in the engine's words only when sound started.
#include <cstring>

#include "../clipboard_copy.h"
#include "../../media/sound_manager.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/dev_settings.h"
#include "../../base/input.h"
#include "../../base/start_state.h"
#include "../backlog.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "../sound_defaults.h"
#include "commands.h"

namespace {

// The texts with %d are formatted with a channel number by Report, those with %s with a file name
// by PlayFromFolder. A text's placeholder has to match the path that formats it.
const CpText MsgAudioPlayRange("AudioPlay:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioStopRange("AudioStop:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioRepeatRange("AudioRepeat:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioFadeTimeRange("AudioFadeTime:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioFadeInTimeRange("AudioFadeInTime:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioFadeOutTimeRange("AudioFadeOutTime:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioFadeModeRange("AudioFadeMode:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioCrossFadeRange("AudioCrossFadeINVolume:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgSetParmBgmRange("AudioSetParmBGM:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgSetParmSeRange("AudioSetParmSE:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgSetParmKoeRange("AudioSetParmKOE:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgBgmPlayRange("BgmPlay:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgBgmStopRange("BgmStop:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgKoePlayRange("KoePlay:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgKoeRepeatRange("KoeRepeat: サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgKoeStopRange("KoeStop:　サウンドＮｏ「%d」が範囲外の値です");
const CpText MsgAudioPlayFile("AudioPlay:　ファイル「%s」が見つかりません");
const CpText MsgBgmPlayFile("BgmPlay:　ファイル「%s」が見つかりません");
const CpText MsgKoePlayFile("KoePlay:　ファイル「%s」が見つかりません");
const CpText MsgKoeRepeatFile("KoeRepeat: ファイル「%s」が見つかりません");


// The operand is narrowed to 16 bits before anything tests it: -1 becomes 65535 and 65536 becomes
// 0. Range reports show the narrowed number.
u16 Channel(ScriptContext& ctx) { return u16(ReadArgInt(ctx)); }

void Report(ScriptContext& ctx, const CpText& format, i32 channel)
{
    if (SoundStarted != 1) return;
    char msg[kMessageBufSize];
    FormatMessage(msg, format, channel);
    ScriptErrorBox(&ctx, msg);
}

// The flags are kept only while DebugOn is set, and a channel past the end of the table is
// ignored, so callers can pass the channel unchecked.
void MarkPlayed(const ScriptContext& ctx, u32 ch, u8 played)
{
    if (ctx.DebugOn && ch < SePlayedFlags.size()) SePlayedFlags[ch] = played;
}

// Holds references only. The commands build it as a temporary inside the call from the constants
// above, which outlive it; a text made on the stack must not be kept this way.
struct PlayTexts {
    const CpText& Range;
    const CpText& File;
};

// Plays the file of the folder of that kind on the channel, and reports a
// failure. Only the commands that start a page's sound mark the channel
// played (the SE repeat replays those); the caller does it.
bool PlayFromFolder(ScriptContext& ctx, u32 ch, u8 kind, const char* file, u8 sameFile, const PlayTexts& texts)
{
    // The causes are sorted out only after a failed play. Without started sound nothing is said;
    // then a channel at or above SoundChannelKazu gets the range text; what is left counts as a
    // file failure, shown only if SoundFileMessageShown allows that kind.
    if (PlayFromSoundFolder(ch, kind, file, sameFile)) return true;
    if (SoundStarted != 1) return false;
    if (ch >= SysConfig.SoundChannelKazu) {
        Report(ctx, texts.Range, i32(ch));
    } else if (SoundFileMessageShown(kind)) {
        char msg[kMessageBufSize];
        FormatMessage(msg, texts.File, file);
        ScriptErrorBox(&ctx, msg);
    }
    return false;
}

// With bookkeeping false the channel still stops, but its played flag stays as it was;
// CmdKoeStopTest uses this. A refused stop leaves the flag alone too.
void Stop(ScriptContext& ctx, u32 ch, const CpText& range, bool bookkeeping)
{
    if (StopChannel(ch, 0)) {
        if (bookkeeping) MarkPlayed(ctx, ch, 0);
    } else {
        Report(ctx, range, i32(ch));
    }
}

// A character without an entry counts as one of volume 0.
u8 KoeVolumeOf(const ScriptContext& ctx, u16 chara) { return chara < ctx.KoeVolumes.size() ? ctx.KoeVolumes[chara] : 0; }

// Skip mode suppresses voices except when SoundDummyMode is kSoundDummyAll; in that mode PlayVoice
// is still reached while skipping.
bool SkipsVoices() { return SkipActive.load() != 0 && SoundDummyMode != kSoundDummyAll; }

// A character at volume 0, or one without an entry, is not played, and false comes back without a
// report. Callers therefore can't read false as an error; they only use it to leave the played
// flag alone.
bool PlayVoice(ScriptContext& ctx, u16 chara, const char* file, const PlayTexts& texts)
{
    u8 volume = KoeVolumeOf(ctx, chara);
    if (volume == 0) return false;
    // The voice channel is shared by all characters, so its volume is set anew for the speaker
    // before each play.
    SetChannelVolume(SysConfig.KoeChannelNo, volume);
    return PlayFromFolder(ctx, SysConfig.KoeChannelNo, kSoundKoe, file, 0, texts);
}

// The array reference makes the compiler refuse a destination that is not exactly kNameField long,
// so sizeof gives the real buffer size and not that of a pointer.
void CopyName(char (&dst)[kNameField], const char* src) { CopyCp932(dst, sizeof dst, src, std::strlen(src)); }

// The waits: done on an end signal or once the channel is quiet; otherwise
// the command stands on its opcode again.
void AudioWaitCommon(ScriptContext& ctx, bool endsOnSkip, bool endsOnClick)
{
    u16 ch = Channel(ctx);
    bool main = ctx.CurProc == 0;
    // Bad operands end the wait as well, since standing on the opcode again would only read the
    // same operands again.
    if (ArgsBad(ctx) || (endsOnSkip && SkipActive.load()) || (endsOnClick && ClickSignal.load()) ||
        !IsChannelPlaying(ch)) {
        // Only process 0 owns the two waiting flags. Another process finishing its wait must not
        // clear them while the main one still waits.
        if (main) {
            MainProcWaiting = 0;
            if (endsOnClick) MainAudioInputWait = 0;
        }
        return;
    }
    // Only the waits that a click can end commit the process's batch before standing still. This
    // runs on each pass that goes on waiting, not just the first.
    if (endsOnClick) CommitOwnBatch(ctx);
    *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    // The program counter is back on the opcode, so the next run of this process executes the
    // whole command again: the channel operand is read afresh and every end condition tested anew.
    // No wait state is kept apart from the main process's flags.
    ctx.CmdYield = 1;
    if (main) {
        MainProcWaiting = 1;
        if (endsOnClick) MainAudioInputWait = 1;
    }
    // Wakes: the channel falls quiet (sound thread, stop commands); skip
    // and click (input thread).
    IdleUntilWoken();
}

// A channel and a value for one setter, reported when it refuses.
template <class V> void ChannelSetter(ScriptContext& ctx, bool (*set)(u32, V), const CpText& range)
{
    // Both operands are read before the check. The value is cut to the setter's type, so for the
    // u8 fade mode 257 arrives as 1.
    u16 ch = Channel(ctx);
    V v = V(ReadArgInt(ctx));
    if (!ArgsBad(ctx) && !set(ch, v)) Report(ctx, range, ch);
}

} // namespace

void CmdAudioPlay(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    u8 kind = u8(ReadArgInt(ctx));
    u8 sameFile = u8(ReadArgInt(ctx));
    char file[kNameField];
    ReadArgStr(ctx, file);
    if (ArgsBad(ctx)) return;
    // The mark is set only after a successful start, so a missing file or a refused channel leaves
    // the earlier flag standing.
    if (PlayFromFolder(ctx, ch, kind, file, sameFile, {MsgAudioPlayRange, MsgAudioPlayFile})) MarkPlayed(ctx, ch, 1);
}

void CmdAudioStop(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    if (!ArgsBad(ctx)) Stop(ctx, ch, MsgAudioStopRange, true);
}

void CmdAudioPlayChk(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    i32* v = ReadArgIntRef(ctx);
    if (!ArgsBad(ctx) && v) *v = IsChannelPlaying(ch) ? 1 : 0;
}

void CmdAudioVolume(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    i32 v = ReadArgInt(ctx);
    // Unlike the setters that go through ChannelSetter, a volume for a channel that does not exist
    // brings no report.
    if (!ArgsBad(ctx)) SetChannelVolume(ch, f32(v));
}

void CmdAudioVolumeMain(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (!ArgsBad(ctx)) SetMasterVolume(f32(v));
}

void CmdAudioRepeat(ScriptContext& ctx) { ChannelSetter<u32>(ctx, SetChannelRepeat, MsgAudioRepeatRange); }

void CmdAudioFadeTime(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    i32 t = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Both results are taken into variables first. Written straight into the condition, the &&
    // would skip the fade-out setter whenever the fade-in one succeeded. The report comes only
    // when both refuse.
    bool in = SetChannelFadeInTime(ch, t);
    bool out = SetChannelFadeOutTime(ch, t);
    if (!in && !out) Report(ctx, MsgAudioFadeTimeRange, ch);
}

void CmdAudioFadeInTime(ScriptContext& ctx) { ChannelSetter<i32>(ctx, SetChannelFadeInTime, MsgAudioFadeInTimeRange); }
void CmdAudioFadeOutTime(ScriptContext& ctx) { ChannelSetter<i32>(ctx, SetChannelFadeOutTime, MsgAudioFadeOutTimeRange); }
void CmdAudioFadeMode(ScriptContext& ctx) { ChannelSetter<u8>(ctx, SetChannelFadeMode, MsgAudioFadeModeRange); }

void CmdAudioCrossFadeINVolume(ScriptContext& ctx)
{
    ChannelSetter<i32>(ctx, SetChannelCrossFadeInVolume, MsgAudioCrossFadeRange);
}

void CmdAudioSetParmBGM(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    if (!ArgsBad(ctx) && !ApplyChannelPreset(ch, kParmBgm)) Report(ctx, MsgSetParmBgmRange, ch);
}

void CmdAudioSetParmSE(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    if (!ArgsBad(ctx) && !ApplyChannelPreset(ch, kParmSe)) Report(ctx, MsgSetParmSeRange, ch);
}

void CmdAudioSetParmKOE(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    if (!ArgsBad(ctx) && !ApplyChannelPreset(ch, kParmKoe)) Report(ctx, MsgSetParmKoeRange, ch);
}

void CmdBgmPlay(ScriptContext& ctx)
{
    char file[kNameField];
    ReadArgStr(ctx, file);
    if (ArgsBad(ctx)) return;
    if (PlayFromFolder(ctx, SysConfig.BgmChannelNo, kSoundBgm, file, 0, {MsgBgmPlayRange, MsgBgmPlayFile}))
        MarkPlayed(ctx, SysConfig.BgmChannelNo, 1);
}

void CmdBgmStop(ScriptContext& ctx) { Stop(ctx, SysConfig.BgmChannelNo, MsgBgmStopRange, true); }

void CmdKoePlay(ScriptContext& ctx)
{
    u16 chara = u16(ReadArgInt(ctx));
    char file[kNameField];
    ReadArgStr(ctx, file);
    if (ArgsBad(ctx)) return;
    // The backlog, text log and repeat records are written before the skip and volume tests. A
    // voice that is skipped or muted now can thus still be replayed by CmdKoeRepeat later.
    if (ctx.BakLogOn) BakLogSetVoice(ctx, ctx.Cmd.Cur.Seen, chara, file);
    if (ctx.DebugOn) {
        TextLogKoeChara = chara;
        CopyName(TextLogKoeFile, file);
    }
    ctx.KoeCurChara = chara;
    ctx.KoeRepeatChara = chara;
    CopyName(ctx.KoeRepeatFile, file);
    if (SkipsVoices()) return;
    if (PlayVoice(ctx, chara, file, {MsgKoePlayRange, MsgKoePlayFile})) MarkPlayed(ctx, SysConfig.KoeChannelNo, 1);
}

// Plays without touching the backlog, the text log, the repeat voice or the played flag, and does
// not look at skip mode. It does change KoeCurChara, so CmdKoeVolume follows the tested character
// afterwards.
void CmdKoePlayTest(ScriptContext& ctx)
{
    u16 chara = u16(ReadArgInt(ctx));
    char file[kNameField];
    ReadArgStr(ctx, file);
    if (ArgsBad(ctx)) return;
    ctx.KoeCurChara = chara;
    PlayVoice(ctx, chara, file, {MsgKoePlayRange, MsgKoePlayFile});
}

void CmdKoeRepeat(ScriptContext& ctx)
{
    if (ctx.DebugOn) {
        // An empty repeat name means that no voice is recorded, which the text log shows as
        // character -1.
        TextLogKoeChara = ctx.KoeRepeatFile[0] ? i32(ctx.KoeRepeatChara) : -1;
        CopyName(TextLogKoeFile, ctx.KoeRepeatFile);
    }
    if (ctx.KoeRepeatFile[0] == 0 || SkipsVoices()) return;
    char file[kNameField];
    CopyName(file, ctx.KoeRepeatFile);
    PlayVoice(ctx, ctx.KoeRepeatChara, file, {MsgKoeRepeatRange, MsgKoeRepeatFile});
}

// The repeat voice is kept, so CmdKoeRepeat can still replay it after a stop. The backlog and log
// entries are cleared even if the channel refuses to stop.
void CmdKoeStop(ScriptContext& ctx)
{
    if (ctx.BakLogOn) BakLogClearVoice(ctx);
    if (ctx.DebugOn) {
        TextLogKoeChara = -1;
        TextLogKoeFile[0] = 0;
    }
    Stop(ctx, SysConfig.KoeChannelNo, MsgKoeStopRange, true);
}

void CmdKoeStopTest(ScriptContext& ctx) { Stop(ctx, SysConfig.KoeChannelNo, MsgKoeStopRange, false); }

void CmdKoeVolume(ScriptContext& ctx)
{
    u16 chara = u16(ReadArgInt(ctx));
    u8 v = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    if (chara < ctx.KoeVolumes.size()) ctx.KoeVolumes[chara] = v;
    // The channel takes the volume of the character in KoeCurChara, not necessarily the one just
    // changed. With character 3 current, setting character 5 to 80 stores the 80 and merely
    // applies 3's volume again. A current volume of 0 leaves the channel as it is and takes effect
    // when PlayVoice next refuses to start.
    u8 cur = KoeVolumeOf(ctx, ctx.KoeCurChara);
    if (cur != 0) SetChannelVolume(SysConfig.KoeChannelNo, cur);
}

void CmdKoeStopR(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (!ArgsBad(ctx)) ctx.KoeStopAtR = on;
}

// The first flag lets skip mode end the wait, the second a click. All four forms end when the
// channel falls quiet.
void CmdAudioWait(ScriptContext& ctx) { AudioWaitCommon(ctx, true, false); }
void CmdAudioWaitNotSkip(ScriptContext& ctx) { AudioWaitCommon(ctx, false, false); }
void CmdAudioWaitInput(ScriptContext& ctx) { AudioWaitCommon(ctx, true, true); }
void CmdAudioWaitInputNotSkip(ScriptContext& ctx) { AudioWaitCommon(ctx, false, true); }

void CmdVoiceLinkSet(ScriptContext& ctx)
{
    u16 ch = Channel(ctx);
    if (!ArgsBad(ctx)) AddVoiceLink(ch);
}

void CmdVoiceLinkRelease(ScriptContext&) { ClearVoiceLinks(); }

void CmdVoiceLinkSetVolume(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (!ArgsBad(ctx)) SetVoiceLinkVolume(v);
}
