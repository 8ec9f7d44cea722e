// Message text and pages: the speaker name, the typed text (one character a
// turn at the text speed, or at once), line breaks, the page ends that wait
// for the player and mark the page read, the stop inside a page, and the
// clearing of a page.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "../clipboard_copy.h"
#include "../../gfx/compositor.h"
#include "../../gfx/text_fade.h"
#include "../../media/sound_manager.h"
#include "../../platform/plat_clock.h"
#include "../../platform/plat_window.h"
#include "../../base/byte_io.h"
#include "../../base/config.h"
#include "../../base/dev_settings.h"
#include "../../base/input.h"
#include "../../base/threads.h"
#include "../../base/locks.h"
#include "../../base/window_state.h"
#include "../auto_mode.h"
#include "../buttons.h"
#include "../debug_hooks.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../layer_rules.h"
#include "../backlog.h"
#include "../msg_standins.h"
#include "../msg_window.h"
#include "../operands.h"
#include "../script_error.h"
#include "../save_state.h"
#include "../script_state.h"
#include "commands.h"

namespace {

const CpText MsgTextBatchOpen("直前の描画変更を処理しないままテキストを表示しました");
const CpText MsgLineAdvanceError("メッセージウインドウの改行幅指定にエラーがあります");
const CpText MsgTextOverflow("メッセージウインドウの文字が溢れました");

constexpr u16 kOpR = 0x0E04;
constexpr size_t kPageEndBytes = 8; // opcode, marker, u32 index
constexpr size_t kEscapeUnitBytes = 6;

bool IsMain(const ScriptContext& ctx) { return ctx.CurProc == 0; }

// Gives up the turn standing on the opcode again, without counting as a
// wait of the main process.
void TurnAgain(ScriptContext& ctx)
{
    *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    ctx.CmdYield = 1;
}

void StopSkip()
{
    SkipKeyHeld = 0;
    SkipRequest = 0;
    SkipActive = 0;
    SkipResumeAfterSel = 0;
}

// The click used up at a page step, under InputLock (never inside
// RenderLock).
void UseUpClick()
{
    CsHold input(InputLock);
    ClearClicks(false);
}

// The next character of a text: a CP932 double-byte character, a "\U"
// escape of four more bytes, "\R", "\\", or any other byte alone; never
// past the terminator. Copies it into unit (terminated) and returns its bytes.
size_t NextTextUnit(const char* p, char (&unit)[kEscapeUnitBytes + 1])
{
    size_t n = 1;
    if (IsCp932Lead(u8(p[0])) && p[1]) n = 2;
    else if (p[0] == '\\' && (p[1] == 'U' || p[1] == 'u')) {
        n = 2;
        while (n < kEscapeUnitBytes && p[n]) ++n;
    } else if (p[0] == '\\' && (p[1] == 'R' || p[1] == 'r' || p[1] == '\\')) {
        n = 2;
    }
    std::memcpy(unit, p, n);
    unit[n] = 0;
    return n;
}

void AppendBounded(char* dst, size_t size, const char* text)
{
    size_t have = strnlen(dst, size);
    size_t add = std::strlen(text);
    if (have + add < size) std::memcpy(dst + have, text, add + 1);
}

// The text layer's state the message is drawn into: the page waiting for
// the next commit when there is one (a page cleared, a style built, neither
// committed yet), which the paint pass then brings on screen with what was
// typed into it; else the page on screen.
ObjHalf* TypedPage()
{
    ObjLayer* l = MsgWndLayer(kWndText);
    if (!l) return nullptr;
    return HalfHasPicture(l->Half[1]) ? &l->Half[1] : &l->Half[0];
}

// The read-before test: the first page end after the text, by its marker.
bool PageReadBefore(const ScriptContext& ctx)
{
    const ScriptCursor& cur = ctx.Cmd.Cur;
    const SeenNode* node = cur.Node;
    for (u64 p = *cur.Pc; p + kPageEndBytes <= cur.Size; ++p) {
        LeReader r(cur.Data + p, kPageEndBytes);
        if (r.U16() != kOpR || r.U16() != kMessageMarker) continue;
        u32 index = r.U32();
        return node && index < node->KidokuTable.size() && node->KidokuTable[index] != 0;
    }
    return false;
}

void StartPage(ScriptContext& ctx)
{
    {
        CsHold render(RenderLock);
        ctx.MsgInstant = 0;
        TextInstant = 0;
        ctx.MsgAllShow = 0;
        ctx.MsgText[0] = 0;
        ObjHalf* h = TypedPage();
        TextDrawClear(ctx.MsgTextDraw, h ? &h->Cg : nullptr);
        TextDrawClear(ctx.MsgTextDrawAlt, &TheCompositor.MsgWndCg[0]);
        if (ObjLayer* l = MsgWndLayer(kWndText)) l->Dirty = 1;
        ctx.MsgPageNew = 0;
        TextDrawSetSubBuffer(ctx.MsgTextDraw, ctx.GlyphFadeOn);
        TextDrawSetSubBuffer(ctx.MsgTextDrawAlt, ctx.GlyphFadeOn);
        if (ctx.NameState == 0) ctx.MsgName[0] = 0;
        PutPageNameLayers(ctx, ctx.NameState != 0);
        RequestPageFrame();
    }
    WaitFrameCommit();
    if (ctx.DebugOn) TextLogAdd(ctx, MsgTypeState.MsgTypeText);
    CopyCp932(ctx.MsgPageText, sizeof ctx.MsgPageText, MsgTypeState.MsgTypeText, SIZE_MAX);
}

void DebugTitle(ScriptContext& ctx)
{
    if (!ctx.DebugOn || !IsMain(ctx)) return;
    ctx.ProcSlots[0].Rec->DebugMarker = i32(ctx.MsgLineNo);
    char title[kNameField + 64];
    std::snprintf(title, sizeof title, "%s  [Seen%04d (%d)]", SysConfig.GameTitle, ctx.Cmd.Cur.Seen,
                  i32(ctx.MsgLineNo));
    PlatSetMainWindowTitle(title);
}

// The debug text-skip search text occurs in the page.
bool SkipSearchFound(const char* page)
{
    if (SkipSearchText.empty()) return false;
    std::string_view needle(SkipSearchText.data(), strnlen(SkipSearchText.data(), SkipSearchText.size()));
    return !needle.empty() && std::string_view(page).find(needle) != std::string_view::npos;
}

// Steps of a new text; false when the command ended (its operands ran off).
bool StartText(ScriptContext& ctx)
{
    MsgTypeRec& t = MsgTypeState;
    bool main = IsMain(ctx);
    if (ctx.BakLogOn && ctx.MsgPageNew && !ctx.MsgPageRestored) BakLogNoteText(ctx, ctx.Cmd.Cur.Seen, *ctx.Cmd.Cur.Pc);
    if (ctx.MsgPageNew) ctx.MsgPageRestored = 0;
    t.MsgTypeSeen = ctx.Cmd.Cur.Seen;
    t.MsgTypePc = ctx.Cmd.OpcodePc;
    CommitPendingBatch(ctx, MsgTextBatchOpen, true);
    ReadRawU16(ctx);
    ctx.MsgLineNo = ReadRawU32(ctx);
    DebugTitle(ctx);
    ctx.MsgReadBefore = 0;
    if (!t.MsgTypeFast && main && ctx.ReadTextInstant && PageReadBefore(ctx)) ctx.MsgReadBefore = 1;
    ReadArgText(ctx, t.MsgTypeText, sizeof t.MsgTypeText);
    if (ctx.Cmd.ArgFatal) return false;
    if (ctx.MsgPageNew) {
        StartPage(ctx);
    } else {
        if (ctx.DebugOn) TextLogAppend(t.MsgTypeText);
        AppendBounded(ctx.MsgPageText, sizeof ctx.MsgPageText, t.MsgTypeText);
    }
    bool skipping = SkipActive.load() || SkipRequest.load();
    if (skipping && ctx.DebugOn && HookSkipSearchWndOpen() && SkipSearchFound(ctx.MsgPageText)) {
        StopSkip();
        t.MsgTypeFast = 0;
    }
    if (!t.MsgTypeFast && main && ctx.TextSpeed != 0) TimerStart(t.MsgTypeTimer, ctx.TextSpeed);
    TimerSetMs(t.MsgTypeTimer, 1);
    t.MsgTypeResult = 0;
    t.MsgTypeIndex = 0;
    if (ctx.MsgResumeSeen == ctx.Cmd.Cur.Seen && ctx.MsgResumePc == ctx.Cmd.OpcodePc)
        t.MsgTypeIndex = u32(std::min<size_t>(ctx.MsgResumeTyped, std::strlen(t.MsgTypeText)));
    ctx.MsgResumeSeen = 0xFFFF;
    ctx.MsgResumePc = 0xFFFFFFFF;
    ctx.MsgResumeTyped = 0;
    t.MsgTypeNextPc = *ctx.Cmd.Cur.Pc;
    return true;
}

bool InstantNow(const ScriptContext& ctx, bool* byHeldKey)
{
    bool heldKey = ClickKeyHeld.load() != 0 && KeyRepeatTime.load() == 0;
    *byHeldKey = heldKey;
    return (MsgTypeState.MsgTypeFast && IsMain(ctx)) || ctx.TextSpeed == 0 || ClickSignal.load() != 0 ||
           ctx.MsgAllShow || ctx.MsgReadBefore || MsgWndHideState.load() != kWndShown || heldKey ||
           AutoEnterMode.load() >= 2;
}

void EndText(ScriptContext& ctx)
{
    MsgTypeRec& t = MsgTypeState;
    TimerStop(t.MsgTypeTimer);
    if (t.MsgTypeResult == kTextTallerThanLine) ScriptErrorBox(&ctx, MsgLineAdvanceError.Cp());
    else if (t.MsgTypeResult == kTextOverflow) ScriptErrorBox(&ctx, MsgTextOverflow.Cp());
    t.MsgTypePc = 0xFFFFFFFF;
    t.MsgTypeSeen = 0xFFFF;
    if (!SkipActive.load()) {
        CsHold input(InputLock);
        ClickSignal = 0;
        // A key call or jump given during typing is used up.
        DropPendingKeyCall();
    }
    t.MsgTypeStarted = 0;
    *ctx.Cmd.Cur.Pc = t.MsgTypeNextPc;
    AutoModeState.State = kAutoStarted;
    ctx.ScriptClickPending = 0;
}

void TypingStep(ScriptContext& ctx)
{
    MsgTypeRec& t = MsgTypeState;
    const char* text = t.MsgTypeText;
    if ((text[t.MsgTypeIndex] == 0 && (ctx.MsgInstant || !HasTextFadeRects(ctx.MsgTextDraw))) || t.MsgTypeResult) {
        EndText(ctx);
        return;
    }
    const u8* colour = ctx.ColorLockOn && ctx.ColorOnSet != 1 ? ctx.ColorLockColor : ctx.CurTextColor;
    const MsgWndRec& m = CurMsgWnd(ctx);
    const GameFontRec* font = GameFontAt(ctx.MsgFontNo);
    bool framed = false;
    bool firstGlyph = false;
    {
        CsHold render(RenderLock);
        ObjLayer* layer = MsgWndLayer(kWndText);
        ObjHalf* half = TypedPage();
        CgBuffer* target = half ? &half->Cg : nullptr;
        CgBuffer* twin = &TheCompositor.MsgWndCg[0];
        for (;;) {
            if (TimerGetMs(t.MsgTypeTimer) != 0 || ctx.MsgInstant) {
                TimerSetMs(t.MsgTypeTimer, 0);
                if (text[t.MsgTypeIndex]) {
                    firstGlyph = firstGlyph || t.MsgTypeIndex == 0;
                    char unit[kEscapeUnitBytes + 1];
                    t.MsgTypeIndex += u32(NextTextUnit(text + t.MsgTypeIndex, unit));
                    AppendBounded(ctx.MsgText, sizeof ctx.MsgText, unit);
                    Rect g;
                    t.MsgTypeResult = u8(DrawTextChar(ctx.MsgTextDraw, target, font, colour, 0, unit, &g, 1));
                    DrawTextChar(ctx.MsgTextDrawAlt, twin, font, colour, 0, unit, nullptr, 1);
                    ctx.GlyphEndRect = Rect{g.left + m.TextX, g.top + m.TextY, g.right + m.TextX, g.bottom + m.TextY};
                } else if (!ctx.MsgInstant) {
                    UpdateTextFadeMask(ctx.MsgTextDraw, target);
                    UpdateTextFadeMask(ctx.MsgTextDrawAlt, twin);
                }
                if (!ctx.MsgInstant) {
                    if (layer) layer->Dirty = 1;
                    RequestPageFrame();
                    framed = true;
                }
            }
            bool heldKey = false;
            if (!ctx.MsgInstant && InstantNow(ctx, &heldKey)) {
                ctx.MsgInstant = 1;
                TextInstant = 1;
                RaiseInstantFinish();
                if (heldKey) t.ClickKeyAdvance = 1;
            }
            if (ctx.MsgInstant && text[t.MsgTypeIndex]) continue;
            break;
        }
    }
    if (framed && !ctx.MsgInstant) WaitFrameCommit();
    if (firstGlyph) FirstGlyphClockMs.store(PlatClockMs());
    // Between two glyphs the page waits for its clock: the thread sleeps
    // until the next one is due; a sub-process's page, whose clock never
    // runs, waits for what makes it instant alone. Wakes: what makes the
    // page instant (click, skip, a held click key and the hide key from the
    // input thread; the debug advance from the window procedure; MsgAllShow
    // and the text speed set in another process's pass).
    if (!ctx.MsgInstant) {
        if (!TimerRunning(t.MsgTypeTimer)) IdleUntilWoken();
        else if (u32 ms = TimerMsToNextStep(t.MsgTypeTimer)) IdleUntilWokenOr(ms);
    }
    TurnAgain(ctx);
}

// The first step of every page command: an instantly put page is presented,
// and a glyph fade completes one step a turn. True when the turn was used.
bool FinishPageStep(ScriptContext& ctx)
{
    if (!ctx.MsgInstant || !(TextInstant.load() || HasTextFadeRects(ctx.MsgTextDraw))) return false;
    TextInstant = 0;
    {
        CsHold render(RenderLock);
        ObjHalf* h = TypedPage();
        UpdateTextFadeMask(ctx.MsgTextDraw, h ? &h->Cg : nullptr);
        UpdateTextFadeMask(ctx.MsgTextDrawAlt, &TheCompositor.MsgWndCg[0]);
        if (ObjLayer* l = MsgWndLayer(kWndText)) l->Dirty = 1;
        RequestPageFrame();
    }
    WaitFrameCommit();
    TurnAgain(ctx);
    return true;
}

// The player's signal keeps waiting while the cursor is on a button that
// takes input.
bool HeldByButton(const ScriptContext& ctx, bool autoClicked)
{
    if (!CursorOnLiveButton()) return false;
    return (!SkipActive.load() && !autoClicked && ctx.HoverInChain && !ctx.ScriptClickPending) ||
           ClickByMouse.load() != 0;
}

void SkipOverUnread(const ScriptContext& ctx, u32 index)
{
    const SeenNode* node = ctx.Cmd.Cur.Node;
    bool read = node && index < node->KidokuTable.size() && node->KidokuTable[index] != 0;
    if (SkipActive.load() && SkipReadOnly.load() && !read) StopSkip();
}

// After a page: one mouse move at the cursor, as the system sends after an
// injected movement, so that hover states are tested again.
void PostPointerMove()
{
    Point p = PlatCursorPos();
    PlatPostMessage(WM_MOUSEMOVE, 0, MakeLParam(p.x, p.y));
}

// The page end: the read flag set, a new page prepared.
void AdvancePage(ScriptContext& ctx, u32 index)
{
    MsgTypeState.ClickKeyAdvance = 0;
    SeenNode* node = ctx.ProcSlots[ctx.CurProc].Rec->Node;
    if (node && index < node->KidokuTable.size()) node->KidokuTable[index] = 1;
    if (ctx.KoeStopAtR) StopChannel(SysConfig.KoeChannelNo, 0);
    ShowTextWaitIcon(ctx, 0);
    AutoModeState.State = kAutoOff;
    ctx.MsgPageNew = 1;
    ctx.NameState = 0;
    std::memcpy(ctx.SpeakerColor, ctx.DefaultTextColor, 3);
    if (!ctx.ColorOnSet) std::memcpy(ctx.CurTextColor, ctx.DefaultTextColor, 3);
    if (!SkipActive.load()) UseUpClick();
    ctx.MsgWaitState = kMsgWaitNone;
    ctx.ScriptClickPending = 0;
    if (IsMain(ctx)) MainProcWaiting = 0;
    ctx.KoeRepeatChara = 0;
    ctx.KoeRepeatFile[0] = 0;
    ShowKoeRepeatObj(0);
    if (ctx.DebugOn) {
        TextLogKoeChara = -1;
        TextLogKoeFile[0] = 0;
        for (u8& f : SePlayedFlags) f = 0;
    }
    ctx.ProcSlots[ctx.CurProc].Rec->Waiting = 0;
    PostPointerMove();
}

// The page end's operands: the marker and the read-flag index.
u32 ReadPageEnd(ScriptContext& ctx)
{
    ReadRawU16(ctx);
    return ReadRawU32(ctx);
}

void FirstTurnClears(ScriptContext& ctx)
{
    if (IsMain(ctx)) MainProcYieldOnce = 1;
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    if (!rec.Waiting) ctx.ScriptClickPending = 0;
}

} // namespace

