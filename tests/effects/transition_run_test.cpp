// Every transition in a headless run of the engine program: a layer picture
// is replaced under a transition, DispWait lets it play out, and the
// screenshot taken afterwards shows the new picture composed normally. A
// spin tween that ends by itself shows, once WaitEffect is over, what
// ObjSpin shows at once.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

void WritePicture(const std::string& path, u32 w, u32 h, u32 colour)
{
    std::vector<u8> file;
    BuildCg00(MakeImage(w, h, [colour](u32, u32) { return colour; }), nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

struct Shot {
    PlatImage Image;
    EngineRun Run;
    bool Ok = false; // the shot was written and decodes
    u32 At(u32 x, u32 y) const
    {
        const u8* p = Image.Bgr.data() + size_t(Image.Height - 1 - y) * Image.Stride + 3 * x;
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
};

// Runs the game and shoots the screen at its exit question.
Shot ShootAtTheEnd(const TempDir& game, const TempDir& out)
{
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "wait-input\nshot " + (out / "shot.png") + "\nquit\n";
    Shot s;
    s.Run = RunEngine(o);
    std::vector<u8> bytes;
    s.Ok = PlatReadFile(out / "shot.png", bytes) && PlatDecodeImage(bytes.data(), bytes.size(), s.Image);
    return s;
}

// A 64 x 48 game: green.cg over the whole screen in layer 0, red.cg (16 x 8)
// in layer 1, both shown; then blue.cg (8 x 4) goes into layer 1 under the
// transition, DispWait, and the shot at the exit question.
Shot RunTransition(const std::string& transition)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Transitions") + "ObjKazu = 8\nMskKazu = 2\n");
    WritePicture(game / "green.cg", 64, 48, kGreen);
    WritePicture(game / "red.cg", 16, 8, kRed);
    WritePicture(game / "blue.cg", 8, 4, kBlue);
    std::vector<u8> levels(size_t(64) * 48), msk;
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = u8(i % 64 * 4);
    BuildMsk(64, 48, levels.data(), msk);
    WriteBytesFile(game / "wipe.msk", msk);
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\nLoadMSK 1, \"wipe.msk\"\n"
                           "LoadOBJ 0, \"green.cg\"\nShowOBJ 0, 1\nLoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\n"
                           "LoadOBJ 1, \"blue.cg\"\n" +
                               transition +
                               "\nDispWait\n"
                               "GameEnd 1\n"
                               "@park:\nGOTO @park\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
    Shot s = ShootAtTheEnd(game, out);
    EXPECT_TRUE(s.Ok) << s.Run.Stderr;
    return s;
}

void CheckEndsOnTheNewPicture(const std::vector<std::string>& transitions)
{
    for (const std::string& t : transitions) {
        Shot s = RunTransition(t);
        EXPECT_EQ(s.Run.Status, 0) << t << s.Run.Stderr;
        EXPECT_EQ(MessageLines(s.Run.Stderr), std::vector<std::string>{"Transitions を終了しますか？"}) << t;
        if (s.Image.Width == 0) continue;
        EXPECT_EQ(s.At(3, 2), kBlue) << t;
        EXPECT_EQ(s.At(12, 6), kGreen) << t << ": the old picture is gone";
        EXPECT_EQ(s.At(40, 30), kGreen) << t;
    }
}

TEST(TransitionRun, LayerTransitionsEndOnTheNewPicture)
{
    CheckEndsOnTheNewPicture({
        "EFObjAlpha 1, 200",
        "EFObjAlphaMsk 1, 1, 200, 0, 0, 10",
        "EFObjAlphaMskMove 1, 1, 200, -32, 0, 0, 0, 10, 1",
        "EFObjMskMove 1, 1, 200, -32, 0, 0, 0, 10, 2",
        "EFAObjAlpha 200",
        "EFAObjAlphaMskMove 1, 200, 0, 0, 8, 4, 30, 0",
        "EFGObjAlpha 2, 1, 200",
        "EFGObjMskMove 1, 3, 1, 200, 0, 0, 4, 4, 0, 0",
    });
}

TEST(TransitionRun, WholeScreenTransitionsEndOnTheNewPicture)
{
    CheckEndsOnTheNewPicture({
        "EFAllAlpha 200",
        "EFAllBAlpha 200",
        "EFAllAlphaC 200, 255, 0, 0, 0, 0, 0, 100, 100, 100",
        "EFAllColor 200, 0, 0, 0, 80, 80, 80, 100, 100, 100",
        "EFAllBColor 200, 0, 0, 0, 0, 0, 0, 0, 0, 0",
        "EFAllAlphaMsk 1, 200, 0, 0, 10",
        "EFAllAlphaMskC 1, 200, 0, 0, 10, 0, 0, 0, 0, 0, 0, 50, 50, 50",
        "EFAllAlphaMskMoveB 1, 200, -64, 0, 0, 0, 20, 1",
        "EFAllMskMove 1, 200, -64, 0, 0, 0, 20, 2",
        "EFAllMskCMove 1, 200, 0, 0, 8, 8, 20, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100",
        "EFAllAlphaZoom 200, 16, 12, 48, 36, 0",
        "EFAllAlphaZoomBak 200, 16, 12, 48, 36, 1",
    });
}

// A cross of 16 x 16 (its four arms the tips) turned by the tween in layer 1
// and at once by ObjSpin in layer 2, 32 pixels to the right; the shot at the
// exit question that follows WaitEffect shows the two alike. Each motion
// runs twice: the last turned picture was missing from about half the
// shots when the tween ended before a paint pass had taken it.
TEST(TransitionRun, ASpinThatEndsByItselfLooksAsObjSpinAfterWaitEffect)
{
    std::vector<u8> mask(16 * 16), star;
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) mask[y * 16 + x] = (x >= 6 && x < 10) || (y >= 6 && y < 10) ? 255 : 0;
    BuildCg00(MakeImage(16, 16, [](u32, u32) { return kRed; }), mask.data(), 0, 0, star);
    const char* const motions[] = {"2", "2", "0", "0", "1", "1"};
    for (const char* motion : motions) {
        TempDir game, out;
        WriteSystemDat(game.Path, MinimalSysDatText("Spins") + "ObjKazu = 8\n");
        WriteBytesFile(game / "star.cg", star);
        WriteScript(game.Path, std::string(".seen 0\nSetDisplay 0\n"
                                           "LoadOBJ 1, \"star.cg\"\nObjPosDest 1, 8, 16\nShowOBJ 1, 1\n"
                                           "LoadOBJ 2, \"star.cg\"\nObjPosDest 2, 40, 16\nObjSpin 2, 45\n"
                                           "ShowOBJ 2, 1\nDisp\n"
                                           "EFSObjSpin 1, 300, 45, ") +
                                   motion +
                                   "\nDisp\nWaitEffect\n"
                                   "GameEnd 1\n"
                                   "@park:\nGOTO @park\n"
                                   "@end:\nGameEnd 0\nGOTO @end\n");
        Shot s = ShootAtTheEnd(game, out);
        ASSERT_TRUE(s.Ok) << motion << s.Run.Stderr;
        EXPECT_EQ(s.Run.Status, 0) << motion << s.Run.Stderr;
        u32 differ = 0, lit = 0;
        for (u32 y = 0; y < 48; ++y)
            for (u32 x = 0; x < 32; ++x) {
                differ += s.At(x, y) != s.At(x + 32, y);
                lit += s.At(x, y) != 0;
            }
        EXPECT_GT(lit, 0u) << motion;
        EXPECT_EQ(differ, 0u) << "motion " << motion << ": pixels unlike ObjSpin's";
    }
}

} // namespace
