// Turned and zoomed pictures in a headless run of the engine program, read
// from screenshots: the trans commands that size the layer to their render
// show a solid picture (with and without a mask plane) turned whole in its
// box, its corners showing what lies below; ObjSpin shows every pixel of pictures whose width
// and height differ in parity; a turned sprite zoomed by ObjSizDest is the
// turned sprite zoomed about the same centre; InitAni on a turned layer
// shows its first entry turned.
#include <gtest/gtest.h>

#include <algorithm>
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
constexpr u32 kRed = 0xFF0000, kBlue = 0x0000FF; // the blends may round them a little
// Where the scenes put the picture's rectangle.
constexpr i32 kLeft = 50, kTop = 30;

std::vector<u8> Png(u32 w, u32 h, u32 colour)
{
    PlatImage img = MakeImage(w, h, [colour](u32, u32) { return colour; });
    std::vector<u8> png;
    EXPECT_TRUE(PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png));
    return png;
}

// A red picture: the block format without a mask plane, the image format
// without one, or the image format with an opaque one.
void WriteRed(const std::string& path, u32 w, u32 h, char kind)
{
    std::vector<u8> file;
    if (kind == 'b') BuildCg00(MakeImage(w, h, [](u32, u32) { return kRed; }), nullptr, 0, 0, file);
    else BuildCg01(Png(w, h, kRed), kind == 'm' ? Png(w, h, 0xFFFFFF) : std::vector<u8>{}, file);
    WriteBytesFile(path, file);
}

struct Shot {
    PlatImage Image;
    bool Ok = false;
    u32 At(u32 x, u32 y) const
    {
        const u8* p = Image.Bgr.data() + size_t(Image.Height - 1 - y) * Image.Stride + 3 * x;
        return u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
    }
};

// What a scene shows: the red pixels, their bounding box, and the pixels
// that are neither red nor the blue background.
struct Seen {
    u32 Red = 0, Other = 0;
    i32 L = 1 << 30, T = 1 << 30, R = -1, B = -1;
};

// A channel at full strength, or off, give or take the blends' rounding.
bool Full(u32 c, int shift) { return (c >> shift & 0xFF) >= 0xF0; }
bool Off(u32 c, int shift) { return (c >> shift & 0xFF) <= 0x0F; }

Seen Look(const Shot& s)
{
    Seen v;
    for (u32 y = 0; y < s.Image.Height; ++y)
        for (u32 x = 0; x < s.Image.Width; ++x) {
            u32 c = s.At(x, y);
            bool red = Full(c, 16) && Off(c, 8) && Off(c, 0), blue = Off(c, 16) && Off(c, 8) && Full(c, 0);
            if (!red) {
                v.Other += !blue;
                continue;
            }
            ++v.Red;
            v.L = std::min(v.L, i32(x));
            v.T = std::min(v.T, i32(y));
            v.R = std::max(v.R, i32(x) + 1);
            v.B = std::max(v.B, i32(y) + 1);
        }
    return v;
}

struct Scene {
    std::string Name;
    std::string Lines; // the scene's commands on layer 1 (blue layer 0 below)
    u32 Area;          // the red pixels a whole turned picture shows
    u32 Slack;         // how far a slanted edge's sampling may move the count
    // The red pixels' box, centred on the picture's rectangle's centre
    // (kLeft + CX, kTop + CY); 0 wide: not checked.
    i32 CX, CY, BoxW, BoxH, BoxSlack;
    std::string After = {}; // commands once the picture is placed and shown
};