void CmdMsgWndName(ScriptContext& ctx)
{
    if (ctx.BakLogOn) BakLogNoteName(ctx, ctx.Cmd.Cur.Seen, *ctx.Cmd.Cur.Pc);
    char name[kNameField];
    ReadArgText(ctx, name, sizeof name);
    if (ctx.Cmd.ArgFatal) return;
    ctx.NameState = 1;
    LookUpNameColor(ctx, name);
    std::memcpy(ctx.NameTextColor, ctx.CurTextColor, 3);
    bool fits;
    {
        CsHold render(RenderLock);
        CopyCp932(ctx.MsgName, sizeof ctx.MsgName, name, SIZE_MAX);
        ObjLayer* text = MsgWndLayer(kNameText);
        fits = DrawNameLayers(ctx, text && HalfHasPicture(text->Half[1]) ? 1 : 0);
    }
    if (!fits) ReportNameOverflow(ctx);
}

void CmdMsgWndText(ScriptContext& ctx)
{
    MsgTypeRec& t = MsgTypeState;
    bool main = IsMain(ctx);
    u8 skip = SkipActive.load() ? 1 : 0;
    t.MsgTypeFast = (ctx.MsgPageNew || ctx.MsgAfterPause) ? skip : u8(t.MsgTypeFast | skip);
    ctx.MsgAfterPause = 0;
    if (!t.MsgTypeStarted) {
        t.MsgTypeStarted = 1;
        ctx.ScriptClickPending = 0;
    }
    if (ctx.ScriptClickPending) t.MsgTypeFast = 1;
    if (ctx.MsgPageNew && !t.MsgTypeFast && main && ctx.PageFadeOn) {
        bool going;
        {
            CsHold render(RenderLock);
            going = MsgTextFadeStep();
            if (going) {
                if (ObjLayer* l = MsgWndLayer(kWndText)) l->Dirty = 1;
                UpdateFrameBytes(kFrameOpen | kFrameCommit, 0);
            }
        }
        if (going) {
            TurnAgain(ctx);
            WaitFrameCommit();
            return;
        }
    }
    bool resume = t.MsgTypePc == ctx.Cmd.OpcodePc && t.MsgTypeSeen == ctx.Cmd.Cur.Seen && !ctx.MsgRestart;
    if (!resume) {
        ctx.MsgRestart = 0;
        if (!StartText(ctx)) return;
    }
    TypingStep(ctx);
}

