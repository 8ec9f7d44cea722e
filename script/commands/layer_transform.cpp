// Layer transforms: a layer's picture spun in software, painted in one
// colour, rendered again from its file through a trans window or at a new
// size, a picture file loaded through a transform, and another layer's
// on-screen picture drawn through a transform. A picture a state borrows
// from a CG buffer is never changed or released through the layer.
#include <cstring>
#include <string>

#include "../../gfx/anim_file.h"
#include "../../gfx/cg_file.h"
#include "../../gfx/compositor.h"
#include "../../gfx/data_pack.h"
#include "../../gfx/transform.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../ani_start.h"
#include "../layer_rules.h"
#include "../layer_trans.h"
#include "../operands.h"
#include "../scenario_loader.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

void Report(ScriptContext& ctx, const CpText& format, int number)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, format, number);
    ScriptErrorBox(&ctx, msg);
}

// Marks the layer and brings a shown picture into Half[1], where the
// command works. Under RenderLock.
ObjHalf& WorkHalf(u16 layer)
{
    OpenDrawingBatch();
    LayerAt(layer).Dirty = 1;
    ObjLayerToBack(layer);
    return LayerAt(layer).Half[1];
}

i32 AtLeastOne(i32 v) { return v < 1 ? 1 : v; }

} // namespace

void CmdObjSpin(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    i32 angle = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    bool empty;
    {
        CsHold render(RenderLock);
        ObjHalf& h = WorkHalf(layer);
        empty = !HalfHasPicture(h);
        if (!empty) {
            RedrawHalf(h);
            // No rotated copy: the picture is shown unrotated.
            f64 shown = ShowHalfSpun(h, angle) ? f64(angle) : 0.0;
            h.EFSTarget.Spin = h.SpinAngle = shown;
        }
    }
    if (empty) Report(ctx, MsgSpinNoPicture, layer);
}

void CmdObjReColor(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 r = static_cast<u8>(ReadArgInt(ctx));
    u8 g = static_cast<u8>(ReadArgInt(ctx));
    u8 b = static_cast<u8>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjHalf& h = WorkHalf(layer);
    if (!HalfHasPicture(h)) return;
    if (h.CgSlotNo >= 0) {
        // The CG buffer and its other layers keep their picture: this state
        // paints a copy of its own.
        CgBuffer own;
        if (!CopyCg(&own, &h.Cg)) return;
        h.Cg = own;
    }
    FillCgRect(&h.Cg, &h.SrcRect, u32(r) << 16 | u32(g) << 8 | b);
    h.CgSlotNo = kSlotRendered;
}

void CmdObjTrans(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    TransArgs t;
    t.X = ReadArgInt(ctx);
    t.Y = ReadArgInt(ctx);
    t.SW = AtLeastOne(ReadArgInt(ctx));
    t.SH = AtLeastOne(ReadArgInt(ctx));
    t.Angle = ReadArgInt(ctx);
    t.Smooth = static_cast<u8>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    bool playing;
    AniMoveStart start;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(layer);
        bool anim = false, moving = false;
        for (const ObjHalf& k : l.Half) {
            if (!HalfHasPicture(k)) continue;
            anim = anim || k.SourceIsAnim == 1;
            moving = moving || k.AniMoveMode != 0;
        }
        playing = anim && moving;
        ObjHalf& h = WorkHalf(layer);
        RedrawHalf(h);
        h.Trans = TransWindow{t.X, t.Y, t.SW, t.SH, t.Angle};
        h.TransSmooth = t.Smooth;
        h.EFSTarget.Trans = h.Trans;
        CgBuffer loaded;
        bool ok;
        if (anim) {
            start = AniMoveStartFor(h.FileName);
            ok = h.FileName[0] && AnimFileLoadFrame(&loaded, start.File, start.Offset, h.AniMoveFrame);
        } else {
            ok = LoadCgFolderPicture(&loaded, h.FileName);
        }
        if (ok) {
            // The file's own size; the rectangles follow the turned picture
            // about their centre.
            TransArgs r = t;
            r.W = i32(CgWidth(loaded));
            r.H = i32(CgHeight(loaded));
            i64 fromW = CgWidth(h.Cg), fromH = CgHeight(h.Cg);
            if (RenderIntoHalf(h, &loaded, r)) FitRectsToTransPicture(h, fromW, fromH);
        }
    }
    if (playing) LaunchAniPlayer(layer, start);
}

