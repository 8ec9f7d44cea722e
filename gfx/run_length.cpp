// Run-length expansion shared by the picture and mask readers.
#include "run_length.h"

#include <cstring>


namespace {

struct RunCursor {
    u8* Out;
    size_t ItemSize, RowItems, RowPad;
    size_t Pos = 0, Col = 0, Done = 0;

    void Put(const u8* item)
    {
        std::memcpy(Out + Pos, item, ItemSize);
        Pos += ItemSize;
        ++Done;
        if (RowItems && ++Col == RowItems) {
            Col = 0;
            Pos += RowPad;
        }
    }
};

} // namespace

size_t ExpandRuns(LeReader& in, u8* out, size_t count, size_t itemSize, size_t rowItems, size_t rowPad)
{
    RunCursor c{out, itemSize, rowItems, rowPad};
    u8 item[4] = {};
    while (c.Done < count && in.Has(2)) {
        u16 n = in.U16();
        if (n & kRunLiteralFlag) {
            size_t lit = n & kRunCountMask;
            // A run cut at the end is still read whole: what follows starts
            // after it.
            for (size_t i = 0; i < lit && in.Has(itemSize); ++i) {
                in.Bytes(item, itemSize);
                if (c.Done < count) c.Put(item);
            }
        } else {
            if (!in.Has(itemSize)) break;
            in.Bytes(item, itemSize);
            for (size_t i = 0; i < n && c.Done < count; ++i) c.Put(item);
        }
    }
    return c.Done;
}
