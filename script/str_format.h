// The engine's own printf formatter for the scripts' StrPrintf: the
// conversions d i u o x X c over 32-bit integers and s over texts, the flags
// - + space # 0, a width and a precision (digits or *), the length modifiers
// h (16 bits) and l (no effect), and %%. Arguments are taken one at a time
// from a source, in the order the format asks for them; surplus arguments are
// never asked for.
#pragma once
#include <cstddef>

#include "../platform/plat_types.h"

struct FormatArg {
    u8 IsText = 0; // 1: Text, 0: Value
    i32 Value = 0;
    const char* Text = "";
};

// Gives the next argument; false when none is left.
struct FormatArgSource {
    bool (*Next)(void* self, FormatArg* arg);
    void* Self;
};

// Formats into out (outSize bytes, at least 1), cut to outSize - 1 bytes and
// terminated. False for a conversion the formatter does not know, an argument
// of the other kind or a missing one; out then holds the text before it.
bool FormatArgs(const char* format, FormatArgSource source, char* out, size_t outSize);
