// Fuzzes the data pack index reader.
#include <cstring>

#include "gfx/data_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    std::vector<PackIndexEntry> index;
    if (!ParsePackIndex(data, size, size, index)) return 0;
    for (const PackIndexEntry& e : index) {
        if (e.Name.size() > kNameField) __builtin_trap();
        // An entry marked InBounds must end within the input; widening Offset first keeps the sum
        // from wrapping in 32 bits.
        if (e.InBounds && (u64(e.Offset) + e.Size > size)) __builtin_trap();
    }
    return 0;
}
