// The transform render.
#include "layer_trans.h"

#include <utility>


#include "../gfx/cg_file.h"
#include "../gfx/data_pack.h"
#include "../gfx/transform.h"
#include "../base/config.h"
#include "cg_links.h"
#include "layer_rules.h"
#include "operands.h"
#include "scenario_loader.h"

TransArgs ReadTransOperands(ScriptContext& ctx)
{
    TransArgs t;
    t.W = ReadArgInt(ctx);
    t.H = ReadArgInt(ctx);
    // Each declarator is evaluated in turn, so the corners leave the operand stream in script
    // order.
    i32 x1 = ReadArgInt(ctx), y1 = ReadArgInt(ctx), x2 = ReadArgInt(ctx), y2 = ReadArgInt(ctx);
    t.X = x1;
    t.Y = y1;
    // Subtracting as unsigned wraps on overflow instead of being undefined; corners 100 and 40
    // give -60, so the sign is kept.
    t.SW = static_cast<i32>(static_cast<u32>(x2) - static_cast<u32>(x1));
    t.SH = static_cast<i32>(static_cast<u32>(y2) - static_cast<u32>(y1));
    t.Angle = ReadArgInt(ctx);
    t.Smooth = static_cast<u8>(ReadArgInt(ctx));
    return t;
}

bool TransRender(CgBuffer* dest, bool destBorrowed, CgBuffer* src, const TransArgs& t, u32* outW, u32* outH)
{
    if (!src->Block) return false;
    if (TransTurns(t.Angle) && !src->Mask && AttachMaskBitmap(src)) ResyncPictureRecords(*src);
    // An own destination's pages are drawn into again when its size holds.
    CgBuffer out;
    // The swap hands the old pages to the render, but not when src shares them: it would draw over
    // what it reads.
    if (!destBorrowed && dest->Block != src->Block) std::swap(out, *dest);
    u32 w = 0, h = 0;
    bool made = t.W >= 1 && t.H >= 1 && RotateCgGdip(&out, src, &w, &h, t.W, t.H, t.X, t.Y, t.SW, t.SH, t.Angle, t.Smooth);
    // After a swap this frees the old picture too, which is how a failure empties an owned dest.
    if (!made) ReleaseCgBuffer(&out);
    if (!made && destBorrowed) return false;
    // Still holds a picture only when src shares it, hence the release after the render.
    if (!destBorrowed) ReleaseCgBuffer(dest);
    *dest = out;
    if (!made) return false;
    if (outW) *outW = w;
    if (outH) *outH = h;
    return true;
}

void SetFreshTransState(ObjHalf& h, const TransArgs& t)
{
    SetFreshPictureState(h);
    h.Trans = TransWindow{t.X, t.Y, t.SW, t.SH, t.Angle};
    h.TransSmooth = t.Smooth;
    // Set again because SetFreshPictureState took the targets before the new window was assigned.
    h.EFSTarget.Trans = h.Trans;
}

bool RenderIntoHalf(ObjHalf& h, CgBuffer* loaded, const TransArgs& t)
{
    // A slot number of 0 or more means borrowed; it changes only on success, so a failed render
    // keeps the borrowing intact.
    bool made = TransRender(&h.Cg, h.CgSlotNo >= 0, loaded, t, nullptr, nullptr);
    ReleaseCgBuffer(loaded);
    if (made) h.CgSlotNo = kSlotRendered;
    return made;
}

AniMoveStart CgFolderFile(const char* name)
{
    AniMoveStart s;
    if (name[0]) ResolveDataPathInBase(PackFlags[kFolderCg] != 0, SysConfig.CgFolder, name, s.File, &s.Offset, &s.Size);
    return s;
}

bool LoadCgFolderPicture(CgBuffer* cg, const char* name)
{
    AniMoveStart s = CgFolderFile(name);
    return !s.File.empty() && LoadCgFile(cg, s.File, s.Offset, s.Size);
}
