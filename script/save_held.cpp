// The records a local save stores, each with its pair of functions between
// the engine and the save image.
#include "save_held.h"

#include <cstring>

#include "../gfx/compositor.h"
#include "../gfx/text_draw.h"
#include "../gfx/text_font.h"
#include "../gfx/wait_icon.h"
#include "../media/sound_manager.h"
#include "../platform/plat_text.h"
#include "../base/alloc.h"
#include "../base/config.h"
#include "../base/start_state.h"
#include "../base/input.h"
#include "buttons.h"
#include "dispatcher.h"
#include "key_input.h"
#include "msg_window.h"
#include "sound_defaults.h"

// Moves the key table, button sets, backlog, sound channels and message state between the running
// engine and a local save image. Most pairs work directly on engine globals or the script context.
// The channels also pass through SaveHeld, whose rows start as presets, serve as the base for a
// store and are replaced by a restore. Both backlog directions share one ring calculation, so
// records are saved oldest first and return to the slots it gives.
SaveHeldState SaveHeld;

namespace {

// The channel presets of the scenario load, as the channels hold them.
void PresetChannels(std::vector<SavedChannelRec>& channels)
{
    channels.assign(SysConfig.SoundChannelKazu, SavedChannelRec{});
    // A configured channel number beyond the table is ignored, so the presets below need no range
    // check of their own.
    auto put = [&](u32 ch, const ChannelPreset& p) {
        if (ch >= channels.size()) return;
        SavedChannelRec& c = channels[ch];
        StoredPreset(p, c.Repeat, c.FadeInTicks, c.FadeOutTicks, c.FadeMode, c.CrossFadeStartVolume);
    };
    // The general preset must go first, because the two special channels overwrite it. If both
    // numbers name the same channel, the Koe preset, put last, stays.
    for (u32 ch = 0; ch < channels.size(); ++ch) put(ch, kPresetEveryChannel);
    put(SysConfig.BgmChannelNo, kPresetBgmChannel);
    put(SysConfig.KoeChannelNo, kPresetKoeChannel);
}

bool SizeHeld()
{
    bool ok = true;
    // A different channel count discards every held row, not just the surplus or the new ones, and
    // starts again from the presets. With an equal count the held rows stay untouched.
    if (SaveHeld.Channels.size() != SysConfig.SoundChannelKazu) PresetChannels(SaveHeld.Channels);
    return ok;
}

} // namespace

bool ResetSaveHeld()
{
    // Emptying the state leaves zero rows, and that mismatch with the configured count is what
    // makes SizeHeld fill in the presets.
    SaveHeld = SaveHeldState{};
    return SizeHeld();
}

void StoreKeyTable(KeyTableStored& out)
{
    // Roles are read one at a time through load(), while the other columns are plain arrays copied
    // whole.
    for (u32 k = 0; k < kKeyCount; ++k) out.Roles[k] = KeyRoles[k].load();
    std::memcpy(out.Proc, KeyJumpTable.Proc, sizeof out.Proc);
    std::memcpy(out.Seen, KeyJumpTable.Seen, sizeof out.Seen);
    std::memcpy(out.Label, KeyJumpTable.Label, sizeof out.Label);
}

void RestoreKeyTable(const KeyTableStored& in)
{
    for (u32 k = 0; k < kKeyCount; ++k) KeyRoles[k] = in.Roles[k];
    std::memcpy(KeyJumpTable.Proc, in.Proc, sizeof in.Proc);
    std::memcpy(KeyJumpTable.Seen, in.Seen, sizeof in.Seen);
    std::memcpy(KeyJumpTable.Label, in.Label, sizeof in.Label);
}

void StoreButtons(LocalSaveImage& img)
{
    img.KeyInputStack = KeyInputStack;
    // The reverse iterators store the back of the stack first: a stack A, B, C is saved as C, B,
    // A. RestoreButtons reverses it again, so the two must change together.
    img.PushedButtonSets.assign(ButtonStack.rbegin(), ButtonStack.rend());
    CopyButtonSet(img.CurButtons);
}

