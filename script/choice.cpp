// The choice rows: their layers built from the current choice style, the
// recolouring of their backgrounds, and the tear-down of a choice that a
// dropped call stack leaves on screen.
#include "choice.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "../gfx/compositor.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "buttons.h"
#include "layer_rules.h"
#include "msg_window.h"
#include "script_context.h"
#include "script_error.h"
#include "script_state.h"

// Builds the rows of a choice, each from a fixed group of consecutive layers for background,
// frame, text and selected frame, and shows, hides or recolours them. BuildChoiceRows loads the
// style pictures and fills the layers, leaving them hidden. Extended rows can also be put away
// during a call: MarkStandingChoice numbers the call, SetChoiceAside moves the rows' pictures and
// state into g_Aside, and GiveChoiceBack restores them by that mark and process. An entry whose
// mark has left its process's call stack is freed by DropStaleAside.
HoverInput<u8> SelWaiting{0};
SelStateRec SelState;

namespace {

const CpText MsgSelFrameLoadFailed("選択肢枠画像の読み込みに失敗しました");
const CpText MsgSelSelFrameLoadFailed("選択肢選択中枠画像の読み込みに失敗しました");
const CpText MsgSelFrameReadLoadFailed("選択肢枠画像(既読)の読み込みに失敗しました");
const CpText MsgSelSelFrameReadLoadFailed("選択肢選択中枠画像(既読)の読み込みに失敗しました");

// The rows whose four layers lie inside the message-window range and the
// layer array.
u8 RowsThatFit(u8 rows)
{
    const Compositor& c = TheCompositor;
    u64 end = c.ObjStockRanges[3] < c.LayerCount ? c.ObjStockRanges[3] : c.LayerCount;
    // With a range from 100 to 140, LayerCount 130 and SelLayerFirst 10, first is 110 and end is
    // 130, so at four layers a row a request for 6 rows is cut to 5. The sums are 64-bit so that
    // they cannot wrap.
    u64 first = u64(c.ObjStockRanges[2]) + SysConfig.SelLayerFirst;
    while (rows > 0 && first + u64(kChoiceRowLayers) * rows > end) --rows;
    return rows;
}

// A blank picture as wide as a row can grow and as high as the frame, drawn
// at the frame's own size.
void MakeRowFramePicture(const SelWndRec& s, ObjHalf& h, const CgBuffer& frame)
{
    u16 fw = u16(CgWidth(frame)), fh = u16(CgHeight(frame));
    if (!CreateBlankCg(&h.Cg, s.RowLayerW, fh, true)) return;
    PlaceEnginePicture(h, 0, 0);
    h.SrcRect = h.DestRect = Rect{0, 0, fw, fh};
}

// A row's background: as wide as a row can grow, filled with the window's
// background colour.
void MakeRowBackground(ScriptContext& ctx, const SelWndRec& s, ObjHalf& h)
{
    MakeFilledPicture(ctx, h, s.RowLayerW, s.RowBoxH, 0, 0);
}

void MakeRowTextPicture(const SelWndRec& s, ObjHalf& h)
{
    if (CreateBlankCg(&h.Cg, s.TextW, s.TextH, true)) PlaceEnginePicture(h, 0, 0);
}

} // namespace

// Extended rows may stand on screen without being waited on, so for them SelEXActive decides;
// plain rows wait as long as they are shown.
bool ChoiceWaitsForPlayer(const ScriptContext& ctx)
{
    return ctx.SelEXActive == 1 || (ctx.SelShown != 0 && !SelState.ExRows);
}

// Null means there is no mark word: SelEXSeen is 0xFFFF, its node is not found, or SelNo lies past
// the node's table. Callers must test for it.
u32* SelExMark(ScriptContext& ctx)
{
    SeenNode* node = ctx.SelEXSeen != 0xFFFF ? FindSeen(ctx, ctx.SelEXSeen) : nullptr;
    return node && ctx.SelNo < node->SelKidokuTable.size() ? &node->SelKidokuTable[ctx.SelNo] : nullptr;
}

// SelEXflg 2 and 3 force the answer no, 4 and 5 force yes; otherwise the row's bit in the mark
// word decides. A mark of 5 (binary 101) counts rows 0 and 2 as taken and row 1 as not. A row at
// or past kChoiceMarkBits has no bit and counts as not taken.
bool SelExTakenBefore(ScriptContext& ctx, u32 row)
{
    u8 f = ctx.SelEXflg;
    if (f == 2 || f == 3) return false;
    if (f == 4 || f == 5) return true;
    const u32* mark = SelExMark(ctx);
    return mark && row < kChoiceMarkBits && (*mark >> row & 1);
}

