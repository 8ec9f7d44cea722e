// Character classes of the line-start rules.
#include <gtest/gtest.h>

#include "gfx/text_rules.h"
#include "platform/plat_text.h"

namespace {

// Each character of a UTF-8 list as its CP932 bytes.
std::vector<std::string> Chars(const char* utf8)
{
    std::string cp = Cp932FromUtf8(utf8);
    std::vector<std::string> out;
    for (size_t i = 0; i < cp.size();) {
        size_t n = IsCp932Lead(u8(cp[i])) ? 2 : 1;
        out.push_back(cp.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

TEST(TextRules, CharacterClasses)
{
    struct Case {
        const char* Chars;
        bool Opening;
        u8 Weight;
        bool Closing;
        bool Hanging;
    } cases[] = {
        {"「『（【｛［〈《＜≪", true, 0, false, false},
        {"｢([<{", true, 0, false, false},
        {"”’", true, 2, true, false},
        {"\"'", true, 1, false, false},
        {"。、！？：；〟～ー…‥・．，ぁぃぅぇぉっゃゅょゎァィゥェッォャュョヮヵヶ♪", false, 2, false, false},
        {"」』）】｝］〉》", false, 2, true, false},
        {"＞≫", false, 2, false, true},
        {"ﾞﾟ｡､!?:;｣)]>},ｰ･.ｧｨｩｪｫｯｬｭｮ", false, 1, false, false},
        {"あ漢Aa0 -ｱ￥＼", false, 0, false, false},
    };
    for (const Case& c : cases)
        for (const std::string& ch : Chars(c.Chars)) {
            std::string name = Utf8FromCp932(ch);
            EXPECT_EQ(IsOpeningBracket(ch.c_str()), c.Opening) << name;
            EXPECT_EQ(LineStartWeight(ch.c_str()), c.Weight) << name;
            EXPECT_EQ(IsClosingBracket(ch.c_str()), c.Closing) << name;
            EXPECT_EQ(IsAlwaysHanging(ch.c_str()), c.Hanging) << name;
        }
    // A lead byte cut by the end of the string is a single byte of no class.
    EXPECT_EQ(LineStartWeight("\x81"), 0);
    EXPECT_EQ(LineStartWeight(""), 0);
    EXPECT_FALSE(IsOpeningBracket(nullptr));
}
