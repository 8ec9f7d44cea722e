// The VANUCG00 and VANUCG01 readers against files made by the tools and
// against broken ones.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/cg_file.h"
#include "picture_tools.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/test_game.h"

namespace {

// Gives each pixel its row in red and its column in green, both plus one, so rows stored upside
// down or columns shifted by padding show up as wrong values.
u32 Coded(u32 x, u32 y) { return 0x10000u * (1 + y) + 0x100u * (1 + x) + 7; }

// The image count covers bitmap info, padded rows and the spare bytes, as the block layout has it.
// Only the mask count is left to the caller, because a stream without a mask states 0.
CgHeader Head(u16 w, u16 h, u32 maskBytes)
{
    CgHeader hd;
    std::memcpy(hd.Magic, kCgMagicBlock, kCgMagicSize);
    hd.Width = w;
    hd.Height = h;
    hd.ImageBytes = u32(kBitmapInfoSize + CgRowBytes(w) * h + kCgSpareBytes);
    hd.MaskBytes = maskBytes;
    return hd;
}

// Reads row bytes bottom-up as the picture holds them.
std::vector<u8> RowBytes(const CgBuffer& cg)
{
    return std::vector<u8>(cg.Pixels, cg.Pixels + CgRowBytes(CgWidth(cg)) * CgHeight(cg));
}

} // namespace

// A record starts with two bytes: a count, and 0x80 in the second byte for a literal run. A repeat
// record is followed by one pixel, a literal one by as many pixels as it counts. {9, 0, 1, 2, 3}
// is therefore nine times the pixel (1, 2, 3). Runs go on from row to row and step over the
// padding, which stays 0.
TEST(Cg00, RunLengthRecords)
{
    struct Case {
        const char* Name;
        u16 W, H;
        // Follows the header directly. A count of 0 still uses up its record: two bytes for a
        // literal, five for a repeat because its pixel is there all the same. Misjudging either
        // would read the next record from the wrong place.
        std::vector<u8> Stream;
        std::vector<u8> Rows; // expected pixel rows, bottom first, padding included
    } cases[] = {
        {"repeat run over three rows of a 3-wide picture", 3, 3, {9, 0, 1, 2, 3},
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0}},
        {"literal run", 2, 1, {0x02, 0x80, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 0, 0}},
        {"literal count 0 takes 2 bytes", 1, 1, {0x00, 0x80, 1, 0, 9, 8, 7}, {9, 8, 7, 0}},
        {"repeat count 0 takes 5 bytes", 1, 1, {0, 0, 1, 2, 3, 1, 0, 4, 5, 6}, {4, 5, 6, 0}},
        {"a run past the end is cut", 1, 2, {50, 0, 7, 7, 7}, {7, 7, 7, 0, 7, 7, 7, 0}},
        {"a stream that runs out leaves zeros", 1, 2, {1, 0, 5, 5, 5}, {5, 5, 5, 0, 0, 0, 0, 0}},
        {"a literal cut short keeps its whole pixels", 2, 1, {0x02, 0x80, 1, 2, 3, 4}, {1, 2, 3, 0, 0, 0, 0, 0}},
        {"no stream at all", 1, 1, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<u8> file;
        Cg00Head(Head(c.W, c.H, 0), file);
        file.insert(file.end(), c.Stream.begin(), c.Stream.end());
        CgHolder cg;
        // Streams that are too long, too short or absent still decode. Extra pixels are dropped
        // and missing ones stay 0; only a bad header makes the decoder refuse.
        ASSERT_TRUE(DecodeCg00(cg.get(), file.data(), file.size())) << c.Name;
        EXPECT_EQ(RowBytes(cg.Cg), c.Rows) << c.Name;
        EXPECT_EQ(cg->Mask, nullptr) << c.Name;
    }
}

