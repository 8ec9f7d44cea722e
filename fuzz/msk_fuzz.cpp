// Fuzzes the VANUMSK0 reader and a rule wipe through the mask.
#include "fuzz_limits.h"
#include "gfx/blit.h"
#include "gfx/msk_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PictureByteLimit = kFuzzPictureBytes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    MskBuffer msk;
    CgBuffer screen, src;
    // The mask comes first: bytes it refuses create neither picture.
    if (DecodeMsk(&msk, data, size) && CreateDibCg(&screen, 16, 16) && CreateBlankCg(&src, 16, 16, true)) {
        Rect all{0, 0, 16, 16};
        // The rule sits at (-3, 5), out of line with the pictures, and progress 128 is near the
        // middle of its byte range.
        BltRulePlain(&screen, 0, 0, &src, &all, &msk, -3, 5, 7, 128, nullptr);
    }
    ReleaseMsk(&msk);
    ReleaseCgBuffer(&screen);
    ReleaseCgBuffer(&src);
    return 0;
}
