// Character class tables of the line-start rules, built once from their
// characters written out in UTF-8.
#include "text_rules.h"

#include <array>
#include <string>

#include "../platform/plat_text.h"

namespace {

// Sorts a CP932 character into line-start classes by table lookup. The lists below are converted
// from UTF-8 once, on the first lookup, into flag tables for single and double bytes; the public
// tests each fetch a character's flags and check one bit. The flags combine, since a character may
// stand in several lists.
enum : u8 { kOpening = 1, kForbidden = 2, kClosing = 4, kHanging = 8 };

struct ClassList {
    const char* Utf8;
    u8 Flags;
};
// A character's flags add up over the lists: 」 is in the forbidden and the closing list, so it
// gets 2 | 4 = 6.
const ClassList kClassLists[] = {
    {"「『（【｛［〈《”’＜≪｢([<{\"'", kOpening},
    {"。、！？：；」』）】｝］〉》”’〟～ー…‥・．，ぁぃぅぇぉっゃゅょゎァィゥェッォャュョヮヵヶ♪＞≫", kForbidden},
    {"ﾞﾟ｡､!?:;｣)]>}'ｰ･.,ｧｨｩｪｫｯｬｭｮ\"", kForbidden},
    {"」』）】｝］〉》”’", kClosing},
    {"＞≫", kHanging},
};

struct ClassTable {
    std::array<u8, 256> Single{};
    std::array<u8, 65536> Double{};
};

const ClassTable& Table()
{
    static const ClassTable table = [] {
        ClassTable t;
        for (const ClassList& list : kClassLists) {
            std::string cp = Cp932FromUtf8(list.Utf8);
            for (size_t i = 0; i < cp.size(); ++i) {
                u8 b = u8(cp[i]);
                // The trail byte is consumed with its lead, as it could otherwise set flags for an
                // unrelated single-byte character.
                if (IsCp932Lead(b) && i + 1 < cp.size()) {
                    t.Double[size_t(b) << 8 | u8(cp[i + 1])] |= list.Flags;
                    ++i;
                } else {
                    t.Single[b] |= list.Flags;
                }
            }
        }
        return t;
    }();
    return table;
}

// The class flags of the character and whether it is double-byte.
u8 ClassOf(const char* ch, bool* isDouble)
{
    *isDouble = false;
    if (!ch || !ch[0]) return 0;
    // Reading the second byte is within the string because the first is not its terminator; a lead
    // byte cut off by the end is looked up as a single byte.
    u8 b0 = u8(ch[0]), b1 = u8(ch[1]);
    if (IsCp932Lead(b0) && b1 != 0) {
        *isDouble = true;
        return Table().Double[size_t(b0) << 8 | b1];
    }
    return Table().Single[b0];
}

} // namespace

bool IsOpeningBracket(const char* ch)
{
    bool db;
    return (ClassOf(ch, &db) & kOpening) != 0;
}

u8 LineStartWeight(const char* ch)
{
    bool db;
    if (!(ClassOf(ch, &db) & kForbidden)) return 0;
    return db ? 2 : 1;
}

bool IsClosingBracket(const char* ch)
{
    bool db;
    return (ClassOf(ch, &db) & kClosing) != 0;
}

bool IsAlwaysHanging(const char* ch)
{
    bool db;
    return (ClassOf(ch, &db) & kHanging) != 0;
}
