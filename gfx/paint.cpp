// The paint pass and the paint thread. A pass takes a committed frame once
// the frame interval has passed: it gathers the update area from the layers'
// dirty marks and their scaled states, fills it with the background, composes
// the layers (paint_layers.cpp), combines the whole-screen effect, and posts
// the area to present to the main thread.
#include "paint.h"

#include <utility>

#include "../platform/plat_clock.h"
#include "../platform/plat_thread.h"
#include "../base/display_geometry.h"
#include "../base/settings.h"
#include "blit.h"
#include "blit_clip.h"
#include "compositor.h"
#include "paint_bands.h"
#include "present.h"
#include "screen_effect_state.h"

namespace {

// The running window of frame times behind FrameTimeAvg.
constexpr u32 kTimingWindow = 200, kTimingSettled = 100;

ObjLayer* Layers() { return TheCompositor.LayerArray.get(); }

// Step 4: the effective rectangles of every state, and the new TopLayer.
void EffectiveRects(u32 n)
{
    u32 top = 0;
    for (u32 i = 0; i < n; ++i) {
        ObjLayer& l = Layers()[i];
        if (l.Shown || l.ShownBefore) top = i;
        for (ObjHalf& h : l.Half) {
            h.FramePending = 0;
            h.SpinPending = 0;
            if (!HalfHasPicture(h)) continue;
            h.EffDest = h.DestRect;
            h.EffSrc = h.SrcRect;
            // A picture turned in software reaches past its rectangles.
            SpinReach g;
            if (!HalfSpinReach(h, &g)) continue;
            const Rect& d = h.DestRect;
            const Rect& s = h.SrcRect;
            h.EffDest = Rect{FitI32(d.left - g.Left), FitI32(d.top - g.Top), FitI32(d.right + g.Right),
                             FitI32(d.bottom + g.Bottom)};
            h.EffSrc = Rect{s.left, s.top, FitI32(s.right + g.SrcRight), FitI32(s.bottom + g.SrcBottom)};
        }
    }
    // The players, the spin and the trans windows wait for a paint pass to
    // show their picture before they make the next; a hidden layer above the
    // walked ones must not keep them waiting. A layer the next commit shows
    // keeps its dirty mark for the frame that shows it.
    for (u32 i = n; i < TheCompositor.LayerCount; ++i) {
        ObjLayer& l = Layers()[i];
        for (ObjHalf& h : l.Half) {
            h.FramePending = 0;
            h.SpinPending = 0;
        }
        if (!l.ShownNext) l.Dirty = 0;
    }
    TheCompositor.TopLayer = top;
}

void AddRedraw(const ObjHalf& h)
{
    Rect r;
    GetLayerRedrawRect(&r, &h);
    AddDirtyRect(&r);
}

// Step 5: the update area from the dirty layers (every layer while a
// whole-screen effect runs) and from every scaled state on screen.
void GatherUpdateArea(u32 n)
{
    Compositor& c = TheCompositor;
    ObjLayer* layers = Layers();
    bool all = c.ScreenEffectOn.load() != 0;
    auto joinedNext = [&](u32 i) { return i + 1 < c.LayerCount && layers[i + 1].Joined; };
    for (u32 i = 0; i < n; ++i) {
        ObjLayer& l = layers[i];
        if (!l.Dirty && !all) continue;
        bool drawn = l.Shown || l.Held || joinedNext(i);
        for (int half = 1; half >= 0; --half)
            if (drawn) AddRedraw(l.Half[half]);
        l.Dirty = 0;
        while (joinedNext(i)) {
            ObjLayer& m = layers[++i];
            AddRedraw(m.Half[1]);
            AddRedraw(m.Half[0]);
            m.Dirty = 0;
        }
    }
    for (u32 i = 0; i < n; ++i) {
        ObjLayer& l = layers[i];
        if (!l.Shown && !l.Held) continue;
        for (int half = 1; half >= 0; --half) {
            Rect r;
            if (GetLayerRedrawRect(&r, &l.Half[half]) == 1) AddDirtyRect(&r);
        }
    }
}

// Step 6, after the frame is taken: the update area starts from the
// background (new screen) and the old screen (whole-screen effect).
void PrepareBuffers(bool layersKept)
{
    Compositor& c = TheCompositor;
    Rect r = Intersect(c.PendingDirtyRect, ScreenRect());
    u32 bg = c.BgColor.load();
    u8 on = c.ScreenEffectOn.load();
    if (!on) {
        if (!RectIsEmpty(r) && PaintCoverLayer == kNoCoverLayer) FillCgRect(c.BackBufferCg, &r, bg);
    } else {
        if (!layersKept && !RectIsEmpty(r)) FillCgRect(c.WorkCg, &r, bg);
        if (on != kScreenEffectB) CopyCgPixels(c.BackBufferCg, &c.ScreenSnapshotCg);
    }
    c.BlendPresent = 0;
}

bool Finished(u8 status) { return status == kBlitReached || status == kBlitEmptyArea; }

// Draws a whole screen picture over another with an opacity: in place when
// the zoom rectangle is the screen, else scaled into it.
void ZoomBlit(CgBuffer* dest, const CgBuffer* src, const Rect& zoom, u8 alpha, const i16* colour)
{
    Rect screen = ScreenRect();
    bool neutral = ColoursNeutral(colour);
    bool whole = zoom.left == screen.left && zoom.top == screen.top && zoom.right == screen.right &&
                 zoom.bottom == screen.bottom;
    if (whole && neutral) BltLayerPlain(dest, zoom.left, zoom.top, src, &screen, alpha, nullptr, nullptr);
    else if (whole) BltLayer(dest, zoom.left, zoom.top, src, &screen, alpha, colour, 1, nullptr, nullptr);
    else if (neutral) BltScaledPlain(dest, &zoom, src, &screen, alpha, nullptr, nullptr, nullptr);
    else BltScaled(dest, &zoom, src, &screen, alpha, colour, 1, nullptr, nullptr, nullptr);
}

// Step 8: the new screen (work buffer) combined with the old one (back
// buffer) by the whole-screen effect's mode.
void CombineScreenEffect()
{
    Compositor& c = TheCompositor;
    ScreenEffectRec& e = c.ScreenEffect;
    const Rect& a = c.FrameDrawn;
    bool neutral = ColoursNeutral(e.Color);
    u8 status = kBlitMixed;
    bool done = false;
    switch (e.Mode) {
    case kScreenCut:
        if (!RectIsEmpty(a)) BltOpaque(c.BackBufferCg, a.left, a.top, c.WorkCg, &a);
        break;
    case kScreenFade:
        if (neutral) BltLayerPlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, e.Alpha, nullptr, &status);
        else BltLayer(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, e.Alpha, e.Color, 1, nullptr, &status);
        done = Finished(status) && neutral;
        break;
    case kScreenRule:
    case kScreenRuleColour: {
        const MskBuffer* rule = UsableMask(e.MskNo);
        bool colour = e.Mode == kScreenRuleColour;
        if (!rule) {
            // No rule image to wipe through: an opacity blend at the same
            // progress, ending as the fade does.
            if (colour) BltLayer(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, e.Alpha, e.Color, 1, nullptr, &status);
            else BltLayerPlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, e.Alpha, nullptr, &status);
            done = Finished(status) && neutral;
        } else if (colour) {
            i32 col[kColourParams];
            for (size_t i = 0; i < kColourParams; ++i) col[i] = e.Color[i];
            BltRule(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, rule, e.MskX, e.MskY, e.MskParm, e.Alpha, col, 1,
                    &status);
            done = Finished(status);
        } else {
            BltRulePlain(c.BackBufferCg, a.left, a.top, c.WorkCg, &a, rule, e.MskX, e.MskY, e.MskParm, e.Alpha,
                         &status);
            done = Finished(status);
        }
        break;
    }
    case kScreenZoomNew: ZoomBlit(c.BackBufferCg, c.WorkCg, e.ZoomRect, e.Alpha, e.Color); break;
    case kScreenZoomOld:
        CopyCgPixels(c.SpareScreenCg, c.WorkCg);
        ZoomBlit(c.SpareScreenCg, c.BackBufferCg, e.ZoomRect, u8(255 - e.Alpha), e.Color);
        std::swap(c.BackBufferCg, c.SpareScreenCg);
        break;
    default: break;
    }
    if (done) ScreenEffectDone = 1;
    c.BlendPresent = 1;
}

