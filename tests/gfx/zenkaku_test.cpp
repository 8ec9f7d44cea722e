// HankakuToZenkaku: the half-width to full-width table.
#include <gtest/gtest.h>

#include <set>

#include "gfx/zenkaku.h"
#include "platform/plat_text.h"

TEST(Zenkaku, ConvertsOneCharacter)
{
    struct Case {
        const char* Half; // UTF-8
        const char* Full; // UTF-8; "" for none
        int Result;
    } cases[] = {
        {"A", "Ａ", 1},  {"z", "ｚ", 1},  {"0", "０", 1},  {"9", "９", 1},  {"-", "－", 1},  {"+", "＋", 1},
        {"~", "～", 1},  {"{", "｛", 1},  {"@", "＠", 1},  {" ", "　", 1},  {"\"", "″", 1}, {"'", "’", 1},
        {"\\", "￥", 1}, {"`", "｀", 1},  {"｡", "。", 1},  {"｢", "「", 1},  {"｣", "」", 1},  {"､", "、", 1},
        {"･", "・", 1},  {"ｰ", "ー", 1},  {"ﾞ", "゛", 1},  {"ﾟ", "゜", 1},  {"ｦ", "ヲ", 1},  {"ｱ", "ア", 1},
        {"ﾝ", "ン", 1},  {"漢", "漢", 2}, {"Ａ", "Ａ", 2}, {"\n", "", 0},   {"\x7F", "", 0}, {"", "", 0},
    };
    for (const Case& c : cases) {
        std::string half = Cp932FromUtf8(c.Half);
        char out[2] = {'x', 'x'};
        EXPECT_EQ(HankakuToZenkaku(half.c_str(), out), c.Result) << c.Half;
        if (c.Result == 0) {
            EXPECT_EQ(out[0], 0) << c.Half;
            continue;
        }
        EXPECT_EQ(std::string(out, 2), Cp932FromUtf8(c.Full)) << c.Half;
    }
}

// Every printable ASCII byte and every half-width katakana byte is in the
// table, each with a distinct double-byte form; no other single byte is.
TEST(Zenkaku, TableCoversExactlyThePrintableBytes)
{
    std::set<std::string> forms;
    for (int b = 1; b < 256; ++b) {
        char src[2] = {char(b), 0};
        char out[2] = {};
        int r = HankakuToZenkaku(src, out);
        bool printable = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
        if (IsCp932Lead(u8(b))) {
            EXPECT_EQ(r, 0) << b; // a lead byte cut by the end of the string
        } else if (printable) {
            EXPECT_EQ(r, 1) << b;
            EXPECT_TRUE(IsCp932Lead(u8(out[0]))) << b;
            forms.insert(std::string(out, 2));
        } else {
            EXPECT_EQ(r, 0) << b;
        }
    }
    EXPECT_EQ(forms.size(), 158u);
}
