// Widening of message-window and choice frames to the width of their text.
#include "transform.h"

// Widens a frame by repeating source column k, or narrows it by dropping columns;
// StretchWindowFrame returns 0 and draws nothing when FrameStretchFits finds a block missing or
// dest too narrow.
bool FrameStretchFits(const CgBuffer* dest, const CgBuffer* src, i32 n)
{
    return dest->Block && src->Block && i64(CgWidth(*dest)) >= i64(CgWidth(*src)) + n;
}

i32 StretchWindowFrame(CgBuffer* dest, const CgBuffer* src, u16 k, i32 n, u8 centreMode)
{
    if (!FrameStretchFits(dest, src, n)) return 0;
    i64 sw = CgWidth(*src), dw = CgWidth(*dest);
    // First column dropped when n < 0. With k = 5 and n = -4, m is 1 and source columns 1 to 4 go;
    // in centre mode m is 3 and columns 3 to 6 go.
    i64 m = centreMode ? k + n / 2 : k + n;
    u32 rows = CgHeight(*dest) < CgHeight(*src) ? CgHeight(*dest) : CgHeight(*src);
    auto copy = [&](u32 dc, u32 sc, u32 y) {
        const u8* sp = CgPixelPtr(src, sc, y);
        u8* dp = CgPixelPtr(dest, dc, y);
        dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
        // A frame without a mask is opaque.
        if (u8* dm = CgMaskPtr(dest, dc, y)) *dm = src->Mask ? CgGetMask(src, sc, y) : 255;
    };
    for (u32 y = 0; y < rows; ++y) {
        i64 s = 0;
        for (i64 dc = 0; dc < dw; ++dc) {
            if (dc == m && n < 0) s += -i64(n);
            // Past the source only the mask is cleared; the colours stay.
            if (s >= sw) {
                if (u8* dm = CgMaskPtr(dest, u32(dc), y)) *dm = 0;
                continue;
            }
            copy(u32(dc), u32(s), y);
            if (dc == k && n >= 1) {
                for (i64 r = 1; r <= n && dc + r < dw; ++r) copy(u32(dc + r), u32(s), y);
                dc += n;
            }
            ++s;
        }
    }
    return i32(dw + n);
}
