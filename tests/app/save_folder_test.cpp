// Choosing the save folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/startup.h"
#include "tests/support/test_game.h"

// A writable game keeps its saves inside its own folder: backslashes separate folders, and a name
// that climbs out falls back to the game folder itself.
TEST(SaveFolder, BesideAWritableGame)
{
    TempDir root;
    // Only "Save" exists on disk, so "save" must take that spelling, while "more" need not exist.
    std::filesystem::create_directories(root / "Save");
    struct Case {
        const char* Name;
        std::string Expect;
    } cases[] = {
        {"", root.Path},
        {"save", root / "Save"},
        {"save\\more", root / "Save/more"},
        {"..\\escape", root.Path}, // cannot leave the game folder
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseSaveFolder(root.Path, true, "Title", c.Name), c.Expect) << c.Name;
}

TEST(SaveFolder, UnderTheDataFolderForAReadOnlyGame)
{
    TempDir root, data;
    std::string game = root / "game";
    std::filesystem::create_directories(game);
    setenv("XDG_DATA_HOME", data.Path.c_str(), 1);
    // The title becomes one folder name: "A/B" gives "A_B", and "." or ".." gives "_", so neither
    // acts as a path step.
    struct Case {
        const char* Title;
        const char* Name;
        std::string Expect;
    } cases[] = {
        {"A/B", "sv", data / "A_B/sv"},
        {"\x83\x65\x83\x58", "", data / "テス"},
        {"..", "", data / "_"},
        {".", "x", data / "_/x"},
        {"T", "..\\up", data / "T"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseSaveFolder(game, false, c.Title, c.Name), c.Expect) << c.Title;
    // The variable is process-wide; later tests would inherit it.
    unsetenv("XDG_DATA_HOME");
}
