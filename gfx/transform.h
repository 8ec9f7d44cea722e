// Picture transforms that make new pictures from old ones: the software
// spin of a layer (whole degrees, fixed point), the scaled and rotated
// rendering of a trans window, and the widening of window frames.
#pragma once
#include <atomic>

#include "cg_buffer.h"

struct ScriptContext;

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
// Renders the source rectangle (x, y, w, h) scaled to target width and
// height and rotated into a new picture held by the image library.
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
// Widens (n > 0: repeats column k n more times) or narrows (n < 0) a frame
// picture into dest; returns dest width + n, or 0 after a script error when
// dest is too narrow.
i32 StretchWindowFrame(ScriptContext* context, CgBuffer* dest, const CgBuffer* src, u16 k, i32 n, u8 centreMode);