void CmdR(ScriptContext& ctx)
{
    u32 index = ReadPageEnd(ctx);
    if (FinishPageStep(ctx)) return;
    FirstTurnClears(ctx);
    SkipOverUnread(ctx, index);
    AutoModeWaitBegins();
    bool autoClicked = AutoModeState.State.load() == kAutoClicked;
    bool debugAdvance = AutoEnterMode.load() != 0 && !(MsgWndHideState.load() != kWndShown && MsgWndMode.load() == 1);
    bool signal = SkipActive.load() || ClickSignal.load() || ctx.ScriptClickPending || autoClicked ||
                  MsgTypeState.ClickKeyAdvance || debugAdvance;
    bool held = signal && (HeldByButton(ctx, autoClicked) || ShowState.load() == 2);
    if (!signal || held) {
        CommitOwnBatch(ctx);
        ShowTextWaitIcon(ctx, 1);
        ShowKoeRepeatObj(ctx.KoeRepeatFile[0] ? 1 : 0);
        ctx.MsgWaitState = kMsgWaitPage;
        ctx.ProcSlots[ctx.CurProc].Rec->Waiting = 1;
        CmdWaitAgain(ctx);
        // Wakes: click, skip and the hide key (input thread); the cursor on a
        // button (hover thread); auto mode's click (auto-mode thread); the
        // debug advance and the window's show state (window procedure); a
        // Click runs in another process's pass.
        IdleUntilWoken();
        return;
    }
    AdvancePage(ctx, index);
}