namespace {

// A copy of a style picture in a choice layer's Half[0], kept at its place
// and as wide as the picture; a picture that was not loaded shows nothing.
void CopyFramePicture(ObjLayer& l, const CgBuffer& pic)
{
    ObjHalf& h = l.Half[0];
    // Only the top left corner is carried over. A 200 by 40 picture at 50, 300 gets the
    // destination 50, 300, 250, 340; a missing one gets an empty rectangle at 50, 300, so the next
    // call still finds the place.
    i32 x = h.DestRect.left, y = h.DestRect.top;
    ReleaseCgBuffer(&h.Cg);
    l.Dirty = 1;
    if (!pic.Block || !CopyCg(&h.Cg, &pic)) {
        h.SrcRect = Rect{};
        h.DestRect = Rect{x, y, x, y};
        return;
    }
    i32 w = i32(CgWidth(pic)), ht = i32(CgHeight(pic));
    h.SrcRect = Rect{0, 0, w, ht};
    h.DestRect = Rect{x, y, x + w, y + ht};
    h.CgSlotNo = kSlotRendered;
}

} // namespace

// Takes the layer off at once instead of at the next Disp. All three flags are cleared together,
// and the repaint test comes first because it reads two of them.
void HideChoiceLayerNow(ObjLayer& l)
{
    if (l.Shown || l.ShownBefore) {
        RedrawHalf(l.Half[0]);
        RedrawHalf(l.Half[1]);
    }
    l.Shown = l.ShownNext = l.ShownBefore = 0;
    l.Dirty = 1;
}

// Both frames come from the same pair, the read pictures when the row was taken before. The layers
// get copies, so the style record keeps its own pictures for the other rows.
void SetSelExFrames(ScriptContext& ctx, u32 row)
{
    SelWndRec& s = CurSelWnd(ctx);
    bool taken = SelExTakenBefore(ctx, row);
    CopyFramePicture(TheCompositor.LayerArray[ChoiceRowLayer(row, kRowFrame)], taken ? s.FrameCgRead : s.FrameCg);
    CopyFramePicture(TheCompositor.LayerArray[ChoiceRowLayer(row, kRowSelFrame)],
                     taken ? s.SelFrameCgRead : s.SelFrameCg);
}

u32 ChoiceRowLayer(u32 row, u8 part)
{
    // With ObjStockRanges[2] at 100, SelLayerFirst 10 and four layers a row, part 2 of row 3 is
    // layer 100 + 10 + 12 + 2 = 124. Nothing is checked here, so the row must be below
    // ChoiceRowsNow.
    return TheCompositor.ObjStockRanges[2] + SysConfig.SelLayerFirst + kChoiceRowLayers * row + part;
}

// SelRows is held against the present layer ranges on each call, so a row that does not fit them
// is left out.
u32 ChoiceRowsNow(const ScriptContext& ctx) { return RowsThatFit(ctx.SelRows); }

