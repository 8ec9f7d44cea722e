// The CG buffer commands on a bench of 8 layers and 8 slots: loads, copies
// and releases of slots, and layers that show a slot by link or by a copy of
// their own.
#include <gtest/gtest.h>

#include "script/layer_rules.h"
#include "script/variables.h"
#include "tests/support/layer_bench.h"

namespace {

void FillSlots(LayerBench& b)
{
    for (u32 n = 0; n < 8; ++n) MakeCg(&b.Slot(n).Cg, 4, 4, [n](u32, u32) { return n; });
}

} // namespace

TEST(CgBuffers, RangeReleaseExcludesTheLargerNumber)
{
    LayerBench b;
    auto messages = b.Run("ReleaseCGBRange 5, 2\nReleaseCGBRange 3, 3\nReleaseCGB -1\nReleaseCGBRange 1, 8\nReleaseCGB 7",
                          [&] { FillSlots(b); });
    EXPECT_EQ(messages, (std::vector<std::string>{"指定ＣＧバッファ番号「65535」が範囲外です",
                                                  "指定ＣＧバッファ番号「8」が範囲外です"}));
    const bool held[8] = {true, true, false, false, false, true, true, false};
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(b.Slot(n).Cg.Block != nullptr, held[n]) << n;
}

TEST(CgBuffers, LinkedLayersShowEveryNewPictureAndLoseItOnRelease)
{
    LayerBench b;
    auto messages = b.Run("LoadCGB 1, \"red.cg\"\nCGBLink 2, 1\nCGBLink 3, 1\nCGBLink 1, 1\nObjPosDest 3, 10, 10\n"
                          "LoadCGB 1, \"blue.cg\"\nGetObjFileName 2, SI[0]",
                          [&] { b.Layer(1).Shown = 1; });
    EXPECT_TRUE(messages.empty());
    EXPECT_STREQ(b.Slot(1).Name, "blue.cg");
    EXPECT_STREQ(Vars.SI[0].Text, ""); // a link has no file name
    for (u32 n : {1u, 2u, 3u}) {
        const ObjHalf& h = b.Layer(n).Half[1];
        EXPECT_EQ(h.Cg.Block, b.Slot(1).Cg.Block) << n;
        EXPECT_EQ(h.CgSlotNo, 1) << n;
        EXPECT_EQ(PixelAt(h.Cg, 0, 0), kBenchBlue) << n;
        // The rectangles are the old picture's: a refresh keeps them.
        EXPECT_EQ(h.DestRect.right - h.DestRect.left, 16) << n;
    }
    EXPECT_EQ(b.Layer(3).Half[1].DestRect.left, 10);
    b.Layer(1).ShownNext = b.Layer(2).ShownNext = 1;
    b.Run("ReleaseCGB 1");
    for (u32 n : {1u, 2u, 3u}) {
        EXPECT_FALSE(LayerHasPicture(b.Layer(n))) << n;
        EXPECT_EQ(b.Layer(n).Half[1].CgSlotNo, kSlotOwned) << n;
    }
    EXPECT_EQ(b.Layer(1).ShownNext, 0); // a shown layer is hidden at the next Disp
    EXPECT_EQ(b.Layer(2).ShownNext, 1); // a hidden one keeps its pending show
    EXPECT_EQ(b.Slot(1).Cg.Block, nullptr);
    EXPECT_EQ(b.Slot(1).Name[0], 0);
}

TEST(CgBuffers, CopiesOwnTheirPictures)
{
    LayerBench b;
    b.Run("LoadCGB 1, \"red.cg\"\nCGBCopy 2, 1\nCGBLink 3, 1\n0x0D04 4, 3\nCGBCopy 5, 4\nCopyOBJ 6, 3\n"
          "0x0D05 0, 1\nReleaseCGB 1\nGetObjFileName 2, SI[0]");
    EXPECT_STREQ(Vars.SI[0].Text, "red.cg"); // the slot's name
    struct Case {
        u32 Layer;
        i16 SlotNo;
    } cases[] = {{2, kSlotOwned}, {5, kSlotRendered}, {6, kSlotRendered}};
    for (const Case& c : cases) {
        const ObjHalf& h = b.Layer(c.Layer).Half[1];
        ASSERT_TRUE(HalfHasPicture(h)) << c.Layer;
        EXPECT_EQ(h.CgSlotNo, c.SlotNo) << c.Layer;
        EXPECT_EQ(PixelAt(h.Cg, 15, 7), kBenchRed) << c.Layer;
    }
    // A copy from a linked layer names the slot after the link's (empty)
    // file name; a copy between slots takes the source's name.
    EXPECT_STREQ(b.Slot(4).Name, "");
    EXPECT_STREQ(b.Slot(0).Name, "red.cg");
    EXPECT_EQ(PixelAt(b.Slot(0).Cg, 0, 0), kBenchRed);
    EXPECT_FALSE(LayerHasPicture(b.Layer(3)));
}

