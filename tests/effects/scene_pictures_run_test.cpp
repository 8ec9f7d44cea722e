// A scene's and an ending's pictures in a headless run of the engine
// program, one table of small scenes read by screenshot pixels: a layer
// transition started after each whole-screen effect blends from the
// picture on screen; every rotation path turns a bordered picture of odd
// size by a quarter turn with all four edges kept; a program effect over a
// group of layers already on screen takes every member from the screen
// beneath; each tween on a layer whose frame table plays reaches its
// target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tools/picture_tools.h"

namespace {

constexpr u32 kScreenW = 160, kScreenH = 120;
constexpr u32 kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// The two backgrounds of the transitions: the sky on screen and the next.
constexpr u32 kSky = 0xC87828, kNext = 0x2878C8;
// Where the scenes put a layer's rectangle.
constexpr i32 kLeft = 50, kTop = 30;

void WriteCg00(const std::string& path, const PlatImage& image)
{
    std::vector<u8> file;
    BuildCg00(image, nullptr, 0, 0, file);
    WriteBytesFile(path, file);
}

// w x h, red on its one-pixel border, green inside.
PlatImage Bordered(u32 w, u32 h)
{
    return MakeImage(w, h, [w, h](u32 x, u32 y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? kRed : kGreen; });
}

void WriteBorderedCg01(const std::string& path, u32 w, u32 h)
{
    PlatImage img = Bordered(w, h);
    std::vector<u8> png, file;
    EXPECT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png));
    BuildCg01(png, {}, file);
    WriteBytesFile(path, file);
}

struct Shot {
    PlatImage Image;
    bool Ok = false;
    u32 At(i32 x, i32 y) const
    {
        const u8* p = Image.Bgr.data() + size_t(Image.Height - 1 - u32(y)) * Image.Stride + 3 * size_t(x);
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
};

// A pixel the shot must show, each channel within Slack.
struct Probe {
    i32 X, Y;
    u32 Colour;
    int Slack = 2;
};

struct Scene {
    std::string Name;
    std::string Lines; // the scene, shot at its end
    std::vector<Probe> Probes;
    // The bounding box of every pixel that is not the blue background: a
    // red one-pixel border around green (0 wide: not checked).
    i32 BoxW = 0, BoxH = 0;
    std::string After = {}; // once shot, before the next scene
};

bool Near(u32 a, u32 b, int slack)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > slack) return false;
    return true;
}

// A colour moved toward a target by alpha, as the blends move each channel.
u32 Toward(u32 from, u32 to, int alpha)
{
    u32 out = 0;
    for (int shift : {16, 8, 0}) {
        int c = int(from >> shift & 0xFF), t = int(to >> shift & 0xFF);
        out |= u32(c + ((t - c) * alpha >> 8)) << shift;
    }
    return out;
}

std::string Hex(u32 c)
{
    char b[16];
    std::snprintf(b, sizeof b, "%06X", c);
    return b;
}

