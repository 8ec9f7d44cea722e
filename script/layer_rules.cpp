// The rules the layer commands share.
#include "layer_rules.h"

#include <cstring>

#include "../gfx/compositor.h"
#include "../gfx/data_pack.h"
#include "../platform/plat_text.h"
#include "../base/config.h"
#include "operands.h"
#include "scenario_loader.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_state.h"

namespace {

// Bit j of a mask selects the pair of bounds at 2j and 2j+1 in ObjStockRanges.
constexpr u16 kStockRangeBits[3] = {1, 2, 4};

} // namespace

bool CheckLayer(ScriptContext& ctx, u16 layer)
{
    if (layer < TheCompositor.LayerCount) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgLayerRange, static_cast<int>(layer));
    ScriptErrorBox(&ctx, msg);
    return false;
}

// The index is not checked here, so a number from a script has to pass CheckLayer first.
ObjLayer& LayerAt(u16 layer) { return TheCompositor.LayerArray[layer]; }

void OpenDrawingBatch()
{
    UpdateFrameBytes(kFrameOpen, kFrameCommit);
    RunOn = 1;
}

bool LayerSelected(u16 mask, u32 layer)
{
    const u32* r = TheCompositor.ObjStockRanges;
    // The upper bound is excluded: with mask 2 and a second pair of 10 and 20, layers 10 to 19
    // match. Equal bounds match nothing.
    for (int j = 0; j < 3; ++j)
        if ((mask & kStockRangeBits[j]) && r[2 * j] <= layer && layer < r[2 * j + 1]) return true;
    return false;
}

void RedrawHalf(const ObjHalf& half)
{
    if (!HalfHasPicture(half)) return;
    Rect r;
    GetLayerRedrawRect(&r, &half);
    AddDirtyRect(&r);
}

ObjHalf& TakeHalfForNewPicture(ObjLayer& l)
{
    // When Half[0] alone holds a picture and the two shown flags differ, that half is the one
    // replaced and Half[1] stays untouched.
    if (l.Shown != l.ShownBefore && !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0])) {
        RedrawHalf(l.Half[0]);
        ObjLayerHalfReset(&l.Half[0]);
        return l.Half[0];
    }
    // The old picture's area is marked dirty before the reset, since RedrawHalf works it out from
    // the half's own state.
    RedrawHalf(l.Half[1]);
    // Half[0] survives only while ShownBefore is set.
    if (!l.ShownBefore) ObjLayerHalfReset(&l.Half[0]);
    ObjLayerHalfReset(&l.Half[1]);
    return l.Half[1];
}

void SetFreshPictureState(ObjHalf& h)
{
    // The picture must already be in h.Cg, as the size comes from its header. A 640 by 480 picture
    // gets 0, 0, 640, 480 for both source and destination, so it starts unscaled.
    CgHeader hd = ReadCgHeader(h.Cg);
    i32 w = hd.Width, ht = hd.Height;
    h.SrcRect = h.DestRect = Rect{0, 0, w, ht};
    h.AniPlayMode = 0;
    h.FrameCount = 0;
    h.AniWrapped = 0;
    h.Opacity = 255;
    for (size_t i = 0; i < kColourParams; ++i) h.Colour[i] = kNeutralColour[i];
    h.Smooth = 0;
    h.Xspeed = 1.0;
    h.Pouse = 0;
    h.AniMoveMode = 0;
    h.AniMoveFrame = 0;
    h.AniMoveLooped = 0;
    h.AniMoveSpeedAdd = 0;
    h.AniMoveSpeed = 1.0;
    h.Trans = TransWindow{0, 0, w, ht, 0.0};
    h.TransSmooth = kDefaultTransSmooth;
    h.TransRedraw = 0;
    h.FramePending = 0;
    // The target is filled last because it copies the fields set above; it therefore starts equal
    // to the current state.
    EfsTargetRec& t = h.EFSTarget;
    t.Dest = h.DestRect;
    t.Src = h.SrcRect;
    t.Opacity = h.Opacity;
    for (size_t i = 0; i < kColourParams; ++i) t.Colour[i] = h.Colour[i];
    t.Trans = h.Trans;
    for (i16& k : h.KindCount) k = 0;
}

ObjHalf& OpenLayerForNewPicture(ObjLayer& l)
{
    OpenDrawingBatch();
    l.Dirty = 1;
    l.AniSkip = 0;
    return TakeHalfForNewPicture(l);
}

void ReadCgFileOperand(ScriptContext& ctx, CgFileOperand& f)
{
    ReadArgStr(ctx, f.Text, sizeof f.Text);
    f.Len = std::strlen(f.Text);
}

void ResolveCgFileOperand(CgFileOperand& f)
{
    // Cleared first so that a reused operand can't keep an earlier file's path. For an overlong
    // name, Offset and Size stay as they were.
    f.Path.clear();
    // A name too long for a file is a file that is not there.
    if (f.Len < kNameField) ResolveDataPathInBase(PackFlags[kFolderCg] != 0, SysConfig.CgFolder, f.Text, f.Path, &f.Offset, &f.Size);
}

void ReportPictureLoadFailed(ScriptContext& ctx, const CgFileOperand& f)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgPictureLoadFailed, f.Text);
    ScriptErrorBox(&ctx, msg);
}
