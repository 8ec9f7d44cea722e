// The VANUMSK0 reader and the animation index and frame loaders.
#include <gtest/gtest.h>

#include "gfx/anim_file.h"
#include "gfx/msk_file.h"
#include "picture_tools.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/test_game.h"

namespace {

// Builds mask and animation files, some byte by byte, and checks that the readers return the right
// pixels and refuse damaged input. Put32 writes the little-endian numbers of the animation header
// and table. Frame makes a 2 by 2 picture of a single colour, so that one pixel is enough to tell
// which frame was loaded.
void Put32(std::vector<u8>& v, u32 x)
{
    for (int i = 0; i < 4; ++i) v.push_back(u8(x >> (8 * i)));
}

std::vector<u8> Frame(u32 colour)
{
    std::vector<u8> f;
    BuildCg00(MakeImage(2, 2, [=](u32, u32) { return colour; }), nullptr, 0, 0, f);
    return f;
}

} // namespace

TEST(Msk, DecodesAndChecksTheVersion)
{
    std::vector<u8> levels = {1, 2, 3, 4, 5, 6};
    std::vector<u8> file;
    BuildMsk(3, 2, levels.data(), file);
    MskHolder m;
    ASSERT_TRUE(DecodeMsk(m.get(), file.data(), file.size()));
    EXPECT_EQ(MskWidth(m.Msk), 3u);
    EXPECT_EQ(*MskPixelPtr(m.get(), 0, 1), 1); // the first bytes are the bottom row
    EXPECT_EQ(*MskPixelPtr(m.get(), 2, 0), 6);
    // Coordinates are clamped to the 3 by 2 picture: (-5, 5) becomes (0, 1) and (9, -1) becomes
    // (2, 0). MskPixelPtr gives null outside it instead.
    EXPECT_EQ(MskGetClamped(m.get(), -5, 2 + 3), 1);
    EXPECT_EQ(MskGetClamped(m.get(), 9, -1), 6);
    EXPECT_EQ(MskPixelPtr(m.get(), -1, 0), nullptr);

    std::vector<u8> wrongVersion = file;
    wrongVersion[8] = '1';
    // The holder still has the good picture from above; a refused file must drop it and not leave
    // it in place.
    EXPECT_FALSE(DecodeMsk(m.get(), wrongVersion.data(), wrongVersion.size()));
    EXPECT_EQ(m.Msk.Block, nullptr);
    std::vector<u8> shortHead(file.begin(), file.begin() + 13);
    EXPECT_FALSE(DecodeMsk(m.get(), shortHead.data(), shortHead.size()));
    // A stream that runs out leaves the rest 0.
    std::vector<u8> cut(file.begin(), file.begin() + 14);
    ASSERT_TRUE(DecodeMsk(m.get(), cut.data(), cut.size()));
    // Rows are stored bottom first, so 14 bytes never reach the top left pixel, which is 4 in the
    // full file. One byte fewer is refused as too short a head.
    EXPECT_EQ(*MskPixelPtr(m.get(), 0, 0), 0);
}

TEST(Msk, FilesKeepTheirPath)
{
    TempDir dir;
    std::vector<u8> levels(4, 9), file, pack(7, 0);
    BuildMsk(2, 2, levels.data(), file);
    pack.insert(pack.end(), file.begin(), file.end());
    WriteBytesFile(dir / "rule.msk", file);
    WriteBytesFile(dir / "pack.dat", pack);
    MskHolder m;
    ASSERT_TRUE(LoadMskFile(m.get(), dir / "rule.msk"));
    EXPECT_EQ(std::string(m.Msk.FileName), dir / "rule.msk");
    ASSERT_TRUE(LoadMskFileAt(m.get(), dir / "pack.dat", 7, u32(file.size())));
    EXPECT_EQ(m.Msk.FileName, nullptr);
    // Starting one byte later with the same size runs one byte past the end of the pack.
    EXPECT_FALSE(LoadMskFileAt(m.get(), dir / "pack.dat", 8, u32(file.size())));
}