// The game of the scenes: layer 0 under each scene (prefix), the pictures,
// the masks: slot 0 clear on the left half and solid on the right, slot 1
// 129 everywhere (a rule held at progress 127 blends it half-way).
std::vector<Shot> RunScenes(const std::vector<Scene>& scenes, const std::string& prefix)
{
    TempDir game, out;
    std::string sys = MinimalSysDatText("Scenes");
    sys.replace(sys.find("GameScreenW = 64\nGameScreenH = 48"), 33, "GameScreenW = 160\nGameScreenH = 120");
    WriteSystemDat(game.Path, sys + "ObjKazu = 8\nCgbKazu = 4\nMskKazu = 2\n");
    WriteCg00(game / "back.cg", MakeImage(kScreenW, kScreenH, [](u32, u32) { return kBlue; }));
    WriteCg00(game / "sky.cg", MakeImage(kScreenW, kScreenH, [](u32, u32) { return kSky; }));
    WriteCg00(game / "next.cg", MakeImage(kScreenW, kScreenH, [](u32, u32) { return kNext; }));
    WriteCg00(game / "sprite.cg", MakeImage(20, 16, [](u32, u32) { return kRed; }));
    WriteCg00(game / "b41x25.cg", Bordered(41, 25));
    WriteCg00(game / "b41x24.cg", Bordered(41, 24));
    WriteBorderedCg01(game / "i41x25.cg", 41, 25);
    WriteBorderedCg01(game / "i41x24.cg", 41, 24);
    std::vector<u8> halves(size_t(kScreenW) * kScreenH), even(halves.size(), 129), msk;
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = i % kScreenW < kScreenW / 2 ? 0 : 255;
    BuildMsk(u16(kScreenW), u16(kScreenH), halves.data(), msk);
    WriteBytesFile(game / "halves.msk", msk);
    BuildMsk(u16(kScreenW), u16(kScreenH), even.data(), msk);
    WriteBytesFile(game / "even.msk", msk);
    std::string script = ".seen 0\nSetDisplay 0\nLoadMSK 0, \"halves.msk\"\nLoadMSK 1, \"even.msk\"\n";
    std::string autoplay;
    for (size_t i = 0; i < scenes.size(); ++i) {
        script += "ReleaseOBJ 0\nReleaseOBJ 1\nReleaseOBJ 2\nReleaseOBJ 3\nReleaseOBJ 4\n" + prefix + "\n" +
                  scenes[i].Lines + "\nStopInput\n" + scenes[i].After + "\n";
        autoplay += "wait-input\nshot " + (out / ("scene" + std::to_string(i) + ".png")) + "\nclick\n";
    }
    script += "GameEnd 0\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "240", game.Path};
    o.Autoplay = autoplay;
    o.KillAfterS = 280;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << "no command reports an error: " << r.Stderr;
    std::vector<Shot> shots(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i) {
        std::vector<u8> bytes;
        shots[i].Ok = PlatReadFile(out / ("scene" + std::to_string(i) + ".png"), bytes) &&
                      PlatDecodeImage(bytes.data(), bytes.size(), shots[i].Image);
    }
    return shots;
}

// The bordered picture's box: every pixel that is not background, its
// outermost ring red and the next ring green.
void CheckBox(const Shot& s, const Scene& c)
{
    i32 l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    for (i32 y = 0; y < i32(s.Image.Height); ++y)
        for (i32 x = 0; x < i32(s.Image.Width); ++x)
            if (!Near(s.At(x, y), kBlue, 16)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x + 1);
                b = std::max(b, y + 1);
            }
    ASSERT_GT(r, l) << c.Name << ": no picture";
    EXPECT_EQ(r - l, c.BoxW) << c.Name << ": the box's width (" << l << ".." << r << ")";
    EXPECT_EQ(b - t, c.BoxH) << c.Name << ": the box's height (" << t << ".." << b << ")";
    if (r - l != c.BoxW || b - t != c.BoxH) return;
    u32 wrongEdge = 0, wrongInside = 0;
    for (i32 y = t; y < b; ++y)
        for (i32 x = l; x < r; ++x) {
            bool edge = x == l || y == t || x == r - 1 || y == b - 1;
            if (!Near(s.At(x, y), edge ? kRed : kGreen, 16)) ++(edge ? wrongEdge : wrongInside);
        }
    EXPECT_EQ(wrongEdge, 0u) << c.Name << ": border pixels that are not red";
    EXPECT_EQ(wrongInside, 0u) << c.Name << ": inner pixels that are not green";
}

void CheckScenes(const std::vector<Scene>& scenes, const std::string& prefix)
{
    std::vector<Shot> shots = RunScenes(scenes, prefix);
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& c = scenes[i];
        ASSERT_TRUE(shots[i].Ok) << c.Name;
        for (const Probe& p : c.Probes) {
            u32 seen = shots[i].At(p.X, p.Y);
            EXPECT_TRUE(Near(seen, p.Colour, p.Slack))
                << c.Name << ": (" << p.X << ", " << p.Y << ") shows " << Hex(seen) << ", not " << Hex(p.Colour);
        }
        if (c.BoxW) CheckBox(shots[i], c);
    }
}

