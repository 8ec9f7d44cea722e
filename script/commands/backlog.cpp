// Backlog commands: a page opened in a layer (StartBakLog, which holds
// RenderLock until EndBakLog), the names and texts of recorded pages read
// again from their scripts and drawn into it, the page drawer's position and
// line settings, the voice replay, the record queries and the recording
// switch.
#include <cstring>

#include "../../gfx/compositor.h"
#include "../../gfx/text_draw.h"
#include "../../gfx/text_font.h"
#include "../../media/sound_manager.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../../base/start_state.h"
#include "../backlog.h"
#include "../layer_rules.h"
#include "../msg_window.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../sound_defaults.h"
#include "../text_object.h"
#include "commands.h"

namespace {

const CpText MsgPageTwice("StartBakLog:　バックログ描画中に重複してバックログ描画命令を指定しました　[ObjNo:%d]");
const CpText MsgRecordRange("バックログ表示指定番号が範囲外の値です");
const CpText MsgDrawError("バックログ表示エラー　『%s』");
const CpText MsgResetInPage("バックログ描画中にバックログ初期化命令を使用しました");
const CpText MsgBakLogKoeFailed("BakLogKoe:　音声の再生に失敗しました");
const CpText MsgNoPage("バックログ描画中以外で「%s」命令の使用は出来ません");


void Report(ScriptContext& ctx, const CpText& text) { ScriptErrorBox(&ctx, text.Cp()); }

// Without an open page the position commands report and do nothing.
bool NeedPage(ScriptContext& ctx, const char* command)
{
    if (BakLogPageOpen(ctx)) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgNoPage, command);
    ScriptErrorBox(&ctx, msg);
    return false;
}

// The record that BakLogName, BakLogText and BakLogKoe take: null (after the
// range report) when n is not below BakLogKazuMax.
const BakLogRec* RecordOperand(ScriptContext& ctx, u16 n)
{
    const BakLogRec* r = BakLogRecord(ctx, n);
    if (!r) Report(ctx, MsgRecordRange);
    return r;
}

// The record's script when a position lies inside it.
const SeenNode* RecordScript(const ScriptContext& ctx, const BakLogRec& r, i32 pos)
{
    const SeenNode* node = FindSeen(ctx, r.Seen);
    return node && pos >= 0 && u32(pos) < node->Size ? node : nullptr;
}

// Draws a text of the record's script unit by unit into the page; a unit
// the drawer does not take is reported with the text and drawing goes on.
void DrawPageText(ScriptContext& ctx, const char* text, u8 rules)
{
    CgBuffer& target = LayerAt(u16(ctx.BakLogLayer)).Half[ctx.BakLogHalf].Cg;
    char unit[8];
    for (const char* p = text; *p;) {
        size_t n = TextUnitLength(p);
        std::memcpy(unit, p, n);
        unit[n] = 0;
        p += n;
        if (DrawTextChar(ctx.BakLogTextDraw, &target, &ctx.BakLogStyle, ctx.BakLogColor, 1, unit, nullptr, rules) ==
            kTextDrawn)
            continue;
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgDrawError, text);
        ScriptErrorBox(&ctx, msg);
    }
}

// The text read at a place of the script, inserted strings at their
// present values.
void DrawNameAt(ScriptContext& ctx, const SeenNode& node, u32 at)
{
    char text[kBakLogNameBuf];
    const u8* src = node.Data.data() + at;
    ReadTextAt(ctx, src, node.Data.data() + node.Size, text, sizeof text);
    DrawPageText(ctx, text, 0);
}

// Every text of the page from its first MSGWNDTEXT up to its R or NoWaitR,
// or the script's end.
void DrawPageTexts(ScriptContext& ctx, const SeenNode& node, u32 textPos)
{
    WalkPageTexts(node, textPos >= 2 ? textPos - 2 : 0, kPageWalkEnded, [&](u32 at, u32* next) {
        char text[kMsgTypeTextSize];
        if (!PageTextAt(ctx, node, at, text, sizeof text, next)) return false;
        DrawPageText(ctx, text, 1);
        return true;
    });
}

