// Layer transforms on a bench of 8 layers: software spins, recolouring,
// trans-window renders from the file, loads and copies through a
// transform, including layers that show a CG buffer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/input.h"
#include "gfx/transform.h"
#include "platform/plat_image.h"
#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

// Gives every pixel of a picture up to 16 x 8 its own colour, so a wrong turn or a mirrored copy
// cannot pass as equal. Pixel (2, 3) is 0x206040: 2 * 16 in red, 3 * 32 in green.
u32 Pattern(u32 x, u32 y) { return (x * 16) << 16 | (y * 32) << 8 | 0x40; }

// The sizes are compared first because the loop reads both pictures by the size of a. Masks count
// too, so equal colours with different transparency are a difference.
bool SamePixels(const CgBuffer& a, const CgBuffer& b)
{
    if (CgWidth(a) != CgWidth(b) || CgHeight(a) != CgHeight(b)) return false;
    for (u32 y = 0; y < CgHeight(a); ++y)
        for (u32 x = 0; x < CgWidth(a); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y) || CgGetMask(&a, x, y) != CgGetMask(&b, x, y)) return false;
    return true;
}

// A red 16 x 8 picture of the image format, with an opaque mask or none.
void WriteRedImage(const std::string& path, bool masked)
{
    // The same maker serves the picture and its mask: a mask is a second image of the same size,
    // and white stands for opaque.
    auto png = [](u32 colour) {
        PlatImage img = MakeImage(16, 8, [colour](u32, u32) { return colour; });
        std::vector<u8> out;
        EXPECT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, out));
        return out;
    };
    std::vector<u8> file;
    // An empty mask vector builds the file without a mask, which is how the 'i' source differs
    // from the 'm' source.
    BuildCg01(png(kBenchRed), masked ? png(0xFFFFFF) : std::vector<u8>{}, file);
    WriteBytesFile(path, file);
}

} // namespace

