// Choice commands: the choice style, SEL (the rows laid out and shown, then
// picked with the mouse or the arrow keys and a click), the taken-before
// marks, and the queries of the rows on screen.
#include <cstring>

#include "../../gfx/compositor.h"
#include "../../gfx/text_string.h"
#include "../../gfx/transform.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/window_state.h"
#include "../buttons.h"
#include "../choice.h"
#include "../dispatcher.h"
#include "../idle_wait.h"
#include "../frame_commit.h"
#include "../layer_rules.h"
#include "../msg_window.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_state.h"
#include "../variables.h"
#include "choice_rows.h"
#include "commands.h"

namespace {

const CpText MsgSelBatchOpen("直前の描画変更を処理しないまま選択肢を表示しました");
const CpText MsgSelTextOverflow("選択肢の文字が溢れました");
const CpText MsgSelTooMany("選択肢の数がバッファサイズをオーバーしました");

constexpr i32 kSelKeyGuardPasses = 30;
constexpr u8 kSelExNoRecord[] = {1, 3, 5};
constexpr u8 kSelExAllTaken = 6;

} // namespace

ObjLayer& RowLayer(u32 row, u8 part) { return TheCompositor.LayerArray[ChoiceRowLayer(row, part)]; }

// Modes 0, 1 and 2 fit each frame to its text; the others keep the frame's width.
bool WidensFrames(u8 mode) { return mode <= 2; }

namespace {

// A row's frame picture made again from a frame picture of the style,
// widened by the row's extra width or copied, with its rectangles fitted.
// Under RenderLock.
void FitRowFrame(ScriptContext& ctx, const SelWndRec& s, u32 row, const CgBuffer& frame)
{
    ObjLayer& l = RowLayer(row, kRowFrame);
    ObjHalf& h = l.Half[0];
    Rect at = h.DestRect;
    l.Dirty = 1;
    // A frame picture that could not be loaded shows nothing; the row keeps
    // its place for the cursor.
    if (!frame.Block || !CreateBlankCg(&h.Cg, s.RowLayerW, u16(CgHeight(frame)), true)) {
        ReleaseCgBuffer(&h.Cg);
        return;
    }
    h.CgSlotNo = kSlotRendered;
    i32 fw = i32(CgWidth(frame)), fh = i32(CgHeight(frame));
    i32 extra = WidensFrames(s.LayoutMode) ? ctx.SelRowWiden[row] : 0;
    i32 w = StretchFrameOrReport(ctx, &h.Cg, &frame, s.StretchCol, extra, 1) != 0 ? fw + extra : 0;
    h.SrcRect = Rect{0, 0, w, fh};
    h.DestRect = Rect{at.left, at.top, at.left + w, at.top + fh};
}

i32 Half(i32 v) { return v / 2; }

} // namespace

i32 ClampWidth(i32 w, const ObjHalf& h)
{
    i32 most = i32(CgWidth(h.Cg)) - h.SrcRect.left;
    return w < 0 ? 0 : (w > most ? most : w);
}

// Positions of n rows: the common x and the row tops, and each row's offset.
void LayOutRows(ScriptContext& ctx, const SelWndRec& s, u32 n, i32 fw, i32 fh, i32* x, i32* offsets)
{
    i32 m = ctx.SelWidenMax;
    switch (s.LayoutMode) {
    case 0:
    case 3: *x = s.AnchorX - Half(fw + m); break;
    case 2:
    case 5: *x = s.AnchorX - fw - m; break;
    default: *x = s.AnchorX; break;
    }
    i32 y0 = s.AnchorY - Half(fh);
    i32 step = s.RowGap + fh;
    for (u32 i = 0; i < n; ++i) {
        ctx.SelRowX[i] = f32(*x);
        ctx.SelRowY[i] = f32(y0 - Half(i32(n) * step) + step * i32(i));
        i32 widen = ctx.SelRowWiden[i];
        switch (s.LayoutMode) {
        case 0: offsets[i] = Half(m - widen); break;
        case 2: offsets[i] = m - widen; break;
        case 3: offsets[i] = Half(m); break;
        case 5: offsets[i] = m; break;
        default: offsets[i] = 0; break;
        }
    }
}

void MoveHalfTo(ObjHalf& h, i32 x, i32 y)
{
    i32 w = h.SrcRect.right - h.SrcRect.left, ht = h.SrcRect.bottom - h.SrcRect.top;
    h.DestRect = Rect{x, y, x + w, y + ht};
}

bool RecordsPick(u8 flag)
{
    for (u8 f : kSelExNoRecord)
        if (flag == f) return false;
    return true;
}

