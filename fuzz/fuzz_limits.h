// The memory cap of the picture fuzz targets: pictures of more than this
// many bytes of rows and mask are refused, as larger ones are by the engine,
// so that every input stays cheap.
#pragma once
#include "gfx/cg_buffer.h"

constexpr u64 kFuzzPictureBytes = u64(16) << 20;