// Every trans command renders a solid 16 x 8 picture (the block format
// without a mask plane, the image format without and with one) turned
// whole into its picture: every source pixel lands inside, and a turned
// render's corners are transparent.
TEST(LayerTransform, TransRendersHoldTheWholeTurnedPicture)
{
    struct Source {
        const char* File;
        char Kind; // 'b' block, 'i' image, 'm' image with a mask
    };
    const Source sources[] = {{"red.cg", 'b'}, {"image.cg", 'i'}, {"masked.cg", 'm'}};
    const char* const commands[] = {"LoadOBJTrans", "ObjTrans", "OBJTransCopy", "CGBCopyTrans", "EffectLS_Trans"};
    for (const char* command : commands)
        for (const Source& src : sources)
            for (int angle : {0, 30, 90, 180}) {
                std::string cmd = command, a = std::to_string(angle), f = std::string("\"") + src.File + "\"";
                std::string name = cmd + " " + src.File + " at " + a;
                // The copies take pictures of the image format only.
                if ((cmd == "OBJTransCopy" || cmd == "CGBCopyTrans") && src.Kind == 'b') continue;
                // Every body leaves its result on layer 1. ObjTrans and EffectLS_Trans need a
                // picture there first and CGBCopyTrans needs one in slot 1, so those bodies begin
                // with a load. OBJTransCopy reads layer 2, which the callback below fills, and
                // does not touch the file.
                std::string body = cmd == "LoadOBJTrans"   ? "LoadOBJTrans 1, " + f + ", 16, 8, 0, 0, 16, 8, " + a + ", 0"
                                   : cmd == "ObjTrans"     ? "LoadOBJ 1, " + f + "\nObjTrans 1, 0, 0, 16, 8, " + a + ", 0"
                                   : cmd == "OBJTransCopy" ? "OBJTransCopy 1, 2, 16, 8, 0, 0, 16, 8, " + a + ", 0"
                                   : cmd == "CGBCopyTrans"
                                       ? "LoadCGB 1, " + f + "\nCGBCopyTrans 1, 1, 16, 8, 0, 0, 16, 8, " + a + ", 0"
                                       : "LoadOBJ 1, " + f + "\nEffectLS_Trans 1, 50, 0, 0, 16, 8, " + a + ", 0, 0";
                LayerBench b;
                WriteRedImage(b.File("image.cg"), false);
                WriteRedImage(b.File("masked.cg"), true);
                EXPECT_TRUE(b.Run(body, [&] {
                                 // The copy's source on screen; the tween's end
                                 // picture at once, as skip mode makes it.
                                 auto mask = src.Kind == 'm' ? LevelAt([](u32, u32) { return u8(255); }) : nullptr;
                                 MakeGdipCg(&b.Layer(2).Half[0].Cg, 16, 8, [](u32, u32) { return kBenchRed; }, mask);
                                 b.Layer(2).Half[0].SrcRect = b.Layer(2).Half[0].DestRect = Rect{0, 0, 16, 8};
                                 SkipActive = 1;
                             }).empty())
                    << name;
                // SkipActive is a global, so it is put back before the next combination or another
                // test runs with skip mode on.
                SkipActive = 0;
                const ObjLayer& l = b.Layer(1);
                // The commands do not all leave their result in the same half, so Half[1] is taken
                // when it has a picture and Half[0] otherwise.
                const CgBuffer& cg = HalfHasPicture(l.Half[1]) ? l.Half[1].Cg : l.Half[0].Cg;
                ASSERT_TRUE(cg.Block) << name;
                u32 w = CgWidth(cg), h = CgHeight(cg), shown = 0;
                // 180 degrees counts as turned although the size stays 16 x 8: the render still
                // gets a mask.
                bool turned = angle % 360 != 0;
                EXPECT_EQ(cg.Mask != nullptr, turned || src.Kind == 'm') << name;
                for (u32 y = 0; y < h; ++y)
                    for (u32 x = 0; x < w; ++x) {
                        // Without a mask every pixel counts as opaque, so the unturned, unmasked
                        // renders must be red all over.
                        bool opaque = !cg.Mask || CgGetMask(&cg, x, y) == 255;
                        if (!opaque) {
                            // A mask value is either 255 or 0; a half transparent edge pixel fails
                            // here.
                            EXPECT_EQ(CgGetMask(&cg, x, y), 0) << name << " at " << x << "," << y;
                            continue;
                        }
                        EXPECT_EQ(PixelAt(cg, x, y), kBenchRed) << name << " at " << x << "," << y;
                        ++shown;
                    }
                // The source has 16 * 8 = 128 pixels. Angles 0, 90 and 180 must show exactly that
                // many, while the slanted edges at 30 degrees may gain or lose up to 8. The cast
                // to i32 keeps a shortfall such as 120 - 128 negative instead of wrapping around.
                EXPECT_LE(std::abs(i32(shown) - 128), angle == 30 ? 8 : 0) << name << ": " << shown << " shown";
                // Only the slanted turn leaves free corners; after a quarter or half turn the
                // picture fills its rectangle.
                if (angle == 30) {
                    for (u32 corner = 0; corner < 4; ++corner) {
                        // Bit 0 of corner picks the right edge and bit 1 the bottom, so corner 2
                        // is x = 0, y = h - 1.
                        u32 x = corner & 1 ? w - 1 : 0, y = corner & 2 ? h - 1 : 0;
                        EXPECT_EQ(CgGetMask(&cg, x, y), 0) << name << ": corner " << x << "," << y;
                    }
                }
            }
}