// A frame of a running effect held for the shot, which waits for the
// effects to end: painting is held (the back buffer keeps the frame on
// show) and the effects are ended.
const char* const kHoldTheFrame = "DISPLock 1\nEffectEnd\nWaitEffect";

// The shown sky put in place by a whole-screen effect, then the next sky
// loaded into the same layer under a layer transition of two minutes: the
// frame held early in it shows the transition from the sky, not from
// black.
TEST(ScenePicturesRun, ALayerTransitionAfterAWholeScreenEffectBlendsFromThePictureOnScreen)
{
    struct Effect {
        const char* Name;
        const char* Line;
    };
    const Effect screens[] = {
        {"EFAllAlpha", "EFAllAlpha 100"},
        {"EFAllAlpha composed every frame", "AllEFMode 0\nEFAllAlpha 100"},
        {"EFAllBAlpha", "EFAllBAlpha 100"},
        {"EFAllColor", "EFAllColor 100, 0, 0, 0, 80, 80, 80, 100, 100, 100"},
        {"EFAllAlphaC", "EFAllAlphaC 100, 255, 0, 0, 0, 0, 0, 100, 100, 100"},
        {"EFAllAlphaMsk", "EFAllAlphaMsk 0, 100, 0, 0, 0"},
        {"EFAllAlphaZoom", "EFAllAlphaZoom 100, 40, 30, 120, 90, 0"},
    };
    // Left of the middle the halves rule has not reached anything yet; a
    // fade two minutes long has gone a few steps at most; the rule of 129
    // held at progress 127 blends exactly half-way.
    const Probe nearSky{20, 60, kSky, 40}, sky{20, 60, kSky}, half{20, 60, Toward(kSky, kNext, 128)};
    struct Transition {
        const char* Name;
        const char* Line;
        Probe Seen;
    };
    const Transition transitions[] = {
        {"EFObjAlpha", "EFObjAlpha 0, 120000", nearSky},
        {"EFObjAlphaMsk", "EFObjAlphaMsk 0, 0, 120000, 0, 0, 0", sky},
        {"EFObjAlphaMskMove", "EFObjAlphaMskMove 0, 0, 120000, 0, 0, 0, 0, 0, 0", sky},
        {"EFObjMskMove", "EFObjMskMove 0, 1, 120000, 0, 0, 1, 0, 0, 0", half},
        {"EFAObjAlpha", "EFAObjAlpha 120000", nearSky},
        {"EFGObjAlpha", "EFGObjAlpha 0, 1, 120000", nearSky},
    };
    std::vector<Scene> scenes;
    for (const Effect& e : screens)
        for (const Transition& t : transitions)
            scenes.push_back(Scene{std::string(t.Name) + " after " + e.Name,
                                   std::string("LoadOBJ 0, \"sky.cg\"\nShowOBJ 0, 1\nLoadOBJ 1, \"sprite.cg\"\n"
                                               "ObjPosDest 1, 120, 90\nShowOBJ 1, 1\n") +
                                       e.Line + "\nDispWait\nLoadOBJ 0, \"next.cg\"\nShowOBJ 0, 1\n" + t.Line +
                                       "\nDisp\nWait 150\n" + kHoldTheFrame,
                                   {t.Seen, Probe{125, 95, kRed}},
                                   0,
                                   0,
                                   "DISPLock 0"});
    CheckScenes(scenes, "AllEFMode 1");
}

// The picture of kLeft, kTop turned by each path; the lines take the
// bordered picture's file (block format, or image format for the path
// that takes only that) and the angle.
struct TurnPath {
    const char* Name;
    bool ImageFormat;
    std::string (*Lines)(const std::string& file, int angle, u32 w, u32 h);
};

std::string Place() { return "\nObjPosDest 1, " + std::to_string(kLeft) + ", " + std::to_string(kTop) + "\nShowOBJ 1, 1\n"; }

