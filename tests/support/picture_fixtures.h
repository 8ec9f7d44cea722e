// Pictures for the graphics tests: block-backed buffers filled from
// functions of (x, y) counted from the top, and pixel reads as 0x00RRGGBB.
#pragma once
#include <functional>

#include "gfx/cg_buffer.h"

using ColourAt = std::function<u32(u32 x, u32 y)>;
using LevelAt = std::function<u8(u32 x, u32 y)>;

// A block-backed picture (with a mask when maskAt is given); the test fails
// when it cannot be made.
void MakeCg(CgBuffer* cg, u16 w, u16 h, const ColourAt& colourAt, const LevelAt& maskAt = nullptr);
// The same picture held by the image library (mask in the first byte of
// 24-bit rows).
void MakeGdipCg(CgBuffer* cg, u16 w, u16 h, const ColourAt& colourAt, const LevelAt& maskAt = nullptr);
void MakeMsk(MskBuffer* msk, u16 w, u16 h, const LevelAt& levelAt);
void SetOrigin(CgBuffer* cg, u16 x, u16 y);

u32 PixelAt(const CgBuffer& cg, u32 x, u32 y);
void SetPixel(CgBuffer& cg, u32 x, u32 y, u32 colour);

// Owns a picture for the length of a test.
struct CgHolder {
    CgBuffer Cg;
    ~CgHolder() { ReleaseCgBuffer(&Cg); }
    CgBuffer* operator->() { return &Cg; }
    CgBuffer* get() { return &Cg; }
};
struct MskHolder {
    MskBuffer Msk;
    ~MskHolder() { ReleaseMsk(&Msk); }
    MskBuffer* get() { return &Msk; }
};
