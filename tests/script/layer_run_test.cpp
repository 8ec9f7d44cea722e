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

const char* const kLayerGameLines = "ObjKazu = 8\nDIKazu = 16\nDGKazu = 4\nSIKazu = 4\n";

constexpr u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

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

// Runs a game of 8 layers with red.cg (16x8), blue.cg (8x4) and green.cg
// (32x16) whose main
// script is body followed by the exit question; the runner takes the shot
// there (the question takes its No) and then closes the game.
Screen RunAndShoot(const std::string& body)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Layers") + kLayerGameLines);
    WritePicture(game / "red.cg", 16, 8, kRed);
    WritePicture(game / "blue.cg", 8, 4, kBlue);
    WritePicture(game / "green.cg", 32, 16, kGreen);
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

// Screens read at (20, 10), (12, 6) and (7, 3): inside green.cg only, inside
// red.cg but not blue.cg, and inside all three (each drawn at (0, 0)).
struct ScreenCase {
    std::string Body;
    u32 AtGreen, AtRed, AtBlue;
};

void CheckScreens(const std::vector<ScreenCase>& cases)
{
    for (const ScreenCase& c : cases) {
        Screen s = RunAndShoot(c.Body);
        EXPECT_EQ(s.Status, 0) << c.Body << s.Stderr;
        if (s.Image.Width == 0) continue;
        EXPECT_EQ(s.At(20, 10), c.AtGreen) << c.Body;
        EXPECT_EQ(s.At(12, 6), c.AtRed) << c.Body;
        EXPECT_EQ(s.At(7, 3), c.AtBlue) << c.Body;
    }
}

TEST(LayerRun, PicturesShownReplacedAndReleased)
{
    CheckScreens({
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\n", kBlack, kRed, kRed},
        // Loaded but never shown.
        {"LoadOBJ 1, \"red.cg\"\nDisp\n", kBlack, kBlack, kBlack},
        // A new picture into a shown layer replaces the old one at the commit.
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nLoadOBJ 1, \"blue.cg\"\nDisp\n", kBlack, kBlack, kBlue},
        // A higher layer covers a lower one.
        {"LoadOBJ 2, \"blue.cg\"\nLoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nShowOBJ 2, 1\nDisp\n", kBlack, kRed, kBlue},
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nShowOBJ 1, 0\nDisp\n", kBlack, kBlack, kBlack},
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nReleaseOBJ 1\nDisp\n", kBlack, kBlack, kBlack},
        // The reset empties the layers; the lighter one keeps them.
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nSystemResetEx\nDisp\n", kBlack, kRed, kRed},
        {"LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nSystemReset\nDisp\nShowOBJ 1, 1\nDisp\n", kBlack, kBlack,
         kBlack},
        // A show asked for an empty layer is not kept for a later picture.
        {"ShowOBJ 1, 1\nLoadOBJ 1, \"red.cg\"\nDisp\n", kBlack, kBlack, kBlack},
    });
}

// Runs a script of the same game to its exit question; the runner writes
// the variables there and closes the game.
EngineRun RunToState(const std::string& body, std::string* state)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Layers") + kLayerGameLines);
    WritePicture(game / "red.cg", 16, 8, kRed);
    WritePicture(game / "a.b.cg", 8, 4, kBlue);
    // The batch a drawing command leaves open is committed before the park
    // loop, which would otherwise run on without a pass ending.
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\n" + body +
                               "Disp\nGameEnd 1\n"
                               "@park:\nGOTO @park\n"
                               "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "wait-input\nwait 0\nsave-state " + (out / "state.txt") + "\nquit\n";
    EngineRun r = RunEngine(o);
    *state = ReadTextFile(out / "state.txt");
    state->erase(state->find("Main."));
    return r;
}

