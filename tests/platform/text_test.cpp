// CP932 conversion at the platform's edge.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/plat_text.h"

TEST(Cp932, ConvertsBothWays)
{
    struct Case {
        const char* Utf8;
        const char* Cp932;
    } cases[] = {
        {"abc", "abc"},
        {"テスト", "\x83\x65\x83\x58\x83\x67"},
        {"表", "\x95\x5C"},      // second byte is a backslash
        {"①", "\x87\x40"},       // NEC extension, missing from plain Shift-JIS
        {"￥", "\x81\x8F"},
        {"ｱ", "\xB1"},           // half-width katakana
    };
    for (const Case& c : cases) {
        std::string cp, back;
        EXPECT_TRUE(Utf8ToCp932(c.Utf8, cp)) << c.Utf8;
        EXPECT_EQ(cp, c.Cp932) << c.Utf8;
        EXPECT_TRUE(Cp932ToUtf8(cp, back)) << c.Utf8;
        EXPECT_EQ(back, c.Utf8);
    }
}

TEST(Cp932, BadBytesBecomeQuestionMarks)
{
    std::string out;
    EXPECT_FALSE(Cp932ToUtf8("a\x82", out)); // a lead byte cut at the end
    EXPECT_EQ(out, "a?");
    EXPECT_FALSE(Cp932ToUtf8("\x85\x40z", out)); // an unassigned double-byte code
    EXPECT_EQ(out, "?z");
    EXPECT_FALSE(Utf8ToCp932("a\xF0\x9F\x98\x80" "b", out)); // an emoji has no CP932 form
    EXPECT_EQ(out, "a?b");
}

TEST(Cp932, FoldingLeavesSecondBytesAlone)
{
    // 0x83 0x41 is katakana "ア": its second byte is an 'A' and stays.
    EXPECT_EQ(FoldCp932("ABC\x83\x41Z"), "abc\x83\x41z");
    EXPECT_EQ(FoldUtf8("ABCテZ"), "abcテz");
}

TEST(Cp932, MessageTextConvertsOnce)
{
    static const CpText text{"初期化"};
    const char* a = text.Cp();
    EXPECT_STREQ(a, "\x8F\x89\x8A\xFA\x89\xBB");
    EXPECT_EQ(a, text.Cp());
}

TEST(Cp932, AppendingIsBoundedAndNeverSplitsACharacter)
{
    const std::string kan = Cp932FromUtf8("漢"); // two bytes
    struct Case {
        const char* Name;
        std::string Start;
        std::string Added;
        size_t Size;
        std::string Result;
    } cases[] = {
        {"it fits", "ab", "cd", 8, "abcd"},
        {"cut after an ASCII byte", "ab", "cdefgh", 5, "abcd"},
        {"a character that would lose its second byte", "abc", kan + kan, 7, "abc" + kan},
        {"a character that ends the room exactly", "ab", kan + kan, 7, "ab" + kan + kan},
        {"no room left", "abcd", "e", 5, "abcd"},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.Size, 'X');
        std::memcpy(buf.data(), c.Start.c_str(), c.Start.size() + 1);
        size_t n = AppendFormatCp932(buf.data(), buf.size(), "%s", c.Added.c_str());
        EXPECT_EQ(std::string(buf.data()), c.Result) << c.Name;
        EXPECT_EQ(n, c.Result.size()) << c.Name;
    }
}
