// The half-width to full-width table: the printable ASCII characters and the
// half-width katakana, each with its full-width CP932 form.
#include "zenkaku.h"

#include <array>
#include <string>

#include "../platform/plat_text.h"
#include "../platform/plat_types.h"

namespace {

// Source characters in table order, and their full-width forms in the same
// order. The double quote becomes ″, the apostrophe ’, the backslash ￥, the
// grave accent ｀ and the space the ideographic space.
constexpr char kHalfWidth[] =
    "0123456789-+ !\"#$%&'()*,./:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB"
    "\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6"
    "\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF";
constexpr const char* kFullWidth =
    "０１２３４５６７８９－＋　！″＃＄％＆’（）＊，．／：；＜＝＞？＠"
    "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿｀"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～"
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
    "タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr size_t kTableEntries = 158;
static_assert(sizeof kHalfWidth - 1 == kTableEntries);

struct ZenkakuTable {
    std::array<u16, 256> Full{}; // 0: not in the table
};

const ZenkakuTable& Table()
{
    static const ZenkakuTable table = [] {
        ZenkakuTable t;
        std::string full = Cp932FromUtf8(kFullWidth);
        if (full.size() != 2 * kTableEntries) return t;
        // The first entry of a byte wins.
        for (size_t i = kTableEntries; i-- > 0;)
            t.Full[u8(kHalfWidth[i])] = u16(u8(full[2 * i]) << 8 | u8(full[2 * i + 1]));
        return t;
    }();
    return table;
}

} // namespace

int HankakuToZenkaku(const char* src, char out[2])
{
    u8 b = u8(src[0]);
    if (IsCp932Lead(b) && src[1] != 0) {
        out[0] = src[0];
        out[1] = src[1];
        return 2;
    }
    u16 full = IsCp932Lead(b) ? 0 : Table().Full[b];
    if (full == 0) {
        out[0] = 0;
        return 0;
    }
    out[0] = char(full >> 8);
    out[1] = char(full & 0xFF);
    return 1;
}