// At start-up this also fixes the row count and sizes the per-row arrays; later calls keep both
// and only rebuild the pictures and layers for the current style.
void BuildChoiceRows(ScriptContext& ctx, bool startup)
{
    SelWndRec& s = CurSelWnd(ctx);
    if (startup) {
        ctx.SelLayerSpan = u8(SysConfig.SelLayerEnd - SysConfig.SelLayerFirst);
        // A span of 22 layers gives 22 / 4 = 5 rows and leaves two layers unused; RowsThatFit may
        // lower the number further.
        ctx.SelRows = RowsThatFit(u8(ctx.SelLayerSpan / kChoiceRowLayers));
        ctx.SelRowX.assign(ctx.SelRows, 0.0f);
        ctx.SelRowY.assign(ctx.SelRows, 0.0f);
        ctx.SelRowWiden.assign(ctx.SelRows, 0);
    }
    struct StylePicture {
        const char* File;
        CgBuffer* Cg;
        const CpText* Failed;
    } pictures[4] = {{s.FrameFile, &s.FrameCg, &MsgSelFrameLoadFailed},
                     {s.SelFrameFile, &s.SelFrameCg, &MsgSelSelFrameLoadFailed},
                     {s.FrameFileRead, &s.FrameCgRead, &MsgSelFrameReadLoadFailed},
                     {s.SelFrameFileRead, &s.SelFrameCgRead, &MsgSelSelFrameReadLoadFailed}};
    bool failed[4] = {};
    {
        CsHold render(RenderLock);
        if (!startup) OpenDrawingBatch();
        for (int i = 0; i < 4; ++i) {
            StylePicture& p = pictures[i];
            // A picture already held is kept, so building the same style again does not read its
            // file again.
            if (p.Cg->Block) continue;
            // A picture that cannot be loaded stands as an empty name does:
            // a blank frame that the rows are laid out and hit by.
            if (p.File[0]) failed[i] = !LoadStylePicture(p.Cg, p.File);
            if (!p.File[0] || failed[i]) CreateBlankCg(p.Cg, s.RowBoxW, s.RowBoxH, true);
        }
        for (u32 r = 0; r < ChoiceRowsNow(ctx); ++r) {
            ObjLayer* parts[kChoiceRowLayers];
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                parts[k] = &TheCompositor.LayerArray[ChoiceRowLayer(r, k)];
                // The reset comes before the refill, so a part that this style leaves out shows
                // nothing from an earlier build.
                ObjLayerHalfReset(&parts[k]->Half[0]);
            }
            if (s.BgOn) MakeRowBackground(ctx, s, parts[kRowBg]->Half[0]);
            if (s.FrameCg.Block) MakeRowFramePicture(s, parts[kRowFrame]->Half[0], s.FrameCg);
            MakeRowTextPicture(s, parts[kRowText]->Half[0]);
            if (s.SelFrameCg.Block) MakeRowFramePicture(s, parts[kRowSelFrame]->Half[0], s.SelFrameCg);
            for (ObjLayer* l : parts) {
                l->Shown = l->ShownNext = l->ShownBefore = 0;
                l->Dirty = 1;
            }
        }
        ctx.SelTextDraw = &SelDrawer;
        TextDrawSetup(ctx.SelTextDraw, s.TextW, s.TextH, 0, true);
        ctx.SelShown = 0;
    }
    // Failures are reported only at start-up, and only after the block above has given up
    // RenderLock. A later rebuild falls back to the blank frames silently.
    if (!startup) return;
    for (int i = 0; i < 4; ++i)
        if (failed[i]) ScriptErrorBox(&ctx, pictures[i].Failed->Cp());
}

// Makes the background and text pictures again for a row that has lost them, as one does when
// SetChoiceAside swaps its pictures out. The frames are not covered; SetSelExFrames can copy those
// afresh.
void EnsureRowPictures(ScriptContext& ctx, u32 row)
{
    const SelWndRec& s = CurSelWnd(ctx);
    ObjHalf& bg = TheCompositor.LayerArray[ChoiceRowLayer(row, kRowBg)].Half[0];
    if (s.BgOn && !HalfHasPicture(bg)) MakeRowBackground(ctx, s, bg);
    ObjHalf& text = TheCompositor.LayerArray[ChoiceRowLayer(row, kRowText)].Half[0];
    if (!HalfHasPicture(text)) MakeRowTextPicture(s, text);
}

void RecolourChoiceRows(ScriptContext& ctx)
{
    if (!CurSelWnd(ctx).BgOn) return;
    for (u32 r = 0; r < ChoiceRowsNow(ctx); ++r) {
        ObjLayer& l = TheCompositor.LayerArray[ChoiceRowLayer(r, kRowBg)];
        ObjHalf& h = l.Half[0];
        if (!HalfHasPicture(h)) continue;
        // The colour goes into the pixels under SrcRect and the transparency into the half, so the
        // row keeps its picture, place and size.
        FillCgRect(&h.Cg, &h.SrcRect, ColourWord(ctx.WndBgColor));
        h.Opacity = ctx.WndBgAlpha;
        l.Dirty = 1;
    }
}

// SelWaiting and SelLayerCount are cleared even when no rows are up; the rest runs only for shown
// rows. SelShown bounds the loop and is therefore zeroed after it, and the frame is waited for
// once RenderLock is released.
void HideChoiceLayers(ScriptContext& ctx)
{
    SelWaiting = 0;
    SelLayerCount = 0;
    if (ctx.SelShown == 0) return;
    {
        CsHold render(RenderLock);
        for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r)
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                ObjLayer& l = TheCompositor.LayerArray[ChoiceRowLayer(r, k)];
                l.Shown = l.ShownNext = l.ShownBefore = 0;
                l.Dirty = 1;
            }
        ctx.SelShown = 0;
        RequestPageFrame();
    }
    // Only a choice's own wait is ended; any other wait state is left as it is.
    if (ctx.MsgWaitState.load() == kMsgWaitChoice) ctx.MsgWaitState = kMsgWaitNone;
    WaitFrameCommit();
}

