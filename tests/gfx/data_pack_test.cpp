// Data packs and data paths: the pack search, member lookups, listings, the
// index reader on broken indexes, and loose files through the folder index.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gfx/data_pack.h"
#include "picture_tools.h"
#include "platform/plat_file.h"
#include "base/config.h"
#include "base/start_state.h"
#include "tests/support/test_game.h"

namespace {

// Builds small packs and loose files in a temporary folder and checks where the lookups find them.
// The tests on disk create a GameFolder first, because the searches start from the global game
// folder it sets; WritePack then fills that folder, and ReadMember reads a hit back through the
// returned path, offset and size. IndexReading works in memory on hand-made bytes, so that its
// indexes can be broken.
std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

void WritePack(const std::string& path, const std::vector<PackFileIn>& members)
{
    std::vector<u8> pack;
    BuildPack(members, pack);
    WriteBytesFile(path, pack);
}

// A game folder for the lookups; puts ExeFolder back when it goes.
struct GameFolder {
    TempDir Dir;
    // The globals are copied before the constructor body changes them. Dir is declared first and
    // so destroyed last: the folder still exists while the destructor frees the index.
    std::string SavedExe = ExeFolder;
    SysConfigRec SavedConfig = SysConfig;
    GameFolder()
    {
        ExeFolder = Dir.Path;
        SetDataGameFolder(Dir.Path);
    }
    ~GameFolder()
    {
        FreeDataFolderIndex();
        ExeFolder = SavedExe;
        SetDataGameFolder(SavedExe);
        SysConfig = SavedConfig;
    }
};

// The sum is taken in 64 bits because two u32 values could wrap below the file size. A range
// outside the file gives a text that no case expects.
std::string ReadMember(const std::string& path, u32 offset, u32 size)
{
    std::vector<u8> all;
    PlatReadFile(path, all);
    if (u64(offset) + size > all.size()) return "<outside>";
    return std::string(all.begin() + offset, all.begin() + offset + size);
}

} // namespace

