// Fuzzes the animation index and the frames it points at.
#include "fuzz_limits.h"
#include "gfx/anim_file.h"
#include "gfx/cg_file.h"

namespace {

// Bounds the decoding work of one input: an index may list far more frames, and those past the
// eighth are skipped.
constexpr u32 kFramesTried = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PictureByteLimit = kFuzzPictureBytes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    AnimIndex idx;
    if (!ParseAnimIndex(data, size, size, 0, idx)) return 0;
    for (u32 i = 0; i < idx.Count && i < kFramesTried; ++i) {
        const AnimFrameEntry& e = idx.Table[i];
        u64 at = idx.DataBase + e.Offset;
        // Subtracting only once at <= size is known keeps size - at from wrapping, so the decoders
        // get bytes inside the input.
        if (e.Size == 0 || at > size || e.Size > size - at) continue;
        CgBuffer cg;
        if (!DecodeCg00(&cg, data + at, e.Size)) DecodeCg01(&cg, data + at, e.Size);
        ReleaseCgBuffer(&cg);
    }
    return 0;
}