namespace {

// A row layer of rows set aside: its picture and where it was drawn.
struct AsideLayer {
    // Held by this record from the swap in SetChoiceAside until GiveChoiceBack swaps it into the
    // layer or FreeAside releases it.
    CgBuffer Cg;
    Rect SrcRect, DestRect;
    i16 CgSlotNo = kSlotOwned;
    u8 Opacity = 255;
    u8 Shown = 0;
};

// Extended rows set aside under the call marked Mark of process Proc.
struct ChoiceAside {
    u32 Mark = 0;
    u16 Proc = 0;
    u32 SelNo = 0;
    u16 SelEXSeen = 0xFFFF;
    std::vector<f32> RowX, RowY;
    std::vector<i32> RowWiden;
    i32 WidenMax = 0;
    // One entry for each row that was shown; RowX, RowY and RowWiden are copied whole and may be
    // longer.
    std::vector<std::array<AsideLayer, kChoiceRowLayers>> Rows;
};

// Script threads. The mark of the call the rows on screen stand under
// (0: none), the last mark given and the rows set aside, oldest first.
u32 g_RowsMark = 0;
u32 g_LastMark = 0;
std::vector<ChoiceAside> g_Aside;

// Releases the pictures only; the caller removes the entry from g_Aside.
void FreeAside(ChoiceAside& a)
{
    for (auto& row : a.Rows)
        for (AsideLayer& l : row) ReleaseCgBuffer(&l.Cg);
}

bool MarkOnStack(const ScriptContext& ctx, u16 proc, u32 mark)
{
    for (const CallStackNode* n = ctx.ProcSlots[proc].CallStack; n; n = n->Next)
        if (n->ChoiceMark == mark) return true;
    return false;
}

// Calls with mark 0 are stepped over: marks 0, 7, 4 from the head of the list give 7.
u32 NewestMark(const ScriptContext& ctx, u16 proc)
{
    for (const CallStackNode* n = ctx.ProcSlots[proc].CallStack; n; n = n->Next)
        if (n->ChoiceMark != 0) return n->ChoiceMark;
    return 0;
}

// Rows set aside under calls that will not return (a dropped call stack,
// an ended process) are let go.
void DropStaleAside(const ScriptContext& ctx)
{
    // The walk runs backwards, so erasing entry i does not shift the entries still to be tested.
    for (size_t i = g_Aside.size(); i-- > 0;)
        if (!MarkOnStack(ctx, g_Aside[i].Proc, g_Aside[i].Mark)) {
            FreeAside(g_Aside[i]);
            g_Aside.erase(g_Aside.begin() + i);
        }
}

bool ExRowsOf(const ScriptContext& ctx, u16 proc)
{
    return ctx.SelShown != 0 && SelState.ExRows && SelState.ExProc == proc;
}

} // namespace

u16 ChoiceOwner() { return SelState.ExRows ? SelState.ExProc : SelState.SelProc; }

u32 MarkStandingChoice(const ScriptContext& ctx, u16 proc)
{
    if (!ExRowsOf(ctx, proc)) return 0;
    // Zero means no mark, so after 0xFFFFFFFF the count goes on with 1.
    if (++g_LastMark == 0) g_LastMark = 1;
    g_RowsMark = g_LastMark;
    return g_RowsMark;
}

// New rows stand under no earlier marked call, so the mark is dropped. A rebuild for the same
// process keeps it, and the rows can still be set aside under that call.
void NoteNewExRows(u16 proc, bool rebuilt)
{
    if (!rebuilt || SelState.ExProc != proc) g_RowsMark = 0;
    SelState.ExProc = proc;
}

// Moves the rows away and then clears the choice state as if no choice were up. Returns false with
// the rows untouched when the current process has no extended rows on screen, they carry no mark,
// the marked call is not on its stack, or that mark already has an entry.
bool SetChoiceAside(ScriptContext& ctx)
{
    u16 proc = ctx.CurProc;
    if (!ExRowsOf(ctx, proc) || g_RowsMark == 0) return false;
    DropStaleAside(ctx);
    // Rows built inside the call they would be set aside under are its own.
    if (!MarkOnStack(ctx, proc, g_RowsMark)) return false;
    for (const ChoiceAside& a : g_Aside)
        if (a.Mark == g_RowsMark && a.Proc == proc) return false;
    ChoiceAside a;
    a.Mark = g_RowsMark;
    a.Proc = proc;
    a.SelNo = ctx.SelNo;
    a.SelEXSeen = ctx.SelEXSeen;
    a.RowX = ctx.SelRowX;
    a.RowY = ctx.SelRowY;
    a.RowWiden = ctx.SelRowWiden;
    a.WidenMax = ctx.SelWidenMax;
    {
        CsHold render(RenderLock);
        for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r) {
            a.Rows.emplace_back();
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                ObjLayer& l = TheCompositor.LayerArray[ChoiceRowLayer(r, k)];
                ObjHalf& h = l.Half[0];
                AsideLayer& kept = a.Rows.back()[k];
                // Shown is read first because HideChoiceLayerNow clears it, and the layer is
                // hidden while its half still has the picture and rectangle to repaint.
                kept.Shown = l.Shown;
                HideChoiceLayerNow(l);
                // kept.Cg is still empty, so the swap hands over the picture without copying
                // pixels and leaves the half with none.
                std::swap(kept.Cg, h.Cg);
                kept.SrcRect = h.SrcRect;
                kept.DestRect = h.DestRect;
                kept.CgSlotNo = h.CgSlotNo;
                kept.Opacity = h.Opacity;
                h.CgSlotNo = kSlotOwned;
            }
        }
    }
    g_Aside.push_back(std::move(a));
    g_RowsMark = 0;
    ctx.SelShown = 0;
    ctx.SelEXActive = 0;
    SelState.ExRows = 0;
    SelWaiting = 0;
    SelLayerCount = 0;
    return true;
}