// The mask uses the same records with one byte in place of a pixel, and its rows have no padding.
// In the third case a literal gives 1 and 2, then a repeat of nine 3s is cut to the two bytes
// still free.
TEST(Cg00, MaskStream)
{
    struct Case {
        const char* Name;
        std::vector<u8> Stream; // after a one-pixel repeat run of the 2x2 picture
        std::vector<u8> Mask;
    } cases[] = {
        {"repeat", {4, 0, 9}, {9, 9, 9, 9}},
        {"literal", {0x04, 0x80, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"past the end", {0x02, 0x80, 1, 2, 9, 0, 3}, {1, 2, 3, 3}},
        {"runs out", {0x01, 0x80, 5}, {5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<u8> file;
        Cg00Head(Head(2, 2, 4), file);
        // Four repeats fill the 2x2 picture exactly, so the next byte in the file is the first of
        // the mask stream.
        std::vector<u8> pixels = {4, 0, 1, 1, 1};
        file.insert(file.end(), pixels.begin(), pixels.end());
        file.insert(file.end(), c.Stream.begin(), c.Stream.end());
        CgHolder cg;
        ASSERT_TRUE(DecodeCg00(cg.get(), file.data(), file.size())) << c.Name;
        ASSERT_NE(cg->Mask, nullptr);
        EXPECT_EQ(std::vector<u8>(cg->Mask, cg->Mask + 4), c.Mask) << c.Name;
    }
}

// Each case damages one thing in a file that is known to decode, so the refusal can be put down to
// that field alone.
TEST(Cg00, HeaderChecks)
{
    struct Case {
        const char* Name;
        // Edits the file bytes in place; multi-byte fields are little-endian. Setting the second
        // byte of the bitmap info size to 1 turns 40 into 296, past the end of this small file,
        // and four 0xFF bytes make the height -1. Byte 27 is the top byte of the image count, so
        // 0x80 there asks for more than two billion bytes.
        std::function<void(std::vector<u8>&)> Break;
    } cases[] = {
        {"wrong magic", [](std::vector<u8>& f) { f[6] = '1'; }},
        {"bitmap width differs", [](std::vector<u8>& f) { f[kCgHeaderSize + 4] = 5; }},
        {"bitmap height differs", [](std::vector<u8>& f) { f[kCgHeaderSize + 8] = 5; }},
        {"bottom-up rows only", [](std::vector<u8>& f) { std::memset(&f[kCgHeaderSize + 8], 0xFF, 4); }},
        {"not 24 bits", [](std::vector<u8>& f) { f[kCgHeaderSize + 14] = 32; }},
        {"bitmap info under 40 bytes", [](std::vector<u8>& f) { f[kCgHeaderSize] = 39; }},
        {"bitmap info past the file", [](std::vector<u8>& f) { f[kCgHeaderSize + 1] = 1; }},
        {"image bytes short of the rows", [](std::vector<u8>& f) { f[24] = 40 + 8 - 1; }},
        {"mask count other than w*h", [](std::vector<u8>& f) { f[28] = 3; }},
        {"picture too large to allocate", [](std::vector<u8>& f) { f[27] = 0x80; }},
        {"truncated header", [](std::vector<u8>& f) { f.erase(f.begin() + 60, f.end()); }},
    };
    CgHolder good;
    std::vector<u8> file;
    BuildCg00(MakeImage(2, 2, Coded), nullptr, 0, 0, file);
    // Checks the undamaged file first; otherwise the failures below would prove nothing.
    ASSERT_TRUE(DecodeCg00(good.get(), file.data(), file.size()));
    for (const Case& c : cases) {
        // Each case starts from its own copy, so the damage doesn't add up.
        std::vector<u8> broken = file;
        c.Break(broken);
        CgHolder cg;
        MakeCg(cg.get(), 1, 1, Coded); // a previous picture is released either way
        EXPECT_FALSE(DecodeCg00(cg.get(), broken.data(), broken.size())) << c.Name;
        EXPECT_EQ(cg->Block, nullptr) << c.Name;
    }
}

TEST(Cg00, ToolWriterRoundTrip)
{
    // Three equal pixels at the start of each row and differing ones after them give the
    // run-length coding both kinds of data.
    PlatImage img = MakeImage(7, 5, [](u32 x, u32 y) { return x < 3 ? 0x112233u : Coded(x, y); });
    std::vector<u8> mask(7 * 5);
    // Ten zeros first, then steps of 7 up to 34 * 7 = 238, so the mask too has a repeated part and
    // a varied one.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = u8(i < 10 ? 0 : i * 7);
    std::vector<u8> file;
    BuildCg00(img, mask.data(), 3, 4, file);
    CgHolder cg;
    ASSERT_TRUE(DecodeCg00(cg.get(), file.data(), file.size()));
    CgHeader h = ReadCgHeader(cg.Cg);
    EXPECT_EQ(h.OriginX, 3);
    EXPECT_EQ(h.OriginY, 4);
    for (u32 y = 0; y < 5; ++y)
        for (u32 x = 0; x < 7; ++x) ASSERT_EQ(PixelAt(cg.Cg, x, y), x < 3 ? 0x112233u : Coded(x, y));
    // The mask comes back byte for byte in memory order. Since buffers hold the bottom row first,
    // BuildCg00 takes its mask rows bottom first, while the picture is compared by coordinates
    // from the top.
    EXPECT_EQ(std::vector<u8>(cg->Mask, cg->Mask + mask.size()), mask);
    EXPECT_EQ(CgBackingOf(cg.Cg), CgBacking::BlockCg);
}

// An expanded block already has the layout of a decoded picture, so it can be taken as it is,
// without any run-length stream.
TEST(Cg00, WrapTakesAnExpandedBlock)
{
    CgHolder made, wrapped;
    MakeCg(made.get(), 3, 2, Coded, [](u32 x, u32) { return u8(x); });
    CgHeader h = ReadCgHeader(made.Cg);
    // Header, image and mask together: the smallest size that covers the whole picture.
    size_t size = kCgHeaderSize + h.ImageBytes + h.MaskBytes;
    ASSERT_TRUE(WrapCg00(wrapped.get(), made->Block, size));
    EXPECT_EQ(PixelAt(wrapped.Cg, 2, 1), Coded(2, 1));
    EXPECT_EQ(CgGetMask(wrapped.get(), 2, 1), 2);
    // One byte less would cut off the end of the mask. The call is refused, and the picture
    // wrapped before is gone too.
    EXPECT_FALSE(WrapCg00(wrapped.get(), made->Block, size - 1));
    EXPECT_EQ(wrapped->Block, nullptr);
}

// The expected values fit a coded head of a fifth of the payload: none of 4 bytes, 2 of 10 and 400
// of 2000. Within it byte i is changed by the low byte of i, so index 300 turns 0 into 300 - 256 =
// 44. Beyond it the bytes stay as they are, as index 400 shows.
TEST(Cg01, PayloadHeadCoding)
{
    std::vector<u8> four = {1, 2, 3, 4};
    UncodePayloadHead(four.data(), four.size());
    EXPECT_EQ(four, (std::vector<u8>{1, 2, 3, 4}));
    std::vector<u8> ten(10, 0xF0);
    UncodePayloadHead(ten.data(), ten.size());
    EXPECT_EQ(ten[0], 0xF0);
    EXPECT_EQ(ten[1], 0xF1);
    EXPECT_EQ(ten[2], 0xF0);
    std::vector<u8> longer(2000, 0);
    UncodePayloadHead(longer.data(), longer.size());
    EXPECT_EQ(longer[300], 44);
    EXPECT_EQ(longer[399], 399 % 256);
    EXPECT_EQ(longer[400], 0);
}

TEST(Cg01, PngAndJpegPayloads)
{
    PlatImage img = MakeImage(5, 3, Coded);
    std::vector<u8> png, jpeg, file;
    ASSERT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png));
    // An empty second payload means no mask, which the header later confirms with 0 mask bytes.
    BuildCg01(png, {}, file);
    CgHolder cg;
    ASSERT_TRUE(DecodeCg01(cg.get(), file.data(), file.size()));
    EXPECT_EQ(CgBackingOf(cg.Cg), CgBacking::GdipCg);
    CgHeader h = ReadCgHeader(cg.Cg);
    EXPECT_EQ(std::string(h.Magic, 8), "VANUCG01");
    EXPECT_EQ(h.Width, 5);
    // Unlike the block format, this count is only the padded rows: 16 * 3 = 48.
    EXPECT_EQ(h.ImageBytes, CgRowBytes(5) * 3);
    EXPECT_EQ(h.MaskBytes, 0u);
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 5; ++x) ASSERT_EQ(PixelAt(cg.Cg, x, y), Coded(x, y));

    // JPEG is lossy, so the picture is one flat colour and each channel may be off by up to 3. PNG
    // is lossless and is compared exactly above.
    PlatImage flat = MakeImage(16, 16, [](u32, u32) { return 0x4080C0u; });
    ASSERT_TRUE(PlatEncodeJpeg(16, 16, flat.Bgr.data(), flat.Stride, 95, jpeg));
    BuildCg01(jpeg, {}, file);
    // Decodes into the holder that still has the PNG picture; the new one takes its place.
    ASSERT_TRUE(DecodeCg01(cg.get(), file.data(), file.size()));
    u32 p = PixelAt(cg.Cg, 8, 8);
    EXPECT_NEAR(double(p >> 16), 0x40, 3);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(double(p & 0xFF), 0xC0, 3);
}