void RestoreButtons(const LocalSaveImage& img)
{
    KeyInputStack = img.KeyInputStack;
    ButtonStack.assign(img.PushedButtonSets.rbegin(), img.PushedButtonSets.rend());
    // The cursor's button is found again by the next hit test.
    HoverNo = -1;
    TakeButtonSet(img.CurButtons);
}

void ClearButtonsAndKeyStack()
{
    ClearButtonSet();
    FreeKeyInputStack();
}

u32 BakLogRingIndex(u32 head, u32 count, u32 i, u32 max)
{
    // Without this an empty ring would divide by zero below.
    if (max == 0) return 0;
    // Signed 64-bit arithmetic keeps head - count from wrapping when head is the smaller, and as
    // the remainder takes the dividend's sign, max is added to a negative one. With head 2, count
    // 5 and max 8, i = 0 gives -3 and so slot 5, and i = 4 gives slot 1.
    i64 at = (i64(head) - i64(count) + i64(i)) % i64(max);
    return u32(at < 0 ? at + max : at);
}

// The voice name is copied both ways with the destination's size as the length, so the two sizes
// must agree.
static_assert(kBakLogVoiceFileSize == kBakLogVoiceNameSize);

namespace {

SavedBakLog StoredRecord(const BakLogRec& r)
{
    SavedBakLog out;
    out.Rec.Seen = r.Seen;
    out.Rec.NamePos = r.NamePos;
    out.Rec.TextPos = r.TextPos;
    out.Rec.VoiceChara = r.VoiceChara;
    out.Rec.VoiceFileMark = r.HasVoiceFile;
    std::memcpy(out.VoiceFile, r.VoiceFile, sizeof out.VoiceFile);
    return out;
}

// A position must lie in the record's script: a save from other scripts
// gives an empty record rather than text read from elsewhere.
bool InsideScript(const ScriptContext& ctx, u16 seen, i32 pos)
{
    // -1 means no position and passes without a script lookup.
    if (pos == -1) return true;
    const SeenNode* node = FindSeen(ctx, seen);
    // The sign is tested before the cast. In a script of 100 bytes, positions 0 to 99 pass and 100
    // fails.
    return node && pos >= 0 && u32(pos) < node->Size;
}

BakLogRec LiveRecord(const ScriptContext& ctx, const SavedBakLog& in)
{
    BakLogRec r;
    // One bad position empties the whole record, but its place in the ring remains and the count
    // does not change.
    if (!InsideScript(ctx, in.Rec.Seen, in.Rec.NamePos) || !InsideScript(ctx, in.Rec.Seen, in.Rec.TextPos)) return r;
    r.Seen = in.Rec.Seen;
    r.NamePos = in.Rec.NamePos;
    r.TextPos = in.Rec.TextPos;
    r.VoiceChara = in.Rec.VoiceChara;
    r.HasVoiceFile = in.Rec.VoiceFileMark != 0 ? 1 : 0;
    std::memcpy(r.VoiceFile, in.VoiceFile, sizeof r.VoiceFile);
    // The name comes from the save and may fill the field without a terminator, so one is forced.
    r.VoiceFile[kBakLogVoiceFileSize - 1] = 0;
    return r;
}

} // namespace

void StoreBakLog(const ScriptContext& ctx, LocalSaveImage& img)
{
    img.BakLogHead = ctx.BakLogHead;
    img.BakLogCount = ctx.BakLogCount;
    img.BakLogOn = ctx.BakLogOn;
    u32 max = u32(ctx.BakLogTable.size());
    img.BakLog.clear();
    // With no table, no records are stored, though head and count above still are.
    for (u32 i = 0; i < img.BakLogCount && max; ++i)
        img.BakLog.push_back(StoredRecord(ctx.BakLogTable[BakLogRingIndex(img.BakLogHead, img.BakLogCount, i, max)]));
}

