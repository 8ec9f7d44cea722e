// The PNG reader of the image decoder, on libpng directly: a read past the
// payload's end, a broken chunk CRC and every decode error fail the picture,
// and the library's warnings are dropped.
#pragma once

#include <SDL.h>

#include "platform/plat_types.h"

// The surface SDL2_image would make of the same good file (palette pictures
// stay 8-bit, a single transparent index becomes a colour key); null when the
// data is not a whole, readable PNG.
SDL_Surface* DecodePngSurface(const u8* data, size_t size);