TEST(Cg01, AlphaIsDroppedAndTheMaskComesFromBlue)
{
    PlatImage img = MakeImage(2, 1, [](u32, u32) { return 0x102030u; });
    // Fully transparent, yet the colour must come through as 0x102030: the alpha neither darkens
    // the pixels nor turns into a mask.
    std::vector<u8> alpha = {0, 0};
    std::vector<u8> png, maskPng, file;
    ASSERT_TRUE(PlatEncodePng(2, 1, img.Bgr.data(), img.Stride, alpha.data(), png));
    // The second pixel has full red and green but no blue and must read as 0. A mask taken from
    // brightness or from another channel would give something else.
    PlatImage m = MakeImage(2, 1, [](u32 x, u32) { return x ? 0xFFFF00u : 0x000080u; });
    ASSERT_TRUE(PlatEncodePng(2, 1, m.Bgr.data(), m.Stride, nullptr, maskPng));
    BuildCg01(png, maskPng, file);
    CgHolder cg;
    ASSERT_TRUE(DecodeCg01(cg.get(), file.data(), file.size()));
    EXPECT_EQ(PixelAt(cg.Cg, 0, 0), 0x102030u);
    EXPECT_EQ(CgGetMask(cg.get(), 0, 0), 0x80);
    EXPECT_EQ(CgGetMask(cg.get(), 1, 0), 0x00);
    // Eight bytes for two pixels: the mask is stored with three bytes per pixel and a padded row,
    // not one byte each.
    EXPECT_EQ(ReadCgHeader(cg.Cg).MaskBytes, CgRowBytes(2));
}