void RestoreBakLog(ScriptContext& ctx, const LocalSaveImage& img)
{
    u32 max = u32(ctx.BakLogTable.size());
    // Set before the early return, so the switch comes back even when there is no ring.
    ctx.BakLogOn = img.BakLogOn;
    if (max == 0) return;
    ctx.BakLogHead = img.BakLogHead;
    ctx.BakLogCount = img.BakLogCount;
    // Slots that no saved record maps to keep their contents. ClearBakLog empties them, and must
    // run before this, or it would wipe the restored records.
    for (u32 i = 0; i < img.BakLog.size(); ++i)
        ctx.BakLogTable[BakLogRingIndex(img.BakLogHead, img.BakLogCount, i, max)] = LiveRecord(ctx, img.BakLog[i]);
}

void ClearBakLog(ScriptContext& ctx)
{
    // The table keeps its size and BakLogOn is left alone.
    for (BakLogRec& r : ctx.BakLogTable) r = BakLogRec{};
    ctx.BakLogHead = ctx.BakLogCount = 0;
}

void StoreChannels(LocalSaveImage& img)
{
    SizeHeld();
    // The held rows are the base, and a channel that cannot be read below keeps its row from here.
    // The live values go only into the image, not back into SaveHeld.
    img.Channels = SaveHeld.Channels;
    for (u32 ch = 0; ch < img.Channels.size(); ++ch) {
        SoundChannelSave live;
        if (!ReadChannelForSave(ch, live)) continue;
        SavedChannelRec& c = img.Channels[ch];
        c.Playing = live.Playing;
        std::memcpy(c.File, live.File, kNameField);
        std::memcpy(c.DisplayName, live.DisplayName, kNameField);
        c.PackOffset = live.Offset;
        c.Size = live.Size;
        c.Repeat = live.Repeat;
        c.FadeInTicks = live.FadeInTicks;
        c.FadeOutTicks = live.FadeOutTicks;
        c.FadeMode = live.FadeMode;
        c.CrossFadeStartVolume = live.CrossFadeStart;
    }
}

bool RestoreChannels(const LocalSaveImage& img)
{
    // The settings come back through the setters; a channel plays again only
    // with an endless repeat (the music), fading in over the fixed fade, and
    // every other channel is stopped. A sound that does not play again (its
    // file gone) fails the load, as the audio commands report a play only
    // while the sound manager runs.
    bool ok = true;
    // The rows are taken with the save's own count. If that differs from the configured one, the
    // next SizeHeld replaces them with presets.
    SaveHeld.Channels = img.Channels;
    for (u32 ch = 0; ch < img.Channels.size(); ++ch) {
        const SavedChannelRec& c = img.Channels[ch];
        SetChannelRepeat(ch, c.Repeat);
        SetChannelFadeInTime(ch, c.FadeInTicks);
        SetChannelFadeOutTime(ch, c.FadeOutTicks);
        SetChannelFadeMode(ch, c.FadeMode);
        SetChannelCrossFadeInVolume(ch, c.CrossFadeStartVolume);
        if (c.Playing && c.Repeat == kRepeatEndless) {
            bool played = PlayChannel(ch, c.DisplayName, c.File, c.PackOffset, c.Size, 0, 1);
            // A failure is only noted, so the remaining channels are still restored.
            if (!played && SoundStarted == 1) ok = false;
        } else {
            StopChannel(ch, 1);
        }
    }
    // Channels without endless repeat were stopped above, so their held rows must not say Playing,
    // or a later store that cannot read such a channel would save it as playing.
    for (SavedChannelRec& c : SaveHeld.Channels)
        if (c.Repeat != kRepeatEndless) c.Playing = 0;
    return ok;
}