TEST(LayerTransform, ASecondSpinStartsFromTheUnrotatedPicture)
{
    LayerBench b;
    u8* original = nullptr;
    auto put = [&] {
        ObjHalf& h = b.Layer(1).Half[1];
        // The mask changes with x, so SamePixels also notices a mask that was not turned along
        // with the colours. The largest level is 11 * 20 = 220, which fits a u8.
        MakeCg(&h.Cg, 12, 6, Pattern, [](u32 x, u32) { return u8(x * 20); });
        h.SrcRect = h.DestRect = Rect{0, 0, 12, 6};
        original = h.Cg.Block;
    };
    EXPECT_TRUE(b.Run("ObjSpin 1, 90\nObjSpin 1, 180", put).empty());
    const ObjHalf& h = b.Layer(1).Half[1];
    // The very block that was put on the layer must still be there after two spins: a spin keeps
    // the first picture aside and does not replace it with its own result.
    ASSERT_EQ(h.UnrotatedCg.Block, original);
    CgHolder once;
    // Angles are absolute. The expected picture is one half turn of the unrotated one; a second
    // spin that started from the 90 degree render would end at 270 and differ.
    ASSERT_TRUE(SpinCg(&h.UnrotatedCg, once.get(), 180));
    EXPECT_TRUE(SamePixels(h.Cg, once.Cg));
    EXPECT_EQ(h.SpinAngle, 180.0);
    EXPECT_EQ(h.EFSTarget.Spin, 180.0);
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_EQ(h.DestRect.right, 12); // the rectangles stay

}

// Angle 0 makes no new render. The block kept aside goes back into Cg, UnrotatedCg is left empty,
// and the layer owns its picture again instead of being marked as rendered.
TEST(LayerTransform, SpinZeroBringsBackTheUnrotatedPicture)
{
    u8* original = nullptr;
    LayerBench c;
    EXPECT_TRUE(c.Run("ObjSpin 1, 45\nObjSpin 1, 0", [&] {
                     ObjHalf& k = c.Layer(1).Half[1];
                     MakeCg(&k.Cg, 12, 6, Pattern);
                     original = k.Cg.Block;
                 }).empty());
    const ObjHalf& k = c.Layer(1).Half[1];
    EXPECT_EQ(k.Cg.Block, original);
    EXPECT_EQ(k.UnrotatedCg.Block, nullptr);
    EXPECT_EQ(k.CgSlotNo, kSlotOwned);
    EXPECT_EQ(k.SpinAngle, 0.0);
}

TEST(LayerTransform, SpinOfAnEmptyLayerReportsIt)
{
    LayerBench e;
    // Layer 2 exists but has no picture and layer 9 does not exist, so each gives its own message,
    // and the first does not keep the second line from running.
    EXPECT_EQ(e.Run("ObjSpin 2, 90\nObjSpin 9, 90"),
              (std::vector<std::string>{"画像の設定されていないレイヤー「2」に対して回転処理を実行しました",
                                        "指定レイヤー番号「9」が範囲外です"}));
}

TEST(LayerTransform, ASpunLinkedLayerFollowsItsSlot)
{
    LayerBench b;
    // The spin gives layer 2 a picture of its own, yet the layer still depends on slot 1. Loading
    // blue.cg into the slot must turn it back into a plain link to the new block and drop both the
    // angle and the unrotated picture.
    b.Run("LoadCGB 1, \"red.cg\"\nCGBLink 2, 1\nObjSpin 2, 90\nLoadCGB 1, \"blue.cg\"");
    const ObjHalf& h = b.Layer(2).Half[1];
    EXPECT_EQ(h.Cg.Block, b.Slot(1).Cg.Block);
    EXPECT_EQ(h.CgSlotNo, 1);
    EXPECT_EQ(h.UnrotatedCg.Block, nullptr);
    EXPECT_EQ(h.SpinAngle, 0.0);
    // Releasing the slot empties the spun layer as well, although its render was separate.
    // UnrotatedSlotNo must go back to kSlotOwned, or the layer would still refer to a slot that is
    // gone.
    b.Run("LoadCGB 1, \"red.cg\"\nCGBLink 2, 1\nObjSpin 2, 90\nReleaseCGB 1");
    EXPECT_FALSE(LayerHasPicture(b.Layer(2)));
    EXPECT_EQ(b.Layer(2).Half[1].UnrotatedSlotNo, kSlotOwned);
}