// All scenes in one run: each is shown, shot at its StopInput and clicked
// past.
std::vector<Shot> RunScenes(const std::vector<Scene>& scenes)
{
    TempDir game, out;
    std::string sys = MinimalSysDatText("Turns");
    sys.replace(sys.find("GameScreenW = 64\nGameScreenH = 48"), 33, "GameScreenW = 160\nGameScreenH = 120");
    WriteSystemDat(game.Path, sys + "ObjKazu = 8\nCgbKazu = 4\n");
    std::vector<u8> back;
    BuildCg00(MakeImage(kScreenW, kScreenH, [](u32, u32) { return kBlue; }), nullptr, 0, 0, back);
    WriteBytesFile(game / "back.cg", back);
    WriteRed(game / "block.cg", 40, 10, 'b');
    WriteRed(game / "image.cg", 40, 10, 'i');
    WriteRed(game / "masked.cg", 40, 10, 'm');
    // 40 x 12 in the block format, its top and bottom rows green behind a
    // clear mask: the red 40 x 10 in its middle shows.
    std::vector<u8> keyed, keyMask(40 * 12, 0xFF);
    std::fill(keyMask.begin(), keyMask.begin() + 40, 0);
    std::fill(keyMask.end() - 40, keyMask.end(), 0);
    BuildCg00(MakeImage(40, 12, [](u32, u32 y) { return y == 0 || y == 11 ? 0x00FF00u : kRed; }), keyMask.data(), 0, 0,
              keyed);
    WriteBytesFile(game / "keyed.cg", keyed);
    WriteRed(game / "odd41x40.cg", 41, 40, 'b');
    WriteRed(game / "odd40x41.cg", 40, 41, 'b');
    WriteRed(game / "even40x40.cg", 40, 40, 'b');
    std::string script = ".seen 0\nSetDisplay 0\nLoadOBJ 0, \"back.cg\"\nShowOBJ 0, 1\n";
    std::string autoplay;
    for (size_t i = 0; i < scenes.size(); ++i) {
        script += "ReleaseOBJ 1\nReleaseOBJ 2\n" + scenes[i].Lines + "\nObjPosDest 1, " + std::to_string(kLeft) + ", " +
                  std::to_string(kTop) + "\nShowOBJ 1, 1\nDisp\n" + scenes[i].After + "\nStopInput\n";
        autoplay += "wait-input\nshot " + (out / ("scene" + std::to_string(i) + ".png")) + "\nclick\n";
    }
    // The game ends by itself after the last scene's click.
    script += "GameEnd 0\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    WriteScript(game.Path, script);
    EngineRunOptions o;
    o.Args = {"--timeout", "120", game.Path};
    o.Autoplay = autoplay;
    o.KillAfterS = 150;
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

void CheckScenes(const std::vector<Scene>& scenes)
{
    std::vector<Shot> shots = RunScenes(scenes);
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& c = scenes[i];
        ASSERT_TRUE(shots[i].Ok) << c.Name;
        Seen v = Look(shots[i]);
        EXPECT_LE(std::abs(i64(v.Red) - i64(c.Area)), i64(c.Slack)) << c.Name << ": " << v.Red << " red pixels";
        EXPECT_EQ(v.Other, 0u) << c.Name << ": pixels that are neither the picture nor the background";
        if (c.BoxW == 0) continue;
        i32 l = kLeft + c.CX - c.BoxW / 2, t = kTop + c.CY - c.BoxH / 2;
        EXPECT_LE(std::abs(v.L - l), c.BoxSlack) << c.Name << ": left " << v.L;
        EXPECT_LE(std::abs(v.T - t), c.BoxSlack) << c.Name << ": top " << v.T;
        EXPECT_LE(std::abs(v.R - (l + c.BoxW)), c.BoxSlack) << c.Name << ": right " << v.R;
        EXPECT_LE(std::abs(v.B - (t + c.BoxH)), c.BoxSlack) << c.Name << ": bottom " << v.B;
    }
}

// The lines of a trans command that sizes the layer to its turned picture,
// for a 40 x 10 picture file turned by angle (nearest sampling).
std::string TransLines(const std::string& command, const std::string& file, int angle)
{
    std::string a = std::to_string(angle), q = "\"" + file + "\"";
    if (command == "LoadOBJTrans") return "LoadOBJTrans 1, " + q + ", 40, 10, 0, 0, 40, 10, " + a + ", 0";
    return "LoadCGB 1, " + q + "\nCGBCopyTrans 1, 1, 40, 10, 0, 0, 40, 10, " + a + ", 0";
}

