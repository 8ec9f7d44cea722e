// The whole-screen machines: fade and rule wipe, the wipe with a moving
// mask, the moving mask alone, the zoom, and the two colour effects.
#include "screen_transition.h"

#include <cstring>

#include "../gfx/compositor.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/threads.h"

namespace {

// Whole-screen machines past their gate (shakes are not among them). Under
// RenderLock.
u32 TransitionsRunning = 0;

ScreenEffectRec& Rec() { return TheCompositor.ScreenEffect; }

void SetNeutral(i16* c) { std::memcpy(c, kNeutralColour, sizeof kNeutralColour); }

class ScreenEffectBase : public GatedEffect {
public:
    using GatedEffect::GatedEffect;

protected:
    Polled<u8>& Generation() override { return Rec().Gen; }
    bool EarlyEnd() override { return ScreenEffectDone.load() != 0; }
    // The counts and flags of every whole-screen start, then the record
    // fields every kind but the flash copies.
    void BeginCommon(bool copyMask)
    {
        ScreenEffectRec& e = Rec();
        ++e.Threads;
        if (copyMask) {
            e.MskNo = Params.MskNo;
            e.MskX = Params.MskTo.x;
            e.MskY = Params.MskTo.y;
            e.MskParm = Params.MskParm;
        }
        e.Mode = Params.Mode;
        ScreenEffectDone = 0;
        ++TransitionsRunning;
        ScreenEffectRunning = 1;
        WakeInputThread();
        WakeAniPlayers();
    }
    void Leave() override
    {
        --Rec().Threads;
        if (--TransitionsRunning == 0) {
            ScreenEffectRunning = 0;
            WakeInputThread();
            WakeAniPlayers();
        }
    }
    // The finished state with its full repaint; the caller asks for the paint.
    bool FinishedState()
    {
        WriteScreenEffectFinished();
        Rect screen = ScreenRect();
        AddDirtyRect(&screen);
        return true;
    }
    // Writes progress a (with whatever else the kind moves) when its low
    // byte differs from the record and the frame allows.
    template <class F> void WriteProgress(i32 a, F&& also)
    {
        if (u8(a) == Rec().Alpha.load()) return;
        CsHold render(RenderLock);
        if (!FrameWritable()) return;
        also(a > 255 ? 255 : a);
        MarkFrameDirty();
    }
    // The start-value rule: 255 minus the progress a run left behind (0
    // after a finished one).
    void StartProgress()
    {
        i32 start = 255 - Rec().Alpha;
        Rec().Alpha = u8(start);
        Progress.Set(Params.Time, start);
    }
    void SetFinal() override { Rec().Alpha = 255; }
    bool Finish() override { return Rec().Alpha == 255 && FinishedState(); }
    bool Reached() override { return Rec().Alpha == 255; }

    ProgressRate Progress;
};

// Fade, rule wipe (with or without colours), and the same with the mask
// moving while the progress runs.
class ScreenFade : public ScreenEffectBase {
public:
    ScreenFade(const EffectParamsRec& p, bool moving) : ScreenEffectBase(p), Moving(moving) {}

protected:
    void Begin() override
    {
        BeginCommon(true);
        ScreenEffectRec& e = Rec();
        std::memcpy(e.Color, Params.Color, sizeof e.Color);
        StartProgress();
        if (Moving) {
            e.MskX = Params.MskFrom.x;
            e.MskY = Params.MskFrom.y;
            Mask.Start(Params);
        }
    }
    void Advance(u32 elapsed) override
    {
        WriteProgress(Progress.At(elapsed), [&](i32 a) {
            ScreenEffectRec& e = Rec();
            e.Alpha = u8(a);
            if (Moving) {
                Point m = Mask.At(elapsed);
                e.MskX = m.x;
                e.MskY = m.y;
            }
        });
    }

    bool Moving;
    MaskMotion Mask;
};

// The mask moves at progress 127 until both coordinates have arrived.
class ScreenMskMove : public ScreenEffectBase {
public:
    using ScreenEffectBase::ScreenEffectBase;

protected:
    void Begin() override
    {
        BeginCommon(true);
        ScreenEffectRec& e = Rec();
        std::memcpy(e.Color, Params.Color, sizeof e.Color);
        e.MskX = Params.MskFrom.x;
        e.MskY = Params.MskFrom.y;
        e.Alpha = 127;
        Mask.Start(Params);
    }
    bool Reached() override
    {
        CsHold render(RenderLock);
        return Rec().MskX == Params.MskTo.x && Rec().MskY == Params.MskTo.y;
    }
    void Advance(u32 elapsed) override
    {
        Point m = Mask.At(elapsed);
        CsHold render(RenderLock);
        ScreenEffectRec& e = Rec();
        if ((m.x == e.MskX && m.y == e.MskY) || !FrameWritable()) return;
        e.MskX = m.x;
        e.MskY = m.y;
        MarkFrameDirty();
    }
    void SetFinal() override
    {
        Rec().MskX = Params.MskTo.x;
        Rec().MskY = Params.MskTo.y;
    }
    bool Finish() override { return Reached() && FinishedState(); }

