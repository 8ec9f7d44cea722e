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
bool SameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void LowerCount(u8& c)
{
    if (c > 0) --c;
}

// Serials of the shakes, one counter for both kinds (0 stands for none).
// Under RenderLock.
u32 g_ShakeSerial = 0;
u32 NextShakeSerial()
{
    if (++g_ShakeSerial == 0) ++g_ShakeSerial;
    return g_ShakeSerial;
}

// The newest screen shake started: the one that owns the window's brush
// and ScreenShakeOffset. Written under RenderLock (the starts) and read at
// the ends under RenderLock.
u32 g_ScreenShakeOwner = 0;

// Puts the half back at the rest rectangle of the shake whose shift is in
// force, when the rectangle is still the one that shake wrote. Under
// RenderLock; true when it moved the picture.
bool RestoreShakenRect(ObjLayer& l, ObjHalf& h)
{
    bool held = h.ShakeHeld != 0;
    h.ShakeHeld = 0;
    if (!held || !SameRect(h.DestRect, h.ShakeShifted)) return false;
    Rect old;
    GetLayerRedrawRect(&old, &h);
    AddDirtyRect(&old);
    h.DestRect = h.ShakeRest;
    l.Dirty = 1;
    return true;
}

// The layer shake: the active state's destination rectangle moved by the
// offset, its size kept; the destination generation, so a newer shake or
// any destination tween of the state ends it (and it ends theirs). A shake
// that supersedes another takes over its rest rectangle and its shift: the
// older one leaves the rectangle to it, so the picture ends at the rest the
// first shake found, whichever thread runs first.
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
        ObjHalf& h = H();
        if (h.EFSCount < 255) ++h.EFSCount;
        Serial = NextShakeSerial();
        h.ShakeOwner = Serial;
    }
    void LeftGate() override
    {
        LowerCount(H().EFSCount);
        // Superseded at the gate, by no newer shake: the older one's shift
        // is put back here.
        if (Release()) RequestFinishFrame();
    }

    void Begin() override
    {
        ++L().EFCount;
        ObjHalf& h = H();
        bool inherited = h.ShakeHeld && SameRect(h.DestRect, h.ShakeShifted);
        Rest = inherited ? h.ShakeRest : h.DestRect;
        InForce = Point{i32(u32(h.DestRect.left) - u32(Rest.left)), i32(u32(h.DestRect.top) - u32(Rest.top))};
        h.ShakeHeld = 1;
        h.ShakeRest = Rest;
        h.ShakeShifted = h.DestRect;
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
        // A newer effect on the rectangle owns it from its start on.
        if (!FrameWritable() || GenerationMoved()) return;
        ObjHalf& h = H();
        Rect old;
        GetLayerRedrawRect(&old, &h);
        AddDirtyRect(&old);
        h.DestRect = Moved(p);
        h.ShakeShifted = h.DestRect;
        InForce = p;
        L().Dirty = 1;
        MarkFrameDirty();
        Path.Reached(now, p, true);
    }

    void SetFinal() override {}
    // Back at rest, as every finishing write, without waiting for an open
    // batch (a script waiting for the shake inside one would never go on).
    // A rectangle someone else wrote since the shake's last write (a new
    // picture, a destination tween already moving) is theirs and stays;
    // a newer shake takes the shift over.
    bool Finish() override
    {
        ObjHalf& h = H();
        i16& k = h.KindCount[kTweenDest];
        if (--k < 0) k = 0;
        return Release();
    }
    void Leave() override
    {
        LowerCount(H().EFSCount);
        if (L().EFCount > 0) --L().EFCount;
    }

private:
    // The newest shake of the half puts it back at rest; an older one
    // leaves it to the newer.
    bool Release()
    {
        ObjHalf& h = H();
        if (h.ShakeOwner != Serial) return false;
        h.ShakeOwner = 0;
        return RestoreShakenRect(L(), h);
    }
    Rect Moved(Point p) const
    {
        return Rect{i32(u32(Rest.left) + u32(p.x)), i32(u32(Rest.top) + u32(p.y)), i32(u32(Rest.right) + u32(p.x)),
                    i32(u32(Rest.bottom) + u32(p.y))};
    }

    u16 LayerNo;
    int Bound = 0;
    u32 Serial = 0;
    ShakePath Path;
    Rect Rest;
    Point InForce;
};

// The screen shake: ScreenShakeOffset, under PaintLock; the presenter draws
// the picture moved by it and fills the strip it uncovers. While it is its
// process's only effect it presents every change itself at once; else the
// frames the other effects ask for show it. The newest screen shake owns
// the brush and the offset: one that a newer shake superseded leaves both
// to it, and the newest puts them back at its end, whatever ends it.
class ScreenShake : public GatedEffect {
public:
    ScreenShake(const EffectParamsRec& p, ShakeList list) : GatedEffect(p), Path(std::move(list)) {}
    u32 StepSleep() const override { return kShakeStepMs; }

protected:
    Polled<u8>& Generation() override { return TheCompositor.ScreenEffect.ShakeGen; }
    void Prepared() override
    {
        Serial = NextShakeSerial();
        g_ScreenShakeOwner = Serial;
    }
    void LeftGate() override { Release(); }
    void Begin() override
    {
        ++TheCompositor.ScreenEffect.Threads;
        Path.Start(StartTime);
        // The Shake forms fill the strip with the picture tiled, the ShakeBC
        // forms with the background colour (also after a Shake it supersedes).
        CsHold paint(PaintLock);
        SetWindowBgBrush(Params.ShakeBrush == 1);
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
            // A newer shake (or a reset) owns the offset from its start on.
            if (GenerationMoved()) return;
            c.ScreenShakeOffset[0] = p.x;
            c.ScreenShakeOffset[1] = p.y;
            if (EffectCount[Params.Proc].load() <= 1) PresentRequest(ScreenRect());
        }
        Path.Reached(now, p, true);
    }

    void SetFinal() override {}
    bool Finish() override
    {
        Release();
        return false; // the layers did not change: no frame
    }
    void Leave() override { --TheCompositor.ScreenEffect.Threads; }

private:
    void Release()
    {
        if (g_ScreenShakeOwner != Serial) return;
        g_ScreenShakeOwner = 0;
        CsHold paint(PaintLock);
        SetWindowBgBrush(false);
        TheCompositor.ScreenShakeOffset[0] = 0;
        TheCompositor.ScreenShakeOffset[1] = 0;
        PresentRequest(ScreenRect());
    }

    u32 Serial = 0;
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

void TakeOverShakenRect(ObjLayer& layer, ObjHalf& half) { RestoreShakenRect(layer, half); }

void AddLayerShake(EffectStartBatch& batch, u16 layer, ShakeList list)
{
    batch.Add(MakeLayerShake(layer, EffectParams, std::move(list)), "ObjShakeThread");
}

void AddScreenShake(EffectStartBatch& batch, ShakeList list)
{
    batch.Add(MakeScreenShake(EffectParams, std::move(list)), "ShakeThread");
}