TEST(TurnedPicturesRun, TransCommandsShowTheWholePictureTurnedInItsBox)
{
    std::vector<Scene> scenes;
    struct Source {
        const char* File;
        bool ImageOnly; // CGBCopyTrans takes pictures of the image format only
    };
    const Source sources[] = {{"block.cg", false}, {"image.cg", true}, {"masked.cg", true}};
    for (const char* command : {"LoadOBJTrans", "CGBCopyTrans"})
        for (const Source& s : sources) {
            if (std::string(command) == "CGBCopyTrans" && !s.ImageOnly) continue;
            for (int angle : {0, 30, 90, 180}) {
                // The turned box (W', H') holds the picture about its centre;
                // the scenes place the box at (kLeft, kTop).
                i32 bw = angle == 90 ? 10 : 40, bh = angle == 90 ? 40 : angle == 30 ? 29 : 10;
                bool slant = angle == 30;
                scenes.push_back(Scene{std::string(command) + " " + s.File + " at " + std::to_string(angle),
                                       TransLines(command, s.File, angle), 400, slant ? 12u : 0u, bw / 2, bh / 2, bw,
                                       bh, slant ? 1 : 0});
            }
        }
    CheckScenes(scenes);
}

TEST(TurnedPicturesRun, RendersThatKeepTheRectanglesShowThePictureTurnedAboutItsCentre)
{
    // Each turns the placed 40 x 10 picture (the resize first makes it
    // 30 x 12) by the angle; 0 and 180 follow a turn by 90 and 30, which
    // the rectangles must give back.
    struct Form {
        const char* Name;
        i32 W, H;
        std::string (*Lines)(const std::string& angle);
    };
    const Form forms[] = {
        {"ObjTrans", 40, 10, [](const std::string& a) { return "ObjTrans 1, 0, 0, 40, 10, " + a + ", 0\nDisp"; }},
        {"ObjTransReSize", 30, 12, [](const std::string& a) { return "ObjTransReSize 1, 30, 12, " + a + ", 0\nDisp"; }},
        {"EffectLS_Trans", 40, 10,
         [](const std::string& a) { return "EffectLS_Trans 1, 30, 0, 0, 40, 10, " + a + ", 0, 0\nDisp\nWaitEffect\nDisp"; }},
        {"EffectLS_TransReSize", 30, 12,
         [](const std::string& a) {
             return "EffectLS_TransReSize 1, 30, " + std::to_string(kLeft) + ", " + std::to_string(kTop) + ", 30, 12, " +
                    a + ", 0, 0\nDisp\nWaitEffect\nDisp";
         }},
    };
    struct Turn {
        int Before, Angle;
    } turns[] = {{90, 0}, {0, 30}, {0, 90}, {30, 180}};
    std::vector<Scene> scenes;
    for (const Form& f : forms)
        for (const char* file : {"block.cg", "image.cg", "masked.cg"})
            for (const Turn& t : turns) {
                bool quarter = t.Angle == 90, slant = t.Angle == 30;
                // The bounding box of the turned W x H: 40 x 29 and 32 x 25 at 30.
                i32 bw = quarter ? f.H : slant ? (f.W == 40 ? 40 : 32) : f.W;
                i32 bh = quarter ? f.W : slant ? (f.W == 40 ? 29 : 25) : f.H;
                std::string after = t.Before ? f.Lines(std::to_string(t.Before)) + "\n" : "";
                after += f.Lines(std::to_string(t.Angle));
                scenes.push_back(Scene{std::string(f.Name) + " " + file + " at " + std::to_string(t.Angle) +
                                           (t.Before ? " after " + std::to_string(t.Before) : ""),
                                       std::string("LoadOBJ 1, \"") + file + "\"", u32(f.W * f.H), slant ? 12u : 0u,
                                       f.W / 2, f.H / 2, bw, bh, slant ? 1 : 0, after});
            }
    CheckScenes(scenes);
}

