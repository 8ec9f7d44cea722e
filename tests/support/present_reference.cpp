// The present as first written: the client filled whole (the bars, and the
// strip inside the game rectangle), then every drawn pixel worked out on its
// own with a divide per axis.
#include "present_reference.h"

#include <algorithm>
#include <cstring>

std::vector<u8> ReferencePresent(const std::vector<u8>& texture, u32 texW, u32 texH, i32 cw, i32 ch,
                                 const PlatPresentParams& p)
{
    std::vector<u8> client(size_t(std::max(cw, 0)) * std::max(ch, 0) * 3, 0);
    u32 sw = std::min(p.SourceW, texW), sh = std::min(p.SourceH, texH);
    auto texel = [&](u32 x, u32 y) { return &texture[(size_t(sh - 1 - y) * texW + x) * 3]; };
    for (i32 y = 0; y < ch; ++y)
        for (i32 x = 0; x < cw; ++x) {
            u8* d = &client[(size_t(y) * cw + x) * 3];
            bool strip = x >= p.Game.left && x < p.Game.right && y >= p.Game.top && y < p.Game.bottom;
            if (strip && p.StripPattern && sw && sh) std::memcpy(d, texel(u32(x) % sw, u32(y) % sh), 3);
            else if (strip) std::memcpy(d, p.Strip, 3);
            else std::memcpy(d, p.Border, 3);
        }
    if (p.SkipDrawing || sw == 0 || sh == 0) return client;
    i32 tw = p.Target.right - p.Target.left, th = p.Target.bottom - p.Target.top;
    if (tw <= 0 || th <= 0) return client;
    for (i32 y = std::max(0, p.Target.top); y < std::min(ch, p.Target.bottom); ++y) {
        u32 sy = static_cast<u32>(i64(y - p.Target.top) * sh / th);
        for (i32 x = std::max(0, p.Target.left); x < std::min(cw, p.Target.right); ++x) {
            u32 sx = static_cast<u32>(i64(x - p.Target.left) * sw / tw);
            std::memcpy(&client[(size_t(y) * cw + x) * 3], texel(sx, sy), 3);
        }
    }
    return client;
}