// The mask is laid on from the top-left corner and not stretched. With a 2x2 mask on a 4x3
// picture, (1, 0) is covered and (3, 2) is not, so it reads 0; scaling would have put 200 there.
// What a larger mask has beyond the picture is ignored.
TEST(Cg01, MaskOfAnotherSizeIsFittedFromTheTopLeft)
{
    struct Case {
        const char* Name;
        u32 MW, MH;
        u8 At10, At32; // mask at (1, 0) and at (3, 2)
    } cases[] = {
        {"smaller", 2, 2, 200, 0},
        {"larger", 9, 9, 200, 200},
        {"narrower and taller", 1, 5, 0, 0},
    };
    for (const Case& c : cases) {
        PlatImage img = MakeImage(4, 3, Coded);
        // The plain number 200 is a colour with only blue set, and blue is the channel the mask is
        // read from.
        PlatImage m = MakeImage(c.MW, c.MH, [](u32, u32) { return 200u; });
        std::vector<u8> png, maskPng, file;
        ASSERT_TRUE(PlatEncodePng(4, 3, img.Bgr.data(), img.Stride, nullptr, png));
        ASSERT_TRUE(PlatEncodePng(c.MW, c.MH, m.Bgr.data(), m.Stride, nullptr, maskPng));
        BuildCg01(png, maskPng, file);
        CgHolder cg;
        ASSERT_TRUE(DecodeCg01(cg.get(), file.data(), file.size())) << c.Name;
        EXPECT_EQ(CgGetMask(cg.get(), 0, 0), 200) << c.Name;
        EXPECT_EQ(CgGetMask(cg.get(), 1, 0), c.At10) << c.Name;
        EXPECT_EQ(CgGetMask(cg.get(), 3, 2), c.At32) << c.Name;
    }
}

