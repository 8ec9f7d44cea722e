// system.dat: fields at their offsets through the writer and the reader.
#include <gtest/gtest.h>

#include <cstring>

#include "base/config.h"
#include "base/engine_constants.h"
#include "sysdat_text.h"
#include "tests/support/test_game.h"

namespace {

// Builds a settings image from text lines and checks it from both sides: bytes are compared at
// fixed offsets, then the image is parsed back into records. Numbers are picked out of the bytes
// directly, not through the reader, so a mistake shared by writer and reader still shows. A failed
// conversion is reported here without stopping the test, so the table test checks the size before
// it indexes. Later tests damage a good image by hand, or give the writer lines it must refuse.
std::vector<u8> Image(const std::string& text)
{
    std::vector<u8> image;
    std::string error;
    EXPECT_TRUE(SysDatFromText(text, image, error)) << error;
    return image;
}

// Goes from the highest byte down, so the first byte in the file ends up lowest: 00 05 at 0x212
// gives 5, then 5 * 256 + 0 = 1280. The result holds 32 bits, so n may be 4 at most.
u32 Le(const std::vector<u8>& b, size_t off, size_t n)
{
    u32 v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | b[off + i];
    return v;
}

} // namespace

TEST(SystemDat, FieldsLieAtTheirOffsets)
{
    struct Case {
        const char* Line;
        size_t Offset;
        size_t Width; // bytes compared as a little-endian number, 0 for text
        // For a colour this is red, green, blue from the high byte down: "1, 2, 3" is 0x010203 and
        // lies in the file as 03 02 01.
        u32 Value;
        // Expected bytes in CP932, while Line is UTF-8, so these rows also check the conversion.
        const char* Text;
    } cases[] = {
        {"SaveStamp = 0x12345678", 0x000, 4, 0x12345678, nullptr},
        {"SysModeNo = 7", 0x004, 4, 7, nullptr},
        {"SysLanguage = 1", 0x008, 1, 1, nullptr},
        {"GameTitle = 題名", 0x009, 0, 0, "\x91\xE8\x96\xBC"},
        {"GameIdText = idtext", 0x10D, 0, 0, "idtext"},
        {"GameScreenW = 1280", 0x212, 2, 1280, nullptr},
        {"GameScreenH = 720", 0x214, 2, 720, nullptr},
        {"DIKazu = 1000", 0x218, 4, 1000, nullptr},
        {"STKazu = 6", 0x22C, 4, 6, nullptr},
        {"ObjKazu = 300", 0x230, 4, 300, nullptr},
        {"ObjStockC = 250", 0x24C, 4, 250, nullptr},
        {"ScenarioFolder = scene", 0x250, 0, 0, "scene"},
        {"GlobalDataName = global.dat", 0xB74, 0, 0, "global.dat"},
        {"GameEndAsk = 1", 0xC78, 1, 1, nullptr},
        {"GameEndHandler.SeenNo = 42", 0xC7A, 2, 42, nullptr},
        {"GameEndHandler.Label = end", 0xC7C, 0, 0, "end"},
        {"FullScreenHandler.SeenNo = -1", 0xD80, 4, 0xFFFFFFFF, nullptr},
        {"WindowModeHandler.Label = wm", 0xE8C, 0, 0, "wm"},
        {"FontFace = ＭＳ ゴシック", 0xF90, 0, 0, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"},
        {"GameFontTable[0].Height = 24", 0x1094, 4, 24, nullptr},
        {"GameFontTable[1].ShadowAlpha = 80", 0x1094 + 28 + 20, 1, 80, nullptr},
        {"GameFontTable[49].ShadowColor = 1, 2, 3", 0x1094 + 49 * 28 + 21, 3, 0x010203, nullptr},
        {"NameColorTable.Names[2] = 名前", 0x160C + 100, 0, 0, "\x96\xBC\x91\x4F"},
        {"NameColorTable.Colors[1] = 255, 0, 16", 0x1FD0 + 3, 3, 0xFF0010, nullptr},
        {"TxtDefaultColorInit = 10, 20, 30", 0x2066, 3, 0x0A141E, nullptr},
        {"TxtColorLockInit = 1", 0x2069, 1, 1, nullptr},
        {"MsgWndBgAlphaInit = 128", 0x2070, 1, 128, nullptr},
        {"TextSpeedInit = 30", 0x2074, 2, 30, nullptr},
        {"MsgWndBgLayer = 3", 0x2078, 2, 3, nullptr},
        {"SelLayerEnd = 40", 0x2086, 2, 40, nullptr},
        {"SoundChannelKazu = 8", 0x2088, 2, 8, nullptr},
        {"KoeVolumeKazu = 12", 0x208E, 2, 12, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<u8> image = Image(c.Line);
        ASSERT_EQ(image.size(), kSystemDatSize) << c.Line;
        if (c.Text) {
            // Reads up to the first zero byte, so the row also fails if text runs on past its
            // expected end.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[c.Offset])), c.Text) << c.Line;
        } else if (c.Width == 3) {
            // Colours are stored blue, green, red.
            EXPECT_EQ(image[c.Offset], c.Value & 0xFF) << c.Line;
            EXPECT_EQ(image[c.Offset + 1], (c.Value >> 8) & 0xFF) << c.Line;
            EXPECT_EQ(image[c.Offset + 2], c.Value >> 16) << c.Line;
        } else {
            EXPECT_EQ(Le(image, c.Offset, c.Width), c.Value) << c.Line;
        }
        // The reader gives the value back.
        SysConfigRec back;
        // One array serves all rows, so it still holds the previous row's values when the reader
        // is called. The comparison below therefore also needs the reader to overwrite them.
        static MsgWndRec msg[kStyleCount];
        static SelWndRec sel[kStyleCount];
        ParseSystemDat(image.data(), image.size(), back, msg, sel);
        std::vector<u8> again;
        BuildSystemDat(back, msg, sel, again);
        // Compares whole images, not just the row's field, so a value that the reader drops or
        // puts in a neighbouring field is noticed too.
        EXPECT_EQ(again, image) << c.Line;
    }
}

TEST(SystemDat, KeyCodeIsScrambledAndUnscrambled)
{
    std::vector<u8> image = Image("GameIdText = abcd\nKeyCode = Key-123\n");
    const char* plain = "Key-123";
    for (size_t i = 0; i < 7; ++i) {
        // For i = 0 the sum is 59 + 0 + 49 + 4 = 112 (0x70), the mask 0xF0, and 'K' (0x4B) is
        // stored as 0xBB. At i = 2 the sum 138 wraps to 10, giving the mask 0x8A.
        u8 expect = static_cast<u8>(plain[i]) ^ (0x80 | ((0x3B + 13 * i + 7 * 7 + 4) & 0x7F));
        EXPECT_EQ(image[0x2090 + i], expect) << i;
        // The mask has the top bit set and ASCII has it clear, so no stored key byte can be 0 and
        // be taken for the terminator.
        EXPECT_GE(image[0x2090 + i], 0x80);
    }
    EXPECT_EQ(image[0x2090 + 7], 0);
    SysConfigRec c;
    static MsgWndRec msg[kStyleCount];
    static SelWndRec sel[kStyleCount];
    ParseSystemDat(image.data(), image.size(), c, msg, sel);
    // Parsing leaves the key in its stored form; this separate step turns it back inside the
    // record.
    UnscrambleKeyCode(c);
    EXPECT_STREQ(c.KeyCode, plain);
}

TEST(SystemDat, ShortFileLeavesTheRestZero)
{
    std::vector<u8> image = Image("GameTitle = t\nGameScreenW = 640\nKeyCode = K\n");
    std::vector<u8> shortFile(image.begin(), image.begin() + 0x214 + 1); // cut inside GameScreenH
    // Low byte of the two-byte GameScreenH at 0x214. Its high byte is cut off and must count as 0,
    // which gives 1.
    shortFile.back() = 0x01;
    SysConfigRec c;
    // Stale values here and in msg[3] show that fields past the cut are cleared, not left as they
    // were.
    c.ObjKazu = 99;
    static MsgWndRec msg[kStyleCount];
    static SelWndRec sel[kStyleCount];
    msg[3].FrameY = 7;
    ParseSystemDat(shortFile.data(), shortFile.size(), c, msg, sel);
    EXPECT_STREQ(c.GameTitle, "t");
    EXPECT_EQ(c.GameScreenW, 640);
    EXPECT_EQ(c.GameScreenH, 1); // the byte the file held
    EXPECT_EQ(c.ObjKazu, 0u);
    EXPECT_EQ(c.KeyCode[0], 0);
    EXPECT_EQ(msg[3].FrameY, 0);
}

TEST(SystemDat, TextWithoutTerminatorIsCut)
{
    std::vector<u8> image = Image("GameTitle = x\n");
    // 0x009 + 260 = 0x10D, where GameIdText begins, so no terminator is left inside the field.
    std::memset(&image[0x009], 'A', 260); // GameTitle fills its field
    SysConfigRec c;
    static MsgWndRec msg[kStyleCount];
    static SelWndRec sel[kStyleCount];
    ParseSystemDat(image.data(), image.size(), c, msg, sel);
    // The last of the 260 bytes gives way to the terminator.
    EXPECT_EQ(std::strlen(c.GameTitle), 259u);
    EXPECT_EQ(c.GameIdText[0], 0);
}

TEST(SystemDat, WriterRefusesBadText)
{
    const char* bad[] = {
        "NoSuchField = 1",
        "GameScreenW = 70000",
        "GameScreenW = many",
        "TxtDefaultColorInit = 1, 2",
        "KeyCode = has space",
        "justtext",
    };
    for (const char* line : bad) {
        // Fresh for each line, so a message left by an earlier row cannot satisfy the check for a
        // reason.
        std::vector<u8> image;
        std::string error;
        EXPECT_FALSE(SysDatFromText(line, image, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    std::vector<u8> image;
    std::string error;
    // 260 bytes would fill the field and leave no room for the terminator.
    EXPECT_FALSE(SysDatFromText("GameTitle = " + std::string(260, 'x'), image, error));
}