TEST(CgBuffers, SelfCopiesKeepAPicture)
{
    LayerBench b;
    const std::string trans = ", 16, 8, 0, 0, 32, 16, 0, 1";
    b.Run("LoadCGB 1, \"green.cg\"\nCGBLink 2, 1\n0x0D04 1, 2\n0x0D05 1, 1\n0x0D4D 1, 1" + trans +
          "\n0x0D4C 1, 2, 8, 4, 0, 0, 16, 8, 0, 0");
    const CgBuffer& s = b.Slot(1).Cg;
    ASSERT_NE(s.Block, nullptr);
    // Halved twice, drawn from the source's pixels.
    EXPECT_EQ(CgWidth(s), 8u);
    u32 green = 0;
    for (u32 y = 0; y < CgHeight(s); ++y)
        for (u32 x = 0; x < CgWidth(s); ++x) green += PixelAt(s, x, y) == kBenchGreen;
    EXPECT_EQ(green, 32u);
    EXPECT_EQ(b.Layer(2).Half[1].Cg.Block, s.Block);
    EXPECT_EQ(b.Layer(2).Half[1].Trans.W, 16);
}

TEST(CgBuffers, ChecksAndTheirMessages)
{
    struct Case {
        const char* Line;
        std::vector<std::string> Messages;
    } cases[] = {
        {"CGBLink 2, 3", {"ＣＧバッファ「No.3」空のバッファを参照しました"}},
        {"CGBCopy 8, 1", {"指定レイヤー番号「8」が範囲外です"}},
        {"CGBCopy 2, 9", {"指定ＣＧバッファ番号「9」が範囲外です"}},
        {"0x0D05 0, 3", {"ＣＧバッファ「No.3」空のバッファを参照しました"}},
        {"0x0D4B 2, 1, 16, 8, 0, 0, 16, 8, 0, 0", {"ＣＧバッファ「No.1」空のバッファ又は対応していない形式データを参照しました"}},
        {"0x0D4D 0, 1, 16, 8, 0, 0, 16, 8, 0, 0", {"ＣＧバッファ「No.1」空のバッファ又は対応していない形式データを参照しました"}},
        {"0x0D4C 0, 5, 16, 8, 0, 0, 16, 8, 0, 0", {"空のオブジェクト又は対応していない形式データを参照しました　『No:5』"}},
        {"0x0D4C 0, 6, 16, 8, 0, 0, 16, 8, 0, 0", {"空のオブジェクト又は対応していない形式データを参照しました　『No:6』"}},
        {"0x0D04 0, 6", {}},
        {"LoadCGB 0, \"none.cg\"", {"画像ファイルが読み込めません　『none.cg』"}},
        {"LoadCGB 8, \"red.cg\"", {"指定ＣＧバッファ番号「8」が範囲外です"}},
    };
    for (const Case& c : cases) {
        LayerBench b;
        EXPECT_EQ(b.Run(std::string("LoadCGB 1, \"red.cg\"\nLoadOBJ 5, \"red.cg\"\n") + c.Line), c.Messages) << c.Line;
        EXPECT_EQ(PixelAt(b.Slot(1).Cg, 0, 0), kBenchRed) << c.Line;
    }
}

TEST(CgBuffers, TransformedCopies)
{
    LayerBench b;
    b.Run("LoadCGB 1, \"green.cg\"\n0x0D4B 2, 1, 200, 100, 0, 0, 16, 8, 0, 1\n0x0D4B 3, 1, 200, 100, 0, 0, 16, 8, 360, 1\n"
          "0x0D4D 4, 1, 100, 100, 0, 0, 16, 8, 45, 1");
    const ObjHalf& h = b.Layer(2).Half[1];
    EXPECT_EQ(CgWidth(h.Cg), 200u);
    EXPECT_EQ(CgHeight(h.Cg), 100u);
    EXPECT_EQ(h.DestRect.right, 200);
    EXPECT_EQ(h.SrcRect.bottom, 100);
    EXPECT_EQ(h.Trans.W, 16);
    EXPECT_EQ(h.Trans.H, 8);
    EXPECT_EQ(h.TransSmooth, 1);
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_EQ(PixelAt(h.Cg, 100, 50), kBenchGreen);
    // Angle 360 draws without a mask; 45 gives the source an opaque one.
    EXPECT_EQ(b.Layer(3).Half[1].Cg.Mask, nullptr);
    EXPECT_NE(b.Slot(1).Cg.Mask, nullptr);
    EXPECT_EQ(CgWidth(b.Slot(4).Cg), 141u);
}