TEST(TurnedPicturesRun, ABlockPictureRenderedThroughATransformKeepsItsOwnMask)
{
    // keyed.cg shows a red 40 x 10 in the middle of its 40 x 12; its two
    // clear green rows must not show, turned or not. LoadOBJTrans places the
    // turned 40 x 12 box at the corner, ObjTrans turns it about its centre.
    struct Case {
        const char* Command;
        int Angle;
        i32 CX, CY, BoxW, BoxH;
    } cases[] = {
        {"LoadOBJTrans", 0, 20, 6, 40, 10},  {"LoadOBJTrans", 30, 20, 15, 40, 29}, {"LoadOBJTrans", 90, 6, 20, 10, 40},
        {"ObjTrans", 0, 20, 6, 40, 10},      {"ObjTrans", 30, 20, 6, 40, 29},      {"ObjTrans", 90, 20, 6, 10, 40},
    };
    std::vector<Scene> scenes;
    for (const Case& c : cases) {
        std::string a = std::to_string(c.Angle);
        bool load = std::string(c.Command) == "LoadOBJTrans", slant = c.Angle == 30;
        Scene s{std::string(c.Command) + " at " + a,
                load ? "LoadOBJTrans 1, \"keyed.cg\", 40, 12, 0, 0, 40, 12, " + a + ", 0" : "LoadOBJ 1, \"keyed.cg\"",
                400, slant ? 12u : 0u, c.CX, c.CY, c.BoxW, c.BoxH, slant ? 1 : 0};
        if (!load) s.After = "ObjTrans 1, 0, 0, 40, 12, " + a + ", 0\nDisp";
        scenes.push_back(s);
    }
    CheckScenes(scenes);
}

TEST(TurnedPicturesRun, ObjSpinShowsEveryPixelWhateverTheSizesParity)
{
    std::vector<Scene> scenes;
    struct Size {
        const char* File;
        i32 W, H;
    };
    const Size sizes[] = {{"odd41x40.cg", 41, 40}, {"odd40x41.cg", 40, 41}, {"even40x40.cg", 40, 40}};
    for (const Size& s : sizes)
        for (int angle : {0, 90, 180, 270}) {
            bool quarter = angle % 180 != 0;
            scenes.push_back(Scene{std::string(s.File) + " at " + std::to_string(angle),
                                   std::string("LoadOBJ 1, \"") + s.File + "\"\nObjSpin 1, " + std::to_string(angle),
                                   u32(s.W * s.H), 0, s.W / 2, s.H / 2, quarter ? s.H : s.W, quarter ? s.W : s.H, 1});
        }
    CheckScenes(scenes);
}

TEST(TurnedPicturesRun, ATurnedSpriteZoomsAboutItsCentre)
{
    struct Case {
        int Zoom, Angle;
        i32 BoxW, BoxH; // the turned 40 x 10 picture's box, zoomed
        u32 Slack;
    } cases[] = {
        {1, 90, 10, 40, 0},
        {2, 90, 20, 80, 0},
        {1, 30, 40, 29, 12},
        {2, 30, 80, 58, 40},
    };
    std::vector<Scene> scenes;
    for (const Case& c : cases) {
        std::string z = std::to_string(c.Zoom);
        scenes.push_back(Scene{"zoom " + z + " at " + std::to_string(c.Angle),
                               "LoadOBJ 1, \"block.cg\"\nObjSpin 1, " + std::to_string(c.Angle) + "\nObjSizDest 1, " +
                                   std::to_string(40 * c.Zoom) + ", " + std::to_string(10 * c.Zoom),
                               u32(400 * c.Zoom * c.Zoom), c.Slack, 20 * c.Zoom, 5 * c.Zoom, c.BoxW, c.BoxH,
                               c.Angle == 90 ? 1 : 2 * c.Zoom});
    }
    CheckScenes(scenes);
}

TEST(TurnedPicturesRun, InitAniOnATurnedLayerShowsTheFirstEntryTurned)
{
    // Layer 1 shows CG buffer 1 turned a quarter; its frame table's entry 0
    // is CG buffer 2 (the same picture), rewound by InitAni.
    CheckScenes({Scene{"InitAni", "LoadCGB 1, \"block.cg\"\nLoadCGB 2, \"block.cg\"\nCGBLink 1, 1\nObjSpin 1, 90\n"
                                  "SetAniPat 1, 2, 100, 0\nInitAni 1",
                       400, 0, 20, 5, 10, 40, 1}});
}

} // namespace
