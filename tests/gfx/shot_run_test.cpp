// The autoplay shot line in a headless run of the engine program: the game
// screen, in game pixels, as presented.
#include <gtest/gtest.h>

#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

TEST(ShotRun, WritesTheGameScreen)
{
    TempDir game, work;
    WriteMinimalGame(game.Path, "Shot");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "shot screen.png\nquit\n";
    o.WorkDir = work.Path;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(r.Stderr.find("autoplay:"), std::string::npos) << r.Stderr;
    std::string bytes = ReadTextFile(work / "screen.png");
    PlatImage img;
    ASSERT_TRUE(PlatDecodeImage(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), img)) << r.Stderr;
    EXPECT_EQ(img.Width, 64u);
    EXPECT_EQ(img.Height, 48u);
    size_t lit = 0;
    for (u8 b : img.Bgr) lit += b != 0;
    EXPECT_EQ(lit, 0u) << "a game that draws nothing shows its black background";
}
