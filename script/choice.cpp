// The choice rows: their layers built from the current choice style, the
// recolouring of their backgrounds, and the tear-down of a choice that a
// dropped call stack leaves on screen.
#include "choice.h"

#include "../gfx/compositor.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "layer_rules.h"
#include "msg_window.h"
#include "script_context.h"
#include "script_error.h"
#include "script_state.h"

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

} // namespace

bool ChoiceWaitsForPlayer(const ScriptContext& ctx)
{
    return ctx.SelEXActive == 1 || (ctx.SelShown != 0 && !SelState.ExRows);
}

u32* SelExMark(ScriptContext& ctx)
{
    SeenNode* node = ctx.SelEXSeen != 0xFFFF ? FindSeen(ctx, ctx.SelEXSeen) : nullptr;
    return node && ctx.SelNo < node->SelKidokuTable.size() ? &node->SelKidokuTable[ctx.SelNo] : nullptr;
}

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

void HideChoiceLayerNow(ObjLayer& l)
{
    if (l.Shown || l.ShownBefore) {
        RedrawHalf(l.Half[0]);
        RedrawHalf(l.Half[1]);
    }
    l.Shown = l.ShownNext = l.ShownBefore = 0;
    l.Dirty = 1;
}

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
    return TheCompositor.ObjStockRanges[2] + SysConfig.SelLayerFirst + kChoiceRowLayers * row + part;
}

u32 ChoiceRowsNow(const ScriptContext& ctx) { return RowsThatFit(ctx.SelRows); }

void BuildChoiceRows(ScriptContext& ctx, bool startup)
{
    SelWndRec& s = CurSelWnd(ctx);
    if (startup) {
        ctx.SelLayerSpan = u8(SysConfig.SelLayerEnd - SysConfig.SelLayerFirst);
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
            if (p.Cg->Block) continue;
            if (p.File[0]) failed[i] = !LoadStylePicture(p.Cg, p.File);
            else CreateBlankCg(p.Cg, s.RowBoxW, s.RowBoxH, true);
        }
        for (u32 r = 0; r < ChoiceRowsNow(ctx); ++r) {
            ObjLayer* parts[kChoiceRowLayers];
            for (u8 k = 0; k < kChoiceRowLayers; ++k) {
                parts[k] = &TheCompositor.LayerArray[ChoiceRowLayer(r, k)];
                ObjLayerHalfReset(&parts[k]->Half[0]);
            }
            if (s.BgOn && CreateBlankCg(&parts[kRowBg]->Half[0].Cg, s.RowLayerW, s.RowBoxH, false)) {
                ObjHalf& h = parts[kRowBg]->Half[0];
                Rect all{0, 0, s.RowLayerW, s.RowBoxH};
                FillCgRect(&h.Cg, &all, ColourWord(ctx.WndBgColor));
                PlaceEnginePicture(h, 0, 0);
                h.Opacity = ctx.WndBgAlpha;
            }
            if (s.FrameCg.Block) MakeRowFramePicture(s, parts[kRowFrame]->Half[0], s.FrameCg);
            if (CreateBlankCg(&parts[kRowText]->Half[0].Cg, s.TextW, s.TextH, true))
                PlaceEnginePicture(parts[kRowText]->Half[0], 0, 0);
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
    if (!startup) return;
    for (int i = 0; i < 4; ++i)
        if (failed[i]) ScriptErrorBox(&ctx, pictures[i].Failed->Cp());
}

void RecolourChoiceRows(ScriptContext& ctx)
{
    if (!CurSelWnd(ctx).BgOn) return;
    for (u32 r = 0; r < ChoiceRowsNow(ctx); ++r) {
        ObjLayer& l = TheCompositor.LayerArray[ChoiceRowLayer(r, kRowBg)];
        ObjHalf& h = l.Half[0];
        if (!HalfHasPicture(h)) continue;
        FillCgRect(&h.Cg, &h.SrcRect, ColourWord(ctx.WndBgColor));
        h.Opacity = ctx.WndBgAlpha;
        l.Dirty = 1;
    }
}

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
    if (ctx.MsgWaitState.load() == kMsgWaitChoice) ctx.MsgWaitState = kMsgWaitNone;
    WaitFrameCommit();
}