TEST(LayerRun, QueriesAnswerFromTheStateTheNextFramesShow)
{
    std::string state;
    EngineRun r = RunToState("LoadOBJ 1, \"red.cg\"\n"
                             "ShowOBJ 1, 256\n"
                             "GetShowOBJ 1, DI[0]\n" // pending: 1
                             "Disp\n"
                             "GetObjSize 1, DI[1], DI[2]\n"
                             "GetObjRect 1, DI[3], DI[4], DI[5], DI[6]\n"
                             "[] = Num DI[7], 5\n"
                             "GetObjPos 1, DI[7], DI[7]\n"
                             "GetObjFileName 1, SI[0]\n"
                             "GetObjFileNameEx 1, SI[1]\n"
                             // A steadily shown layer gets a new picture.
                             "LoadOBJ 1, \"a.b.cg\"\n"
                             "GetObjSize 1, DI[8], DI[9]\n"
                             "GetObjFileNameEx 1, SI[2]\n"
                             // An empty layer.
                             "[] = Num DI[10], 5\n[] = Num DI[11], 5\n[] = Num DI[12], 5\n"
                             "SetStr SI[3], \"x\"\n"
                             "GetShowOBJ 3, DI[10]\n"
                             "GetObjSize 3, DI[11], DI[12]\n"
                             "GetObjFileName 3, SI[3]\n"
                             // A released layer, whatever its flags were.
                             "[] = Num DI[13], 5\n"
                             "ReleaseOBJ 1\n"
                             "GetShowOBJ 1, DI[13]\n"
                             // Out of range: reported, the variables kept.
                             "[] = Num DI[14], 5\n"
                             "GetShowOBJ 8, DI[14]\n"
                             "GetObjRect -1, DI[14], DI[14], DI[14], DI[14]\n",
                             &state);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr), (std::vector<std::string>{"指定レイヤー番号「8」が範囲外です",
                                                                "指定レイヤー番号「65535」が範囲外です",
                                                                "Layers を終了しますか？"}))
        << r.Stderr;
    EXPECT_EQ(state, "DI[0]=1\nDI[1]=16\nDI[2]=8\nDI[5]=16\nDI[6]=8\nDI[8]=8\nDI[9]=4\nDI[14]=5\n"
                     "SI[0]=\"red.cg\"\nSI[1]=\"red\"\nSI[2]=\"a.b\"\n");
}

