// Extended choices: rows built hidden (SelEXSet, SelEXPulsSet, which also
// set or clear their taken marks), their frames picked again
// (SelEXPulsReSet), shown and picked from with the selected row marked by its
// own frame (SelEXLoop, which may run again while the rows stay), shown or
// hidden by the script (D_SelEXShow) and taken down (SelEXEnd). A row taken
// before can show frames of its own.
#include "../../gfx/compositor.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/threads.h"
#include "../../base/window_state.h"
#include "../buttons.h"
#include "../choice.h"
#include "../dispatcher.h"
#include "../frame_commit.h"
#include "../idle_wait.h"
#include "../layer_rules.h"
#include "../msg_window.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_state.h"
#include "../variables.h"
#include "choice_rows.h"
#include "commands.h"

namespace {

const CpText MsgSelTextOverflow("選択肢の文字が溢れました");
const CpText MsgSelTooMany("選択肢の数がバッファサイズをオーバーしました");
const CpText MsgSelMarkMissing("選択肢の既読変数が指定されていません");

constexpr i32 kSelKeyGuardPasses = 30;
constexpr u8 kSelExAllTaken = 6;
constexpr u32 kSettleMs = 10;

// The pause after a visible step, without the script state.
void Settle()
{
    bool released = ScriptStateRelease();
    WorkerSleep(kSettleMs);
    ScriptStateReacquire(released);
}

// An integer of SelEXPulsSet or SelEXPulsReSet on the row's mark: 0 clears
// it, a positive value sets it, a negative value leaves it. Rows from the
// 33rd on have no mark.
void ApplyMark(ScriptContext& ctx, u32 row, i32 value)
{
    u32* mark = SelExMark(ctx);
    if (!mark || row >= kChoiceMarkBits || value < 0) return;
    if (value == 0) *mark &= ~(1u << row);
    else *mark |= 1u << row;
}

// A change waiting in a row layer's Half[1] is taken into Half[0], where
// the choice rows are built.
void SettleRowLayers(u32 row)
{
    for (u8 k = 0; k < kChoiceRowLayers; ++k) {
        ObjLayer& l = RowLayer(row, k);
        if (HalfHasPicture(l.Half[1])) ObjLayerEndTransition(l);
    }
}

// The row offset of the extended choices: the frames keep their width and
// the column is centred on, starts at or ends at the anchor.
i32 RowOffset(u8 mode, i32 widenMax)
{
    switch (mode) {
    case 0:
    case 3: return widenMax / 2;
    case 2:
    case 5: return widenMax;
    default: return 0;
    }
}

// The four layers of row i at their places from SelRowX, SelRowY and the
// row offset.
void PlaceRow(ScriptContext& ctx, const SelWndRec& s, u32 i)
{
    i32 left = i32(ctx.SelRowX[i]) + RowOffset(s.LayoutMode, ctx.SelWidenMax), top = i32(ctx.SelRowY[i]);
    MoveHalfTo(RowLayer(i, kRowFrame).Half[0], left, top);
    MoveHalfTo(RowLayer(i, kRowSelFrame).Half[0], left, top);
    MoveHalfTo(RowLayer(i, kRowBg).Half[0], left + s.BgOffsetX, top + s.BgOffsetY);
    MoveHalfTo(RowLayer(i, kRowText).Half[0], left + s.TextOffsetX, top + s.TextOffsetY);
}

struct BuildReports {
    bool Overflow[256] = {};
    bool TooMany = false, MarkMissing = false;
};

// SelEXSet and SelEXPulsSet: the rows built hidden. withMarks: each text is
// followed by its mark integer.
void BuildRows(ScriptContext& ctx, bool withMarks)
{
    // Rows this process stood on when a call took it here come back when
    // the call returns; these are new.
    if (ctx.SelShown != 0) SetChoiceAside(ctx);
    NoteNewExRows(ctx.CurProc, ctx.SelShown != 0 && SelState.ExRows);
    ctx.SelNo = ReadRawU32(ctx);
    ctx.SelEXSeen = ctx.Cmd.Cur.Seen;
    if (ctx.SelEXflg == kSelExAllTaken)
        if (u32* mark = SelExMark(ctx)) *mark = 0xFFFFFFFF;
    // Rows built again before their SelEXEnd are one choice.
    if (ctx.SelShown == 0) ++CurButtonSet.SelDepth;
    BuildReports rep;
    u32 n = 0;
    {
        CsHold render(RenderLock);
        // The batch SelectSelWnd opened (and what was drawn before it) is
        // committed as a choice commits it: the rows wait for the player,
        // and no input is taken while a batch is open.
        if (RunOn.load()) CommitLayerState(ctx, true);
        const SelWndRec& s = CurSelWnd(ctx);
        i32 fw = i32(CgWidth(s.FrameCg)), fh = i32(CgHeight(s.FrameCg));
        ctx.SelWidenMax = -fw;
        char text[kNameField];
        while (HasMoreArgs(ctx)) {
            ReadArgStr(ctx, text, sizeof text);
            if (ctx.Cmd.ArgFatal) break;
            bool kept = n < ChoiceRowsNow(ctx);
            if (kept) {
                SettleRowLayers(n);
                rep.Overflow[n] = DrawRowText(ctx, n, text);
            } else {
                rep.TooMany = true;
            }
            if (withMarks) {
                // A dropped text's integer goes with it.
                if (!HasMoreArgs(ctx)) {
                    rep.MarkMissing = true;
                    if (kept) ++n;
                    break;
                }
                i32 v = ReadArgInt(ctx);
                if (ctx.Cmd.ArgFatal) break;
                if (kept) ApplyMark(ctx, n, v);
            }
            if (kept) ++n;
        }
        SetWidenMax(ctx, n, rep.Overflow);
        i32 x = 0;
        i32 unused[256] = {};
        LayOutRows(ctx, s, n, fw, fh, &x, unused);
        for (u32 i = 0; i < n; ++i) {
            ObjHalf& bg = RowLayer(i, kRowBg).Half[0];
            if (HalfHasPicture(bg)) {
                bg.SrcRect.right = bg.SrcRect.left + ClampWidth(fw + ctx.SelRowWiden[i], bg);
                bg.CgSlotNo = kSlotRendered;
            }
            SetSelExFrames(ctx, i);
            RowLayer(i, kRowText).Half[0].CgSlotNo = kSlotRendered;
            PlaceRow(ctx, s, i);
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                ObjLayer& l = RowLayer(i, k);
                l.Shown = l.ShownNext = l.ShownBefore = 0;
                l.Dirty = 1;
            }
        }
        ctx.SelShown = u8(n);
        ctx.SelEXActive = 0;
        SelState.ExRows = 1;
        SelLayerCount = kChoiceRowLayers * n;
        if (!SkipActive.load() && ctx.CurProc == 0) {
            SkipStopGuard = kSelKeyGuardPasses;
            WakeInputThread();
        }
        StopSkip();
        ctx.MsgWaitState = kMsgWaitChoice;
        RequestPageFrame();
    }
    WaitFrameCommit();
    Settle();
    for (u32 i = 0; i < n; ++i)
        if (rep.Overflow[i]) ScriptErrorBox(&ctx, MsgSelTextOverflow.Cp());
    if (rep.TooMany) ScriptErrorBox(&ctx, MsgSelTooMany.Cp());
    if (rep.MarkMissing) ScriptErrorBox(&ctx, MsgSelMarkMissing.Cp());
}

