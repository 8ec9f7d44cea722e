// Fuzzes the VANUCG00 reader and the picture it makes: decoded, blitted
// onto a small screen and turned.
#include "fuzz_limits.h"
#include "gfx/blit.h"
#include "gfx/cg_file.h"
#include "gfx/transform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PictureByteLimit = kFuzzPictureBytes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    // Declared outside the condition so that the releases at the end also cover a refused or
    // half-prepared input.
    CgBuffer cg, screen, spun;
    if (DecodeCg00(&cg, data, size) && CreateDibCg(&screen, 64, 48)) {
        CgHeader h = ReadCgHeader(cg);
        // The far corner includes the origin because source rectangles count from before it: with
        // width 100 and origin 10, right is 110, and ClipUnscaled's subtraction gives 100 again.
        Rect all{0, 0, i32(h.Width) + h.OriginX, i32(h.Height) + h.OriginY};
        u8 status = 0;
        BltLayerPlain(&screen, -3, -2, &cg, &all, 200, nullptr, &status);
        // At 75 by 55 this overhangs the 64 by 48 screen on all four sides.
        Rect dest{-5, -5, 70, 50};
        BltScaledSmoothPlain(&screen, &dest, &cg, &all, 128, nullptr, &status, nullptr);
        // Turning is kept to 4096 pixels, such as 64 by 64; the 64-bit product cannot wrap past
        // the limit.
        if (u64(h.Width) * h.Height <= 4096) SpinCg(&cg, &spun, 33);
        CgBuffer wrapped;
        WrapCg00(&wrapped, cg.Block, kCgHeaderSize + h.ImageBytes + h.MaskBytes);
        ReleaseCgBuffer(&wrapped);
    }
    ReleaseCgBuffer(&cg);
    ReleaseCgBuffer(&screen);
    ReleaseCgBuffer(&spun);
    return 0;
}
