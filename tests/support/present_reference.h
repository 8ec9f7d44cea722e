// The headless renderer's software present in its first, pixel-by-pixel
// form: the reference the row-wise present is held to (tests) and timed
// against (benchmarks).
#pragma once
#include <vector>

#include "platform/plat_present.h"

// The client of cw x ch (top-down rows of blue, green, red) that a present
// with these parameters shows from a texture of texW x texH (rows as
// uploaded).
std::vector<u8> ReferencePresent(const std::vector<u8>& texture, u32 texW, u32 texH, i32 cw, i32 ch,
                                 const PlatPresentParams& p);