TEST(DataPack, Lookups)
{
    GameFolder g;
    WritePack(g.Dir / "cg.dat", {{"a.bmp", Bytes("old")}, {"only1.bmp", Bytes("one")}});
    WritePack(g.Dir / "cg2.dat", {{"a.bmp", Bytes("new")}, {"b.bmp", Bytes("bee")}});
    WritePack(g.Dir / "CG_add.DAT", {{"c.bmp", Bytes("sea")}});
    WritePack(g.Dir / "cg.txt", {{"d.bmp", Bytes("no")}});
    WritePack(g.Dir / "c.dat", {{"e.bmp", Bytes("no")}});
    WritePack(g.Dir / "bgm1.dat", {{"sub\\song.ogg", Bytes("la")}});
    struct Case {
        const char* Name;
        bool Found;
        const char* Pack;
        const char* Data;
    } cases[] = {
        {"cg\\a.bmp", true, "cg2.dat", "new"},       // the later pack wins
        {"cg\\only1.bmp", true, "cg.dat", "one"},
        {"CG\\c.bmp", true, "CG_add.DAT", "sea"},    // pack names fold
        {"cg\\A.bmp", false, "", ""},                // member names do not
        {"cg\\missing.bmp", false, "", ""},
        {"cg\\d.bmp", false, "", ""},                // not a .dat
        {"cg\\e.bmp", false, "", ""},                // c.dat is not cg*.dat
        {"a.bmp", false, "", ""},                    // no folder part
        {"bgm\\sub\\song.ogg", true, "bgm1.dat", "la"}, // split at the first backslash
        {"..\\cg\\a.bmp", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string path;
        u32 offset = 0, size = 0;
        // The last argument picks the path's form: false gives the bare pack name in its spelling
        // on disk, true a path that can be opened.
        EXPECT_EQ(FindPackMember(c.Name, path, &offset, &size, false), c.Found) << c.Name;
        if (!c.Found) continue;
        EXPECT_EQ(path, c.Pack) << c.Name;
        std::string full;
        ASSERT_TRUE(FindPackMember(c.Name, full, &offset, &size, true)) << c.Name;
        EXPECT_EQ(std::filesystem::path(full).filename().string(), c.Pack) << c.Name;
        EXPECT_EQ(ReadMember(full, offset, size), c.Data) << c.Name;
    }
    EXPECT_TRUE(PackExists("cg"));
    EXPECT_TRUE(PackExists("Cg"));
    EXPECT_FALSE(PackExists(""));
    EXPECT_FALSE(PackExists("se"));
}

TEST(DataPack, IndexReading)
{
    auto entry = [](const std::string& name, u32 offset, u32 size) {
        std::vector<u8> e(kPackEntrySize, 0);
        std::memcpy(e.data(), name.data(), std::min(name.size(), kPackEntrySize - 8));
        for (int i = 0; i < 4; ++i) e[kNameField + i] = u8(offset >> (8 * i)), e[kNameField + 4 + i] = u8(size >> (8 * i));
        return e;
    };
    // Puts N, the index length in bytes, in front, then the entries, zeros up to N, and the data.
    // With N = 300 and one entry of 268 bytes, 32 zeros follow and the data starts at 304.
    auto pack = [](u32 n, const std::vector<std::vector<u8>>& entries, size_t dataBytes) {
        std::vector<u8> p;
        for (int i = 0; i < 4; ++i) p.push_back(u8(n >> (8 * i)));
        for (const auto& e : entries) p.insert(p.end(), e.begin(), e.end());
        if (p.size() < 4 + size_t(n)) p.insert(p.end(), 4 + size_t(n) - p.size(), 0);
        p.insert(p.end(), dataBytes, 'x');
        return p;
    };
    // Member offsets count from the end of the index. With N = 268 and 4 data bytes the data runs
    // from 272 to 276, so a size of 5 ends at 277: the entry is still listed, but out of bounds.
    // In 32 bits 0xFFFFFFF0 + 272 would wrap to 256 and seem to fit.
    struct Case {
        const char* Name;
        std::vector<u8> Pack;
        bool Ok;
        size_t Entries;
        bool FirstInBounds;
    } cases[] = {
        {"N of 300 holds one entry", pack(300, {entry("a", 0, 4)}, 4), true, 1, true},
        {"member past the end", pack(268, {entry("a", 0, 5)}, 4), true, 1, false},
        {"offset that wraps", pack(268, {entry("a", 0xFFFFFFF0u, 4)}, 4), true, 1, false},
        {"index past the file", pack(268, {}, 0), true, 1, true},
        {"N past the file", {0xFF, 0xFF, 0, 0, 1, 2}, false, 0, false},
        {"no room for N", {1, 0}, false, 0, false},
        {"empty index", pack(0, {}, 10), true, 0, false},
    };
    cases[3].Pack.pop_back(); // N says 268 but the entry is a byte short
    cases[3].Ok = false;
    cases[3].Entries = 0;
    for (const Case& c : cases) {
        std::vector<PackIndexEntry> out;
        EXPECT_EQ(ParsePackIndex(c.Pack.data(), c.Pack.size(), c.Pack.size(), out), c.Ok) << c.Name;
        EXPECT_EQ(out.size(), c.Entries) << c.Name;
        if (!out.empty()) {
            EXPECT_EQ(out[0].InBounds, c.FirstInBounds) << c.Name;
        }
    }
}

TEST(DataPack, NamesWithoutTerminator)
{
    GameFolder g;
    std::string longName(kNameField, 'n');
    WritePack(g.Dir / "cg.dat", {{longName, Bytes("x")}});
    // The writer cuts at 259: patch the stored name to fill all 260 bytes.
    std::vector<u8> pack;
    PlatReadFile(g.Dir / "cg.dat", pack);
    // Past the 4 bytes of N, this is the last byte of the name field. Without a zero there the
    // name runs straight into the offset, so the comparison must stop at the field's end, yet
    // still refuse the name of 261 letters.
    pack[4 + kNameField - 1] = 'n';
    WriteBytesFile(g.Dir / "cg.dat", pack);
    std::string path;
    u32 offset = 0, size = 0;
    EXPECT_TRUE(FindPackMember(("cg\\" + longName).c_str(), path, &offset, &size, false));
    EXPECT_FALSE(FindPackMember(("cg\\" + longName + "n").c_str(), path, &offset, &size, false));
}

TEST(DataPack, FirstEntryOfANameDecidesItsPack)
{
    GameFolder g;
    std::vector<u8> pack;
    BuildPack({{"a.bmp", Bytes("bad")}, {"a.bmp", Bytes("good")}}, pack);
    // The low byte of the size turns 3 into 255, while both members together hold 7 bytes. The
    // second a.bmp is in bounds, but neither the lookup nor the listing falls back to it.
    pack[4 + kNameField + 4] = 0xFF; // the first entry's size runs past the file
    WriteBytesFile(g.Dir / "cg.dat", pack);
    std::string path;
    u32 offset = 0, size = 0;
    EXPECT_FALSE(FindPackMember("cg\\a.bmp", path, &offset, &size, false));
    std::vector<PackMember> list;
    EXPECT_FALSE(ListPackMembers("cg", list, "bmp", false));
}

TEST(DataPack, Listings)
{
    GameFolder g;
    WritePack(g.Dir / "scene.dat",
              {{"seen0001.sdt", Bytes("1a")}, {"seen0002.sdt", Bytes("2a")}, {"seen0001.sdt.bak", Bytes("b")},
               {"seen0002.sdt", Bytes("2dup")}, {"readme", Bytes("r")}});
    WritePack(g.Dir / "scene2.dat", {{"seen0002.sdt", Bytes("2b")}, {"seen0003.sdt", Bytes("3b")}});
    std::vector<PackMember> list;
    // Names keep the place where they first appear, and the repeated seen0002.sdt adds no second
    // row. The extension must end the name, so seen0001.sdt.bak and readme are left out and 3
    // remain.
    ASSERT_TRUE(ListPackMembers("scene", list, "sdt", true));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].Name, "seen0001.sdt");
    EXPECT_STREQ(list[1].Name, "seen0002.sdt"); // replaced in place by the later pack
    EXPECT_EQ(ReadMember(list[1].PackPath, list[1].Offset, list[1].Size), "2b");
    EXPECT_STREQ(list[2].Name, "seen0003.sdt");
    // The list still holds 3 rows: a call replaces them instead of appending, and one that finds
    // nothing leaves the list empty.
    ASSERT_TRUE(ListPackMembers("scene", list, "sdt.bak", false));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PackPath, "scene.dat");
    EXPECT_FALSE(ListPackMembers("scene", list, "ogg", false));
    EXPECT_TRUE(list.empty());
}

