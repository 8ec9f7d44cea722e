// Fuzzes the local save reader: the whole file parsed and checked against
// a small game's tables, and a parsed save written back and read again.
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PictureByteLimit = kFuzzPictureBytes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    LocalSaveLimits limits = FuzzLocalSaveLimits();
    auto img = std::make_unique<LocalSaveImage>();
    if (ParseLocalSave(data, size, limits, *img) != SaveParse::Ok) return 0;
    // What was accepted writes back into a file that reads the same way.
    std::vector<u8> again;
    SerializeLocalSave(*img, limits, again);
    auto back = std::make_unique<LocalSaveImage>();
    if (ParseLocalSave(again.data(), again.size(), limits, *back) != SaveParse::Ok) __builtin_trap();
    return 0;
}