namespace {

u32* SelMark(ScriptContext& ctx)
{
    SeenNode* node = ctx.ProcSlots[ctx.CurProc].Rec->Node;
    return node && ctx.SelNo < node->SelKidokuTable.size() ? &node->SelKidokuTable[ctx.SelNo] : nullptr;
}

} // namespace

bool DrawRowText(ScriptContext& ctx, u32 row, const char* text)
{
    const SelWndRec& s = CurSelWnd(ctx);
    i32 fw = i32(CgWidth(s.FrameCg));
    EnsureRowPictures(ctx, row);
    ObjHalf& th = RowLayer(row, kRowText).Half[0];
    TextDrawClear(ctx.SelTextDraw, &th.Cg);
    TextExtent ext;
    bool overflow =
        DrawTextGdip(ctx.SelTextDraw, &th.Cg, GameFontAt(s.FontNo), ColourWord(s.TextColor), text, &ext) ==
        kTextOverflow;
    ctx.SelRowWiden[row] = overflow ? 0 : ext.cx + 2 * s.TextOffsetX - fw;
    return overflow;
}

void SetWidenMax(ScriptContext& ctx, u32 n, const bool* overflow)
{
    // The rows are placed once their number is known.
    ctx.SelWidenMax = -i32(CgWidth(CurSelWnd(ctx).FrameCg));
    for (u32 i = 0; i < n; ++i)
        if (!overflow[i] && ctx.SelRowWiden[i] > ctx.SelWidenMax) ctx.SelWidenMax = ctx.SelRowWiden[i];
}

namespace {

// What drawing the texts left to report.
struct ChoiceReports {
    bool Overflow[256] = {};
    bool TooMany = false;
};

// Reads the texts into the rows, lays the rows out and shows them. Returns
// the number of rows shown. Under RenderLock.
u32 DrawChoiceRows(ScriptContext& ctx, ChoiceReports& rep)
{
    const SelWndRec& s = CurSelWnd(ctx);
    i32 fw = i32(CgWidth(s.FrameCg)), fh = i32(CgHeight(s.FrameCg));
    u32 n = 0;
    char text[kNameField];
    while (HasMoreArgs(ctx)) {
        ReadArgStr(ctx, text, sizeof text);
        if (ctx.Cmd.ArgFatal) break;
        if (n >= ChoiceRowsNow(ctx)) {
            rep.TooMany = true;
            continue;
        }
        rep.Overflow[n] = DrawRowText(ctx, n, text);
        ++n;
    }
    SetWidenMax(ctx, n, rep.Overflow);
    i32 x = 0;
    i32 offsets[256] = {};
    LayOutRows(ctx, s, n, fw, fh, &x, offsets);
    for (u32 i = 0; i < n; ++i) {
        i32 left = x + offsets[i], top = i32(ctx.SelRowY[i]);
        ObjLayer& bg = RowLayer(i, kRowBg);
        if (HalfHasPicture(bg.Half[0])) {
            ObjHalf& h = bg.Half[0];
            h.SrcRect.right = h.SrcRect.left + ClampWidth(fw + ctx.SelRowWiden[i], h);
            MoveHalfTo(h, left + s.BgOffsetX, top + s.BgOffsetY);
            SetLayerShownNow(bg, ChoiceRowLayer(i, kRowBg), 1);
        }
        ObjLayer& frame = RowLayer(i, kRowFrame);
        frame.Half[0].DestRect = Rect{left, top, left, top};
        FitRowFrame(ctx, s, i, s.FrameCg);
        SetLayerShownNow(frame, ChoiceRowLayer(i, kRowFrame), 1);
        ObjLayer& tl = RowLayer(i, kRowText);
        MoveHalfTo(tl.Half[0], left + s.TextOffsetX, top + s.TextOffsetY);
        SetLayerShownNow(tl, ChoiceRowLayer(i, kRowText), 1);
    }
    SelState.SelCurRow = SelState.SelPrevRow = kNoRow;
    SelState.SelMousePos[0] = SelState.SelMousePos[1] = -1;
    ctx.SelShown = u8(n);
    SelWaiting = 0;
    SelLayerCount = kChoiceRowLayers * n;
    RequestPageFrame();
    return n;
}

// Shows the choice and waits for its frame; then the reports.
u32 ShowChoice(ScriptContext& ctx)
{
    ChoiceReports rep;
    u32 n;
    {
        CsHold render(RenderLock);
        n = DrawChoiceRows(ctx, rep);
    }
    WaitFrameCommit();
    for (u32 i = 0; i < n; ++i)
        if (rep.Overflow[i]) ScriptErrorBox(&ctx, MsgSelTextOverflow.Cp());
    if (rep.TooMany) ScriptErrorBox(&ctx, MsgSelTooMany.Cp());
    return n;
}

} // namespace

