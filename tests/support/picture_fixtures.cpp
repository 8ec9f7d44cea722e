// Pictures for the graphics tests.
#include "picture_fixtures.h"

#include <gtest/gtest.h>

namespace {

// The mask is written only when maskAt holds a function, and the picture must then have been
// created with one.
void Fill(CgBuffer* cg, u16 w, u16 h, const ColourAt& colourAt, const LevelAt& maskAt)
{
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            SetPixel(*cg, x, y, colourAt(x, y));
            if (maskAt) *CgMaskPtr(cg, x, y) = maskAt(x, y);
        }
}

} // namespace

void MakeCg(CgBuffer* cg, u16 w, u16 h, const ColourAt& colourAt, const LevelAt& maskAt)
{
    // A failed assertion returns from this function, so Fill never writes to a picture that was
    // not made; the caller itself goes on.
    ASSERT_TRUE(CreateBlankCg(cg, w, h, maskAt != nullptr));
    Fill(cg, w, h, colourAt, maskAt);
}

void MakeGdipCg(CgBuffer* cg, u16 w, u16 h, const ColourAt& colourAt, const LevelAt& maskAt)
{
    ASSERT_TRUE(CreateGdipCg(cg, w, h, maskAt != nullptr));
    Fill(cg, w, h, colourAt, maskAt);
}

void MakeMsk(MskBuffer* msk, u16 w, u16 h, const LevelAt& levelAt)
{
    ASSERT_TRUE(CreateMaskPlane(msk, w, h));
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) *MskPixelPtr(msk, i32(x), i32(y)) = levelAt(x, y);
}

void SetOrigin(CgBuffer* cg, u16 x, u16 y)
{
    // The header is read and written back whole, which keeps its other fields.
    CgHeader h = ReadCgHeader(*cg);
    h.OriginX = x;
    h.OriginY = y;
    WriteCgHeader(*cg, h);
}

u32 PixelAt(const CgBuffer& cg, u32 x, u32 y)
{
    const u8* p = CgPixelPtr(&cg, x, y);
    if (!p) {
        ADD_FAILURE() << "pixel " << x << "," << y << " outside the picture";
        // No real pixel can equal this value, as those have a zero top byte.
        return 0xFFFFFFFF;
    }
    // Pixels are stored blue, green, red: the bytes 00 00 FF read as 0xFF0000.
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
}

void SetPixel(CgBuffer& cg, u32 x, u32 y, u32 colour)
{
    u8* p = CgPixelPtr(&cg, x, y);
    p[0] = u8(colour), p[1] = u8(colour >> 8), p[2] = u8(colour >> 16);
}