TEST(ScenePicturesRun, EveryRotationPathTurnsAQuarterWithAllFourEdges)
{
    const TurnPath paths[] = {
        {"ObjSpin", false,
         [](const std::string& f, int a, u32, u32) {
             return "LoadOBJ 1, \"" + f + "\"" + Place() + "ObjSpin 1, " + std::to_string(a) + "\nDisp";
         }},
        {"ObjSpin after a whole turn", false,
         [](const std::string& f, int a, u32, u32) {
             return "LoadOBJ 1, \"" + f + "\"" + Place() + "ObjSpin 1, " + std::to_string(a + 360) + "\nDisp";
         }},
        {"EFSObjSpin", false,
         [](const std::string& f, int a, u32, u32) {
             return "LoadOBJ 1, \"" + f + "\"" + Place() + "Disp\nEFSObjSpin 1, 300, " + std::to_string(a) +
                    ", 0\nDisp\nWaitEffect";
         }},
        {"a turned frame table", false,
         [](const std::string& f, int a, u32, u32) {
             return "LoadCGB 1, \"" + f + "\"\nLoadCGB 2, \"" + f +
                    "\"\nSetAniPat 1, 1, 60, 0\nSetAniPat 1, 2, 60, 0\nSetAniPlay 1, 2" + Place() + "ObjSpin 1, " +
                    std::to_string(a) + "\nDisp\nWait 400";
         }},
        {"LoadOBJTrans", false,
         [](const std::string& f, int a, u32 w, u32 h) {
             std::string size = std::to_string(w) + ", " + std::to_string(h);
             return "LoadOBJTrans 1, \"" + f + "\", " + size + ", 0, 0, " + size + ", " + std::to_string(a) + ", 0" +
                    Place() + "Disp";
         }},
        {"CGBCopyTrans", true,
         [](const std::string& f, int a, u32 w, u32 h) {
             std::string size = std::to_string(w) + ", " + std::to_string(h);
             return "LoadCGB 1, \"" + f + "\"\nCGBCopyTrans 1, 1, " + size + ", 0, 0, " + size + ", " +
                    std::to_string(a) + ", 0" + Place() + "Disp";
         }},
    };
    struct Picture {
        u32 W, H;
    };
    const Picture pictures[] = {{41, 25}, {41, 24}};
    std::vector<Scene> scenes;
    for (const TurnPath& p : paths)
        for (const Picture& pic : pictures)
            for (int angle : {90, 180, 270}) {
                std::string file = std::string(p.ImageFormat ? "i" : "b") + std::to_string(pic.W) + "x" +
                                   std::to_string(pic.H) + ".cg";
                bool quarter = angle != 180;
                scenes.push_back(Scene{std::string(p.Name) + " of " + file + " by " + std::to_string(angle),
                                       p.Lines(file, angle, pic.W, pic.H),
                                       {},
                                       i32(quarter ? pic.H : pic.W),
                                       i32(quarter ? pic.W : pic.H)});
            }
    CheckScenes(scenes, "LoadOBJ 0, \"back.cg\"\nShowOBJ 0, 1\nDisp");
}

// Sprites of 20 x 16 in layers 2 to 4 at x 20, 50 and 80.
std::string Sprites(int first, int last)
{
    std::string s;
    for (int i = first; i <= last; ++i)
        s += "LoadOBJ " + std::to_string(i) + ", \"sprite.cg\"\nObjPosDest " + std::to_string(i) + ", " +
             std::to_string(20 + 30 * (i - 2)) + ", 40\nShowOBJ " + std::to_string(i) + ", 1\n";
    return s;
}

Probe OnSprite(int layer, u32 colour) { return Probe{30 + 30 * (layer - 2), 48, colour}; }