void ResumeSkipAfterChoice()
{
    if (!SkipResumeAfterSel.load()) return;
    SkipRequest = 1;
    SkipActive = 1;
    RaiseInstantFinish();
}

bool KeyJustPushed(u8 key)
{
    u8 s = KeyPushState[key].load();
    return s == 2 || s == 4;
}

u8 RowAfterArrowKeys(u8 row, u8 last)
{
    if (KeyJustPushed(VK_UP)) return (row == kNoRow || row == 0) ? last : u8(row - 1);
    if (KeyJustPushed(VK_DOWN)) return (row == kNoRow || row >= last) ? 0 : u8(row + 1);
    return row;
}

namespace {

// The row under the cursor or moved to by the arrow keys.
void MoveSelection(ScriptContext& ctx)
{
    SelStateRec& st = SelState;
    i32 mx = MouseGamePos[0].load(), my = MouseGamePos[1].load();
    u8 last = u8(ctx.SelShown - 1);
    if (mx == st.SelMousePos[0] && my == st.SelMousePos[1]) {
        st.SelCurRow = RowAfterArrowKeys(st.SelCurRow, last);
        return;
    }
    st.SelMousePos[0] = mx;
    st.SelMousePos[1] = my;
    st.SelCurRow = kNoRow;
    CsHold render(RenderLock);
    for (u32 r = 0; r < ctx.SelShown; ++r) {
        const Rect& f = RowLayer(r, kRowFrame).Half[0].DestRect;
        if (mx >= f.left && mx < f.right && my >= f.top && my < f.bottom) st.SelCurRow = u8(r);
    }
}

// The row of this turn: it stays while a menu of the window is open, and
// SelWaiting follows it either way.
void TrackSelection(ScriptContext& ctx)
{
    if (!SysMenuOpen.load()) MoveSelection(ctx);
    SelWaiting = SelState.SelCurRow != kNoRow ? 1 : 0;
}

void ShowSelectionChange(ScriptContext& ctx)
{
    SelStateRec& st = SelState;
    if (st.SelCurRow == st.SelPrevRow) return;
    const SelWndRec& s = CurSelWnd(ctx);
    {
        CsHold render(RenderLock);
        if (st.SelPrevRow != kNoRow) FitRowFrame(ctx, s, st.SelPrevRow, s.FrameCg);
        if (st.SelCurRow != kNoRow) FitRowFrame(ctx, s, st.SelCurRow, s.SelFrameCg);
        st.SelPrevRow = st.SelCurRow;
        RequestPageFrame();
    }
    WaitFrameCommit();
}

// The rows on screen hidden; extended rows that give way to a SEL take
// their selected frame with them.
void HideRows(ScriptContext& ctx)
{
    {
        CsHold render(RenderLock);
        for (; ctx.SelShown > 0; --ctx.SelShown)
            for (u8 p = 0; p < kChoiceRowLayers; ++p) {
                ObjLayer& l = RowLayer(ctx.SelShown - 1u, p);
                l.Shown = l.ShownNext = l.ShownBefore = 0;
                if (p != kRowSelFrame) l.Half[0].CgSlotNo = kSlotOwned;
                l.Dirty = 1;
            }
        SelLayerCount = 0;
        RequestPageFrame();
    }
    WaitFrameCommit();
}

void EndChoice(ScriptContext& ctx)
{
    if (CurButtonSet.SelDepth > 0) --CurButtonSet.SelDepth;
    SelWaiting = 0;
    *ctx.Cmd.Cur.Pc = SelState.SelNextPc;
    ctx.MsgWaitState = kMsgWaitNone;
    if (ctx.CurProc == 0) MainProcWaiting = 0;
    ResumeSkipAfterChoice();
}

} // namespace

void StopSkip()
{
    SkipKeyHeld = 0;
    SkipRequest = 0;
    SkipActive = 0;
}

namespace {

// Every waiting turn counts as a wait for the player, also after a key
// call's page on the choice has ended its own wait.
void WaitOnChoice(ScriptContext& ctx)
{
    ctx.MsgWaitState = kMsgWaitChoice;
    *ctx.Cmd.Cur.Pc = SelState.SelStartPc;
    ctx.CmdYield = 1;
    if (ctx.CurProc == 0) MainProcWaiting = 1;
}

u32 FirstRowLayer() { return ChoiceRowLayer(0, 0); }

} // namespace