// Undoes SetChoiceAside for the entry with this mark and process. Without such an entry nothing
// was put away, and the screen is left alone.
void GiveChoiceBack(ScriptContext& ctx, u16 proc, u32 mark)
{
    auto it = std::find_if(g_Aside.begin(), g_Aside.end(),
                           [&](const ChoiceAside& a) { return a.Mark == mark && a.Proc == proc; });
    if (it == g_Aside.end()) return;
    ChoiceAside a = std::move(*it);
    // The entry leaves the list before DropStaleAside runs, which would otherwise free these
    // pictures if the returning call is already off the stack.
    g_Aside.erase(it);
    DropStaleAside(ctx);
    {
        CsHold render(RenderLock);
        // A choice the call left on screen ends there.
        if (ctx.SelShown != 0) {
            for (u32 r = 0; r < ctx.SelShown && r < ctx.SelRows; ++r)
                for (u8 k = 0; k < kChoiceRowLayers; ++k)
                    HideChoiceLayerNow(TheCompositor.LayerArray[ChoiceRowLayer(r, k)]);
            // Ending that choice also takes back its nesting level; the test keeps the unsigned
            // count from wrapping below 0.
            if (CurButtonSet.SelDepth > 0) --CurButtonSet.SelDepth;
        }
        u32 n = u32(a.Rows.size());
        for (u32 r = 0; r < n; ++r)
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                u32 no = ChoiceRowLayer(r, k);
                ObjLayer& l = TheCompositor.LayerArray[no];
                ObjHalf& h = l.Half[0];
                AsideLayer& kept = a.Rows[r][k];
                ObjLayerHalfResetImage(&h);
                // After the swap the entry no longer holds the row's picture, so FreeAside below
                // does not release what the layer now shows.
                std::swap(h.Cg, kept.Cg);
                h.SrcRect = kept.SrcRect;
                h.DestRect = kept.DestRect;
                h.CgSlotNo = kept.CgSlotNo;
                h.Opacity = kept.Opacity;
                // The selected frame comes back hidden whatever it was before, since no row is
                // current until SelEXCurRow leaves kNoRow.
                SetLayerShownNow(l, no, k != kRowSelFrame ? kept.Shown : 0);
            }
        ctx.SelShown = u8(n);
        ctx.SelNo = a.SelNo;
        ctx.SelEXSeen = a.SelEXSeen;
        ctx.SelRowX = a.RowX;
        ctx.SelRowY = a.RowY;
        ctx.SelRowWiden = a.RowWiden;
        ctx.SelWidenMax = a.WidenMax;
        // SelEXLoop offers the rows afresh on its next turn.
        ctx.SelEXActive = 0;
        SelState.ExRows = 1;
        SelState.ExProc = proc;
        SelState.SelEXCurRow = SelState.SelEXPrevRow = kNoRow;
        // The rows may still stand under an outer marked call of the process; taking its mark lets
        // them be set aside under it again. The result is 0 when there is none.
        g_RowsMark = NewestMark(ctx, proc);
        SelWaiting = 0;
        SelLayerCount = kChoiceRowLayers * n;
        ctx.MsgWaitState = kMsgWaitChoice;
        RequestPageFrame();
    }
    FreeAside(a);
    WaitFrameCommit();
}

// The pictures are released before the records go. Clearing g_RowsMark also cuts rows still on
// screen from their call, so SetChoiceAside refuses them until they are marked again.
void ForgetChoicesAside()
{
    for (ChoiceAside& a : g_Aside) FreeAside(a);
    g_Aside.clear();
    g_RowsMark = 0;
}
