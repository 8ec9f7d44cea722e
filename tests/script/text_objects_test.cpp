// The text object commands on the layer bench: the picture a text or a
// number becomes, in a layer or in a CG buffer whose linked layers then show
// it, the overflow reports and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"

namespace {

const char* const kFont = "GameFontTable[0].Height = 16\nGameFontTable[0].Weight = 400\n";

// White 16-pixel text without a shadow in a w x h picture of layer 1.
std::string TextObj(int w, int h, const std::string& text)
{
    return "TextOBJ 1, " + std::to_string(w) + ", " + std::to_string(h) +
           ", 0, 255, 255, 255, 16, 0, 400, 0, 0, 0, 0, 0, 0, \"\", \"" + text + "\"";
}

// The mask bytes of a picture, rows from the top.
std::vector<u8> MaskOf(const CgBuffer& cg)
{
    std::vector<u8> out;
    for (u32 y = 0; y < CgHeight(cg); ++y)
        for (u32 x = 0; x < CgWidth(cg); ++x) out.push_back(CgGetMask(&cg, x, y));
    return out;
}

size_t Drawn(const CgBuffer& cg, u32 x0, u32 y0, u32 x1, u32 y1)
{
    size_t n = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) n += CgGetMask(&cg, x, y) != 0;
    return n;
}

