// Resolving game names inside a base folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/plat_path.h"
#include "platform/plat_text.h"
#include "tests/support/test_game.h"

// Checks how a game name becomes a path on disk: SplitGameName cuts it into parts and refuses
// escapes, and ResolveGamePath matches the parts to real entries under a base folder, on disk or
// through an index. A ".." is refused even where the path would stay inside, as in a\..\x, while
// empty parts and "." are dropped.
TEST(GamePath, SplitsAndRefusesEscapes)
{
    struct Case {
        const char* Name;
        bool Ok;
        std::vector<std::string> Parts;
    } cases[] = {
        {"a\\b.dat", true, {"a", "b.dat"}},
        {"a/b.dat", true, {"a", "b.dat"}},
        {"a\\\\.\\b", true, {"a", "b"}},
        {"..\\x", false, {}},
        {"a\\..\\x", false, {}},
        {"\\abs", false, {}},
        {"/abs", false, {}},
        {"C:\\x", false, {}},
        {"", false, {}},
        {"\x95\x5C\\x", true, {"\x95\x5C", "x"}}, // 0x5C as a second byte is no separator
        {"\x83\x2F", true, {"\x83\x2F"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(SplitGameName(c.Name, parts), c.Ok) << c.Name;
        // A refused name's parts are left unchecked, so nothing is promised about them.
        if (c.Ok) {
            EXPECT_EQ(parts, c.Parts) << c.Name;
        }
    }
}

// Bytes 0x41 and 0x61 are 'A' and 'a' alone, but after the lead byte 0x83 they belong to different
// characters. The name with 0x83 0x61 must therefore not find the file stored with 0x83 0x41.
TEST(GamePath, ResolvesWithoutRegardToCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Data/Sub");
    WriteTextFile(dir / "Data/Sub/File.DAT", "x");
    WriteTextFile(dir / "表示.txt", "x");                 // stored in UTF-8
    WriteTextFile(dir / std::string("\x83\x41\x83\x62.bin"), "x"); // stored as raw CP932 bytes
    struct Case {
        const char* Name;
        const char* Expect; // relative to dir, "" when missing
    } cases[] = {
        {"data\\sub\\file.dat", "Data/Sub/File.DAT"},
        {"DATA/SUB/FILE.dat", "Data/Sub/File.DAT"},
        {"\x95\x5C\x8E\xA6.TXT", "表示.txt"},                 // CP932 name of a UTF-8 entry
        {"\x83\x41\x83\x62.BIN", "\x83\x41\x83\x62.bin"},    // raw entry, folded outside the second bytes
        {"\x83\x61\x83\x62.bin", ""},                         // folding never touches a second byte
        {"data\\missing.dat", ""},
        {"..\\outside", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        bool found = ResolveGamePath(dir.Path, c.Name, out);
        EXPECT_EQ(found, c.Expect[0] != 0) << c.Name;
        if (found) {
            // The result carries the spelling on disk, not the one asked for.
            EXPECT_EQ(out, dir / c.Expect) << c.Name;
        }
    }
}

// The last argument false accepts names not on disk, so the 260-byte name fails for its length
// alone. The limit applies to the game name without the base folder, since 259 bytes still pass
// with dir.Path in front.
TEST(GamePath, LongNamesAreMissing)
{
    TempDir dir;
    std::string name(259, 'a');
    std::string out;
    EXPECT_FALSE(ResolveGamePath(dir.Path, std::string(260, 'a'), out, false));
    EXPECT_TRUE(ResolveGamePath(dir.Path, name, out, false));
    EXPECT_EQ(out, dir / name);
}

// SAVE takes the spelling of the existing Save; New and slot.dat have no match and stay as given.
TEST(GamePath, ForCreateKeepsFoundComponents)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Save");
    std::string out;
    ASSERT_TRUE(ResolveGamePath(dir.Path, "SAVE\\New\\slot.dat", out, false));
    EXPECT_EQ(out, dir / "Save/New/slot.dat");
}

TEST(GamePath, IndexedFoldersResolveAsTheDiskDoes)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Data/Sub");
    WriteTextFile(dir / "Data/Sub/File.DAT", "x");
    WriteTextFile(dir / "Data/a.txt", "x");
    WriteTextFile(dir / "Data/A.txt", "x");
    WriteTextFile(dir / "表示.txt", "x");
    const char* names[] = {"data\\sub\\file.dat", "DATA\\A.TXT", "data\\a.txt", "Data\\A.txt", "\x95\x5C\x8E\xA6.TXT",
                           "data\\missing", "..\\x"};
    // The cap of 2 is below the number of entries made above, and the answers must not change with
    // it.
    for (size_t cap : {size_t(1) << 20, size_t(2)}) {
        GameFolderIndex* index = NewGameFolderIndex();
        IndexGameFolder(*index, dir.Path, true, cap);
        for (const char* name : names) {
            std::string onDisk, indexed;
            bool a = ResolveGamePath(dir.Path, name, onDisk);
            bool b = ResolveGamePath(dir.Path, name, indexed, true, index);
            EXPECT_EQ(a, b) << name << " cap " << cap;
            // Compared for missing names too, so both ways must leave the same output on failure.
            // For DATA\A.TXT, which matches a.txt and A.txt equally, both must pick the same file.
            EXPECT_EQ(onDisk, indexed) << name << " cap " << cap;
        }
        FreeGameFolderIndex(index);
    }
}
