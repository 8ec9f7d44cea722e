// CG buffer commands: pictures loaded into the CG buffer table, copied into
// it from layers and between its slots (plainly or through a transform),
// released, and shown by layers as a link or as a copy of their own. The
// layers linked to a slot are refreshed whenever its picture is replaced and
// detached before it is released.
#include <cstring>
#include <string>

#include "../../gfx/cg_file.h"
#include "../../gfx/compositor.h"
#include "../../gfx/data_pack.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../cg_links.h"
#include "../layer_rules.h"
#include "../layer_trans.h"
#include "../operands.h"
#include "../scenario_loader.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// A report found under RenderLock, shown once the lock is let go: the
// window answers requests that take it.
struct Report {
    const CpText* Format = nullptr;
    int Number = 0;
    void Show(ScriptContext& ctx) const
    {
        if (!Format) return;
        char msg[kMessageBufSize];
        FormatMessage(msg, *Format, Number);
        ScriptErrorBox(&ctx, msg);
    }
};

void SetSlotName(CgSlot& slot, const char* name)
{
    if (!name) name = "";
    CopyCp932(slot.Name, sizeof slot.Name, name, std::strlen(name));
}

// Replaces slot n's picture by pic (which may be empty), the linked states
// marked before and refreshed after. Under RenderLock.
void ReplaceSlotPicture(u16 n, const CgBuffer& pic)
{
    SlotLinkList links = MarkSlotLinks(n);
    CgSlot& slot = CgSlotAt(n);
    ReleaseCgBuffer(&slot.Cg);
    slot.Cg = pic;
    RefreshSlotLinks(links, n);
}

// The emptiness checks on a slot: E1 (empty) or, for the transform forms,
// E2 (empty or not held by the image library).
bool SlotUsable(u16 n, bool forTransform, Report* r)
{
    const CgBuffer& cg = CgSlotAt(n).Cg;
    bool ok = cg.Block && (!forTransform || ImageLibraryPicture(cg));
    if (!ok) *r = Report{forTransform ? &MsgCgbEmptyOrFormat : &MsgCgbEmpty, n};
    return ok;
}

void ReleaseSlot(u16 n)
{
    DetachSlotLinks(n);
    CgSlot& slot = CgSlotAt(n);
    ReleaseCgBuffer(&slot.Cg);
    slot.Name[0] = 0;
}

void CopyToSlot(ScriptContext& ctx, bool transform)
{
    u16 n = CgSlotOperand(ReadArgInt(ctx));
    u16 layer = LayerOperand(ReadArgInt(ctx));
    TransArgs t;
    if (transform) t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, n) || !CheckLayer(ctx, layer)) return;
    Report report;
    {
        CsHold render(RenderLock);
        ObjLayer& l = LayerAt(layer);
        ObjHalf* src = nullptr;
        for (ObjHalf* h : {&l.Half[1], &l.Half[0]})
            if (!src && HalfHasPicture(*h) && (!transform || ImageLibraryPicture(h->Cg))) src = h;
        if (!src) {
            // A layer without a picture is no error for the plain copy.
            if (transform) report = Report{&MsgObjEmptyOrFormat, layer};
        } else {
            // The new picture is made before the slot's is released: the
            // source may be that very picture.
            CgBuffer pic;
            std::string name;
            if (transform) {
                CgBuffer* from = src->CgSlotNo >= 0 ? &CgSlotAt(u16(src->CgSlotNo)).Cg : &src->Cg;
                TransRender(&pic, false, from, t, nullptr, nullptr);
                if (from->FileName) name = from->FileName;
                src->AniMoveMode = 0;
                src->AniMoveFrame = 0;
                src->AniMoveLooped = 0;
                src->AniMoveSpeedAdd = 0;
                src->AniMoveSpeed = 1.0;
                src->Trans = TransWindow{t.X, t.Y, t.SW, t.SH, t.Angle};
                src->TransSmooth = t.Smooth;
                src->TransRedraw = 0;
                src->FramePending = 0;
            } else {
                CopyCg(&pic, &src->Cg);
                name = src->FileName;
            }
            ReplaceSlotPicture(n, pic);
            SetSlotName(CgSlotAt(n), name.c_str());
        }
    }
    report.Show(ctx);
}

void CopySlotToSlot(ScriptContext& ctx, bool transform)
{
    u16 d = CgSlotOperand(ReadArgInt(ctx));
    u16 s = CgSlotOperand(ReadArgInt(ctx));
    TransArgs t;
    if (transform) t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, d) || !CheckCgSlot(ctx, s)) return;
    Report report;
    {
        CsHold render(RenderLock);
        if (SlotUsable(s, transform, &report)) {
            CgSlot& from = CgSlotAt(s);
            CgBuffer pic;
            if (transform) TransRender(&pic, false, &from.Cg, t, nullptr, nullptr);
            else CopyCg(&pic, &from.Cg);
            std::string name = from.Name;
            ReplaceSlotPicture(d, pic);
            SetSlotName(CgSlotAt(d), name.c_str());
        }
    }
    report.Show(ctx);
}

