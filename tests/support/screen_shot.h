// A screenshot the autoplay file wrote, read back by pixels.
#pragma once
#include <string>

#include "platform/plat_image.h"

struct ScreenShot {
    PlatImage Img;
    bool Ok = false;
    // 0x00RRGGBB at (x, y) from the top.
    u32 At(u32 x, u32 y) const;
    // Pixels of the rectangle whose red or green is above 128 (light text
    // over a dark blue window).
    size_t Bright(u32 x0, u32 y0, u32 x1, u32 y1) const;
    // Pixels of the rectangle that are this colour.
    size_t Count(u32 colour, u32 x0, u32 y0, u32 x1, u32 y1) const;
    // Rows of the band x0..x1 that hold a bright pixel, as a string of '#'
    // and '.' from y0 to y1 (a picture of where the lines of text stand).
    std::string BrightRows(u32 x0, u32 y0, u32 x1, u32 y1) const;
};

// The PNG at path; Ok only when it decodes to width x height.
ScreenShot ReadScreenShot(const std::string& path, u32 width, u32 height);