TEST(LayerTransform, RecolourPaintsTheSourceRectangleOfItsOwnPicture)
{
    LayerBench b;
    // ObjSizScr cuts the source rectangle to the left 8 of 16 columns, and only those are painted.
    // Colour parts keep their low 8 bits, so 0, 256, 511 is 0, 0, 255, pure blue: pixel 0 turns
    // blue and pixel 12 stays red. Layer 4 has no picture to paint.
    b.Run("LoadCGB 1, \"red.cg\"\nCGBLink 2, 1\nCGBLink 3, 1\nObjSizScr 2, 8, 8\nObjReColor 2, 0, 256, 511\n"
          "ObjReColor 4, 1, 2, 3");
    const ObjHalf& h = b.Layer(2).Half[1];
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_NE(h.Cg.Block, b.Slot(1).Cg.Block);
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x0000FFu);
    EXPECT_EQ(PixelAt(h.Cg, 12, 0), kBenchRed);
    // The slot and layer 3, which still links to it, stay red: layer 2 has to get its own copy
    // before the paint is applied.
    EXPECT_EQ(PixelAt(b.Slot(1).Cg, 0, 0), kBenchRed);
    EXPECT_EQ(PixelAt(b.Layer(3).Half[1].Cg, 0, 0), kBenchRed);
}

// The first two numbers after the file are the window, the next four the picture's place in it.
// The whole window is turned and not just the picture: 200 x 100 at 45 degrees needs (200 + 100) *
// 0.7071 = 212 on each side.
TEST(LayerTransform, LoadsThroughATransform)
{
    struct Case {
        const char* Line;
        u32 W, H;
    } cases[] = {
        {"LoadOBJTrans 1, \"green.cg\", 200, 100, 0, 0, 100, 50, 0, 1", 200, 100},
        {"LoadOBJTrans 1, \"green.cg\", 200, 100, 0, 0, 100, 50, 45, 1", 212, 212},
        {"LoadOBJTrans 1, \"red.cg\", 32, 16, 0, 0, 16, 8, 0, 0", 32, 16},
    };
    for (const Case& c : cases) {
        LayerBench b;
        EXPECT_TRUE(b.Run(c.Line).empty()) << c.Line;
        const ObjHalf& h = b.Layer(1).Half[1];
        EXPECT_EQ(CgWidth(h.Cg), c.W) << c.Line;
        EXPECT_EQ(CgHeight(h.Cg), c.H) << c.Line;
        // The rectangles take the size of the finished render, so the 45 degree case expects 212
        // here and not the window's 200.
        EXPECT_EQ(h.DestRect.right, i32(c.W)) << c.Line;
        EXPECT_EQ(h.SrcRect.bottom, i32(c.H)) << c.Line;
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Line;
        EXPECT_EQ(h.EFSTarget.Trans.W, h.Trans.W) << c.Line;
        EXPECT_TRUE(CgBackingOf(h.Cg) == CgBacking::GdipCg) << c.Line;
    }
    LayerBench b;
    b.Run("LoadOBJTrans 1, \"green.cg\", 200, 100, 0, 0, 100, 50, 0, 1");
    const ObjHalf& h = b.Layer(1).Half[1];
    EXPECT_EQ(h.Trans.X, 0);
    EXPECT_EQ(h.Trans.W, 100);
    EXPECT_EQ(h.Trans.H, 50);
    EXPECT_EQ(h.TransSmooth, 1);
    EXPECT_STREQ(h.FileName, "green.cg");
    EXPECT_EQ(PixelAt(h.Cg, 10, 10), kBenchGreen); // inside the picture's part of the window
}

TEST(LayerTransform, AFailedLoadThroughATransformIsReported)
{
    LayerBench f;
    // The load gives one message naming the file and leaves the layer without a picture.
    EXPECT_EQ(f.Run("LoadOBJTrans 1, \"none.cg\", 20, 10, 0, 0, 10, 5, 0, 0"),
              (std::vector<std::string>{"画像ファイルが読み込めません　『none.cg』"}));
    EXPECT_FALSE(LayerHasPicture(f.Layer(1)));
}

