// The shake lists and the two shake machines.
#include "shake.h"

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../base/locks.h"
#include "layer_tween.h"

ShakeGenerator::ShakeGenerator(i32 ax, u32 px, i32 ay, u32 py, u32 length) : Left(length)
{
    X.Amp = u32(ax) * 2u;
    X.Period = px;
    Y.Amp = u32(ay) * 2u;
    Y.Period = py;
}

u32 ShakeGenerator::Axis::Until() const
{
    if (Amp == 0) return 0;
    return Period > Count ? Period - Count : 1;
}

void ShakeGenerator::Axis::Turn()
{
    switch (Phase) {
    case 0: Offset = i32(Amp) / 2; Phase = 2; break;
    case 2: Offset = i32(0u - Amp); Phase = 1; break;
    default: Offset = i32(Amp); Phase = 2; break;
    }
    Count = 0;
}

bool ShakeGenerator::Next(ShakeWaypoint* out)
{
    // One pass stands for one ms: the counters rise together and an axis
    // turns when its counter reaches its period, so the next waypoint lies
    // at the nearer turn.
    u32 kx = X.Until(), ky = Y.Until();
    u32 k = kx == 0 ? ky : (ky == 0 || kx < ky ? kx : ky);
    if (k == 0 || k > Left) {
        Left = 0;
        return false;
    }
    Left -= k;
    X.Count += k;
    Y.Count += k;
    if (kx == k) X.Turn();
    if (ky == k) Y.Turn();
    *out = ShakeWaypoint{k, X.Offset, Y.Offset};
    return true;
}

bool ShakeList::Next(ShakeWaypoint* out)
{
    if (Generated) return Gen.Next(out);
    if (At >= Points.size()) return false;
    *out = Points[At++];
    return true;
}

std::vector<ShakeWaypoint> ShakeWaypoints(ShakeList list)
{
    std::vector<ShakeWaypoint> all;
    ShakeWaypoint w;
    while (list.Next(&w)) all.push_back(w);
    return all;
}

namespace {

// The offset along the current waypoint: from the base (where the
// waypoint started) toward its offset, truncated, clamped at it.
class ShakePath {
public:
    explicit ShakePath(ShakeList list) : List(std::move(list)) {}

    void Start(u32 startMs)
    {
        SegStart = startMs;
        Base = Point{0, 0};
        More = List.Next(&Cur);
        SetRates();
    }
    bool Done() const { return !More; }
    Point Target() const { return Point{Cur.Dx, Cur.Dy}; }

    Point At(u32 now) const
    {
        if (Cur.Duration == 0) return Target();
        u32 e = now - SegStart;
        return Point{Axis(e, Rx, Base.x, Cur.Dx), Axis(e, Ry, Base.y, Cur.Dy)};
    }

    // After the offset p was put in force at `now` (or found in force):
    // the waypoint is done when p is its offset, and, for a waypoint that
    // moved nothing, once its duration has passed.
    void Reached(u32 now, Point p, bool written)
    {
        if (p.x != Cur.Dx || p.y != Cur.Dy) return;
        if (!written && now - SegStart < Cur.Duration) return;
        SegStart = now; // the next waypoint is timed from this pass
        Base = p;
        More = List.Next(&Cur);
        SetRates();
    }

private:
    static i32 Axis(u32 e, f64 rate, i32 base, i32 target)
    {
        i32 v = SatAddI32(TruncI32(f64(e) * rate), base);
        if (rate > 0.0 && v > target) v = target;
        if (rate < 0.0 && v < target) v = target;
        return v;
    }
    void SetRates()
    {
        f64 d = f64(Cur.Duration);
        Rx = d > 0.0 ? (f64(Cur.Dx) - f64(Base.x)) / d : 0.0;
        Ry = d > 0.0 ? (f64(Cur.Dy) - f64(Base.y)) / d : 0.0;
    }

    ShakeList List;
    ShakeWaypoint Cur;
    bool More = false;
    Point Base;
    u32 SegStart = 0;
    f64 Rx = 0.0, Ry = 0.0;
};

constexpr u32 kShakeStepMs = 1;

bool SamePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

void LowerCount(u8& c)
{
    if (c > 0) --c;
}

// The layer shake: the active state's destination rectangle moved by the
// offset, its size kept; the destination generation, so a newer shake or
// any destination tween of the state ends it (and it ends theirs).
class LayerShake : public GatedEffect {
public:
    LayerShake(u16 layer, const EffectParamsRec& p, ShakeList list)
        : GatedEffect(p), LayerNo(layer), Path(std::move(list))
    {
        Bound = TweenHalfIndex(L());
    }
    u32 StepSleep() const override { return kShakeStepMs; }

protected:
    ObjLayer& L() { return TheCompositor.LayerArray[LayerNo]; }
    ObjHalf& H() { return L().Half[Bound]; }

    Polled<u8>& Generation() override { return H().Gen[kGenDestRect]; }
    void Prepared() override
    {
        u8& c = H().EFSCount;
        if (c < 255) ++c;
    }
    void LeftGate() override { LowerCount(H().EFSCount); }

