// The covering layer of a frame: when a plain picture copied as it is
// covers the whole update area, what lies under it (the background fill
// and the layers below) would be overwritten byte for byte, so the pass
// leaves those draws out. Only where nothing under it can change a byte
// or a flag: every group below is one layer without a transition, drawn
// straight into the back buffer, and no whole-screen effect runs.
#include "blit.h"
#include "blit_clip.h"
#include "compositor.h"
#include "paint.h"

u32 PaintCoverLayer = kNoCoverLayer;
std::atomic<u8> PaintCoverAllowed{1};

namespace {

// A group that only draws its on-screen state into the back buffer.
bool PlainGroup(const ObjLayer* layers, u32 i, u32 count)
{
    const ObjLayer& l = layers[i];
    if (i + 1 < count && layers[i + 1].Joined) return false;
    return l.EFMode == kEfNone && l.Half[0].EFSCount == 0 && !HalfHasPicture(l.Half[1]);
}

// The layer's on-screen state is copied as it is (no mask, opacity 255,
// no colours, unscaled) over all of area.
bool Covers(const CgBuffer& back, const ObjLayer& l, const Rect& area)
{
    const ObjHalf& h = l.Half[0];
    if (!l.Shown || !HalfHasPicture(h) || h.Cg.Mask || h.Opacity != 255 || HalfScaled(h) || !ColoursNeutral(h.Colour))
        return false;
    // The clips the layer walk gives the state.
    Rect clip = Intersect(area, h.EffDest);
    Rect src{FitI32(i64(clip.left) - h.EffDest.left + h.EffSrc.left), FitI32(i64(clip.top) - h.EffDest.top + h.EffSrc.top),
             FitI32(i64(clip.right) - h.EffDest.right + h.EffSrc.right),
             FitI32(i64(clip.bottom) - h.EffDest.bottom + h.EffSrc.bottom)};
    if (RectEmpty(clip)) return false;
    UnscaledClip c = ClipUnscaled(back, clip.left, clip.top, h.Cg, src);
    if (RectEmpty(c.I)) return false;
    Rect drawn{c.X, c.Y, FitI32(i64(c.X) + c.I.right - c.I.left), FitI32(i64(c.Y) + c.I.bottom - c.I.top)};
    return drawn.left <= area.left && drawn.top <= area.top && drawn.right >= area.right && drawn.bottom >= area.bottom;
}

} // namespace

u32 FindCoverLayer(u32 n, const Rect& pending)
{
    Compositor& c = TheCompositor;
    if (!PaintCoverAllowed.load() || c.ScreenEffectOn.load() || !c.BackBufferCg) return kNoCoverLayer;
    Rect area = Intersect(pending, ScreenRect());
    if (RectEmpty(area)) return kNoCoverLayer;
    const ObjLayer* layers = c.LayerArray.get();
    u32 cover = kNoCoverLayer;
    for (u32 i = 0; i < n && !layers[i].Joined; ++i) {
        if (!PlainGroup(layers, i, c.LayerCount)) break;
        if (Covers(*c.BackBufferCg, layers[i], area)) cover = i;
    }
    return cover;
}
