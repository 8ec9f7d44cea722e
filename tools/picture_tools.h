// Writers of the engine's picture files, for tests, fuzz corpora and the
// demo: VANUCG00 (run-length coded, mask from an alpha channel), VANUCG01
// (an image file payload with an optional mask image), VANUMSK0 (from grey
// levels), animation files and data packs.
#pragma once
#include <string>
#include <vector>

#include "gfx/cg_buffer.h"
#include "platform/plat_image.h"

// Run-length codes count items of itemSize bytes (rows of rowItems items
// followed by rowPad bytes that are skipped; rowItems 0: no rows).
void EncodeRuns(const u8* items, size_t count, size_t itemSize, size_t rowItems, size_t rowPad, std::vector<u8>& out);

// The 40-byte header and a 40-byte bitmap info of a VANUCG00 file.
void Cg00Head(const CgHeader& header, std::vector<u8>& out);
// A VANUCG00 file from engine rows; the mask (w*h bytes, bottom row first)
// is written when given.
void BuildCg00(const PlatImage& image, const u8* mask, u16 originX, u16 originY, std::vector<u8>& out);
// A VANUCG01 file from two image files (mask empty: none).
void BuildCg01(const std::vector<u8>& imageFile, const std::vector<u8>& maskFile, std::vector<u8>& out);
// Inserts a chunk of the given type and data, with its CRC, after the header
// chunk of a PNG file (for damaged-file fixtures).
void InsertPngChunk(std::vector<u8>& png, const char* type, const std::vector<u8>& data);
// A TIFF file of one directory or a chain of them, "MM" (big-endian) or
// "II". Each directory's entries are of type SHORT or LONG; the offsets and
// byte counts of its pieces (tags 273 and 279, or 324 and 325 when a
// TileWidth entry is given) are added, and all are written in tag order.
// layout, when given, gets where each directory and its next-directory
// offset stand (for damaged-chain fixtures).
struct TiffEntryIn {
    u16 Tag = 0;
    u32 Value = 0; // the value, or where the values stand when Count is more than one
    bool Short = false;
    u32 Count = 1;
};
struct TiffDirIn {
    std::vector<TiffEntryIn> Entries;
    std::vector<std::vector<u8>> Pieces; // the strips, or the tiles
};
struct TiffLayout {
    std::vector<size_t> DirAt, NextAt;
};
void BuildTiff(const std::vector<TiffDirIn>& dirs, bool bigEndian, std::vector<u8>& out, TiffLayout* layout = nullptr);
// A VANUMSK0 file from w*h levels, bottom row first.
void BuildMsk(u16 w, u16 h, const u8* levels, std::vector<u8>& out);

struct AnimFrameIn {
    std::vector<u8> Picture; // a VANUCG00 or VANUCG01 file
    u32 Delay = 0;
};
void BuildAnim(const std::vector<AnimFrameIn>& frames, u32 loopStart, std::vector<u8>& out);

struct PackFileIn {
    std::string Name; // stored as is (at most 259 bytes)
    std::vector<u8> Data;
};
void BuildPack(const std::vector<PackFileIn>& members, std::vector<u8>& out);
// Every regular file of a folder, in name order.
bool BuildPackFromFolder(const std::string& folder, std::vector<u8>& out, std::string& error);

// An image of w x h from a function of (x, y) counted from the top, giving
// 0x00RRGGBB.
template <class F> PlatImage MakeImage(u32 w, u32 h, F colourAt)
{
    PlatImage img;
    img.Width = w;
    img.Height = h;
    img.Stride = CgRowBytes(w);
    img.Bgr.assign(size_t(img.Stride) * h, 0);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u32 c = colourAt(x, y);
            u8* p = img.Bgr.data() + size_t(h - 1 - y) * img.Stride + 3 * x;
            p[0] = u8(c), p[1] = u8(c >> 8), p[2] = u8(c >> 16);
        }
    return img;
}

// The picture tool's command line: "cg00 IN.png OUT [X Y]", "cg01 IN OUT
// [MASK]", "msk IN.png OUT", "anim OUT LOOP FRAME DELAY ...", "pack FOLDER
// OUT", "draw SOURCE OUT [PREVIEW.png]" (a VANUCG00 drawn from a shape
// description, tools/picture_draw.h). Returns the exit status.
int PictureToolMain(int argc, char** argv);