TEST(Anim, FrameTables)
{
    std::vector<u8> f0 = Frame(0x111111), f1 = Frame(0x222222);
    // An entry takes 12 bytes and T is the stored table's length, so frame data starts at 5 + 12 +
    // T, which is 41 for T = 24. Count decides how many entries the table gets in memory. With T =
    // 12 the second entry is all zero and its frame can't load; a count of 100000 would need
    // 1,200,000 bytes and is refused.
    struct Case {
        const char* Name;
        u32 T, Count;
        std::vector<u32> Entries; // offset, size, delay per entry as stored
        bool Readable;
        std::vector<u32> LoadsFrame; // frames expected to load
        std::vector<u32> FailsFrame;
    } cases[] = {
        {"T = 12 count", 24, 2, {0, u32(f0.size()), 10, u32(f0.size()), u32(f1.size()), 20}, true, {0, 1}, {2}},
        {"T short: missing entries are zero", 12, 2, {0, u32(f0.size()), 10}, true, {0}, {1}},
        {"T longer: data starts after T", 36, 2, {0, u32(f0.size()), 10, u32(f0.size()), u32(f1.size()), 20, 0, 0, 0},
         true, {0, 1}, {}},
        {"count the file cannot hold", 24, 100000, {0, u32(f0.size()), 10, u32(f0.size()), u32(f1.size()), 20}, false,
         {}, {0}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The filler is nonzero, so a reader that ignored the start offset would take nonsense for
        // T.
        std::vector<u8> file(5, 0xEE); // the animation starts at offset 5
        Put32(file, c.T);
        Put32(file, c.Count);
        Put32(file, 1);
        for (u32 v : c.Entries) Put32(file, v);
        file.insert(file.end(), f0.begin(), f0.end());
        file.insert(file.end(), f1.begin(), f1.end());
        WriteBytesFile(dir / "a.ani", file);

        AnimIndex idx;
        EXPECT_EQ(AnimFileReadIndex(dir / "a.ani", 5, idx), c.Readable) << c.Name;
        if (c.Readable) {
            EXPECT_EQ(idx.Count, c.Count) << c.Name;
            EXPECT_EQ(idx.Table.size(), c.Count) << c.Name;
            EXPECT_EQ(idx.LoopStart, 1u) << c.Name;
            EXPECT_EQ(idx.DataBase, 5u + 12 + c.T) << c.Name;
            EXPECT_EQ(idx.Table[0].Delay, 10u) << c.Name;
        } else {
            EXPECT_EQ(idx.Count, 0u) << c.Name;
        }
        for (u32 f : c.LoadsFrame) {
            CgHolder cg;
            EXPECT_TRUE(AnimFileLoadFrame(cg.get(), dir / "a.ani", 5, f)) << c.Name << " frame " << f;
            // EXPECT_TRUE goes on after a failure, so the pixel is read only if there is a
            // picture.
            if (cg->Block) {
                EXPECT_EQ(PixelAt(cg.Cg, 0, 0), f ? 0x222222u : 0x111111u) << c.Name;
            }
        }
        for (u32 f : c.FailsFrame) {
            CgHolder cg;
            EXPECT_FALSE(AnimFileLoadFrame(cg.get(), dir / "a.ani", 5, f)) << c.Name << " frame " << f;
        }
    }
}

TEST(Anim, ToolFileAndTheLastFrame)
{
    TempDir dir;
    std::vector<u8> file;
    BuildAnim({{Frame(0x010203), 5}, {Frame(0x040506), 6}, {Frame(0x070809), 7}}, 0, file);
    WriteBytesFile(dir / "a.ani", file);
    CgHolder cg;
    u32 frame = 99;
    ASSERT_TRUE(AnimFileLoadLast(cg.get(), dir / "a.ani", 0, &frame));
    EXPECT_EQ(frame, 2u);
    EXPECT_EQ(PixelAt(cg.Cg, 1, 1), 0x070809u);

    // Without frames there is no last one, and count minus one would be no valid index, so the
    // loader has to refuse.
    std::vector<u8> empty;
    BuildAnim({}, 0, empty);
    WriteBytesFile(dir / "none.ani", empty);
    EXPECT_FALSE(AnimFileLoadLast(cg.get(), dir / "none.ani", 0, &frame));
    EXPECT_FALSE(AnimFileLoadLast(cg.get(), dir / "missing.ani", 0, &frame));
    AnimIndex idx;
    EXPECT_FALSE(AnimFileReadIndex(dir / "missing.ani", 0, idx));
    EXPECT_EQ(idx.Count, 0u);
}