// The hit rectangle of a row: its frame's place (the background's when the
// frame has no picture), as wide as the style's frame.
bool RowHit(const SelWndRec& s, u32 row, i32 x, i32 y)
{
    const ObjHalf& frame = RowLayer(row, kRowFrame).Half[0];
    const Rect& r = HalfHasPicture(frame) ? frame.DestRect : RowLayer(row, kRowBg).Half[0].DestRect;
    i32 fw = i32(CgWidth(s.FrameCg));
    return x >= r.left && x < r.left + fw && y >= r.top && y < r.bottom;
}

void TrackRow(ScriptContext& ctx)
{
    SelStateRec& st = SelState;
    if (SysMenuOpen.load()) return;
    i32 mx = MouseGamePos[0].load(), my = MouseGamePos[1].load();
    u8 last = u8(ctx.SelShown - 1);
    if (mx == st.SelEXMousePos[0] && my == st.SelEXMousePos[1]) {
        st.SelEXCurRow = RowAfterArrowKeys(st.SelEXCurRow, last);
        return;
    }
    st.SelEXMousePos[0] = mx;
    st.SelEXMousePos[1] = my;
    st.SelEXCurRow = kNoRow;
    const SelWndRec& s = CurSelWnd(ctx);
    CsHold render(RenderLock);
    for (u32 r = 0; r < ctx.SelShown; ++r)
        if (RowHit(s, r, mx, my)) st.SelEXCurRow = u8(r);
}

// The rows shown afresh: background, frame and text at once, the selected
// frames hidden, every layer at its place.
void ShowRows(ScriptContext& ctx)
{
    {
        CsHold render(RenderLock);
        const SelWndRec& s = CurSelWnd(ctx);
        for (u32 i = 0; i < ctx.SelShown && i < ctx.SelRows; ++i) {
            PlaceRow(ctx, s, i);
            SetLayerShownNow(RowLayer(i, kRowBg), ChoiceRowLayer(i, kRowBg), 1);
            SetLayerShownNow(RowLayer(i, kRowFrame), ChoiceRowLayer(i, kRowFrame), 1);
            SetLayerShownNow(RowLayer(i, kRowText), ChoiceRowLayer(i, kRowText), 1);
            SetLayerShownNow(RowLayer(i, kRowSelFrame), ChoiceRowLayer(i, kRowSelFrame), 0);
        }
        RequestPageFrame();
    }
    WaitFrameCommit();
}