TEST(Cg01, BrokenFiles)
{
    PlatImage img = MakeImage(2, 2, Coded);
    std::vector<u8> png, good;
    ASSERT_TRUE(PlatEncodePng(2, 2, img.Bgr.data(), img.Stride, nullptr, png));
    BuildCg01(png, {}, good);
    struct Case {
        const char* Name;
        // The image length sits at byte 8, the mask length at byte 12 and the payload from byte
        // 16. A 1 at byte 12 claims a mask byte although the file ends with the image.
        std::function<void(std::vector<u8>&)> Break;
    } cases[] = {
        {"image length past the file", [](std::vector<u8>& f) { f[11] = 0x7F; }},
        {"mask length past the file", [](std::vector<u8>& f) { f[12] = 1; }},
        {"payload not an image", [](std::vector<u8>& f) { f[16] ^= 0x55; }},
        {"payload cut short", [](std::vector<u8>& f) {
             f.erase(f.end() - 20, f.end());
             // The stored length shrinks by the same 20 bytes, so the lengths agree with the file
             // and it is the image decoder that meets the missing end.
             f[8] = u8(f[8] - 20);
         }},
        {"short head", [](std::vector<u8>& f) { f.erase(f.begin() + 12, f.end()); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> broken = good;
        c.Break(broken);
        CgHolder cg;
        EXPECT_FALSE(DecodeCg01(cg.get(), broken.data(), broken.size())) << c.Name;
        // A failed decode leaves the holder empty, not with a half-built picture.
        EXPECT_EQ(cg->Block, nullptr) << c.Name;
    }
}

TEST(CgFile, LoadersDispatchAndName)
{
    TempDir dir;
    // The pack opens with 100 filler bytes, so its members start at non-zero offsets and offset 0
    // holds neither magic.
    std::vector<u8> cg00, cg01, png, pack(100, 0xAA);
    BuildCg00(MakeImage(3, 2, Coded), nullptr, 0, 0, cg00);
    PlatImage img = MakeImage(3, 2, Coded);
    ASSERT_TRUE(PlatEncodePng(3, 2, img.Bgr.data(), img.Stride, nullptr, png));
    BuildCg01(png, {}, cg01);
    size_t at00 = pack.size();
    pack.insert(pack.end(), cg00.begin(), cg00.end());
    size_t at01 = pack.size();
    pack.insert(pack.end(), cg01.begin(), cg01.end());
    WriteBytesFile(dir / "a.g00", cg00);
    WriteBytesFile(dir / "b.g01", cg01);
    WriteBytesFile(dir / "pack.dat", pack);

    CgHolder cg;
    // Size 0 means the whole file, and the picture takes the file's name without its folder.
    ASSERT_TRUE(LoadCgFile(cg.get(), dir / "a.g00", 0, 0));
    EXPECT_STREQ(cg->FileName, "a.g00");
    EXPECT_EQ(CgBackingOf(cg.Cg), CgBacking::BlockCg);
    ASSERT_TRUE(LoadCgFile(cg.get(), dir / "b.g01", 0, 0));
    EXPECT_STREQ(cg->FileName, "b.g01");
    EXPECT_EQ(CgBackingOf(cg.Cg), CgBacking::GdipCg);
    // A member read by offset and size gets no name, and the name left from the file loaded before
    // is cleared.
    ASSERT_TRUE(LoadCgFile(cg.get(), dir / "pack.dat", at00, u32(cg00.size())));
    EXPECT_EQ(cg->FileName, nullptr);
    EXPECT_EQ(PixelAt(cg.Cg, 2, 1), Coded(2, 1));
    ASSERT_TRUE(LoadCgFile(cg.get(), dir / "pack.dat", at01, u32(cg01.size())));
    EXPECT_EQ(PixelAt(cg.Cg, 2, 1), Coded(2, 1));
    // A member size past the end of the file, another magic, a missing file.
    EXPECT_FALSE(LoadCgFile(cg.get(), dir / "pack.dat", at01, u32(cg01.size() + 1)));
    EXPECT_FALSE(LoadCgFile(cg.get(), dir / "pack.dat", 0, 10));
    EXPECT_FALSE(LoadCgFile(cg.get(), dir / "missing", 0, 0));
    EXPECT_EQ(cg->Block, nullptr);
}

// Through a handle, size 0 is not short for the whole file as it is in LoadCgFile. It is refused
// before the old picture is released, whereas a failed decode leaves the holder empty.
TEST(CgFile, SizeZeroThroughAHandleKeepsThePicture)
{
    TempDir dir;
    std::vector<u8> cg00;
    BuildCg00(MakeImage(3, 2, Coded), nullptr, 0, 0, cg00);
    WriteBytesFile(dir / "a.g00", cg00);
    PlatFileHandle f;
    ASSERT_TRUE(PlatOpenRead(dir / "a.g00", f));
    CgHolder cg;
    MakeCg(cg.get(), 1, 1, Coded);
    EXPECT_FALSE(LoadCg00At(cg.get(), f, 0, 0));
    EXPECT_NE(cg->Block, nullptr);
    // The same handle still works after the refusal, with the offset and the true size given.
    EXPECT_TRUE(LoadCgFromHandle(cg.get(), f, 0, u32(cg00.size())));
    EXPECT_EQ(PixelAt(cg.Cg, 1, 1), Coded(1, 1));
    // The test opened the handle and closes it itself; the loaders only read through it.
    PlatClose(f);
}
