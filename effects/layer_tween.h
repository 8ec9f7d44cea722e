// Layer tweens: one property of one layer's picture state (its opacity, its
// nine colour parameters, its destination or source rectangle, the corner
// of one of them, or its rotation angle) moves from the value it has at the gate to a
// target over a time, in any script process.
//
// A tween binds to the state the next frames show (Half[1] while it holds
// a picture) and follows it when the transition moves Half[1] into
// Half[0]; a tween bound to Half[0] while Half[1] waited ends when Half[1]
// is gone (its picture left the screen). A newer tween of the same kind on
// the same state ends it; the layer's speed factor (Xspeed), pause flag
// (Pouse) and stop request (EFStop) steer all the layer's tweens.
#pragma once
#include <memory>

#include "effect_thread.h"

enum class TweenProp : u8 {
    Opacity,  // Alpha
    Colour,   // Color[0..8]
    DestRect, // DestRect, four edges on one motion curve
    SrcRect,  // ScrRect
    DestPos,  // DestRect's corner, the size kept; a pause stops its clock
    SrcPos,   // ScrRect's corner
    DestArc,  // DestRect carried along an arc: its corner turned about SpinX, SpinY by whole degrees up to SpinAngle
    SrcArc,   // ScrRect along an arc
    Spin,     // SpinAngle, the picture rendered turned at whole degrees once per painted frame
};

// A machine for `layer` from the parameters given. Under RenderLock (the
// state it binds to is chosen here).
std::shared_ptr<GatedEffect> MakeLayerTween(TweenProp prop, u16 layer, const EffectParamsRec& params);

// Prepares the tween from EffectParams into a batch started after
// RenderLock is left. Under RenderLock.
void AddLayerTween(EffectStartBatch& batch, TweenProp prop, u16 layer);

// The state a tween of the layer binds to and the shortcuts write: Half[1]
// while it holds a picture.
int TweenHalfIndex(const ObjLayer& layer);

// The rectangle moved by the displacement its top-left corner gets when
// turned by `degrees` about (cx, cy) (counter-clockwise on the screen for a
// positive angle). The angle goes through single precision and the
// displacement is truncated, so the cardinal angles land a pixel short.
Rect TurnRect(const Rect& r, i32 degrees, i32 cx, i32 cy);

// A segment's planned real time: the tween time owed over the factor,
// truncated to whole ms. Nothing usable (owed time gone, a negative
// factor, NaN) is 0, which puts the target at the next step; a time past
// the u32 range is held at its end instead of converted.
u32 TweenSegmentMs(f64 owed, f64 factor);
// A speed factor changed at `now`: the tween time covered so far (the clock
// time since startTime plus what earlier segments gained or lost at their
// factors, kept in consumed) is kept, a new segment begins at now
// (baseTime) at the new factor; returns the tween time still owed of the
// tween's `time` ms.
f64 RebaseTweenClock(f64& factor, f64& consumed, u32& baseTime, u32 now, u32 startTime, u32 time, f64 newFactor);

// The tracking rule ahead of a tween's write. bound is the half the tween
// works on; track 1 bound to Half[1], 0 to Half[0] alone, 2 to Half[0]
// while Half[1] waits. A tween on Half[1] follows it into Half[0] when the
// transition moved it; false when the tween's Half[0] was replaced (it
// ends). Under RenderLock.
bool FollowTweenHalf(const ObjLayer& layer, int& bound, u8& track);

// The per-state counts of the tweens (EFSCount, KindCount): raised at a
// tween's preparation and its start, lowered at its end, never below 0 nor
// past the byte. Under RenderLock.
inline void RaiseTweenCount(u8& c)
{
    if (c < 255) ++c;
}
inline void LowerTweenCount(u8& c)
{
    if (c > 0) --c;
}
inline void LowerTweenCount(i16& c)
{
    if (--c < 0) c = 0;
}

// Shows the state at the angle and stores it (the skip shortcut, the
// spin's steps and its final write). Under RenderLock.
void WriteSpinAngle(ObjHalf& half, f64 angle);

// Writes the property's values into the state on its stored width (a
// corner moves its rectangle whole, the size kept). Under RenderLock.
void WriteTweenValues(ObjHalf& half, TweenProp prop, const i32* values);