TEST(ScenePicturesRun, AProgramEffectOnLayersOnScreenTakesThemAllFromTheScreenBeneath)
{
    u32 half = Toward(kBlue, kRed, 128);
    const std::vector<Scene> scenes = {
        {"ProgEFGroupON of two shown layers at alpha 0", Sprites(2, 3) + "Disp\nProgEFGroupON 2, 3\nDisp",
         {OnSprite(2, kBlue), OnSprite(3, kBlue)}, 0, 0, "ProgEFOFF 2"},
        {"ProgEFGroupON of three shown layers at alpha 128",
         Sprites(2, 4) + "Disp\nProgEFGroupON 4, 2\nProgEFSetAlpha 3, 128\nDisp",
         {OnSprite(2, half), OnSprite(3, half), OnSprite(4, half)}, 0, 0, "ProgEFOFF 2"},
        {"ProgEFGroupON of two layers shown by its Disp", Sprites(2, 3) + "ProgEFGroupON 2, 3\nDisp",
         {OnSprite(2, kBlue), OnSprite(3, kBlue)}, 0, 0, "ProgEFOFF 2"},
        {"ProgEFON of a shown layer", Sprites(2, 3) + "Disp\nProgEFON 3\nDisp",
         {OnSprite(2, kRed), OnSprite(3, kBlue)}, 0, 0, "ProgEFOFF 3"},
        {"ProgEFOFF of a group shows every member", Sprites(2, 3) + "Disp\nProgEFGroupON 2, 3\nDisp\nProgEFOFF 2",
         {OnSprite(2, kRed), OnSprite(3, kRed)}},
    };
    CheckScenes(scenes, "LoadOBJ 0, \"back.cg\"\nShowOBJ 0, 1\nDisp");
}

// Layer 1 plays a frame table of two entries of 100 ms (the bordered
// picture in two CG buffers) at kLeft, kTop; each tween of 400 ms, waited
// for, has reached its target in the shot.
TEST(ScenePicturesRun, ATweenOnAPlayingFrameTableReachesItsTarget)
{
    const std::string table = "LoadCGB 1, \"b41x25.cg\"\nLoadCGB 2, \"b41x25.cg\"\nSetAniPat 1, 1, 100, 0\n"
                              "SetAniPat 1, 2, 100, 0\nSetAniPlay 1, 2" +
                              Place() + "Disp\n";
    // A tween that reaches its target by its own steps leaves the last
    // frame to the frame clock: the Disp after the wait paints it.
    auto tween = [&table](const std::string& line) { return table + line + "\nDisp\nWaitEffect\nDisp"; };
    const Probe oldPlace{kLeft + 2, kTop + 2, kBlue};
    const std::vector<Scene> scenes = {
        {"EFSObjPosDest", tween("EFSObjPosDest 1, 400, 100, 80, 0"),
         {oldPlace, Probe{99, 90, kBlue}, Probe{100, 90, kRed}, Probe{110, 90, kGreen}}},
        {"EFSObjAlpha", tween("EFSObjAlpha 1, 400, 0"), {Probe{kLeft + 10, kTop + 10, kBlue}}},
        {"EFSObjColor", tween("EFSObjColor 1, 400, 0, 0, 0, 255, 255, 255, 100, 100, 100"),
         {Probe{kLeft + 10, kTop + 10, kWhite}}},
        {"EFSObjRectDest", tween("EFSObjRectDest 1, 400, 10, 10, 92, 60, 0"),
         {Probe{11, 11, kRed}, Probe{90, 58, kRed}, Probe{60, 40, kGreen}}},
        // The picture's lower right 10 x 6 drawn four times its size: the
        // border shows at the right and at the bottom, four pixels wide.
        {"EFSObjRectScr", tween("EFSObjRectScr 1, 400, 31, 19, 41, 25, 0"),
         {Probe{kLeft + 2, kTop + 2, kGreen}, Probe{kLeft + 38, kTop + 10, kRed}, Probe{kLeft + 10, kTop + 22, kRed}}},
        {"EFSObjSpin", tween("EFSObjSpin 1, 400, 90, 0"), {}, 25, 41},
        {"EFSObjPosSpinDest", tween("EFSObjPosSpinDest 1, 400, 90, 90, 30, 0"),
         {oldPlace, Probe{92, 72, kGreen}, Probe{90 + 38, 70 + 20, kGreen}}},
    };
    CheckScenes(scenes, "LoadOBJ 0, \"back.cg\"\nShowOBJ 0, 1\nDisp");
}

} // namespace