TEST(LayerTransform, RendersAgainFromTheFile)
{
    LayerBench b;
    // Layer 1 asks for a picture 0 wide and -5 high, and both are raised to 1. Layer 2 is rendered
    // into a new 200 x 100 window. Layer 3 links to slot 1 and so has no file of its own.
    b.Run("LoadOBJ 1, \"red.cg\"\nObjPosDest 1, 3, 4\nObjTrans 1, 0, 0, 0, -5, 0, 0\n"
          "LoadOBJ 2, \"green.cg\"\nObjPosDest 2, 3, 4\nObjTransReSize 2, 200, 100, 0, 1\n"
          "LoadCGB 1, \"red.cg\"\nCGBLink 3, 1\nObjTrans 3, 0, 0, 4, 4, 0, 0");
    const ObjHalf& t = b.Layer(1).Half[1];
    EXPECT_EQ(t.Trans.W, 1);
    EXPECT_EQ(t.Trans.H, 1);
    EXPECT_EQ(CgWidth(t.Cg), 16u); // the file's size
    EXPECT_EQ(PixelAt(t.Cg, 8, 4), kBenchRed);
    EXPECT_EQ(t.CgSlotNo, kSlotRendered);
    EXPECT_EQ(t.DestRect.left, 3);
    const ObjHalf& r = b.Layer(2).Half[1];
    EXPECT_EQ(CgWidth(r.Cg), 200u);
    EXPECT_EQ(CgHeight(r.Cg), 100u);
    EXPECT_EQ(r.SrcRect.right, 200);
    EXPECT_EQ(r.DestRect.left, 3);
    EXPECT_EQ(r.DestRect.top, 4);
    // The corner set by ObjPosDest stays and the size follows the new render: 3 + 200 and 4 + 100.
    EXPECT_EQ(r.DestRect.right, 203);
    EXPECT_EQ(r.DestRect.bottom, 104);
    // A link has no file to render from: it stays a link.
    const ObjHalf& l = b.Layer(3).Half[1];
    EXPECT_EQ(l.CgSlotNo, 1);
    EXPECT_EQ(l.Cg.Block, b.Slot(1).Cg.Block);
    // The transform values are stored even though no render was made from them.
    EXPECT_EQ(l.Trans.W, 4);
}

TEST(LayerTransform, CopiesAnotherLayersOnScreenPicture)
{
    LayerBench b;
    // The first number is the target and the second the source. Layer 5 holds a picture of the
    // wrong format and layer 0 is empty; both are refused with the same message, which names the
    // source layer. The third line copies layer 1 onto itself.
    auto messages = b.Run("OBJTransCopy 2, 1, 16, 8, 0, 0, 16, 8, 0, 0\nOBJTransCopy 3, 5, 16, 8, 0, 0, 16, 8, 0, 0\n"
                          "OBJTransCopy 1, 1, 16, 8, 0, 0, 32, 16, 0, 0\nOBJTransCopy 0, 0, 16, 8, 0, 0, 32, 16, 0, 0",
                          [&] {
                              MakeGdipCg(&b.Layer(1).Half[0].Cg, 32, 16, [](u32, u32) { return kBenchGreen; });
                              SetCgFileName(b.Layer(1).Half[0].Cg.FileName, "green.cg");
                              std::snprintf(b.Layer(1).Half[0].FileName, kNameField, "green.cg");
                              b.Scene->Put(5, 0, 16, 8, kBenchRed, 0, 0);
                          });
    EXPECT_EQ(messages, (std::vector<std::string>{"空のオブジェクト又は対応していない形式データを参照しました　『No:5』",
                                                  "空のオブジェクト又は対応していない形式データを参照しました　『No:0』"}));
    const ObjHalf& d = b.Layer(2).Half[1];
    // The copy takes the size of the window it was rendered in and not that of its 32 x 16 source,
    // and it carries the file name along.
    EXPECT_EQ(CgWidth(d.Cg), 16u);
    EXPECT_STREQ(d.FileName, "green.cg");
    EXPECT_EQ(d.CgSlotNo, kSlotRendered);
    // Onto itself, hidden: both states were emptied, the copy made first.
    const ObjLayer& self = b.Layer(1);
    EXPECT_FALSE(HalfHasPicture(self.Half[0]));
    ASSERT_TRUE(HalfHasPicture(self.Half[1]));
    EXPECT_EQ(PixelAt(self.Half[1].Cg, 8, 4), kBenchGreen);
}
