// Picture transforms that make new pictures from old ones: the software
// spin of a layer (whole degrees, fixed point), the scaled and rotated
// rendering of a trans window, and the widening of window frames.
#pragma once
#include <atomic>

#include "cg_buffer.h"

struct ObjHalf;

// The angle turns the picture: its whole degrees are not a multiple of 360
// (a render at such an angle needs a mask plane for the corners it uncovers).
inline bool TransTurns(f64 angle) { return static_cast<i64>(angle) % 360 != 0; }

// The trans windows' draws take their rows four pixels at a time where the
// processor has the vector unit (the bytes are those of the pixel by pixel
// arithmetic); tests turn it off to compare the two.
extern std::atomic<bool> TransformVectorAllowed;

// Replaces dest by src turned by angle degrees (block-backed, with mask);
// false when src holds no picture or is DIB-backed.
bool SpinCg(const CgBuffer* src, CgBuffer* dest, i32 angle);
// Shows the state's picture turned by `angle` degrees (whole degrees of it
// rendered): a non-zero angle keeps the unrotated picture and its slot link
// in UnrotatedCg and shows a rotated copy in Cg, an angle of 0 shows the
// unrotated picture again and frees the copy. A state without picture is
// left alone. False when SpinCg refuses the picture, which is then shown
// unrotated. SpinAngle is the caller's. Under RenderLock.
bool ShowHalfSpun(ObjHalf& h, f64 angle);
// The state shows a copy turned by SpinAngle, and `angle` falls on the same
// whole degrees: rendering it again would give the same pixels.
bool SpinHalfRendered(const ObjHalf& h, f64 angle);
// Renders the source rectangle (x, y, w, h) scaled to target width and
// height and rotated into a new picture held by the image library, the
// size of the turned target's bounding box, with the target turned about
// the box's centre so that all of it lands inside. A source's own mask
// (either backing) is drawn with the image; a picture the target does not
// fill (turned, or a box of another size) has a mask, clear around the
// target, also from a source without one.
bool RotateCgGdip(CgBuffer* dest, const CgBuffer* src, u32* outW, u32* outH, i32 targetW, i32 targetH, i32 x, i32 y,
                  i32 w, i32 h, f64 angle, u8 smoothing);
// Draws a source rectangle into a destination rectangle, rotated about the
// destination rectangle's centre; image and mask, both pictures held by the
// image library.
bool BltGdipRotate(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy, i32 sw,
                   i32 sh, f64 angle, u8 smoothing);
// The same from a block-backed source; only the image is drawn.
bool BltGdipRotateFromDib(CgBuffer* dest, const CgBuffer* src, i32 dx, i32 dy, i32 dw, i32 dh, i32 sx, i32 sy,
                          i32 sw, i32 sh, f64 angle, u8 smoothing);
// Both pictures are there and dest is wide enough for src widened by n
// columns.
bool FrameStretchFits(const CgBuffer* dest, const CgBuffer* src, i32 n);
// Widens (n > 0: repeats column k n more times) or narrows (n < 0) a frame
// picture into dest; returns dest width + n, or 0 (nothing drawn) when the
// frame does not fit (FrameStretchFits): the caller reports that.
i32 StretchWindowFrame(CgBuffer* dest, const CgBuffer* src, u16 k, i32 n, u8 centreMode);
