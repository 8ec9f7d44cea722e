// The operations on one layer and its picture states: the area a state
// covers, the resets, and the moves between Half[0] and Half[1].
#include "layer.h"

#include <cstring>

#include "blit_clip.h"
#include "compositor.h"

namespace {

// Moved: the record went to the other state with its generations and
// counts, so the threads bound to it follow it there; nothing is raised.
enum class ResetKind { Full, Image, Detach, Moved };

// The rotation margin of one axis scaled by the state's magnification
// (whole times, as the margins were made for the unscaled picture).
i64 ScaledMargin(i64 margin, i64 destExtent, i64 srcExtent)
{
    return srcExtent == 0 ? margin : margin * (destExtent / srcExtent);
}

Rect Grown(i64 l, i64 t, i64 r, i64 b, i64 dx, i64 dy)
{
    return Rect{FitI32(l - dx), FitI32(t - dy), FitI32(r + dx), FitI32(b + dy)};
}

void ForgetOrRelease(CgBuffer* cg, bool borrowed)
{
    if (borrowed) *cg = CgBuffer();
    else ReleaseCgBuffer(cg);
}

void ResetHalf(ObjHalf* h, ResetKind kind)
{
    if (HalfHasPicture(*h)) {
        bool release = kind != ResetKind::Detach && kind != ResetKind::Moved;
        ForgetOrRelease(&h->UnrotatedCg, !release || h->UnrotatedSlotNo >= 0);
        h->UnrotatedSlotNo = kSlotOwned;
        h->SpinAngle = 0.0;
        ForgetOrRelease(&h->Cg, !release || h->CgSlotNo >= 0);
        for (u8 g = 0; g < kGenCount && kind != ResetKind::Moved; ++g)
            if (kind != ResetKind::Image || (g != kGenAniPlayers && g != kGenResetOnly)) h->Gen[g] = u8(h->Gen[g] + 1);
        h->EFSCount = 0;
        if (kind == ResetKind::Moved)
            for (i16& c : h->KindCount) c = 0;
        if (kind != ResetKind::Image) {
            h->AniPlayMode = 0;
            h->AniFrame = 0;
            h->FrameCount = 0;
            h->AniWrapped = 0;
            for (AniFrameEntry& e : h->FrameTable) e = AniFrameEntry();
            h->AniMoveMode = 0;
            h->AniMoveFrame = 0;
            h->AniMoveLooped = 0;
            std::memset(h->PlayRepeats, 0, sizeof h->PlayRepeats);
            std::memset(h->Playlist, 0, sizeof h->Playlist);
            h->PlayIndex = 0;
            h->PlayOrder = 0;
        }
        h->Trans = TransWindow();
        h->TransSmooth = kDefaultTransSmooth;
        h->TransRedraw = 0;
        h->FramePending = 0;
    }
    h->CgSlotNo = kSlotOwned;
    h->FileName[0] = 0;
    h->Cg = CgBuffer();
    h->UnrotatedCg = CgBuffer();
}

} // namespace

bool HalfScaled(const ObjHalf& h)
{
    i64 dw = i64(h.DestRect.right) - h.DestRect.left, dh = i64(h.DestRect.bottom) - h.DestRect.top;
    i64 sw = i64(h.SrcRect.right) - h.SrcRect.left, sh = i64(h.SrcRect.bottom) - h.SrcRect.top;
    return dw != sw || dh != sh || h.SpinAngle != 0.0;
}

u32 GetLayerRedrawRect(Rect* out, const ObjHalf* h)
{
    *out = Rect();
    if (!HalfHasPicture(*h)) return 0;
    CgHeader hd = ReadCgHeader(h->Cg);
    const Rect& d = h->DestRect;
    const Rect& s = h->SrcRect;
    bool scaled = HalfScaled(*h);
    i64 l = d.left, t = d.top, r = d.right, b = d.bottom;
    if (!scaled) {
        l += hd.OriginX;
        t += hd.OriginY;
        r = l + hd.Width;
        b = t + hd.Height;
    }
    i64 mx = ScaledMargin(hd.MarginX, i64(d.right) - d.left, i64(s.right) - s.left);
    i64 my = ScaledMargin(hd.MarginY, i64(d.bottom) - d.top, i64(s.bottom) - s.top);
    *out = Grown(l, t, r, b, mx + 1, my + 1);
    return scaled ? 1 : 0;
}

void ObjLayerHalfReset(ObjHalf* h) { ResetHalf(h, ResetKind::Full); }
void ObjLayerHalfResetImage(ObjHalf* h) { ResetHalf(h, ResetKind::Image); }
void ObjLayerHalfDetach(ObjHalf* h) { ResetHalf(h, ResetKind::Detach); }

void ObjLayerToBack(u16 layer)
{
    CsHold render(RenderLock);
    if (layer >= TheCompositor.LayerCount) return;
    ObjLayer& l = TheCompositor.LayerArray[layer];
    if (!HalfHasPicture(l.Half[0]) || HalfHasPicture(l.Half[1])) return;
    Rect r;
    GetLayerRedrawRect(&r, &l.Half[0]);
    AddDirtyRect(&r);
    ObjLayerHalfReset(&l.Half[1]);
    l.Half[1] = l.Half[0];
    ObjLayerHalfDetach(&l.Half[0]);
}

void ObjLayerEndTransition(ObjLayer& layer)
{
    ObjLayerHalfReset(&layer.Half[0]);
    layer.Half[0] = layer.Half[1];
    layer.ClipRects[kClipSrc0] = layer.ClipRects[kClipSrc1];
    layer.ClipRects[kClipDest0] = layer.ClipRects[kClipDest1];
    layer.Half[1].EFSCount = 0;
    ResetHalf(&layer.Half[1], ResetKind::Moved);
}
