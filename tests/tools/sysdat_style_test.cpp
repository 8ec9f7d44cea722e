// The style fields of the system.dat text form: each lands at its offset in
// its record of block B or C, and bad names and values are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "base/config.h"
#include "sysdat_text.h"

namespace {

// Runs one-line system.dat texts through SysDatFromText and compares either the resulting image
// bytes or the error text. The offsets assume that block B starts right after the configuration
// block and that block C follows kStyleCount message window records. Both tests are tables of
// cases, and each case starts with an empty image and error string, so no case depends on another.
constexpr size_t kBlockB = kSysConfigSize;
constexpr size_t kBlockC = kSysConfigSize + kStyleCount * kMsgWndRecSize;

} // namespace

TEST(SysDatStyles, FieldsLieAtTheirOffsets)
{
    struct Case {
        const char* Line;
        size_t Offset;     // in the file
        // Numbers are expected low byte first: 0x1234 gives 34 12, and -2 gives FE FF. Colours are
        // written red, green, blue but stored blue first, so 1, 2, 3 becomes 3, 2, 1. Text cases
        // include the closing zero.
        std::vector<u8> Bytes;
    } cases[] = {
        {"MsgWndTable[0].BgOn = 1", kBlockB + 0x000, {1}},
        {"MsgWndTable[0].FrameY = -2", kBlockB + 0x004, {0xFE, 0xFF}},
        {"MsgWndTable[1].TextW = 0x1234", kBlockB + kMsgWndRecSize + 0x00A, {0x34, 0x12}},
        {"MsgWndTable[0].FrameFile = waku.cg", kBlockB + 0x016, {'w', 'a', 'k', 'u', '.', 'c', 'g', 0}},
        {"MsgWndTable[0].NameFontNo = 3", kBlockB + 0x11A, {3, 0}},
        {"MsgWndTable[19].NameFixedW = 1", kBlockB + 19 * kMsgWndRecSize + 0x136, {1}},
        {"MsgWndTable[0].NameFrameFile = 名前", kBlockB + 0x137, {0x96, 0xBC, 0x91, 0x4F, 0}},
        {"SelWndTable[0].LayoutMode = 4", kBlockC + 0x000, {4}},
        {"SelWndTable[0].TextColor = 1, 2, 3", kBlockC + 0x004, {3, 2, 1}},
        {"SelWndTable[2].AnchorY = 300", kBlockC + 2 * kSelWndRecSize + 0x020, {0x2C, 0x01}},
        {"SelWndTable[0].SelFrameFile = a", kBlockC + 0x126, {'a', 0}},
        {"SelWndTable[0].SelFrameFileRead = b", kBlockC + 0x32E, {'b', 0}},
    };
    for (const Case& c : cases) {
        std::vector<u8> image;
        std::string error;
        ASSERT_TRUE(SysDatFromText(std::string(c.Line) + "\n", image, error)) << c.Line << ": " << error;
        // The size has to be right before the next check, which forms iterators at c.Offset and
        // would otherwise leave the vector.
        ASSERT_EQ(image.size(), kSystemDatSize);
        EXPECT_EQ(std::vector<u8>(image.begin() + c.Offset, image.begin() + c.Offset + c.Bytes.size()), c.Bytes)
            << c.Line;
    }
}

TEST(SysDatStyles, BadLinesAreRefused)
{
    // Index 20 is refused while the test above accepts 19, which pins the last valid record.
    struct Case {
        const char* Line;
        const char* Error;
    } cases[] = {
        {"MsgWndTable[20].TextX = 1", "line 1: unknown field MsgWndTable[20].TextX"},
        {"MsgWndTable[x].TextX = 1", "line 1: unknown field MsgWndTable[x].TextX"},
        {"SelWndTable[0].TextX = 1", "line 1: unknown field SelWndTable[0].TextX"},
        {"MsgWndTable[0].TextW = -1", "line 1: not a number for MsgWndTable[0].TextW: -1"},
        {"MsgWndTable[0].BgOn = 256", "line 1: not a number for MsgWndTable[0].BgOn: 256"},
        {"SelWndTable[0].TextColor = 1, 2", "line 1: colour for SelWndTable[0].TextColor must be \"red, green, blue\""},
    };
    for (const Case& c : cases) {
        std::vector<u8> image;
        std::string error;
        EXPECT_FALSE(SysDatFromText(std::string(c.Line) + "\n", image, error)) << c.Line;
        EXPECT_EQ(error, c.Error) << c.Line;
    }
}