    void Begin() override
    {
        ++L().EFCount;
        ObjHalf& h = H();
        Rest = h.DestRect;
        ++h.KindCount[kTweenDest];
        h.EFSTarget.Dest = Rest; // a save during the shake keeps the rest position
        Path.Start(StartTime);
    }
    bool Reached() override { return Path.Done(); }
    StepHold Hold(u32) override { return L().EFStop.load() ? StepHold::Over : StepHold::Go; }

    void Advance(u32 elapsed) override
    {
        u32 now = StartTime + elapsed;
        Point p = Path.At(now);
        if (SamePoint(p, InForce)) {
            Path.Reached(now, p, false);
            return;
        }
        CsHold render(RenderLock);
        if (!FrameWritable()) return;
        ObjHalf& h = H();
        Rect old;
        GetLayerRedrawRect(&old, &h);
        AddDirtyRect(&old);
        h.DestRect = Moved(p);
        InForce = p;
        L().Dirty = 1;
        MarkFrameDirty();
        Path.Reached(now, p, true);
    }

    void SetFinal() override {}
    // Back at rest, as every finishing write, without waiting for an open
    // batch (a script waiting for the shake inside one would never go on).
    // A rectangle someone else wrote since the shake's last write (a new
    // picture, a destination tween already moving) is theirs and stays.
    bool Finish() override
    {
        ObjHalf& h = H();
        i16& k = h.KindCount[kTweenDest];
        if (--k < 0) k = 0;
        Rect mine = Moved(InForce);
        const Rect& d = h.DestRect;
        if (d.left != mine.left || d.top != mine.top || d.right != mine.right || d.bottom != mine.bottom) return false;
        Rect old;
        GetLayerRedrawRect(&old, &h);
        AddDirtyRect(&old);
        h.DestRect = Rest;
        L().Dirty = 1;
        return true;
    }
    void Leave() override
    {
        LowerCount(H().EFSCount);
        if (L().EFCount > 0) --L().EFCount;
    }

private:
    Rect Moved(Point p) const
    {
        return Rect{i32(u32(Rest.left) + u32(p.x)), i32(u32(Rest.top) + u32(p.y)), i32(u32(Rest.right) + u32(p.x)),
                    i32(u32(Rest.bottom) + u32(p.y))};
    }

    u16 LayerNo;
    int Bound = 0;
    ShakePath Path;
    Rect Rest;
    Point InForce;
};

// The screen shake: ScreenShakeOffset, under PaintLock; the presenter draws
// the picture moved by it and fills the strip it uncovers. While it is its
// process's only effect it presents every change itself at once; else the
// frames the other effects ask for show it.
class ScreenShake : public GatedEffect {
public:
    ScreenShake(const EffectParamsRec& p, ShakeList list) : GatedEffect(p), Path(std::move(list)) {}
    u32 StepSleep() const override { return kShakeStepMs; }

protected:
    Polled<u8>& Generation() override { return TheCompositor.ScreenEffect.ShakeGen; }
    void Begin() override
    {
        ++TheCompositor.ScreenEffect.Threads;
        Path.Start(StartTime);
        // The Shake forms fill the border with the picture tiled.
        if (Params.ShakeBrush == 1) SetWindowBgBrush(true);
    }
    bool Reached() override { return Path.Done(); }

    void Advance(u32 elapsed) override
    {
        u32 now = StartTime + elapsed;
        Point p = Path.At(now);
        Compositor& c = TheCompositor;
        if (SamePoint(p, Point{c.ScreenShakeOffset[0].load(), c.ScreenShakeOffset[1].load()})) {
            Path.Reached(now, p, false);
            return;
        }
        {
            CsHold paint(PaintLock);
            c.ScreenShakeOffset[0] = p.x;
            c.ScreenShakeOffset[1] = p.y;
            if (EffectCount[Params.Proc].load() <= 1) PresentRequest(ScreenRect());
        }
        Path.Reached(now, p, true);
    }

    void SetFinal() override {}
    bool Finish() override
    {
        CsHold paint(PaintLock);
        SetWindowBgBrush(false);
        TheCompositor.ScreenShakeOffset[0] = 0;
        TheCompositor.ScreenShakeOffset[1] = 0;
        PresentRequest(ScreenRect());
        return false; // the layers did not change: no frame
    }
    void Leave() override { --TheCompositor.ScreenEffect.Threads; }

private:
    ShakePath Path;
};

} // namespace

std::shared_ptr<GatedEffect> MakeLayerShake(u16 layer, const EffectParamsRec& params, ShakeList list)
{
    return std::make_shared<LayerShake>(layer, params, std::move(list));
}

std::shared_ptr<GatedEffect> MakeScreenShake(const EffectParamsRec& params, ShakeList list)
{
    return std::make_shared<ScreenShake>(params, std::move(list));
}

void AddLayerShake(EffectStartBatch& batch, u16 layer, ShakeList list)
{
    batch.Add(MakeLayerShake(layer, EffectParams, std::move(list)), "ObjShakeThread");
}

void AddScreenShake(EffectStartBatch& batch, ShakeList list)
{
    batch.Add(MakeScreenShake(EffectParams, std::move(list)), "ShakeThread");
}