// The row under the cursor shows its selected frame.
void MarkRow(ScriptContext& ctx)
{
    SelStateRec& st = SelState;
    {
        CsHold render(RenderLock);
        // With no row marked before, every selected frame but the new one
        // goes: one marked while the window was hidden would stay.
        for (u32 i = 0; i < ctx.SelShown; ++i)
            if (i != st.SelEXCurRow && (st.SelEXPrevRow == kNoRow || i == st.SelEXPrevRow))
                SetLayerShownNow(RowLayer(i, kRowSelFrame), ChoiceRowLayer(i, kRowSelFrame), 0);
        if (st.SelEXCurRow != kNoRow)
            SetLayerShownNow(RowLayer(st.SelEXCurRow, kRowSelFrame), ChoiceRowLayer(st.SelEXCurRow, kRowSelFrame),
                             1);
        st.SelEXPrevRow = st.SelEXCurRow;
        RequestPageFrame();
    }
    WaitFrameCommit();
}

// The command waits: it runs again on the process's next turn. The main
// process does not count as waiting in a command; every waiting turn counts
// as a choice that waits, also after a key call's page on it.
void StayOnLoop(ScriptContext& ctx)
{
    ctx.MsgWaitState = kMsgWaitChoice;
    StopSkip();
    *ctx.Cmd.Cur.Pc = ctx.Cmd.OpcodePc;
    ctx.CmdYield = 1;
    // Wakes: cursor motion, arrow keys, click and the hide toggle (input
    // thread; a key held past its first passes keeps none going); the
    // system menu's close and the window's requests (window procedure).
    IdleUntilWoken();
}

} // namespace

void CmdSelEXSet(ScriptContext& ctx) { BuildRows(ctx, false); }

void CmdSelEXPulsSet(ScriptContext& ctx) { BuildRows(ctx, true); }

void CmdSelEXPulsReSet(ScriptContext& ctx)
{
    bool tooMany = false;
    {
        CsHold render(RenderLock);
        for (u32 i = 0; HasMoreArgs(ctx); ++i) {
            i32 v = ReadArgInt(ctx);
            if (ctx.Cmd.ArgFatal) break;
            if (i >= ChoiceRowsNow(ctx)) {
                tooMany = true;
                continue;
            }
            SettleRowLayers(i);
            ApplyMark(ctx, i, v);
            SetSelExFrames(ctx, i);
        }
        OpenDrawingBatch();
    }
    Settle();
    if (tooMany) ScriptErrorBox(&ctx, MsgSelTooMany.Cp());
}

void CmdSelEXLoop(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ctx.Cmd.ArgFatal) return;
    SelStateRec& st = SelState;
    if (ctx.SelEXActive == 0 && ctx.SelShown != 0) {
        ctx.SelEXActive = 1;
        st.SelEXCurRow = st.SelEXPrevRow = kNoRow;
        SelWaiting = 0;
        st.SelEXMousePos[0] = st.SelEXMousePos[1] = -1;
        ShowRows(ctx);
    }
    if (ctx.SelShown == 0) return;
    TrackRow(ctx);
    if (MsgWndHideState.load() == 1) {
        st.SelEXPrevRow = kNoRow;
        SelWaiting = 0;
        return StayOnLoop(ctx);
    }
    if (st.SelEXCurRow != st.SelEXPrevRow) MarkRow(ctx);
    SelWaiting = st.SelEXCurRow != kNoRow ? 1 : 0;
    if (st.SelEXCurRow == kNoRow || !ClickSignal.load()) return StayOnLoop(ctx);
    u8 row = st.SelEXCurRow;
    ctx.SelEXActive = 0;
    SelWaiting = 0;
    if (!ArgsBad(ctx)) *var = row;
    if (RecordsPick(ctx.SelEXflg)) ApplyMark(ctx, row, 1);
    {
        CsHold render(RenderLock);
        SetLayerShownNow(RowLayer(row, kRowSelFrame), ChoiceRowLayer(row, kRowSelFrame), 0);
        RequestPageFrame();
    }
    WaitFrameCommit();
    Settle();
    StopSkip();
}

void CmdSelEXEnd(ScriptContext& ctx)
{
    if (ctx.SelShown == 0) return;
    {
        CsHold render(RenderLock);
        for (u32 i = 0; i < ctx.SelShown && i < ctx.SelRows; ++i)
            for (u8 k = 0; k < kChoiceRowLayers; ++k) HideChoiceLayerNow(RowLayer(i, k));
        RequestPageFrame();
    }
    WaitFrameCommit();
    if (CurButtonSet.SelDepth > 0) --CurButtonSet.SelDepth;
    SelWaiting = 0;
    ctx.SelShown = 0;
    ctx.SelEXActive = 0;
    SelState.ExRows = 0;
    SelLayerCount = 0;
    ctx.MsgWaitState = kMsgWaitNone;
    ctx.SelEXSeen = 0xFFFF;
    ResumeSkipAfterChoice();
}

void CmdDSelEXShow(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    OpenDrawingBatch();
    for (u32 i = 0; i < ctx.SelShown && i < ctx.SelRows; ++i)
        for (u8 k = 0; k < kChoiceRowLayers; ++k) {
            ObjLayer& l = RowLayer(i, k);
            l.ShownNext = k != kRowSelFrame && on != 0 ? 1 : 0;
            l.Dirty = 1;
        }
}
