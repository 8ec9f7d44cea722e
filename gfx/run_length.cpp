// Run-length expansion shared by the picture and mask readers.
#include "run_length.h"

#include <cstring>


namespace {

// Where the next item goes: rows of rowItems items, each followed by rowPad
// spare bytes (rowItems 0: one row).
struct RunCursor {
    u8* Out;
    size_t ItemSize, RowItems, RowPad, Count;
    size_t Pos = 0, Col = 0, Done = 0;

    // Items that still fit in the current row.
    size_t RowLeft() const { return RowItems ? RowItems - Col : Count - Done; }
    void Advance(size_t k)
    {
        Pos += k * ItemSize;
        Done += k;
        if (RowItems && (Col += k) == RowItems) {
            Col = 0;
            Pos += RowPad;
        }
    }
    // Copies k items that lie back to back, row by row.
    void PutItems(const u8* src, size_t k)
    {
        while (k) {
            size_t chunk = k < RowLeft() ? k : RowLeft();
            std::memcpy(Out + Pos, src, chunk * ItemSize);
            src += chunk * ItemSize;
            Advance(chunk);
            k -= chunk;
        }
    }
    // Repeats one item k times, row by row.
    void FillItem(const u8* item, size_t k)
    {
        while (k) {
            size_t chunk = k < RowLeft() ? k : RowLeft();
            u8* d = Out + Pos;
            if (ItemSize == 1) {
                std::memset(d, item[0], chunk);
            } else {
                for (size_t i = 0; i < chunk; ++i, d += ItemSize) std::memcpy(d, item, ItemSize);
            }
            Advance(chunk);
            k -= chunk;
        }
    }
};

} // namespace

size_t ExpandRuns(LeReader& in, u8* out, size_t count, size_t itemSize, size_t rowItems, size_t rowPad)
{
    if (itemSize == 0 || itemSize > 4) return 0;
    RunCursor c{out, itemSize, rowItems, rowPad, count};
    u8 item[4] = {};
    while (c.Done < count && in.Has(2)) {
        u16 n = in.U16();
        if (n & kRunLiteralFlag) {
            size_t lit = n & kRunCountMask;
            // A run cut at the end is still read whole: what follows starts
            // after it. Items past the count are read and dropped.
            size_t whole = in.Left() / itemSize;
            size_t read = lit < whole ? lit : whole;
            size_t put = read < count - c.Done ? read : count - c.Done;
            c.PutItems(in.Data + in.Pos, put);
            in.Skip(read * itemSize);
        } else {
            if (!in.Has(itemSize)) break;
            in.Bytes(item, itemSize);
            c.FillItem(item, n < count - c.Done ? n : count - c.Done);
        }
    }
    return c.Done;
}
