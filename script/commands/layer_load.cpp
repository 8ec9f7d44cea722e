// Layer load, show and release: a picture file of the CG folder into a
// layer, a layer shown or hidden at the next Disp, and layers emptied, one
// at a time or over the ObjStockRanges. Every change is made under
// RenderLock and shown by the next commit.
#include <cstring>
#include <string>

#include "../../gfx/cg_file.h"
#include "../../gfx/compositor.h"
#include "../../gfx/data_pack.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../scenario_loader.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// Empties a layer (a shown one is hidden at once, its area repainted).
// Under RenderLock.
void ReleaseLayer(ObjLayer& l)
{
    if (l.Shown) {
        OpenDrawingBatch();
        l.Dirty = 1;
        RedrawHalf(l.Half[1]);
        RedrawHalf(l.Half[0]);
        l.ShownNext = l.Shown = l.ShownBefore = l.Held = 0;
    }
    l.AniSkip = 0;
    ObjLayerHalfReset(&l.Half[0]);
    ObjLayerHalfReset(&l.Half[1]);
}

// Shows or hides a layer with a picture at the next commit. Under RenderLock.
void ScheduleShow(ObjLayer& l, i32 show)
{
    if (!LayerHasPicture(l)) return;
    l.Dirty = 1;
    l.ShownNext = show != 0 ? 1 : 0;
}

template <class F> void ForSelectedLayers(u16 mask, F f)
{
    for (u32 i = 0; i < TheCompositor.LayerCount; ++i)
        if (LayerSelected(mask, i)) f(TheCompositor.LayerArray[i]);
}

} // namespace

void CmdLoadOBJ(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    CgFileOperand file;
    ReadCgFileOperand(ctx, file);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    ResolveCgFileOperand(file);
    bool loaded;
    {
        CsHold render(RenderLock);
        ObjHalf& h = OpenLayerForNewPicture(LayerAt(layer));
        loaded = !file.Path.empty() && LoadCgFile(&h.Cg, file.Path, file.Offset, file.Size);
        if (loaded) {
            CopyCp932(h.FileName, sizeof h.FileName, file.Text, file.Len);
            h.SourceIsAnim = 0;
            h.CgSlotNo = kSlotOwned;
            SetFreshPictureState(h);
        }
    }
    // The box is shown outside the lock: the window answers requests that
    // take it. The batch stays open.
    if (!loaded) ReportPictureLoadFailed(ctx, file);
}

void CmdShowOBJ(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 show = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjLayer& l = LayerAt(layer);
    if (!LayerHasPicture(l)) return;
    OpenDrawingBatch();
    ScheduleShow(l, show);
}

void CmdAllShowOBJ(ScriptContext& ctx)
{
    u16 mask = static_cast<u16>(ReadArgInt(ctx));
    i32 show = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    OpenDrawingBatch();
    ForSelectedLayers(mask, [show](ObjLayer& l) { ScheduleShow(l, show); });
}

void CmdReleaseOBJ(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ReleaseLayer(LayerAt(layer));
}

void CmdAllReleaseOBJ(ScriptContext& ctx)
{
    u16 mask = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    OpenDrawingBatch();
    ForSelectedLayers(mask, ReleaseLayer);
}

void CmdAllHideReleaseOBJ(ScriptContext& ctx)
{
    u16 mask = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    ForSelectedLayers(mask, [](ObjLayer& l) {
        if (l.Shown) return;
        l.ShownNext = l.ShownBefore = l.Held = l.AniSkip = 0;
        ObjLayerHalfReset(&l.Half[0]);
        ObjLayerHalfReset(&l.Half[1]);
    });
}