namespace {

// The message, choice and colour fields the script context and the saved
// rows share, copied either way.
template <class D, class S> void CopyMsgFields(D& d, const S& s)
{
    d.MsgWndNo = s.MsgWndNo;
    d.SelWndNo = s.SelWndNo;
    d.SelShown = s.SelShown;
    d.SelNo = s.SelNo;
    d.SelEXflg = s.SelEXflg;
    d.SelRowX = s.SelRowX;
    d.SelRowY = s.SelRowY;
    d.SelRowWiden = s.SelRowWiden;
    d.SelWidenMax = s.SelWidenMax;
    d.SelEXSeen = s.SelEXSeen;
    d.MsgFontNo = s.MsgFontNo;
    d.MsgLineAdvance = s.MsgLineAdvance;
    std::memcpy(d.FontFaceName, s.FontFaceName, kNameField);
    d.NameState = s.NameState;
    std::memcpy(d.WndBgColor, s.WndBgColor, 3);
    d.WndBgAlpha = s.WndBgAlpha;
    d.ColorOnSet = s.ColorOnSet;
    std::memcpy(d.DefaultTextColor, s.DefaultTextColor, 3);
    std::memcpy(d.SpeakerColor, s.SpeakerColor, 3);
    std::memcpy(d.CurTextColor, s.CurTextColor, 3);
    d.ColorLockOn = s.ColorLockOn;
    std::memcpy(d.ColorLockColor, s.ColorLockColor, 3);
    d.InsKeyOn = s.InsKeyOn;
    d.GlyphEndRect = s.GlyphEndRect;
    // The template is used in both directions, so this checks the context's and the saved record's
    // arrays alike, and the fixed copy lengths below fit either.
    static_assert(sizeof d.MsgName == kSaveMsgNameSize && sizeof d.MsgText == kSaveMsgTextSize);
    std::memcpy(d.MsgName, s.MsgName, kSaveMsgNameSize);
    std::memcpy(d.MsgText, s.MsgText, kSaveMsgTextSize);
    std::memcpy(d.CursorFile, s.CursorFile, kNameField);
    std::memcpy(d.InsStrTable, s.InsStrTable, sizeof d.InsStrTable);
    d.MsgWaitState = u8(s.MsgWaitState);
    d.KoeRepeatChara = s.KoeRepeatChara;
    std::memcpy(d.KoeRepeatFile, s.KoeRepeatFile, kNameField);
}

} // namespace

void StoreMsgState(const ScriptContext& ctx, SavedMsgState& m)
{
    CopyMsgFields(m, ctx);
    // These globals lie outside the script context, so CopyMsgFields does not reach them. Adding
    // one needs a line here and in RestoreMsgState.
    m.ClickObjLayer = ClickObjLayer.load();
    m.ClickObjMode = ClickObjMode.load();
    m.ClickObjX = ClickObjX.load();
    m.ClickObjY = ClickObjY.load();
    m.ClickObjShown = ClickObjShown.load();
    m.KoeRepeatObj = KoeRepeatObj.load();
    m.KoeRepeatBtn = KoeRepeatBtn.load();
    m.KoeRepeatShown = KoeRepeatShown.load();
}

void RestoreMsgState(ScriptContext& ctx, const SavedMsgState& m)
{
    // Another face makes every game font again; the load shows the cursor of
    // a changed name once its locks are left. The drawers take the restored
    // style's sizes and the restored line advance.
    bool newFace = std::strcmp(ctx.FontFaceName, m.FontFaceName) != 0;
    // This overwrites the context's face name, so the comparison has to come before it, and the
    // font and drawer rebuilding after it.
    CopyMsgFields(ctx, m);
    // Entries of height 0 are skipped, and the others keep their height, width and weight and
    // change only the face.
    if (newFace)
        for (GameFontRec& f : SysConfig.GameFontTable)
            if (f.Height != 0) RecreateGameFont(&f.Font, f.Height, f.Width, f.Weight, ctx.FontFaceName);
    // Runs even when the face is unchanged, since the restored line advance may still differ.
    RebuildMsgDrawers(ctx);
    ClickObjLayer = m.ClickObjLayer;
    ClickObjMode = m.ClickObjMode;
    ClickObjX = m.ClickObjX;
    ClickObjY = m.ClickObjY;
    ClickObjShown = m.ClickObjShown;
    KoeRepeatObj = m.KoeRepeatObj;
    KoeRepeatBtn = m.KoeRepeatBtn;
    KoeRepeatShown = m.KoeRepeatShown;
}

u8 MsgShadowOf(const ScriptContext& ctx) { return ctx.MsgTextDraw ? ctx.MsgTextDraw->ShadowOn : 1; }