// Step 9: the area to present, posted to the main thread. While blends run
// it is the union of the update areas since the last frame without one.
void PresentFrame()
{
    Compositor& c = TheCompositor;
    c.FramesComposed.fetch_add(1);
    Rect area;
    if (c.BlendPresent) {
        c.PresentRect = RectUnion(c.PresentRect, c.PendingDirtyRect);
        area = c.PresentRect;
    } else {
        area = c.PendingDirtyRect;
        c.PresentRect = Rect();
    }
    LtwhRect g = GameRect.Load();
    if (u32(g.Width) != c.ScreenW || u32(g.Height) != c.ScreenH) {
        // A stretched picture's filtered edge reads its neighbours.
        area = Rect{area.left > 0 ? area.left - 1 : 0, area.top > 0 ? area.top - 1 : 0,
                    area.right < i32(c.ScreenW) ? area.right + 1 : i32(c.ScreenW),
                    area.bottom < i32(c.ScreenH) ? area.bottom + 1 : i32(c.ScreenH)};
    }
    area = Intersect(area, ScreenRect());
    // Only a frame on its way to the window lets the window's next paint go
    // by: a frame that presents nothing leaves that paint to draw, or a
    // window resized after it (whose renderer lost the picture) stays blank.
    if (RectIsEmpty(area)) return;
    c.FrameComposed = 1;
    PresentRequest(area);
}