std::string Text(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void FillSlot(u16 slot, u16 w, u16 h, u32 colour)
{
    CgSlot& s = TheCompositor.CgTable[slot];
    ReleaseCgBuffer(&s.Cg);
    MakeCg(&s.Cg, w, h, [colour](u32, u32) { return colour; });
}

TEST(TextObjects, ATextBecomesAFreshTransparentPictureOfItsSize)
{
    struct Case {
        const char* Text;
        size_t MinTop, MinSecondLine; // drawn pixels in rows 0..16 and 16..32 of the left 20 columns
        bool SecondLineEmpty;
    } cases[] = {
        {"", 0, 0, true},
        {"あ", 1, 0, true},
        {"あ\\\\Rあ", 1, 1, false}, // a line break
    };
    for (const Case& c : cases) {
        LayerBench b(kFont);
        EXPECT_TRUE(b.Run(TextObj(40, 40, c.Text)).empty()) << c.Text;
        ObjHalf& h = b.Layer(1).Half[1];
        ASSERT_NE(h.Cg.Block, nullptr) << c.Text;
        EXPECT_EQ(CgWidth(h.Cg), 40u);
        EXPECT_EQ(CgHeight(h.Cg), 40u);
        EXPECT_EQ(Text(h.SrcRect), Text(Rect{0, 0, 40, 40}));
        EXPECT_EQ(Text(h.DestRect), Text(Rect{0, 0, 40, 40}));
        EXPECT_EQ(h.CgSlotNo, kSlotRendered);
        EXPECT_GE(Drawn(h.Cg, 0, 0, 20, 16), c.MinTop) << c.Text;
        if (c.MinTop == 0) {
            EXPECT_EQ(Drawn(h.Cg, 0, 0, 40, 40), 0u) << "transparent";
        }
        if (c.SecondLineEmpty) {
            EXPECT_EQ(Drawn(h.Cg, 0, 17, 40, 40), 0u) << c.Text;
        } else {
            EXPECT_GE(Drawn(h.Cg, 0, 16, 20, 32), c.MinSecondLine) << c.Text;
        }
        EXPECT_EQ(b.Layer(1).Dirty, 1);
    }
}

// The mask of layer 1's new picture after the line (one bench at a time).
std::vector<u8> MaskAfter(const std::string& line)
{
    LayerBench b(kFont);
    b.Run(line);
    return MaskOf(b.Layer(1).Half[1].Cg);
}

TEST(TextObjects, TwoBackslashesDrawOne)
{
    std::vector<u8> one = MaskAfter(TextObj(40, 20, "\\\\"));
    std::vector<u8> two = MaskAfter(TextObj(40, 20, "\\\\\\\\"));
    EXPECT_NE(std::count(one.begin(), one.end(), 0), i64(one.size())) << "a backslash is drawn";
    EXPECT_EQ(one, two) << "one backslash either way";
}

// A text longer than its picture is reported once for the command (a save
// screen's comment from an old or edited save would otherwise open a box
// for every character past the edge); what fitted stays, the rest is cut.
TEST(TextObjects, ATextThatDoesNotFitIsReportedOnceAndCut)
{
    std::string longComment; // 259 bytes
    for (int i = 0; i < 129; ++i) longComment += "あ";
    longComment += "a";
    const std::string font16 = ", 255, 255, 255, 16, 0, 400, 0, 0, 0, 0, 0, 0, \"\", \"";
    struct Case {
        const char* Name;
        std::string Line;
        std::string Text;
        bool Slot; // drawn into CG buffer 1, else layer 1
        u32 W;
    } cases[] = {
        {"TextOBJ, three units past a 20 x 20 picture", TextObj(20, 20, "ああああ"), "ああああ", false, 20},
        {"TextCGB", "TextCGB 1, 20, 20, 0" + font16 + "ああああ\"", "ああああ", true, 20},
        {"TextOBJEx", "TextOBJEx 1, 20, 20, 0, 0, 255, 255, 255, \"\", \"ああああ\"", "ああああ", false, 20},
        {"TextCGBEx", "TextCGBEx 1, 20, 20, 0, 0, 255, 255, 255, \"\", \"ああああ\"", "ああああ", true, 20},
        {"a 259-byte comment in a 300-pixel line", TextObj(300, 16, longComment), longComment, false, 300},
    };
    for (const Case& c : cases) {
        LayerBench b(kFont);
        std::vector<std::string> msgs = b.Run(c.Line);
        EXPECT_EQ(msgs, std::vector<std::string>{"画像文字の溢れ　『" + c.Text + "』"}) << c.Name;
        const CgBuffer& cg = c.Slot ? b.Slot(1).Cg : b.Layer(1).Half[1].Cg;
        ASSERT_EQ(CgWidth(cg), c.W) << c.Name;
        EXPECT_GT(Drawn(cg, 0, 0, c.W, CgHeight(cg)), 0u) << c.Name << ": what fitted stays";
    }
}

TEST(TextObjects, TheExFormsDrawWithAGameFontAndIgnoreTheirFace)
{
    std::vector<u8> a = MaskAfter("TextOBJEx 1, 40, 20, 0, 0, 255, 255, 255, \"一つ目\", \"あ\"");
    std::vector<u8> b = MaskAfter("TextOBJEx 1, 40, 20, 0, 0, 255, 255, 255, \"Another Face\", \"あ\"");
    ASSERT_EQ(a.size(), 800u);
    EXPECT_NE(std::count(a.begin(), a.end(), 0), 800);
    EXPECT_EQ(a, b);
    // A font number outside the table changes nothing.
    LayerBench c(kFont);
    EXPECT_TRUE(c.Run("TextOBJEx 1, 40, 20, 0, 50, 255, 255, 255, \"\", \"あ\"\n"
                      "TextCGBEx 1, 40, 20, 0, 50, 255, 255, 255, \"\", \"あ\"")
                    .empty());
    EXPECT_EQ(c.Layer(1).Half[1].Cg.Block, nullptr);
    EXPECT_EQ(c.Slot(1).Cg.Block, nullptr);
}

TEST(TextObjects, ATextInACgBufferIsShownByEveryLayerLinkedToIt)
{
    LayerBench b(kFont);
    const u32 linked[3][2] = {{0, 0}, {2, 1}, {3, 0}};
    std::vector<std::string> msgs = b.Run(
        "TextCGB 1, 40, 20, 0, 255, 255, 255, 16, 0, 400, 0, 0, 0, 0, 0, 0, \"\", \"あ\"", [&] {
            FillSlot(1, 8, 4, 0xFF0000);
            for (u32 i = 0; i < TheCompositor.LayerCount; ++i) b.Layer(i).Dirty = 0;
            for (const auto& l : linked) {
                ObjHalf& h = b.Layer(l[0]).Half[l[1]];
                h.Cg = b.Slot(1).Cg;
                h.CgSlotNo = 1;
                h.SrcRect = Rect{0, 0, 8, 4};
                h.DestRect = Rect{10, 10, 18, 14};
            }
        });
    EXPECT_TRUE(msgs.empty());
    const CgBuffer& slot = b.Slot(1).Cg;
    ASSERT_NE(slot.Block, nullptr);
    EXPECT_EQ(CgWidth(slot), 40u);
    EXPECT_GT(Drawn(slot, 0, 0, 40, 20), 0u);
    for (const auto& l : linked) {
        const ObjHalf& h = b.Layer(l[0]).Half[l[1]];
        EXPECT_EQ(h.Cg.Block, slot.Block) << "layer " << l[0] << " shows the new picture";
        EXPECT_EQ(Text(h.DestRect), Text(Rect{10, 10, 18, 14})) << "its rectangles stay";
        EXPECT_EQ(b.Layer(l[0]).Dirty, 1);
        // Reading the picture through the link reads live memory.
        EXPECT_EQ(CgGetMask(&h.Cg, 0, 0), CgGetMask(&slot, 0, 0));
    }
    EXPECT_EQ(b.Layer(1).Dirty, 0) << "a layer not linked";
}

TEST(TextObjects, NumbersFromADigitStrip)
{
    struct Case {
        const char* Line;
        u32 W; // of layer 1's new picture, 0 for none
        const char* Message;
    } cases[] = {
        // The strip is 110 wide: glyphs 11 wide in a strip of 10, 10 in one
        // of 11, 9 in one of 12; the signed kinds add a place.
        {"NumOBJ 1, 2, 0, 0, 3, 42", 33, nullptr},
        {"NumOBJ 1, 2, 1, 1, 3, -42", 40, nullptr},
        {"NumOBJ 1, 2, 2, 0, 2, 5", 27, nullptr},
        {"NumOBJ 1, 2, 0, 0, 1, 42", 0, nullptr},   // more places than it has: empty
        {"NumOBJ 1, 3, 0, 0, 3, 42", 0, "ＣＧバッファ「No.3」空のバッファを参照しました"},
        {"NumOBJ 1, 9, 0, 0, 3, 42", 0, "指定ＣＧバッファ番号「9」が範囲外です"},
        {"NumOBJ 9, 2, 0, 0, 3, 42", 0, "指定レイヤー番号「9」が範囲外です"},
    };
    for (const Case& c : cases) {
        LayerBench b;
        std::vector<std::string> msgs = b.Run(c.Line, [] { FillSlot(2, 110, 10, 0x00FF00); });
        EXPECT_EQ(msgs, c.Message ? std::vector<std::string>{c.Message} : std::vector<std::string>{}) << c.Line;
        const ObjHalf& h = b.Layer(1).Half[1];
        EXPECT_EQ(CgWidth(h.Cg), c.W) << c.Line;
        if (c.W) {
            EXPECT_EQ(Text(h.SrcRect), Text(Rect{0, 0, i32(c.W), 10})) << c.Line;
        }
    }
}

TEST(TextObjects, ANumberCgBufferMayBeItsOwnStrip)
{
    LayerBench b;
    std::vector<std::string> msgs = b.Run("NumCGB 2, 2, 0, 1, 2, 7\nNumCGB 1, 2, 0, 0, 2, 5\nNumCGB 9, 2, 0, 0, 2, 5",
                                          [] { FillSlot(2, 100, 10, 0x00FF00); });
    EXPECT_EQ(msgs, std::vector<std::string>{"指定ＣＧバッファ番号「9」が範囲外です"});
    // "07" from the strip's own glyphs, then 2 places of the new 20-wide
    // strip: glyphs of width 2.
    EXPECT_EQ(CgWidth(b.Slot(2).Cg), 20u);
    EXPECT_EQ(CgGetMask(&b.Slot(2).Cg, 15, 5), 255);
    EXPECT_EQ(CgWidth(b.Slot(1).Cg), 4u);
}

} // namespace
