// The records a local save stores, each with its pair of functions between
// the engine and the save image.
#include "save_held.h"

#include <cstring>

#include "../gfx/compositor.h"
#include "../gfx/text_draw.h"
#include "../gfx/text_font.h"
#include "../gfx/wait_icon.h"
#include "../platform/plat_text.h"
#include "../shell/alloc.h"
#include "../shell/config.h"
#include "../shell/input.h"
#include "buttons.h"
#include "dispatcher.h"
#include "key_input.h"

SaveHeldState SaveHeld;

namespace {

// The channel presets of start-up: every channel, then the music channel
// and the voice channel.
void PresetChannels(std::vector<SavedChannelRec>& channels)
{
    channels.assign(SysConfig.SoundChannelKazu, SavedChannelRec{});
    for (SavedChannelRec& c : channels) {
        c.Repeat = 0;
        c.FadeInTicks = 0;
        c.FadeOutTicks = -1;
        c.FadeMode = 0;
        c.CrossFadeStartVolume = 20;
    }
    if (SysConfig.BgmChannelNo < channels.size()) {
        SavedChannelRec& c = channels[SysConfig.BgmChannelNo];
        c.Repeat = kRepeatEndless;
        c.FadeInTicks = -1;
        c.CrossFadeStartVolume = 1;
    }
    if (SysConfig.KoeChannelNo < channels.size()) {
        SavedChannelRec& c = channels[SysConfig.KoeChannelNo];
        c.Repeat = 0;
        c.FadeInTicks = 0;
        c.FadeMode = 1;
        c.CrossFadeStartVolume = 20;
    }
}

bool SizeHeld()
{
    bool ok = true;
    if (SaveHeld.Buttons.size() != SysConfig.ButtonKazu) ok = AllocTable(SaveHeld.Buttons, SysConfig.ButtonKazu);
    if (SaveHeld.Channels.size() != SysConfig.SoundChannelKazu) PresetChannels(SaveHeld.Channels);
    return ok;
}

} // namespace

bool ResetSaveHeld()
{
    SaveHeld = SaveHeldState{};
    return SizeHeld();
}

void StoreKeyTable(KeyTableStored& out)
{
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
    SizeHeld();
    img.KeyInputStack = KeyInputStack;
    img.PushedButtonSets = SaveHeld.PushedButtonSets;
    SavedButtonSet& set = img.CurButtons;
    set.Head.Stopped = CurButtonSet.Stopped;
    set.Head.ButtonCount = ButtonCount;
    set.Head.ChainCount = ChainCount.load();
    set.Head.HoverNo = HoverNo.load();
    set.Head.ShownHoverNo = ShownHoverNo.load();
    set.Head.SelDepth = CurButtonSet.SelDepth;
    set.Buttons = SaveHeld.Buttons;
    set.Chain.assign(SysConfig.ButtonKazu, 0);
    for (size_t i = 0; i < set.Buttons.size(); ++i) {
        ButtonRecStored& b = set.Buttons[i];
        if (i < Buttons.size()) {
            const ButtonRec& live = Buttons[i];
            if (!live.Active) b.Kind = 0;
            else if (b.Kind == 0) b.Kind = 2;
            b.ClickSeen = live.ClickSeen;
            b.HoverSeen = live.HoverSeen;
            b.LeaveSeen = live.LeaveSeen;
        }
        if (i < ButtonChain.size()) set.Chain[i] = ButtonChain[i];
    }
}

void RestoreButtons(const LocalSaveImage& img)
{
    KeyInputStack = img.KeyInputStack;
    SaveHeld.PushedButtonSets = img.PushedButtonSets;
    const SavedButtonSet& set = img.CurButtons;
    CurButtonSet.Stopped = set.Head.Stopped;
    ButtonCount = set.Head.ButtonCount;
    ChainCount = set.Head.ChainCount;
    ShownHoverNo = set.Head.ShownHoverNo;
    CurButtonSet.SelDepth = set.Head.SelDepth;
    SaveHeld.Buttons = set.Buttons;
    for (size_t i = 0; i < set.Buttons.size(); ++i) {
        if (i < Buttons.size()) {
            ButtonRec& live = Buttons[i];
            live.Active = set.Buttons[i].Kind != 0;
            live.ClickSeen = set.Buttons[i].ClickSeen;
            live.HoverSeen = set.Buttons[i].HoverSeen;
            live.LeaveSeen = set.Buttons[i].LeaveSeen;
        }
        if (i < ButtonChain.size()) ButtonChain[i] = set.Chain[i];
    }
    // The cursor's button is found again by the next hit test.
    HoverNo = -1;
    HoverTestPos[0] = kNoPosition;
    HoverTestPos[1] = kNoPosition;
}