// BakLogChk, BakLogNameChk and BakLogKoeChk: the record n (any integer)
// passes the test.
template <class Test> void CheckRecord(ScriptContext& ctx, Test test)
{
    i32 n = ReadArgInt(ctx);
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    const BakLogRec* r = n >= 0 ? BakLogRecord(ctx, u32(n)) : nullptr;
    *var = r && r->TextPos != -1 && test(*r) ? 1 : 0;
}

} // namespace

void CmdStartBakLog(ScriptContext& ctx)
{
    i32 layer = ReadArgInt(ctx);
    u16 w = u16(ReadArgInt(ctx));
    u16 h = u16(ReadArgInt(ctx));
    u8 colour[3];
    colour[2] = u8(ReadArgInt(ctx));
    colour[1] = u8(ReadArgInt(ctx));
    colour[0] = u8(ReadArgInt(ctx));
    GameFontRec style;
    style.Height = ReadArgInt(ctx);
    style.Width = ReadArgInt(ctx);
    style.Weight = ReadArgInt(ctx);
    style.ShadowX = ReadArgInt(ctx);
    style.ShadowY = ReadArgInt(ctx);
    style.ShadowAlpha = u8(ReadArgInt(ctx));
    style.ShadowColor[2] = u8(ReadArgInt(ctx));
    style.ShadowColor[1] = u8(ReadArgInt(ctx));
    style.ShadowColor[0] = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    char msg[kMessageBufSize];
    if (layer < 0 || u32(layer) >= TheCompositor.LayerCount) {
        FormatMessage(msg, MsgLayerRange, layer);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    if (BakLogPageOpen(ctx)) {
        FormatMessage(msg, MsgPageTwice, ctx.BakLogLayer);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    std::memcpy(ctx.BakLogColor, colour, 3);
    style.Font = CreateGameFont(style.Height, style.Width, style.Weight, ctx.FontFaceName);
    ctx.BakLogStyle = style;
    ctx.BakLogLayer = layer;
    // Held until EndBakLog: the page is drawn in one batch while the paint
    // thread and the effect threads wait.
    CsLockEnter(RenderLock);
    MarkBakLogPageOpen(ctx);
    OpenDrawingBatch();
    ObjLayer& l = LayerAt(u16(layer));
    l.Dirty = 1;
    ObjHalf& half = TextObjectHalf(l);
    ctx.BakLogHalf = &half == &l.Half[0] ? 0 : 1;
    RedrawHalf(half);
    ObjLayerHalfReset(&half);
    // The effect targets and counters stay as the reset left them.
    EfsTargetRec targets = half.EFSTarget;
    i16 kinds[kTweenKinds];
    std::memcpy(kinds, half.KindCount, sizeof kinds);
    half.SourceIsAnim = 0;
    if (CreateBlankCg(&half.Cg, w, h, true)) FillCgMask(&half.Cg, 0);
    SetFreshPictureState(half);
    half.EFSTarget = targets;
    std::memcpy(half.KindCount, kinds, sizeof kinds);
    half.CgSlotNo = kSlotRendered;
    TextDrawSetup(ctx.BakLogTextDraw, w, h, i32(style.Height), true);
}

void CmdEndBakLog(ScriptContext& ctx) { CloseBakLogPage(ctx); }

void CmdBakLogName(ScriptContext& ctx)
{
    u16 n = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    const BakLogRec* r = RecordOperand(ctx, n);
    if (!r || r->NamePos == -1 || r->TextPos == -1 || !BakLogPageOpen(ctx)) return;
    const SeenNode* node = RecordScript(ctx, *r, r->NamePos);
    if (!node || !RecordScript(ctx, *r, r->TextPos)) return;
    TextDrawNewText(ctx.BakLogTextDraw);
    DrawNameAt(ctx, *node, u32(r->NamePos));
}

void CmdBakLogText(ScriptContext& ctx)
{
    u16 n = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    const BakLogRec* r = RecordOperand(ctx, n);
    if (!r || r->TextPos == -1 || !BakLogPageOpen(ctx)) return;
    const SeenNode* node = RecordScript(ctx, *r, r->TextPos);
    if (!node) return;
    TextDrawNewText(ctx.BakLogTextDraw);
    DrawPageTexts(ctx, *node, u32(r->TextPos));
}

void CmdBakLogKoe(ScriptContext& ctx)
{
    u16 n = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    const BakLogRec* r = RecordOperand(ctx, n);
    if (!r || r->VoiceChara == kBakLogNoVoice || r->TextPos == -1) return;
    TextDrawNewText(ctx.BakLogTextDraw);
    if (r->VoiceChara >= SysConfig.KoeVolumeKazu || r->VoiceChara >= ctx.KoeVolumes.size()) return;
    u8 volume = ctx.KoeVolumes[r->VoiceChara];
    if (volume == 0) return;
    // The replay plays whatever skip mode says; without a started sound
    // engine it fails quietly.
    SetChannelVolume(SysConfig.KoeChannelNo, volume);
    if (!PlayFromSoundFolder(SysConfig.KoeChannelNo, kSoundKoe, r->VoiceFile, 0) && SoundStarted == 1 &&
        SoundFileMessageShown(kSoundKoe))
        Report(ctx, MsgBakLogKoeFailed);
}

void CmdBakLogTxtPosX(ScriptContext& ctx)
{
    i32 x = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !NeedPage(ctx, "BakLogTxtPosX")) return;
    TextDrawSetPosX(ctx.BakLogTextDraw, x);
}

void CmdBakLogTxtPosY(ScriptContext& ctx)
{
    i32 y = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !NeedPage(ctx, "BakLogTxtPosY")) return;
    TextDrawSetPosY(ctx.BakLogTextDraw, y);
}