void CmdSelectSelWnd(ScriptContext& ctx)
{
    u8 style = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || style >= kStyleCount) return;
    ctx.SelWndNo = style;
    BuildChoiceRows(ctx, false);
}

void CmdSEL(ScriptContext& ctx)
{
    SelStateRec& st = SelState;
    if (ctx.SelShown != 0 && ctx.CurProc == ChoiceOwner() &&
        (st.ExRows || ctx.Cmd.Cur.Seen != st.SelSeen || ctx.Cmd.OpcodePc != st.SelStartPc)) {
        // The process left its choice: extended rows it stood on when a call
        // took it here come back when the call returns; otherwise (a key
        // jump, its own rows at this level) those rows give way.
        if (!SetChoiceAside(ctx)) HideRows(ctx);
        SelWaiting = 0;
    }
    if (ctx.SelShown != 0) {
        // One choice waits at a time; another process standing on a choice waits.
        if (ctx.CurProc != ChoiceOwner()) {
            CmdWaitAgain(ctx);
            // Wakes: the choice ends in its own process's pass.
            IdleUntilWoken();
            return;
        }
        TrackSelection(ctx);
        ShowSelectionChange(ctx);
        if (st.SelCurRow != kNoRow && ClickSignal.load()) {
            if (i32* var = st.SelResultSet ? IntVar(st.SelResultKind, st.SelResultIndex) : nullptr)
                *var = st.SelCurRow;
            u32* mark = SelMark(ctx);
            if (mark && RecordsPick(ctx.SelEXflg) && st.SelCurRow < kChoiceMarkBits) *mark |= 1u << st.SelCurRow;
            HideRows(ctx);
        }
        StopSkip();
        if (ctx.SelShown != 0) {
            WaitOnChoice(ctx);
            // Wakes: cursor motion, arrow keys and click (input thread; a
            // key held past its first passes keeps none going).
            IdleUntilWoken();
        } else {
            EndChoice(ctx);
        }
        return;
    }
    st.SelStartPc = ctx.Cmd.OpcodePc;
    st.ExRows = 0;
    ctx.SelNo = ReadRawU32(ctx);
    if (ctx.SelEXflg == kSelExAllTaken)
        if (u32* mark = SelMark(ctx)) *mark = 0xFFFFFFFF;
    CommitPendingBatch(ctx, MsgSelBatchOpen, false);
    ++CurButtonSet.SelDepth;
    st.SelResultSet = IntVarPlace(ReadArgIntRef(ctx), &st.SelResultKind, &st.SelResultIndex) ? 1 : 0;
    u32 n = ShowChoice(ctx);
    st.SelNextPc = *ctx.Cmd.Cur.Pc;
    st.SelProc = ctx.CurProc;
    st.SelSeen = ctx.Cmd.Cur.Seen;
    if (n == 0 || ctx.Cmd.ArgFatal) {
        // Nothing to pick from: the command ends at once.
        StopSkip();
        EndChoice(ctx);
        return;
    }
    if (!SkipActive.load() && ctx.CurProc == 0) {
        SkipStopGuard = kSelKeyGuardPasses;
        WakeInputThread();
    }
    StopSkip();
    WaitOnChoice(ctx);
}

void CmdSelEXflgparm(ScriptContext& ctx)
{
    u8 v = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    ctx.SelEXflg = v;
}

void CmdGetSelCount(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = ctx.SelShown;
}

void CmdGetSelObjNo(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    u16 choice = u16(ReadArgInt(ctx));
    u16 part = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    *var = i32(FirstRowLayer() + kChoiceRowLayers * choice + part);
}

void CmdGetSelObjPos(ScriptContext& ctx)
{
    i32* vx = ReadArgIntRef(ctx);
    i32* vy = ReadArgIntRef(ctx);
    u16 choice = u16(ReadArgInt(ctx));
    u16 part = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    u64 n = u64(FirstRowLayer()) + kChoiceRowLayers * choice + part;
    if (n >= TheCompositor.LayerCount) return;
    CsHold render(RenderLock);
    const Rect& r = TheCompositor.LayerArray[n].Half[0].DestRect;
    *vx = r.left;
    *vy = r.top;
}

void CmdGetSelKidoku(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    i32 choice = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    u32* mark = SelMark(ctx);
    *var = mark && u32(choice) < kChoiceMarkBits && (*mark >> choice & 1) ? 1 : 0;
}