TEST(LayerRun, BadOperandsAreReportedAndTheScriptGoesOn)
{
    std::string state;
    std::string longName(300, 'a');
    EngineRun r = RunToState("LoadOBJ -1, \"red.cg\"\n"
                             "ShowOBJ 8, 1\n"
                             "ReleaseOBJ 9\n"
                             "LoadOBJ 2, \"missing.cg\"\n"
                             // A name too long for a file is not cut to another name.
                             "LoadOBJ 2, \"" + longName + "\"\n"
                             "LoadOBJ 2, \"../red.cg\"\n"
                             "ObjStock 0, 2, 2, 5, 5, 9\n"
                             "ObjStock 0, 2, 1, 5, 5, 7\n"
                             "ObjStock 0, 1, 2, 4, 5, 7\n"
                             "GetShowOBJ 2, DI[0]\n"
                             "[] = Num DI[1], 1\n",
                             &state);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::vector<std::string> lines = MessageLines(r.Stderr);
    ASSERT_EQ(lines.size(), 9u) << r.Stderr;
    EXPECT_EQ(lines[0], "指定レイヤー番号「65535」が範囲外です");
    EXPECT_EQ(lines[1], "指定レイヤー番号「8」が範囲外です");
    EXPECT_EQ(lines[2], "指定レイヤー番号「9」が範囲外です");
    EXPECT_EQ(lines[3], "画像ファイルが読み込めません　『missing.cg』");
    EXPECT_EQ(lines[4].rfind("画像ファイルが読み込めません　『aaaa", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "画像ファイルが読み込めません　『../red.cg』");
    EXPECT_EQ(lines[6], "「MenuObjStock()」でエラー");
    EXPECT_EQ(lines[7], "「MenuObjStock()」でエラー");
    EXPECT_EQ(state, "DI[1]=1\n");
}

TEST(LayerRun, DispLockHoldsTheScreenUntilLifted)
{
    const char* held = "LoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\nDISPLock 1\n"
                       "LoadOBJ 1, \"blue.cg\"\nDisp\nDispWait\n";
    Screen locked = RunAndShoot(held);
    EXPECT_EQ(locked.Status, 0) << locked.Stderr;
    if (locked.Image.Width) {
        EXPECT_EQ(locked.At(12, 6), kRed);
    }
    // Lifted: the frame owed since the lock goes to the next paint pass.
    Screen lifted = RunAndShoot(std::string(held) + "DISPLock 256\nDISPLock 0\n");
    EXPECT_EQ(lifted.Status, 0) << lifted.Stderr;
    if (lifted.Image.Width) {
        EXPECT_EQ(lifted.At(7, 3), kBlue);
        EXPECT_EQ(lifted.At(12, 6), kBlack);
    }
}

TEST(LayerRun, AllLayerCommandsVisitTheSelectedRanges)
{
    // Ranges [0, 1), [2, 4), [5, 7): layer 0 green 32x16, layer 3 red 16x8,
    // layer 5 blue 8x4, read at (20, 10), (12, 6) and (7, 3); layer 4 (the
    // end of the second range) holds red as well.
    std::string body = "ObjStock 0, 1, 2, 4, 5, 7\n"
                       "LoadOBJ 0, \"green.cg\"\nLoadOBJ 3, \"red.cg\"\nLoadOBJ 5, \"blue.cg\"\n"
                       "LoadOBJ 4, \"red.cg\"\n";
    CheckScreens({
        {body + "AllShowOBJ 7, 1\nDisp\n", kGreen, kRed, kBlue},
        {body + "AllShowOBJ 7, 1\nDisp\nAllShowOBJ 2, 0\nDisp\n", kGreen, kGreen, kBlue},
        // Layer 4 is the end of the second range: not touched.
        {body + "ShowOBJ 4, 1\nAllShowOBJ 2, 1\nDisp\nAllShowOBJ 2, 0\nDisp\n", kBlack, kRed, kRed},
        {body + "AllShowOBJ 4, 1\nDisp\n", kBlack, kBlack, kBlue},
        {body + "AllShowOBJ 0, 1\nAllShowOBJ 8, 1\nDisp\n", kBlack, kBlack, kBlack},
        // Only hidden layers are emptied.
        {body + "AllShowOBJ 1, 1\nDisp\nAllHideReleaseOBJ 7\nAllShowOBJ 7, 1\nDisp\n", kGreen, kGreen, kGreen},
        {body + "AllShowOBJ 7, 1\nDisp\nAllHideReleaseOBJ 7\nDisp\n", kGreen, kRed, kBlue},
        {body + "AllShowOBJ 7, 1\nDisp\nAllReleaseOBJ 2\nDisp\n", kGreen, kGreen, kBlue},
        {body + "AllShowOBJ 7, 1\nDisp\nAllReleaseOBJ 5\nDisp\nAllShowOBJ 7, 1\nDisp\n", kBlack, kRed, kRed},
    });
}

TEST(LayerRun, ACloseRequestAfterAResetInTheCloseHandlerReachesTheScript)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Layers") + kLayerGameLines);
    WritePicture(game / "red.cg", 16, 8, kRed);
    // The handler counts in a global variable (the reset clears DI) and
    // resets; the second close ends the game.
    WriteScript(game.Path, ".seen 0\nSetDisplay 0\nLoadOBJ 1, \"red.cg\"\nShowOBJ 1, 1\nDisp\n"
                           "@park:\nGOTO @park\n"
                           "@end:\n"
                           "[] = [+-*/%&|^] Num DG[0], DG[0] + 1\n"
                           "if{ DG[0] >= 2\nGameEnd 0\n}\n"
                           "SystemReset\nDisp\n"
                           "GOTO @park\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = "quit\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_FALSE(r.TimedOut);
}

} // namespace