// The layer and slot operands of the commands that give a layer a slot's
// picture, checked; false when the command is to be skipped.
bool ReadLayerAndSlot(ScriptContext& ctx, u16* layer, u16* n, TransArgs* t)
{
    *layer = LayerOperand(ReadArgInt(ctx));
    *n = CgSlotOperand(ReadArgInt(ctx));
    if (t) *t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, *layer) || !CheckCgSlot(ctx, *n)) return false;
    Report report;
    bool usable;
    {
        CsHold render(RenderLock);
        usable = SlotUsable(*n, t != nullptr, &report);
    }
    report.Show(ctx);
    return usable;
}

} // namespace

void CmdLoadCGB(ScriptContext& ctx)
{
    u16 n = CgSlotOperand(ReadArgInt(ctx));
    CgFileOperand file;
    ReadCgFileOperand(ctx, file);
    if (ArgsBad(ctx)) return;
    ResolveCgFileOperand(file);
    if (!CheckCgSlot(ctx, n)) return;
    bool loaded;
    {
        CsHold render(RenderLock);
        SlotLinkList links = MarkSlotLinks(n);
        CgSlot& slot = CgSlotAt(n);
        loaded = !file.Path.empty() && LoadCgFile(&slot.Cg, file.Path, file.Offset, file.Size);
        if (loaded) CopyCp932(slot.Name, sizeof slot.Name, file.Text, file.Len);
        RefreshSlotLinks(links, n);
    }
    if (!loaded) ReportPictureLoadFailed(ctx, file);
}

void CmdOBJCopyToCGB0D04(ScriptContext& ctx) { CopyToSlot(ctx, false); }
void CmdOBJCopyToCGB0D4C(ScriptContext& ctx) { CopyToSlot(ctx, true); }
void CmdCGBCopyToCGB0D05(ScriptContext& ctx) { CopySlotToSlot(ctx, false); }
void CmdCGBCopyToCGB0D4D(ScriptContext& ctx) { CopySlotToSlot(ctx, true); }

void CmdReleaseCGB(ScriptContext& ctx)
{
    u16 n = CgSlotOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, n)) return;
    CsHold render(RenderLock);
    ReleaseSlot(n);
}

void CmdReleaseCGBRange(ScriptContext& ctx)
{
    u16 a = CgSlotOperand(ReadArgInt(ctx));
    u16 b = CgSlotOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, a) || !CheckCgSlot(ctx, b)) return;
    u16 lo = a < b ? a : b, hi = a < b ? b : a;
    CsHold render(RenderLock);
    for (u16 n = lo; n < hi; ++n) ReleaseSlot(n);
}

void CmdCGBLink(ScriptContext& ctx)
{
    u16 layer, n;
    if (!ReadLayerAndSlot(ctx, &layer, &n, nullptr)) return;
    CsHold render(RenderLock);
    ObjHalf& h = OpenLayerForNewPicture(LayerAt(layer));
    h.SourceIsAnim = 0;
    h.CgSlotNo = static_cast<i16>(n);
    h.Cg = CgSlotAt(n).Cg;
    SetFreshPictureState(h);
}

void CmdCGBCopy(ScriptContext& ctx)
{
    u16 layer, n;
    if (!ReadLayerAndSlot(ctx, &layer, &n, nullptr)) return;
    CsHold render(RenderLock);
    ObjHalf& h = OpenLayerForNewPicture(LayerAt(layer));
    const CgSlot& slot = CgSlotAt(n);
    h.CgSlotNo = slot.Name[0] ? kSlotOwned : kSlotRendered;
    std::memcpy(h.FileName, slot.Name, sizeof h.FileName);
    CopyCg(&h.Cg, &slot.Cg);
    h.SourceIsAnim = 0;
    SetFreshPictureState(h);
}

void CmdCGBCopyTrans(ScriptContext& ctx)
{
    u16 layer, n;
    TransArgs t;
    if (!ReadLayerAndSlot(ctx, &layer, &n, &t)) return;
    CsHold render(RenderLock);
    ObjHalf& h = OpenLayerForNewPicture(LayerAt(layer));
    CgSlot& slot = CgSlotAt(n);
    if (!TransRender(&h.Cg, false, &slot.Cg, t, nullptr, nullptr)) return;
    h.CgSlotNo = kSlotRendered;
    const char* own = slot.Cg.FileName ? slot.Cg.FileName : "";
    CopyCp932(h.FileName, sizeof h.FileName, own, std::strlen(own));
    h.SourceIsAnim = 0;
    SetFreshTransState(h, t);
}