void CmdNoWaitR(ScriptContext& ctx)
{
    u32 index = ReadPageEnd(ctx);
    if (FinishPageStep(ctx)) return;
    FirstTurnClears(ctx);
    SkipOverUnread(ctx, index);
    AdvancePage(ctx, index);
}

void CmdD(ScriptContext& ctx)
{
    CsHold render(RenderLock);
    TextDrawNextLine(ctx.MsgTextDraw);
    TextDrawNextLine(ctx.MsgTextDrawAlt);
    // The glyph rectangle's left and top follow the drawer to the new line,
    // as a line break inside a text leaves them; its right and bottom, which
    // place the click-wait icon, stay the last glyph's. A save keeps where
    // the page's next text goes.
    if (ctx.MsgTextDraw) {
        const MsgWndRec& m = CurMsgWnd(ctx);
        i32 x = 0, y = 0;
        TextDrawGetPos(ctx.MsgTextDraw, &x, &y);
        ctx.GlyphEndRect.left = x + m.TextX;
        ctx.GlyphEndRect.top = y + m.TextY;
    }
}

void CmdPause(ScriptContext& ctx)
{
    if (FinishPageStep(ctx)) return;
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    if (!rec.Waiting) ctx.ScriptClickPending = 0;
    AutoModeWaitBegins();
    bool autoClicked = AutoModeState.State.load() == kAutoClicked;
    bool signal = SkipActive.load() || ClickSignal.load() || ctx.ScriptClickPending || autoClicked ||
                  AutoEnterMode.load() != 0;
    if (!signal || HeldByButton(ctx, autoClicked)) {
        CommitOwnBatch(ctx);
        ShowTextWaitIcon(ctx, 1);
        ctx.MsgWaitState = kMsgWaitPause;
        rec.Waiting = 1;
        CmdWaitAgain(ctx);
        // Wakes: as the page wait of R.
        IdleUntilWoken();
        return;
    }
    AutoModeState.State = kAutoOff;
    ctx.MsgAfterPause = 1;
    ShowTextWaitIcon(ctx, 0);
    ctx.MsgWaitState = kMsgWaitNone;
    ctx.ScriptClickPending = 0;
    if (!SkipActive.load()) UseUpClick();
    ctx.MsgInstant = 0;
    ctx.MsgAllShow = 0;
    rec.Waiting = 0;
    if (IsMain(ctx)) MainProcWaiting = 0;
}

void CmdMsgTxtClear(ScriptContext& ctx)
{
    CsHold render(RenderLock);
    if (ctx.DebugOn) TextLogAdd(ctx, nullptr);
    ctx.MsgName[0] = 0;
    const u8 names[3] = {kNameText, kNameFrame, kNameBg};
    for (u8 p : names) {
        ObjLayer* l = MsgWndLayer(p);
        if (!l || (p == kNameBg && !HalfHasPicture(l->Half[0]))) continue;
        l->ShownNext = 0;
        l->Dirty = 1;
    }
    ctx.NameState = 0;
    NameFrameShown = 0;
    ctx.MsgText[0] = 0;
    ClearPageForNextCommit(ctx);
    TextInstant = 0;
    OpenDrawingBatch();
}

void CmdCheckMsgWait(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = ctx.MsgWaitState.load();
}

void CmdClick(ScriptContext& ctx)
{
    ctx.ScriptClickPending = 1;
    WakeScript(); // its pass is busy anyway; the other script thread may sleep
}

void CmdSetTextAllShow(ScriptContext& ctx) { ctx.MsgAllShow = 1; }