    MaskMotion Mask;
};

// The zoom: progress from 0 without the start-value rule, the rectangle's
// four edges moving with it.
class ScreenZoom : public ScreenEffectBase {
public:
    using ScreenEffectBase::ScreenEffectBase;

protected:
    void Begin() override
    {
        BeginCommon(true);
        ScreenEffectRec& e = Rec();
        std::memcpy(e.Color, Params.Color, sizeof e.Color);
        e.ZoomRect = Params.ZoomFrom;
        e.Alpha = 0;
        Progress.Set(Params.Time, 0);
        const Rect &f = Params.ZoomFrom, &t = Params.ZoomTo;
        Edges[0].Start(f.left, t.left, Params.Time, Params.Motion);
        Edges[1].Start(f.top, t.top, Params.Time, Params.Motion);
        Edges[2].Start(f.right, t.right, Params.Time, Params.Motion);
        Edges[3].Start(f.bottom, t.bottom, Params.Time, Params.Motion);
    }
    void Advance(u32 elapsed) override
    {
        WriteProgress(Progress.At(elapsed), [&](i32 a) {
            ScreenEffectRec& e = Rec();
            e.Alpha = u8(a);
            e.ZoomRect = Rect{Edges[0].At(elapsed), Edges[1].At(elapsed), Edges[2].At(elapsed), Edges[3].At(elapsed)};
        });
    }

    MotionAxis Edges[4];
};

// The colour effects: the targets stored, the colours in force left as
// they are until the first writing pass.
class ScreenColourEffect : public ScreenEffectBase {
public:
    ScreenColourEffect(const EffectParamsRec& p, bool copyMask) : ScreenEffectBase(p), CopyMask(copyMask) {}

protected:
    void Begin() override
    {
        BeginCommon(CopyMask);
        std::memcpy(Rec().ColorTarget, Params.Color, sizeof Rec().ColorTarget);
        StartProgress();
    }

    bool CopyMask;
};

// A fade whose colours rise toward the targets and fall back.
class ScreenFadeColour : public ScreenColourEffect {
public:
    explicit ScreenFadeColour(const EffectParamsRec& p) : ScreenColourEffect(p, true) {}

protected:
    void Advance(u32 elapsed) override
    {
        WriteProgress(Progress.At(elapsed), [](i32 a) {
            ScreenEffectRec& e = Rec();
            ColourCurveAt(e.ColorTarget, a, e.Color);
            e.Alpha = u8(a);
        });
    }
};

// The flash: the old screen (opacity 1) takes on the colours over the first
// half, the new screen (opacity 255) sheds them over the second.
class ScreenFlash : public ScreenColourEffect {
public:
    explicit ScreenFlash(const EffectParamsRec& p) : ScreenColourEffect(p, false) {}

protected:
    bool Reached() override
    {
        CsHold render(RenderLock);
        return Rec().Alpha == 255 && ColoursNeutral(Rec().Color);
    }
    // Compared with the stored opacity (1 or 255), so nearly every pass
    // writes.
    void Advance(u32 elapsed) override
    {
        WriteProgress(Progress.At(elapsed), [](i32 a) {
            ScreenEffectRec& e = Rec();
            ColourCurveAt(e.ColorTarget, a, e.Color);
            e.Alpha = a <= 127 ? 1 : 255;
        });
    }
    void SetFinal() override
    {
        Rec().Alpha = 255;
        SetNeutral(Rec().Color);
    }
    bool Finish() override { return Reached() && FinishedState(); }
};

i16 CurveValue(i32 target, i32 neutral, i32 a)
{
    f64 t = f64(target - neutral), n = f64(neutral);
    if (a < 128) return i16(TruncI32(t / 255.0 * f64(2 * a) + n));
    f64 f = f64(2 * a - 254);
    return i16(TruncI32(t - f * (t / 255.0) + n));
}

} // namespace

void ColourCurveAt(const i16* target, i32 a, i16* colour)
{
    if (a >= 255) {
        SetNeutral(colour);
        return;
    }
    for (size_t i = 0; i < kColourParams; ++i) {
        i32 n = kNeutralColour[i];
        if (target[i] == n) continue;
        colour[i] = CurveValue(target[i], n, a < 0 ? 0 : a);
    }
}

void WriteScreenEffectFinished()
{
    Compositor& c = TheCompositor;
    c.ScreenEffectOn = 0;
    SetNeutral(c.ScreenEffect.Color);
    c.ScreenEffect.Mode = kScreenCut;
    c.ScreenEffect.Alpha = 255;
}

std::shared_ptr<GatedEffect> MakeScreenTransition(ScreenTransitionKind kind, const EffectParamsRec& params)
{
    switch (kind) {
    case ScreenTransitionKind::Fade: return std::make_shared<ScreenFade>(params, false);
    case ScreenTransitionKind::FadeMskMove: return std::make_shared<ScreenFade>(params, true);
    case ScreenTransitionKind::MskMove: return std::make_shared<ScreenMskMove>(params);
    case ScreenTransitionKind::Zoom: return std::make_shared<ScreenZoom>(params);
    case ScreenTransitionKind::FadeColour: return std::make_shared<ScreenFadeColour>(params);
    case ScreenTransitionKind::Flash: return std::make_shared<ScreenFlash>(params);
    }
    return nullptr;
}

bool StartScreenTransition(ScreenTransitionKind kind)
{
    static const char* const kNames[] = {"EFAllAlphaThread",     "EFAllAlphaMskMoveThread", "EFAllMskMoveThread",
                                         "EFAllAlphaZoomThread", "EFAllAlphaCThread",       "EFAllColorThread"};
    return StartGatedEffect(MakeScreenTransition(kind, EffectParams), kNames[u8(kind)]);
}
