// Image files in the common formats (PNG, JPEG, BMP, GIF, TIFF, WebP), read
// from memory into the engine's 24-bit rows, and PNG and JPEG written from
// them. Rows are bottom-up B, G, R, each padded to a multiple of 4 bytes.
#pragma once
#include <string>
#include <vector>

#include "plat_types.h"

struct PlatImage {
    u32 Width = 0, Height = 0;
    u32 Stride = 0;       // bytes per row, a multiple of 4
    std::vector<u8> Bgr;  // Height rows, bottom row first
    std::vector<u8> Alpha; // Width*Height bytes, bottom row first, only when asked for
};

// Starts the decoder; false when it cannot.
bool PlatImageInit();
void PlatImageShutdown();

// Decodes one image. An alpha channel is dropped (the colour bytes are kept)
// unless withAlpha asks for it; palette and grey images come out as 24-bit.
// Images wider or taller than maxSide, or of more than maxBytes of rows, are
// refused before their pixels are decoded where the format's header tells
// the size.
bool PlatDecodeImage(const u8* data, size_t size, PlatImage& out, bool withAlpha = false, u32 maxSide = 65535,
                     u64 maxBytes = u64(256) << 20);

// Decodes a .cur cursor file: its first picture with alpha, and the hot spot
// of its first directory entry. False for any other file.
bool PlatDecodeCursor(const u8* data, size_t size, PlatImage& out, Point* hot);

// Encodes rows in the layout above; alpha (optional, same layout as
// PlatImage::Alpha) makes a PNG with an alpha channel.
bool PlatEncodePng(u32 width, u32 height, const u8* bgr, u32 stride, const u8* alpha, std::vector<u8>& out);
bool PlatEncodeJpeg(u32 width, u32 height, const u8* bgr, u32 stride, int quality, std::vector<u8>& out);
// Writes a PNG file (the screen shots of headless runs).
bool PlatWritePng(const std::string& path, u32 width, u32 height, const u8* bgr, u32 stride);