void CmdBakLogTxtLimitLR(ScriptContext& ctx)
{
    i32 left = ReadArgInt(ctx);
    i32 right = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !NeedPage(ctx, "BakLogTxtLimitLR")) return;
    TextDrawSetLimitLR(ctx.BakLogTextDraw, left, right);
}

void CmdBakLogNextLine(ScriptContext& ctx)
{
    if (!NeedPage(ctx, "BakLogNextLine")) return;
    TextDrawNextLine(ctx.BakLogTextDraw);
}

void CmdBakLogGetTxtPos(ScriptContext& ctx)
{
    i32* x = ReadArgIntRef(ctx);
    i32* y = ReadArgIntRef(ctx);
    if (ArgsBad(ctx) || !NeedPage(ctx, "BakLogGetTxtPos")) return;
    TextDrawGetPos(ctx.BakLogTextDraw, x, y);
}

void CmdBakLogKazu(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = i32(ctx.BakLogCount);
}

void CmdBakLogChk(ScriptContext& ctx)
{
    CheckRecord(ctx, [](const BakLogRec&) { return true; });
}

void CmdBakLogNameChk(ScriptContext& ctx)
{
    CheckRecord(ctx, [](const BakLogRec& r) { return r.NamePos != -1; });
}

void CmdBakLogKoeChk(ScriptContext& ctx)
{
    CheckRecord(ctx, [](const BakLogRec& r) { return r.VoiceChara != kBakLogNoVoice; });
}

void CmdBakLogReset(ScriptContext& ctx)
{
    if (BakLogPageOpen(ctx)) return Report(ctx, MsgResetInPage);
    ResetBakLogRing(ctx);
}

void CmdBakLogSetKaigyouToFont(ScriptContext& ctx)
{
    i32 font = ReadArgInt(ctx);
    if (ArgsBad(ctx) || font < 0 || u32(font) >= kFontCount) return;
    TextDrawSetKaigyou(ctx.BakLogTextDraw, i32(u16(SysConfig.GameFontTable[font].Height)));
}

void CmdBakLogSetKaigyouToPixel(ScriptContext& ctx)
{
    u16 px = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    TextDrawSetKaigyou(ctx.BakLogTextDraw, px);
}

void CmdDBakLogShadow(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    TextDrawSetShadow(ctx.BakLogTextDraw, on != 0 ? 1 : 0);
}

void CmdBakLogONOFF(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    ctx.BakLogOn = on;
}