void ClearButtonsAndKeyStack()
{
    for (ButtonRec& b : Buttons) b.Active = 0;
    SaveHeld.Buttons.assign(SysConfig.ButtonKazu, ButtonRecStored{});
    ButtonCount = 0;
    ChainCount = 0;
    CurButtonSet.SelDepth = 0;
    SaveHeld.PushedButtonSets.clear();
    FreeKeyInputStack();
}

u32 BakLogRingIndex(u32 head, u32 count, u32 i, u32 max)
{
    if (max == 0) return 0;
    i64 at = (i64(head) - i64(count) + i64(i)) % i64(max);
    return u32(at < 0 ? at + max : at);
}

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
    if (pos == -1) return true;
    const SeenNode* node = FindSeen(ctx, seen);
    return node && pos >= 0 && u32(pos) < node->Size;
}

BakLogRec LiveRecord(const ScriptContext& ctx, const SavedBakLog& in)
{
    BakLogRec r;
    if (!InsideScript(ctx, in.Rec.Seen, in.Rec.NamePos) || !InsideScript(ctx, in.Rec.Seen, in.Rec.TextPos)) return r;
    r.Seen = in.Rec.Seen;
    r.NamePos = in.Rec.NamePos;
    r.TextPos = in.Rec.TextPos;
    r.VoiceChara = in.Rec.VoiceChara;
    r.HasVoiceFile = in.Rec.VoiceFileMark != 0 ? 1 : 0;
    std::memcpy(r.VoiceFile, in.VoiceFile, sizeof r.VoiceFile);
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
    for (u32 i = 0; i < img.BakLogCount && max; ++i)
        img.BakLog.push_back(StoredRecord(ctx.BakLogTable[BakLogRingIndex(img.BakLogHead, img.BakLogCount, i, max)]));
}

void RestoreBakLog(ScriptContext& ctx, const LocalSaveImage& img)
{
    u32 max = u32(ctx.BakLogTable.size());
    ctx.BakLogOn = img.BakLogOn;
    if (max == 0) return;
    ctx.BakLogHead = img.BakLogHead;
    ctx.BakLogCount = img.BakLogCount;
    for (u32 i = 0; i < img.BakLog.size(); ++i)
        ctx.BakLogTable[BakLogRingIndex(img.BakLogHead, img.BakLogCount, i, max)] = LiveRecord(ctx, img.BakLog[i]);
}

void ClearBakLog(ScriptContext& ctx)
{
    for (BakLogRec& r : ctx.BakLogTable) r = BakLogRec{};
    ctx.BakLogHead = ctx.BakLogCount = 0;
}

void StoreChannels(LocalSaveImage& img)
{
    SizeHeld();
    img.Channels = SaveHeld.Channels;
}

void RestoreChannels(const LocalSaveImage& img)
{
    // A channel plays again only with an endless repeat (the music); every
    // other channel is stopped.
    SaveHeld.Channels = img.Channels;
    for (SavedChannelRec& c : SaveHeld.Channels)
        if (c.Repeat != kRepeatEndless) c.Playing = 0;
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
    // a changed name once its locks are left.
    bool newFace = std::strcmp(ctx.FontFaceName, m.FontFaceName) != 0;
    CopyMsgFields(ctx, m);
    if (newFace)
        for (GameFontRec& f : SysConfig.GameFontTable)
            if (f.Height != 0) RecreateGameFont(&f.Font, f.Height, f.Width, f.Weight, ctx.FontFaceName);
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