TEST(DataPath, RelativeAndAbsoluteForms)
{
    GameFolder g;
    WritePack(g.Dir / "se.dat", {{"hit.wav", Bytes("hit")}});
    std::filesystem::create_directories(g.Dir / "Se");
    WriteTextFile(g.Dir / "Se/Loose.WAV", "loose");
    struct Case {
        const char* Name;
        bool PackFlag;
        const char* Folder;
        const char* File;
        const char* Relative;
        const char* Absolute; // relative to the game folder
        bool InPack;
    } cases[] = {
        {"member", true, "se", "hit.wav", "se.dat", "se.dat", true},
        {"loose beside the packs", true, "se", "loose.wav", "se\\loose.wav", "Se/Loose.WAV", false},
        {"loose without packs", false, "se", "LOOSE.wav", "se\\LOOSE.wav", "Se/Loose.WAV", false},
        {"missing keeps the name", false, "se", "none.wav", "se\\none.wav", "Se/none.wav", false},
        {"empty folder", false, "", "se.dat", "se.dat", "se.dat", false},
    };
    // The same table runs without the folder index and then with it, and both must agree. This
    // order is needed because the index stays until GameFolder frees it.
    for (bool indexed : {false, true}) {
        if (indexed) {
            std::strcpy(SysConfig.SeFolder, "se");
            BuildDataFolderIndex();
        }
        for (const Case& c : cases) {
            std::string out;
            // The nonzero start values show that a loose file really sets these to 0. A member's
            // offset can't be 0, since the index comes before the data in the pack.
            u32 offset = 7, size = 7;
            ResolveDataPath(c.PackFlag, c.Folder, c.File, out, &offset, &size);
            EXPECT_EQ(out, c.Relative) << c.Name;
            EXPECT_EQ(offset != 0, c.InPack) << c.Name;
            ResolveDataPathInBase(c.PackFlag, c.Folder, c.File, out, &offset, &size);
            EXPECT_EQ(out, g.Dir / c.Absolute) << c.Name << " indexed " << indexed;
            EXPECT_EQ(size != 0, c.InPack) << c.Name;
        }
    }
}

TEST(DataPath, IndexResolvesNestedAndJapaneseNames)
{
    GameFolder g;
    std::filesystem::create_directories(g.Dir / "Graph/Ev");
    WriteTextFile(g.Dir / "Graph/Ev/表示.G00", "x");
    // This name and the next differ only in case, so the test needs a file system that keeps them
    // as two files.
    WriteTextFile(g.Dir / "Graph/Ev/b.g00", "x");
    WriteTextFile(g.Dir / "Graph/Ev/B.g00", "x");
    std::strcpy(SysConfig.CgFolder, "graph");
    BuildDataFolderIndex();
    // The first name is Shift-JIS, where 表 is the bytes 95 5C, and 5C alone is a backslash. A
    // split byte by byte would cut the name inside that character. In the last row no file matches
    // exactly, and B.g00 is taken because B (0x42) sorts before b (0x62).
    struct Case {
        const char* File;
        const char* Expect;
    } cases[] = {
        {"ev\\\x95\x5C\x8E\xA6.g00", "Graph/Ev/表示.G00"},
        {"EV\\b.g00", "Graph/Ev/b.g00"}, // an exact match wins
        {"ev\\b.G00", "Graph/Ev/B.g00"}, // otherwise the first in name order
    };
    for (const Case& c : cases) {
        std::string out;
        u32 offset = 0, size = 0;
        ResolveDataPathInBase(false, "graph", c.File, out, &offset, &size);
        EXPECT_EQ(out, g.Dir / c.Expect) << c.File;
    }
}
