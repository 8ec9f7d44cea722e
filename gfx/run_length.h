// The run-length coding of VANUCG00 pixel and mask streams and of VANUMSK0
// masks: records of a u16 n, then either (n & 0x7FFF) literal items (high
// bit set) or one item repeated n times.
#pragma once
#include "../platform/plat_types.h"
#include "../base/byte_io.h"

constexpr u16 kRunLiteralFlag = 0x8000;
constexpr u16 kRunCountMask = 0x7FFF;

// Writes items of itemSize bytes into out until count items are written or
// the stream ends (what is left stays as it was). After every rowItems items
// (0: never) the write position skips rowPad bytes. A run that would pass
// the end is cut there. Returns the number of items written.
size_t ExpandRuns(LeReader& in, u8* out, size_t count, size_t itemSize, size_t rowItems, size_t rowPad);
