// The image decoder against TIFF streams: every directory of the chain is
// read before the library decodes the first one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "picture_tools.h"
#include "platform/plat_image.h"

namespace {

// A grey picture of w x h, one byte a pixel, with every pixel its own level.
u8 Level(u32 x, u32 y) { return u8(0x20 + 16 * y + x); }

std::vector<u8> GreyPixels(u32 w, u32 h)
{
    std::vector<u8> p;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) p.push_back(Level(x, y));
    return p;
}

// count bytes of one value, PackBits coded (runs of 128).
std::vector<u8> PackBitsFill(u8 value, size_t count)
{
    std::vector<u8> out;
    for (; count >= 128; count -= 128) out.insert(out.end(), {0x81, value});
    if (count) out.insert(out.end(), {u8(257 - count), value});
    return out;
}

// A directory of an 8-bit grey picture in one strip, PackBits coded when
// asked, with more than one sample a pixel when asked.
TiffDirIn GreyDir(u32 w, u32 h, std::vector<u8> strip, bool packBits = false, u16 samples = 1)
{
    TiffDirIn d;
    d.Entries = {{256, w}, {257, h}, {258, 8, true}, {259, packBits ? 32773u : 1u, true}, {262, 1, true},
                 {277, samples, true}, {278, h}};
    d.Pieces = {std::move(strip)};
    return d;
}

// An 8 x 8 picture in one PackBits-coded tile of side x side.
TiffDirIn TiledDir(u32 side)
{
    TiffDirIn d;
    d.Entries = {{256, 8}, {257, 8}, {258, 8, true}, {259, 32773, true}, {262, 1, true},
                 {277, 1, true}, {322, side}, {323, side}};
    d.Pieces = {PackBitsFill(0x40, size_t(side) * side)};
    return d;
}

void PutOffset(std::vector<u8>& f, size_t at, u32 v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = u8(v >> (8 * (bigEndian ? 3 - i : i)));
}

} // namespace

// Every directory of a TIFF chain is read before the library decodes the
// first one: one over the size limit (in any directory, or in the strip or
// tile buffers the decoder makes for it) or a damaged chain refuses the
// picture; a whole one in either byte order decodes.
TEST(ImageDecode, TiffDirectoryChains)
{
    ASSERT_TRUE(PlatImageInit());
    constexpr u64 kLimit = u64(64) << 10; // the picture byte limit these cases run with
    constexpr u32 kW = 4, kH = 3;
    struct Case {
        const char* Name;
        std::vector<TiffDirIn> Dirs;
        std::function<void(std::vector<u8>&, const TiffLayout&, bool bigEndian)> Damage;
        bool Decodes;
    };
    const TiffDirIn small = GreyDir(kW, kH, GreyPixels(kW, kH));
    // 1024 x 1024: 4 MiB of picture, far over the limit, in a few bytes.
    const TiffDirIn huge = GreyDir(1024, 1024, PackBitsFill(0, 1024 * 1024), true);
    auto none = [](std::vector<u8>&, const TiffLayout&, bool) {};
    const Case cases[] = {
        {"one directory", {small}, none, true},
        {"two directories within the limit", {small, GreyDir(2, 2, {1, 2, 3, 4})}, none, true},
        {"second directory over the limit", {small, huge}, none, false},
        {"third directory over the limit", {small, small, huge}, none, false},
        {"first directory over the limit", {huge}, none, false},
        {"chain looping back to the first",
         {small, small},
         [](std::vector<u8>& f, const TiffLayout& l, bool be) { PutOffset(f, l.NextAt[1], u32(l.DirAt[0]), be); },
         false},
        {"directory pointing at itself",
         {small},
         [](std::vector<u8>& f, const TiffLayout& l, bool be) { PutOffset(f, l.NextAt[0], u32(l.DirAt[0]), be); },
         false},
        {"next directory past the end",
         {small},
         [](std::vector<u8>& f, const TiffLayout& l, bool be) { PutOffset(f, l.NextAt[0], u32(f.size()), be); },
         false},
        {"next directory's entries cut off",
         {small},
         [](std::vector<u8>& f, const TiffLayout& l, bool be) {
             PutOffset(f, l.NextAt[0], u32(f.size()), be);
             f.insert(f.end(), {0, 9});
         },
         false},
        {"next-directory offset cut off",
         {small},
         [](std::vector<u8>& f, const TiffLayout& l, bool) { f.resize(l.NextAt[0] + 2); },
         false},
        // The decoder takes the first of two widths: 8192 x 3, 96 KiB of picture.
        {"width given twice, the larger over the limit",
         {[] {
             TiffDirIn d = GreyDir(8192, 3, PackBitsFill(0x40, 8192 * 3), true);
             d.Entries.push_back({256, 4});
             return d;
         }()},
         none, false},
        // A small picture whose decoder buffers are not small.
        {"tile of 512 x 512 for an 8 x 8 picture", {TiledDir(512)}, none, false},
        {"tile of 16 x 16 for an 8 x 8 picture", {TiledDir(16)}, none, true},
        {"strip of 128 samples a pixel", {GreyDir(32, 32, PackBitsFill(0x40, 32 * 32 * 128), true, 128)}, none,
         false},
    };
    for (bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            std::vector<u8> tiff;
            TiffLayout layout;
            BuildTiff(c.Dirs, bigEndian, tiff, &layout);
            c.Damage(tiff, layout, bigEndian);
            PlatImage out;
            bool ok = PlatDecodeImage(tiff.data(), tiff.size(), out, false, 0xFFFF, kLimit);
            std::string name = std::string(c.Name) + (bigEndian ? ", big-endian" : ", little-endian");
            EXPECT_EQ(ok, c.Decodes) << name;
            if (!ok) {
                EXPECT_TRUE(out.Bgr.empty()) << name;
                continue;
            }
            if (!c.Decodes) continue;
            const TiffDirIn& d = c.Dirs[0];
            u32 w = d.Entries[0].Value, h = d.Entries[1].Value;
            ASSERT_EQ(out.Width, w) << name;
            ASSERT_EQ(out.Height, h) << name;
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x) {
                    u8 want = w == kW ? Level(x, y) : 0x40;
                    const u8* p = out.Bgr.data() + size_t(h - 1 - y) * out.Stride + 3 * x;
                    ASSERT_EQ(std::vector<u8>(p, p + 3), std::vector<u8>(3, want)) << name << " at " << x << "," << y;
                }
        }
    }
}
