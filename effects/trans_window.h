// Trans-window tweens: the window through which a layer's picture is
// rendered (ObjHalf.Trans: a source rectangle and an angle) moves to a
// target over time, all five values on one motion curve.
//
//   Window   only the window moves; the layer's animation-file player draws
//            through it (TransRedraw asks it to), steps 20 ms apart
//   Frame    the frame the layer shows is decoded once from its animation
//            file and rendered through the moving window
//   Picture  the same with the layer's picture file
//   Resize   the whole picture file rendered at a moving size and angle
//            while the destination corner moves; the window holds
//            (0, 0, w, h, angle) and the rectangles follow the size
//
// The rendering kinds render at most once per 18 ms of the EffectClock and
// only after the paint pass composed the layer's previous change, with
// smoothing 1 during the motion and the layer's TransSmooth at the end.
// They are layer tweens of the trans-window kind: the start gate, the
// speed factor, pause and stop request, the tracking of Half[1] into
// Half[0] and the supersession by a newer trans-window tween or a reset of
// the half are those of every layer tween.
#pragma once
#include <memory>

#include "ani_move.h"
#include "effect_thread.h"

enum class TransKind : u8 { Window, Frame, Picture, Resize };

// The thread name of the kind.
const char* TransThreadName(TransKind kind);

// A machine for `layer` from the parameters (Trans: the target window; for
// Resize the destination corner in X, Y and the size in W, H). `source` is
// the resolved file of the rendering kinds (the animation file of Frame,
// the picture file of Picture and Resize), by value. Under RenderLock.
std::shared_ptr<GatedEffect> MakeTransWindowEffect(TransKind kind, u16 layer, const EffectParamsRec& params,
                                                   AniMoveStart source);

// Prepares the machine from EffectParams into a batch started after
// RenderLock is left. Under RenderLock.
void AddTransWindowEffect(EffectStartBatch& batch, TransKind kind, u16 layer, AniMoveStart source);

