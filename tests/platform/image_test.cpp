// The image decoder against damaged PNG payloads: each fails or decodes at
// once, silently, and a failed decode on an engine thread leaves no leak.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "picture_tools.h"
#include "platform/plat_image.h"
#include "platform/plat_thread.h"

namespace {

u32 Coded(u32 x, u32 y) { return 0x10000u * (1 + y) + 0x100u * (1 + x) + 7; }

// A 4 x 3 PNG with a text chunk before the pixels, the place where a bad
// length used to send the reader past the end for ever.
std::vector<u8> PngWithText(PlatImage& img)
{
    img = MakeImage(4, 3, Coded);
    std::vector<u8> png;
    EXPECT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png));
    std::string text = "Comment";
    text.push_back('\0');
    text += "made by the tests";
    InsertPngChunk(png, "tEXt", std::vector<u8>(text.begin(), text.end()));
    return png;
}

const size_t kText = 33; // the inserted chunk's length field

} // namespace

TEST(ImageDecode, DamagedPngPayloads)
{
    PlatImage img;
    const std::vector<u8> good = PngWithText(img);
    struct Case {
        const char* Name;
        std::function<void(std::vector<u8>&)> Damage;
        bool Decodes;
    } cases[] = {
        {"whole", [](std::vector<u8>&) {}, true},
        {"text chunk length past the end", [](std::vector<u8>& f) { f[kText + 2] ^= 0x10; }, false},
        {"text chunk length one too long", [](std::vector<u8>& f) { f[kText + 3] += 1; }, false},
        {"text chunk CRC broken", [](std::vector<u8>& f) { f[kText + 8 + 25 + 1] ^= 0x01; }, false},
        {"header CRC broken", [](std::vector<u8>& f) { f[29] ^= 0x80; }, false},
        {"header size field flipped", [](std::vector<u8>& f) { f[19] ^= 0x02; }, false},
        {"cut inside the pixel data", [](std::vector<u8>& f) { f.erase(f.end() - 20, f.end()); }, false},
        {"cut inside the text chunk", [](std::vector<u8>& f) { f.resize(kText + 20); }, false},
        // The chunks after the pixels are not needed: the picture is whole.
        {"end chunk CRC broken", [](std::vector<u8>& f) { f[f.size() - 1] ^= 0x01; }, true},
    };
    for (const Case& c : cases) {
        std::vector<u8> png = good;
        c.Damage(png);
        PlatImage out;
        testing::internal::CaptureStderr();
        bool ok = PlatDecodeImage(png.data(), png.size(), out, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.Name;
        ASSERT_EQ(ok, c.Decodes) << c.Name;
        if (ok) {
            EXPECT_EQ(out.Bgr, img.Bgr) << c.Name;
        } else {
            EXPECT_TRUE(out.Bgr.empty()) << c.Name;
        }
    }
}

// A decode that fails on a thread of the engine (not one SDL started) leaves
// SDL's error text behind; the thread frees it as it ends (LeakSanitizer
// catches it otherwise).
TEST(ImageDecode, FailedDecodeOnAnEngineThreadLeavesNoLeak)
{
    ASSERT_TRUE(PlatImageInit());
    std::vector<u8> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x04, 0x00, 0x04, 0x03};
    std::atomic<bool> failed{false};
    ASSERT_TRUE(PlatStartThread("image test", [&] {
        PlatImage out;
        failed = !PlatDecodeImage(jpeg.data(), jpeg.size(), out, false);
    }));
    ASSERT_TRUE(PlatJoinThreads(10000, nullptr));
    EXPECT_TRUE(failed);
}

// GIF streams are walked up to the end of the first image's data before the
// decoder sees them: a block chain that runs past the end, or a code size no
// LZW stream has, is refused; a whole stream decodes.
TEST(ImageDecode, DamagedGifStreams)
{
    // 2 x 1, a two-colour table, the pixels 0 and 1 as the codes clear, 0,
    // 1, end at three bits each.
    const std::vector<u8> head = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                  0x30, 0x20, 0x10, 0x60, 0x50, 0x40};
    const std::vector<u8> image = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    const std::vector<u8> comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    auto join = [](std::initializer_list<std::vector<u8>> parts) {
        std::vector<u8> out;
        for (const std::vector<u8>& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const size_t codeSize = head.size() + 10;
    struct Case {
        const char* Name;
        std::vector<u8> Gif;
        bool Decodes;
    } cases[] = {
        {"whole", join({head, image}), true},
        {"a comment before the image", join({head, comment, image}), true},
        {"no trailer", join({head, std::vector<u8>(image.begin(), image.end() - 1)}), true},
        {"cut inside the image data", join({head, std::vector<u8>(image.begin(), image.end() - 3)}), false},
        {"data chain without its end", join({head, std::vector<u8>(image.begin(), image.end() - 2)}), false},
        {"comment longer than the stream", join({head, {0x21, 0xFE, 40, 'a'}}), false},
        {"code size 0", [&] { auto g = join({head, image}); g[codeSize] = 0; return g; }(), false},
        {"code size 12", [&] { auto g = join({head, image}); g[codeSize] = 12; return g; }(), false},
        {"no image", join({head, comment, {0x3B}}), false},
    };
    for (const Case& c : cases) {
        PlatImage out;
        bool ok = PlatDecodeImage(c.Gif.data(), c.Gif.size(), out, false);
        ASSERT_EQ(ok, c.Decodes) << c.Name;
        if (!ok) continue;
        ASSERT_EQ(out.Width, 2u) << c.Name;
        ASSERT_EQ(out.Height, 1u) << c.Name;
        EXPECT_EQ(std::vector<u8>(out.Bgr.begin(), out.Bgr.begin() + 6), (std::vector<u8>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}))
            << c.Name;
    }
}
