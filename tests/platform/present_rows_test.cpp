// The headless renderer's software present, drawn row by row, against the
// pixel-by-pixel form it replaced (tests/support keeps it as the reference):
// bars in a colour and the strip inside the game rectangle in another or a
// tiled pattern, the picture copied or stretched by
// nearest samples, targets past the client's edges, a picture narrower than
// the texture, and clients that grow and shrink between presents; and the
// present after an upload of part of the texture, which draws only the rows
// that show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/plat_driver.h"
#include "platform/plat_present.h"
#include "platform/plat_window.h"
#include "tests/support/present_reference.h"

namespace {

constexpr u32 kTexW = 64, kTexH = 48;

struct Case {
    const char* Name;
    i32 ClientW, ClientH;
    Rect Target;
    Rect Game; // where the strip lies; empty: bars all round
    u32 SourceW, SourceH;
    bool Pattern, Skip;
};

const Case kCases[] = {
    {"1:1 centred", 100, 80, {18, 16, 82, 64}, {}, kTexW, kTexH, false, false},
    {"1:1 past the left and top edges", 60, 50, {-5, -3, 59, 45}, {}, kTexW, kTexH, false, false},
    {"1:1 wide, stretched in height only", 70, 100, {3, 2, 67, 99}, {}, kTexW, kTexH, false, false},
    {"stretched up by an uneven factor", 150, 100, {5, 2, 145, 98}, {}, kTexW, kTexH, false, false},
    {"shrunk", 50, 40, {4, 3, 44, 33}, {}, kTexW, kTexH, false, false},
    {"stretched past every edge", 64, 48, {-10, -7, 90, 70}, {}, kTexW, kTexH, false, false},
    {"a picture narrower than the texture, pattern border", 120, 90, {30, 20, 80, 60}, {20, 10, 90, 70}, 50, 40, true, false},
    {"pattern border, stretched", 131, 77, {7, 5, 107, 72}, {4, 2, 112, 75}, 50, 40, true, false},
    {"a source larger than the texture is cut to it", 90, 70, {10, 10, 74, 58}, {}, 200, 100, false, false},
    {"drawing skipped, pattern shown", 80, 60, {10, 10, 74, 58}, {5, 5, 75, 55}, kTexW, kTexH, true, true},
    {"an empty target", 80, 60, {10, 10, 10, 58}, {}, kTexW, kTexH, false, false},
    {"a target wholly outside", 80, 60, {90, 10, 154, 58}, {}, kTexW, kTexH, false, false},
    {"one column", 1, 60, {0, 0, 1, 60}, {}, kTexW, kTexH, false, false},
    {"a shaken picture: the strip in its colour, the bars outside the game", 100, 80, {22, 19, 86, 67}, {18, 16, 82, 64}, kTexW, kTexH, false, false},
    {"a shaken picture: the strip tiled, the bars outside the game", 100, 80, {12, 10, 76, 58}, {18, 16, 82, 64}, kTexW, kTexH, true, false},
    {"one row, pattern", 70, 1, {-3, 0, 67, 1}, {-3, 0, 70, 1}, kTexW, kTexH, true, false},
};

// The texture's bytes: rows as uploaded, every byte different nearby.
std::vector<u8> Picture()
{
    std::vector<u8> pic(size_t(kTexW) * kTexH * 3);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<u8>(i * 7 + i / 193);
    return pic;
}

void SetClient(i32 w, i32 h)
{
    Rect o = PlatAdjustWindowRect(Rect{0, 0, w, h}, PlatGetWindowStyle());
    PlatSetWindowPos(100, 100, o.right - o.left, o.bottom - o.top, SWP_NOZORDER);
}

PlatPresentParams Params(const Case& c)
{
    PlatPresentParams p;
    p.Target = c.Target;
    p.SourceW = c.SourceW;
    p.SourceH = c.SourceH;
    p.Border[0] = 0x12;
    p.Border[1] = 0x34;
    p.Border[2] = 0x56;
    p.Game = c.Game;
    p.Strip[0] = 0x65;
    p.Strip[1] = 0x43;
    p.Strip[2] = 0x21;
    p.StripPattern = c.Pattern;
    p.SkipDrawing = c.Skip;
    return p;
}

// The index of the first byte where the client differs from the
// pixel-by-pixel form of a present of tex, or its size when none does.
size_t FirstDifference(const std::vector<u8>& tex, const PlatPresentParams& p)
{
    std::vector<u8> got;
    i32 gw = 0, gh = 0;
    EXPECT_TRUE(PlatPresenterReadClient(got, &gw, &gh));
    std::vector<u8> want = ReferencePresent(tex, kTexW, kTexH, gw, gh, p);
    EXPECT_EQ(got.size(), want.size());
    if (got.size() != want.size()) return 0;
    return size_t(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
}

} // namespace

TEST(PresentRows, MatchesThePixelByPixelForm)
{
    const auto& cases = kCases;
    PlatUseDriver(PlatHeadlessDriver());
    ASSERT_TRUE(PlatCreateMainWindow("present", WS_CAPTION, 0, 0, 100, 80, PlatDefWindowProc));
    std::vector<u8> tex = Picture();
    ASSERT_TRUE(PlatPresenterCreate(PlatPresenterKind::Software, kTexW, kTexH));
    PlatPresenterUpload(tex.data(), kTexW * 3, kTexW, kTexH, Rect{0, 0, i32(kTexW), i32(kTexH)});
    // One presenter for every case, so that each client size follows
    // another and nothing of the last client may show through.
    for (const Case& c : cases) {
        SetClient(c.ClientW, c.ClientH);
        i32 cw, ch;
        PlatClientSize(&cw, &ch);
        ASSERT_EQ(cw, c.ClientW) << c.Name;
        ASSERT_EQ(ch, c.ClientH) << c.Name;
        PlatPresentParams p = Params(c);
        ASSERT_TRUE(PlatPresenterPresent(p)) << c.Name;
        std::vector<u8> got;
        i32 gw = 0, gh = 0;
        ASSERT_TRUE(PlatPresenterReadClient(got, &gw, &gh)) << c.Name;
        EXPECT_EQ(gw, cw) << c.Name;
        EXPECT_EQ(gh, ch) << c.Name;
        std::vector<u8> want = ReferencePresent(tex, kTexW, kTexH, cw, ch, p);
        ASSERT_EQ(got.size(), want.size()) << c.Name;
        size_t at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
        EXPECT_EQ(at, got.size()) << c.Name << ": first difference at pixel " << at / 3;
    }
    PlatPresenterRelease();
    PlatDestroyMainWindow();
    PlatResetMessageQueue();
}

// A second present with the same target after an upload of a band of the
// texture (the rows a waiting page's icon changes): the client is what a
// whole present of the new texture draws, in every layout of the table; a
// present with nothing uploaded keeps it.
TEST(PresentRows, AfterAPartialUploadMatchesThePixelByPixelForm)
{
    struct Band {
        const char* Name;
        Rect Area; // picture rows from the top
    } bands[] = {
        {"a band in the middle", {5, 10, 30, 21}},
        {"the top row", {0, 0, i32(kTexW), 1}},
        {"the bottom rows", {40, kTexH - 3, i32(kTexW), i32(kTexH)}},
    };
    PlatUseDriver(PlatHeadlessDriver());
    ASSERT_TRUE(PlatCreateMainWindow("present", WS_CAPTION, 0, 0, 100, 80, PlatDefWindowProc));
    for (const Case& c : kCases)
        for (const Band& b : bands) {
            std::vector<u8> tex = Picture();
            ASSERT_TRUE(PlatPresenterCreate(PlatPresenterKind::Software, kTexW, kTexH));
            PlatPresenterUpload(tex.data(), kTexW * 3, kTexW, kTexH, Rect{0, 0, i32(kTexW), i32(kTexH)});
            SetClient(c.ClientW, c.ClientH);
            PlatPresentParams p = Params(c);
            ASSERT_TRUE(PlatPresenterPresent(p)) << c.Name;
            // The band's rows in the buffer, which keeps the picture bottom-up.
            for (i32 y = b.Area.top; y < b.Area.bottom; ++y)
                for (i32 x = b.Area.left; x < b.Area.right; ++x)
                    for (int k = 0; k < 3; ++k) tex[(size_t(kTexH - 1 - y) * kTexW + x) * 3 + k] ^= 0xA5;
            PlatPresenterUpload(tex.data(), kTexW * 3, kTexW, kTexH, b.Area);
            ASSERT_TRUE(PlatPresenterPresent(p)) << c.Name;
            size_t at = FirstDifference(tex, p);
            EXPECT_EQ(at, size_t(c.ClientW) * c.ClientH * 3) << c.Name << ", " << b.Name << ": first difference at pixel " << at / 3;
            ASSERT_TRUE(PlatPresenterPresent(p)) << c.Name;
            at = FirstDifference(tex, p);
            EXPECT_EQ(at, size_t(c.ClientW) * c.ClientH * 3) << c.Name << ", " << b.Name << ", presented again: first difference at pixel " << at / 3;
        }
    PlatPresenterRelease();
    PlatDestroyMainWindow();
    PlatResetMessageQueue();
}