// Step 11: the frame time, left out while effects or players ask for frames.
void CountFrameTime(u32 startMs)
{
    Compositor& c = TheCompositor;
    u32 t = TimerGetMs(MasterClock) - startMs;
    c.LastPaintMs = t;
    if (EffectCountAll.load() == 0 && c.AnimFrameRequest.load() == 0) {
        c.TimingSum += t;
        if (c.TimingCount < kTimingWindow) {
            ++c.TimingCount;
            if (c.TimingCount > kTimingSettled) c.FrameTimeAvg = (c.TimingSum / c.TimingCount + c.FrameTimeAvg) / 2;
        }
        if (c.TimingCount >= kTimingWindow) c.TimingSum = c.TimingCount = 0;
    }
    c.AnimFrameRequest = 0;
}

// A frame is wanted: one committed, or one owed since the script's
// DISPLock was lifted.
bool FrameWanted()
{
    const Compositor& c = TheCompositor;
    return FrameFlag(kFrameCommit) || (c.FrameOwed.load() && !c.DispLockFlag.load());
}

constexpr u32 kTakeFrame = kFrameOpen | kFrameTick | kFrameCommit;

} // namespace

PaintResult PaintFrame()
{
    Compositor& c = TheCompositor;
    if (c.PaintPauseDepth.load()) return PaintResult::Pacing;
    if (!FrameWanted()) return PaintResult::Idle;
    if (TimerGetMs(c.PaintTimer) <= FrameInterval.load()) return PaintResult::Pacing;
    TimerSetMs(c.PaintTimer, 0);
    // Threads leaving the effect gate need RenderLock for their first values.
    while (EffectGateWaiters.load() > 0) {
        if (QuitThreads.load()) return PaintResult::Idle;
        WorkerSleep(1);
    }
    CsHold render(RenderLock);
    CsHold paint(PaintLock);
    PaintBandScope bands;
    if (!FrameWanted()) return PaintResult::Idle;
    UpdateFrameBytes(0, kFrameDirty);
    if (c.WholeScreenDirty.exchange(0)) {
        Rect screen = ScreenRect();
        AddDirtyRect(&screen);
    }
    if (c.DispLockFlag.load() || !c.BackBufferCg) {
        // Held by the script: the frame is taken (its waiters go on) and
        // owed; the layers keep their marks for the frame that shows it.
        UpdateFrameBytes(0, kTakeFrame);
        if (c.BackBufferCg) c.FrameOwed = 1;
        return PaintResult::Painted;
    }
    u32 n = c.TopLayer + 1 < c.LayerCount ? c.TopLayer + 1 : c.LayerCount;
    u32 start = TimerGetMs(MasterClock);
    EffectiveRects(n);
    bool layersKept = c.ScreenEffectOn.load() && c.LayersComposedForEffect && c.AllEFMode;
    if (!layersKept) GatherUpdateArea(n);
    UpdateFrameBytes(0, kTakeFrame);
    PaintCoverLayer = FindCoverLayer(n, c.PendingDirtyRect);
    PrepareBuffers(layersKept);
    if (!layersKept) ComposeLayers(n);
    if (c.ScreenEffectOn.load()) CombineScreenEffect();
    PresentFrame();
    c.DispDone = 0;
    ClearDirtyRect();
    c.FrameOwed = 0;
    CountFrameTime(start);
    return PaintResult::Painted;
}

void PaintThread()
{
    PlatSetThreadPriority(PlatPriority::TimeCritical);
    u64 seen = 0;
    while (!QuitThreads.load()) {
        switch (PaintFrame()) {
        case PaintResult::Painted: PlatSleepMs(0); break;
        case PaintResult::Idle: WorkerWait(FrameEvent, seen, 0); break;
        case PaintResult::Pacing: WorkerWait(FrameEvent, seen, 1); break;
        }
    }
}
