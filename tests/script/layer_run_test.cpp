// Layers in headless runs of the engine program: pictures loaded, shown,
// replaced, hidden and released by scripts, checked on the screenshot the
// runner takes while the script waits in the exit question at the end.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

// A VANUCG00 picture file of one colour.
void WritePicture(const std::string& path, u32 w, u32 h, u32 colour)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(w, h, [colour](u32, u32) { return colour; }), nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

struct Screen {
    PlatImage Image;
    std::string Stderr;
    int Status = -1;
    // The pixel (x, y), counted from the top, as 0x00RRGGBB.
    u32 At(u32 x, u32 y) const
    {
        const u8* p = Image.Bgr.data() + size_t(Image.Height - 1 - y) * Image.Stride + 3 * x;
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
};

// Runs a game of 8 layers with red.cg (16x8) and blue.cg (8x4) whose main
// script is body followed by the exit question; the runner takes the shot
// there (the question takes its No) and then closes the game.
Screen RunAndShoot(const std::string& body)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Layers") + "ObjKazu = 8\n");
    WritePicture(game / "red.cg", 16, 8, kRed);
    WritePicture(game / "blue.cg", 8, 4, kBlue);
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n" + body +
                               "GameEnd 1\n"
                               "@park:\nGOTO @park\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "wait-input\nshot " + (out / "shot.png") + "\nquit\n";
    EngineRun r = RunEngine(o);
    Screen s;
    s.Status = r.Status;
    s.Stderr = r.Stderr;
    std::vector<u8> bytes;
    EXPECT_TRUE(PlatReadFile(out / "shot.png", bytes) && PlatDecodeImage(bytes.data(), bytes.size(), s.Image))
        << r.Stderr;
    return s;
}

TEST(LayerRun, PicturesShownReplacedAndReleased)
{
    struct Case {
        const char* Body;
        u32 TopLeft, Inside, Outside; // (0, 0), (7, 3) and (12, 6)
    } cases[] = {
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\n", kRed, kRed, kRed},
        // Loaded but never shown.
        {"LoadOBJ 1, \"red.cg\"\nDisp\n", kBlack, kBlack, kBlack},
        // A new picture into a shown layer replaces the old one at the commit.
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nLoadOBJ 1, \"blue.cg\"\nDisp\n", kBlue, kBlue, kBlack},
        // A higher layer covers a lower one.
        {"LoadOBJ 2, \"blue.cg\"\nLoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nShowOBJ 2, 1\nDisp\n", kBlue, kBlue, kRed},
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nShowOBJ 1, 0\nDisp\n", kBlack, kBlack, kBlack},
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nReleaseOBJ 1\nDisp\n", kBlack, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        Screen s = RunAndShoot(c.Body);
        EXPECT_EQ(s.Status, 0) << c.Body << s.Stderr;
        if (s.Image.Width == 0) continue;
        EXPECT_EQ(s.At(0, 0), c.TopLeft) << c.Body;
        EXPECT_EQ(s.At(7, 3), c.Inside) << c.Body;
        EXPECT_EQ(s.At(12, 6), c.Outside) << c.Body;
        EXPECT_EQ(s.At(16, 0), kBlack) << c.Body;
    }
}

} // namespace
