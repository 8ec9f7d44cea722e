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

// v destination pixels for v source pixels of a state drawn destExtent for
// srcExtent, to the nearest pixel.
i64 ScaledReach(i64 v, i64 destExtent, i64 srcExtent)
{
    if (srcExtent <= 0) return v;
    i64 twice = 2 * v * destExtent + (v < 0 ? -srcExtent : srcExtent);
    return twice / (2 * srcExtent);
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
            h->PlayCount = 0;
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

bool HalfSpinReach(const ObjHalf& h, SpinReach* out)
{
    *out = SpinReach();
    if (!h.UnrotatedCg.Block || !h.Cg.Block) return false;
    CgHeader hd = ReadCgHeader(h.Cg), from = ReadCgHeader(h.UnrotatedCg);
    const Rect& d = h.DestRect;
    const Rect& s = h.SrcRect;
    i64 dw = i64(d.right) - d.left, dh = i64(d.bottom) - d.top, sw = i64(s.right) - s.left, sh = i64(s.bottom) - s.top;
    // The turned picture is wider by gw and taller by gh; its margins say
    // how much of that lies left of and above the unturned picture.
    i64 gw = i64(hd.Width) - from.Width, gh = i64(hd.Height) - from.Height;
    out->Left = ScaledReach(hd.MarginX, dw, sw);
    out->Top = ScaledReach(hd.MarginY, dh, sh);
    out->Right = ScaledReach(gw, dw, sw) - out->Left;
    out->Bottom = ScaledReach(gh, dh, sh) - out->Top;
    out->SrcRight = gw;
    out->SrcBottom = gh;
    return true;
}

void GrowTransRects(Rect* src, Rect* dest, i64 fromW, i64 fromH, i64 toW, i64 toH)
{
    i64 gw = toW - fromW, gh = toH - fromH;
    if (gw == 0 && gh == 0) return;
    Rect& s = *src;
    Rect& d = *dest;
    i64 dw = i64(d.right) - d.left, dh = i64(d.bottom) - d.top, sw = i64(s.right) - s.left, sh = i64(s.bottom) - s.top;
    // The new picture's centre pixel lands on the old one's.
    i64 left = ScaledReach(toW / 2 - fromW / 2, dw, sw), top = ScaledReach(toH / 2 - fromH / 2, dh, sh);
    i64 right = ScaledReach(gw, dw, sw) - left, bottom = ScaledReach(gh, dh, sh) - top;
    d = Rect{FitI32(d.left - left), FitI32(d.top - top), FitI32(d.right + right), FitI32(d.bottom + bottom)};
    s.right = FitI32(s.right + gw);
    s.bottom = FitI32(s.bottom + gh);
}

void FitRectsToTransPicture(ObjHalf& h, i64 fromW, i64 fromH)
{
    if (!HalfHasPicture(h)) return;
    GrowTransRects(&h.SrcRect, &h.DestRect, fromW, fromH, CgWidth(h.Cg), CgHeight(h.Cg));
}

Rect TransUnturnedDest(const ObjHalf& h)
{
    Rect s = h.SrcRect, d = h.DestRect;
    if (HalfHasPicture(h) && h.Trans.W >= 1 && h.Trans.H >= 1)
        GrowTransRects(&s, &d, CgWidth(h.Cg), CgHeight(h.Cg), h.Trans.W, h.Trans.H);
    return d;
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
    SpinReach reach;
    if (HalfSpinReach(*h, &reach)) {
        *out = Rect{FitI32(l - reach.Left - 1), FitI32(t - reach.Top - 1), FitI32(r + reach.Right + 1),
                    FitI32(b + reach.Bottom + 1)};
        return scaled ? 1 : 0;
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
