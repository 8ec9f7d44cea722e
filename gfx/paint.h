// The paint pass: composes a committed frame from the layers into the back
// buffer (only the pending update area), blends the layer transitions and
// the whole-screen effect, and asks the main thread to present the changed
// area; and the paint thread that runs it.
#pragma once
#include <atomic>

#include "cg_buffer.h"
#include "layer.h"

enum class PaintResult : u8 {
    Painted, // a frame was taken
    Idle,    // nothing is wanted: wait for the frame bytes to change
    Pacing,  // a frame is wanted but not yet (frame interval, a paint pause)
};

// One pass: takes RenderLock, then PaintLock, for the frame.
PaintResult PaintFrame();
void PaintThread();

// The steps of the pass that live in paint_layers.cpp (RenderLock and
// PaintLock held): the layer walk over layers 0..n-1, into the back buffer,
// or into the work buffer while a whole-screen effect runs; and the drawing
// of one state of a layer through its clip rectangles.
void ComposeLayers(u32 n);
void DrawLayerHalf(CgBuffer* into, ObjLayer& layer, int half, Rect* drawn);

// The covering layer of the frame being composed (kNoCoverLayer: none):
// the background fill and the draws of the layers below it into the back
// buffer are left out (paint_cover.cpp). Written by the paint pass under
// RenderLock and PaintLock; tests clear PaintCoverAllowed to compare.
constexpr u32 kNoCoverLayer = 0xFFFFFFFFu;
extern u32 PaintCoverLayer;
extern std::atomic<u8> PaintCoverAllowed;
u32 FindCoverLayer(u32 n, const Rect& pending);

// The mask of a mask slot, or null when the number is beyond the table or
// the slot holds none.
const MskBuffer* UsableMask(u32 no);
