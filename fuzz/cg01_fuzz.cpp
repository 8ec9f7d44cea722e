// Fuzzes the VANUCG01 reader with its image decoder.
#include "fuzz_limits.h"
#include "gfx/blit.h"
#include "gfx/cg_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PictureByteLimit = kFuzzPictureBytes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    CgBuffer cg, screen;
    // The screen is made only after a successful decode, so refused bytes skip its allocation.
    if (DecodeCg01(&cg, data, size) && CreateDibCg(&screen, 32, 32)) {
        Rect all{0, 0, i32(CgWidth(cg)), i32(CgHeight(cg))};
        // The picture may exceed the 32 by 32 screen, which leaves the cutting to the blitter.
        BltLayerPlain(&screen, 0, 0, &cg, &all, 255, nullptr, nullptr);
    }
    ReleaseCgBuffer(&cg);
    ReleaseCgBuffer(&screen);
    return 0;
}
