// Picture buffers: layouts of the three backings, addressing, fills, copies
// and release.
#include <gtest/gtest.h>

#include "gfx/cg_buffer.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Red holds the row and green the column, each plus one, so Coded(2, 1) is 0x020305. No two pixels
// here match and none is 0, which makes a shifted copy or an unwritten pixel visible.
u32 Coded(u32 x, u32 y) { return 0x10000u * (1 + y) + 0x100u * (1 + x) + 5; }

} // namespace

// Three bytes per pixel, rounded up to a multiple of four: width 5 needs 15 and takes 16, width 4
// needs exactly 12.
TEST(CgBuffer, RowsArePaddedToFourBytes)
{
    struct Case {
        u32 W, Row;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    for (const Case& c : cases) EXPECT_EQ(CgRowBytes(c.W), c.Row) << c.W;
}

TEST(CgBuffer, BlankLayout)
{
    CgHolder cg;
    // One block holds everything in order: 40 header bytes, 40 of bitmap info, the pixel rows, 4
    // spare bytes, then the mask.
    ASSERT_TRUE(CreateBlankCg(cg.get(), 5, 3, true));
    CgHeader h = ReadCgHeader(cg.Cg);
    // The length is given so that the comparison doesn't depend on a terminator after the magic.
    EXPECT_EQ(std::string(h.Magic, 8), "VANUCG00");
    EXPECT_EQ(h.ImageBytes, 40u + 16 * 3 + 4);
    // Mask rows are not padded: 5 * 3 bytes, while each pixel row takes 16.
    EXPECT_EQ(h.MaskBytes, 15u);
    EXPECT_EQ(cg->BitmapInfo, cg->Block + 40);
    EXPECT_EQ(cg->Pixels, cg->Block + 80);
    EXPECT_EQ(cg->Mask, cg->Block + 40 + h.ImageBytes);
    // Row 0 in memory is the bottom row.
    EXPECT_EQ(CgPixelPtr(cg.get(), 0, 2), cg->Pixels);
    EXPECT_EQ(CgPixelPtr(cg.get(), 0, 0), cg->Pixels + 2 * 16);
    EXPECT_EQ(CgPixelPtr(cg.get(), 5, 0), nullptr);
    // The largest u32 must fail the range check itself: flipping it first, 3 - 1 - y, would wrap
    // round to 3 and look like a small row number.
    EXPECT_EQ(CgPixelPtr(cg.get(), 0, u32(-1)), nullptr);
    EXPECT_EQ(CgMaskPtr(cg.get(), 4, 0), cg->Mask + 2 * 5 + 4);
    EXPECT_EQ(CgBackingOf(cg.Cg), CgBacking::BlockCg);
}

TEST(CgBuffer, DibAndImageLibraryLayouts)
{
    CgHolder dib, gd;
    ASSERT_TRUE(CreateDibCg(dib.get(), 3, 2));
    EXPECT_EQ(CgBackingOf(dib.Cg), CgBacking::DibCg);
    // Two rows of 12 bytes and nothing more; bitmap info and spare bytes count only in the block
    // layout.
    EXPECT_EQ(ReadCgHeader(dib.Cg).ImageBytes, 24u);
    EXPECT_EQ(dib->Mask, nullptr);
    ASSERT_TRUE(CreateGdipCg(gd.get(), 3, 2, false));
    EXPECT_EQ(std::string(ReadCgHeader(gd.Cg).Magic, 8), "VANUCG01");
    EXPECT_EQ(gd->Mask, nullptr);
    ASSERT_TRUE(AttachMaskBitmap(gd.get()));
    // An attached mask is a picture of its own with three bytes per pixel and padded rows, here 12
    // * 2, and starts fully opaque.
    EXPECT_EQ(ReadCgHeader(gd.Cg).MaskBytes, 24u);
    EXPECT_EQ(CgGetMask(gd.get(), 2, 1), 0xFF);
    EXPECT_EQ(CgMaskPtr(gd.get(), 1, 1), gd->Mask + 3);
    EXPECT_FALSE(AttachMaskBitmap(gd.get())); // only once
    EXPECT_FALSE(AttachMaskBitmap(dib.get()));
}

TEST(CgBuffer, FillsAndReads)
{
    CgHolder cg;
    MakeCg(cg.get(), 4, 4, [](u32, u32) { return 0u; }, [](u32, u32) { return u8(0); });
    Rect r{-2, 1, 2, 9};
    // The rectangle is clipped to columns 0 and 1 and rows 1 to 3. Filling nothing, as with the
    // rectangle below, is also a success.
    EXPECT_TRUE(FillCgRect(cg.get(), &r, 0xAABBCC));
    EXPECT_EQ(PixelAt(cg.Cg, 1, 3), 0xAABBCCu);
    EXPECT_EQ(PixelAt(cg.Cg, 2, 3), 0u);
    EXPECT_EQ(PixelAt(cg.Cg, 1, 0), 0u);
    Rect outside{10, 10, 20, 20};
    EXPECT_TRUE(FillCgRect(cg.get(), &outside, 0xFFFFFF));
    EXPECT_TRUE(FillCgMask(cg.get(), 77));
    EXPECT_EQ(CgGetMask(cg.get(), 3, 3), 77);
    // Starts non-zero to show that a read outside the picture writes 0 as well as returning null.
    u8 out = 1;
    EXPECT_EQ(CgGetMaskAt(cg.get(), &out, 9, 0), nullptr);
    EXPECT_EQ(out, 0);
    CgHolder empty;
    EXPECT_FALSE(FillCgRect(empty.get(), &r, 0));
    EXPECT_FALSE(FillCgMask(empty.get(), 0));
    // Releasing a buffer that holds nothing, even twice, has to be harmless.
    ReleaseCgBuffer(empty.get());
    ReleaseCgBuffer(empty.get());
    EXPECT_EQ(empty->Block, nullptr);
}

TEST(CgBuffer, CopiesOwnTheirBytes)
{
    for (bool gdip : {false, true}) {
        CgHolder src, copy;
        if (gdip)
            MakeGdipCg(src.get(), 3, 2, Coded, [](u32 x, u32) { return u8(x); });
        else
            MakeCg(src.get(), 3, 2, Coded, [](u32 x, u32) { return u8(x); });
        ASSERT_TRUE(SetCgFileName(src->FileName, "pic.g00"));
        ASSERT_TRUE(CopyCg(copy.get(), src.get()));
        EXPECT_EQ(CgBackingOf(copy.Cg), CgBackingOf(src.Cg));
        EXPECT_NE(copy->Pixels, src->Pixels);
        EXPECT_STREQ(copy->FileName, "pic.g00");
        // Changing the source after the copy shows that the two don't share pixels.
        SetPixel(src.Cg, 1, 1, 0);
        EXPECT_EQ(PixelAt(copy.Cg, 1, 1), Coded(1, 1));
        EXPECT_EQ(CgGetMask(copy.get(), 2, 0), 2);
    }
    CgHolder dib, dest, empty;
    ASSERT_TRUE(CreateDibCg(dib.get(), 2, 2));
    MakeCg(dest.get(), 1, 1, Coded);
    // A DIB picture can't be copied, and the failed attempt has already released what dest held.
    EXPECT_FALSE(CopyCg(dest.get(), dib.get()));
    EXPECT_FALSE(CopyCg(dest.get(), empty.get()));
    EXPECT_EQ(dest->Block, nullptr);
}

TEST(CgBuffer, CopyPixelsNeedsEqualPicturesWithoutMasks)
{
    CgHolder a, b, c, m;
    MakeCg(a.get(), 3, 2, Coded);
    MakeCg(b.get(), 3, 2, [](u32, u32) { return 0u; });
    MakeCg(c.get(), 2, 2, [](u32, u32) { return 0u; });
    MakeCg(m.get(), 3, 2, [](u32, u32) { return 0u; }, [](u32, u32) { return u8(1); });
    EXPECT_TRUE(CopyCgPixels(b.get(), a.get()));
    EXPECT_EQ(PixelAt(b.Cg, 2, 1), Coded(2, 1));
    EXPECT_FALSE(CopyCgPixels(c.get(), a.get()));
    EXPECT_FALSE(CopyCgPixels(m.get(), a.get()));
}

TEST(MskBuffer, ClampedReads)
{
    MskHolder m;
    MakeMsk(m.get(), 3, 2, [](u32 x, u32 y) { return u8(10 * y + x); });
    // Column -5 clamps to 0 and row 5 to 1, so the value is 10 * 1 + 0.
    EXPECT_EQ(MskGetClamped(m.get(), -5, 2 + 3), 10); // bottom-left, the first byte in memory
    EXPECT_EQ(*m.Msk.Pixels, 10);
    EXPECT_EQ(MskGetClamped(m.get(), 7, -7), 2);
    MskHolder empty;
    EXPECT_EQ(MskGetClamped(empty.get(), 0, 0), 0xFF);
    EXPECT_FALSE(FillMsk(empty.get(), 1));
    EXPECT_TRUE(FillMsk(m.get(), 4));
    EXPECT_EQ(MskGetClamped(m.get(), 1, 1), 4);
}

TEST(CgBuffer, OversizedPicturesFail)
{
    CgHolder cg;
    // 65535 rows of 196608 bytes come to about 12.9 billion, more than the u32 size fields can
    // hold.
    EXPECT_FALSE(CreateBlankCg(cg.get(), 65535, 65535, true));
    EXPECT_FALSE(CreateGdipCg(cg.get(), 65535, 65535, true));
    EXPECT_EQ(cg->Block, nullptr);
}
