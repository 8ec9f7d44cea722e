/*
 * Decodes a screenshot and measures rectangles of it, whose right and bottom edges are exclusive;
 * the pixel tests all read through At, which maps rows counted from the top to the stored layout.
 */
#include "screen_shot.h"

#include "test_game.h"

u32 ScreenShot::At(u32 x, u32 y) const
{
    // Rows are stored bottom up and pixels as blue, green, red: in a picture 48 high, y = 0 reads
    // stored row 47.
    const u8* p = &Img.Bgr[size_t(Img.Height - 1 - y) * Img.Stride + size_t(x) * 3];
    return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
}

size_t ScreenShot::Bright(u32 x0, u32 y0, u32 x1, u32 y1) const
{
    size_t n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) n += ((At(x, y) >> 16 & 0xFF) > 128) || ((At(x, y) >> 8 & 0xFF) > 128);
    return n;
}

size_t ScreenShot::Count(u32 colour, u32 x0, u32 y0, u32 x1, u32 y1) const
{
    size_t n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) n += At(x, y) == colour;
    return n;
}

std::string ScreenShot::BrightRows(u32 x0, u32 y0, u32 x1, u32 y1) const
{
    std::string rows;
    for (u32 y = y0; y < y1; ++y) rows += Bright(x0, y, x1, y + 1) ? '#' : '.';
    return rows;
}

ScreenShot ReadScreenShot(const std::string& path, u32 width, u32 height)
{
    ScreenShot s;
    std::string bytes = ReadTextFile(path);
    s.Ok = PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), s.Img) && s.Img.Width == width &&
           s.Img.Height == height;
    return s;
}