void CmdObjTransReSize(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    TransArgs t;
    t.W = AtLeastOne(ReadArgInt(ctx));
    t.H = AtLeastOne(ReadArgInt(ctx));
    t.Angle = ReadArgInt(ctx);
    t.Smooth = static_cast<u8>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjHalf& h = WorkHalf(layer);
    RedrawHalf(h);
    // The corner kept is the unturned one of an earlier turned resize.
    Rect corner = TransUnturnedDest(h);
    h.Trans = TransWindow{0, 0, t.W, t.H, t.Angle};
    h.TransSmooth = t.Smooth;
    h.EFSTarget.Trans = h.Trans;
    CgBuffer loaded;
    if (!LoadCgFolderPicture(&loaded, h.FileName)) return;
    t.SW = i32(CgWidth(loaded));
    t.SH = i32(CgHeight(loaded));
    if (!RenderIntoHalf(h, &loaded, t)) return;
    h.SrcRect = Rect{0, 0, t.W, t.H};
    Rect& d = h.DestRect;
    d.left = corner.left;
    d.top = corner.top;
    d.right = static_cast<i32>(static_cast<u32>(d.left) + static_cast<u32>(t.W));
    d.bottom = static_cast<i32>(static_cast<u32>(d.top) + static_cast<u32>(t.H));
    FitRectsToTransPicture(h, t.W, t.H);
}

void CmdLoadOBJTrans(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    CgFileOperand file;
    ReadCgFileOperand(ctx, file);
    TransArgs t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    ResolveCgFileOperand(file);
    bool loaded;
    {
        CsHold render(RenderLock);
        ObjHalf& h = OpenLayerForNewPicture(LayerAt(layer));
        CgBuffer picture;
        loaded = !file.Path.empty() && LoadCgFile(&picture, file.Path, file.Offset, file.Size);
        if (loaded && RenderIntoHalf(h, &picture, t)) {
            CopyCp932(h.FileName, sizeof h.FileName, file.Text, file.Len);
            h.SourceIsAnim = 0;
            SetFreshTransState(h, t);
        }
    }
    if (!loaded) ReportPictureLoadFailed(ctx, file);
}

void CmdOBJTransCopy(ScriptContext& ctx)
{
    u16 dest = LayerOperand(ReadArgInt(ctx));
    u16 src = LayerOperand(ReadArgInt(ctx));
    TransArgs t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, dest) || !CheckLayer(ctx, src)) return;
    bool usable;
    {
        CsHold render(RenderLock);
        ObjHalf& from = LayerAt(src).Half[0];
        usable = ImageLibraryPicture(from.Cg);
        if (usable) {
            // Drawn before the target state is emptied: it may be the source.
            CgBuffer picture;
            TransRender(&picture, false, &from.Cg, t, nullptr, nullptr);
            char name[kNameField];
            std::memcpy(name, from.FileName, sizeof name);
            ObjHalf& h = OpenLayerForNewPicture(LayerAt(dest));
            h.Cg = picture;
            if (HalfHasPicture(h)) {
                h.CgSlotNo = kSlotRendered;
                std::memcpy(h.FileName, name, sizeof h.FileName);
                h.SourceIsAnim = 0;
                SetFreshTransState(h, t);
            }
        }
    }
    if (!usable) Report(ctx, MsgObjEmptyOrFormat, src);
}
