// The trans-window tween commands and the animation-frame loads on the
// layer bench: the branch each layer takes in skip mode in the main
// process (the target at once), the operand rules, a borrowed picture, the
// resize's rectangles, the frame loads plain and through a transform, and
// the messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "effects/effects.h"
#include "gfx/anim_file.h"
#include "picture_tools.h"
#include "base/input.h"
#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Runs script text against a layer bench and reads back the layer's half: its window, rectangles,
// slot number and pixels. The sources are red on the left and blue on the right, so two pixels
// tell which part of a picture a window took. Tests either load those files through script
// commands or have Shows put a layer straight into a given state. Files have to be written before
// the script that reads them runs, and SkipActive is shared by the whole program, so SkipMode
// holds it only for a scope.
constexpr u32 kLeft = 0xFF0000, kRight = 0x0000FF;

// A picture whose left half is red and right half blue.
std::vector<u8> Halves(u32 w, u32 h, u32 tint = 0)
{
    std::vector<u8> pic;
    // The tint is ORed into both halves, so it must stay in the green byte to leave red and blue
    // readable: a tint of 0x100 gives 0xFF0100 and 0x0001FF.
    BuildCg00(MakeImage(w, h, [=](u32 x, u32) { return (x < w / 2 ? kLeft : kRight) | tint; }), nullptr, 0, 0, pic);
    return pic;
}

// frames of w x h: frame i is tinted green by i.
void WriteAnim(LayerBench& b, const char* name, u32 frames, u32 w, u32 h)
{
    std::vector<AnimFrameIn> in;
    // The frame number can be read back from a pixel: frame 2 has a left half of kLeft | 0x200.
    // This holds up to frame 255; a higher number would spill into the red byte.
    for (u32 i = 0; i < frames; ++i) in.push_back({Halves(w, h, i << 8), 40});
    std::vector<u8> file;
    BuildAnim(in, 0, file);
    WriteBytesFile(b.File(name), file);
}

std::vector<i32> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
// Everything becomes f64 so that the angle fits in one vector with the rest. The tests compare
// exactly, which works because they use whole numbers.
std::vector<f64> Window(const TransWindow& t) { return {f64(t.X), f64(t.Y), f64(t.W), f64(t.H), t.Angle}; }

// The destructor clears the flag even when an ASSERT leaves the test early, so later tests don't
// start in skip mode. It writes 0 and does not restore an earlier value, so two of these must not
// be nested.
struct SkipMode {
    SkipMode() { SkipActive = 1; }
    ~SkipMode() { SkipActive = 0; }
};

// Pure green occurs in neither half of a source picture, so a pixel that still has it was not
// rendered over.
constexpr u32 kShown = 0x00FF00;

// Layer 1 shows a 16 x 8 picture in Half[0] that came from `file`.
ObjHalf& Shows(LayerBench& b, const char* file, bool anim, u8 mode, u32 frame = 0)
{
    ObjHalf& h = b.Scene->Put(1, 0, 16, 8, kShown, 0, 0);
    // Only the name is recorded and no file is opened here, which lets a case name a file that
    // does not exist. A longer name is cut to fit and still terminated.
    std::snprintf(h.FileName, sizeof h.FileName, "%s", file);
    h.SourceIsAnim = anim ? 1 : 0;
    h.AniMoveMode = mode;
    h.AniMoveFrame = frame;
    h.Trans = TransWindow{0, 0, 16, 8, 0.0};
    return h;
}

TEST(TransWindowCommands, SkipModeWritesTheTargetAtOnceByWhatTheLayerShows)
{
    struct Case {
        const char* Name;
        const char* File;
        bool Anim;
        u8 Mode;
        const char* Command;
        std::vector<f64> Window;
        u16 Redraw;      // the player is asked to draw
        u32 Left, Right; // the half's pixels at (1, 2) and (14, 2)
    } cases[] = {
        {"picture file: rendered from the file", "halves.cg", false, 0, "EffectLS_Trans 1, 1000, 8, 0, 8, 8, 0, 3, 0",
         {8, 0, 8, 8, 0}, 0, kRight, kRight},
        {"stopped animation: the frame it shows rendered", "a.ani", true, 0,
         "EffectLS_Trans 1, 1000, 0, 0, 8, 8, 0, 3, 0", {0, 0, 8, 8, 0}, 0, kLeft | 0x100, kLeft | 0x100},
        {"playing animation: the player is asked to draw", "a.ani", true, 2,
         "EffectLS_Trans 1, 1000, 8, 0, 8, 8, 0, 3, 0", {8, 0, 8, 8, 0}, 1, kShown, kShown},
        {"EffectLS_AniMoveTrans does not look: the player form", "halves.cg", false, 0,
         "EffectLS_AniMoveTrans 1, 1000, 8, 0, 8, 8, 0, 3, 0", {8, 0, 8, 8, 0}, 1, kShown, kShown},
        {"EffectLS_Trans raises a size below 1 to 1", "a.ani", true, 2, "EffectLS_Trans 1, 1000, 2, 3, 0, -3, 45, 3, 0",
         {2, 3, 1, 1, 45}, 1, kShown, kShown},
        {"EffectLS_AniMoveTrans passes it on", "a.ani", true, 2, "EffectLS_AniMoveTrans 1, 1000, 2, 3, 0, -3, 45, 3, 0",
         {2, 3, 0, -3, 45}, 1, kShown, kShown},
        {"a picture file that cannot be read: the window only", "none.cg", false, 0,
         "EffectLS_Trans 1, 1000, 8, 0, 8, 8, 0, 3, 0", {8, 0, 8, 8, 0}, 0, kShown, kShown},
    };
    for (const Case& c : cases) {
        LayerBench b;
        WriteBytesFile(b.File("halves.cg"), Halves(16, 8));
        WriteAnim(b, "a.ani", 2, 16, 8);
        SkipMode skip;
        // Frame 1 is shown, not 0, so that the stopped animation proves which frame was rendered:
        // its left half must be kLeft | 0x100, while frame 0 would give plain kLeft.
        auto msgs = b.Run(c.Command, [&] { Shows(b, c.File, c.Anim, c.Mode, 1); });
        EXPECT_TRUE(msgs.empty()) << c.Name;
        const ObjHalf& h = b.Layer(1).Half[0];
        EXPECT_EQ(Window(h.Trans), c.Window) << c.Name;
        EXPECT_EQ(h.TransSmooth, 3) << c.Name;
        // This is expected in every row, also where the pixels stay kShown, so only the pixel
        // checks below tell a rendered picture from an untouched one.
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Name;
        EXPECT_EQ(h.TransRedraw, c.Redraw) << c.Name;
        ASSERT_TRUE(HalfHasPicture(h)) << c.Name;
        EXPECT_EQ(CgWidth(h.Cg), 16u) << c.Name << ": the source's size";
        // The window is stretched over the whole 16 x 8 picture. Window {8, 0, 8, 8} covers just
        // the blue half, so x = 1 and x = 14 are both kRight; without it x = 1 would be red.
        EXPECT_EQ(PixelAt(h.Cg, 1, 2), c.Left) << c.Name;
        EXPECT_EQ(PixelAt(h.Cg, 14, 2), c.Right) << c.Name;
        EXPECT_EQ(b.Layer(1).Dirty, 1) << c.Name;
        EXPECT_EQ(EffectGateWaiters.load(), 0u) << c.Name << ": no thread";
        EXPECT_EQ(h.EFSCount, 0) << c.Name;
    }
}

TEST(TransWindowCommands, TheResizeInSkipModeTakesTheTurnedSize)
{
    struct Case {
        i32 Angle;
        // At 90 degrees width and height swap about the centre. The rectangle 100, 50, 420, 290
        // has its centre at (260, 170); half of 240 x 320 is 120 and 160, which gives 140, 10,
        // 380, 330.
        std::vector<i32> Src, Dest;
        u32 W, H;
    } cases[] = {
        {0, {0, 0, 320, 240}, {100, 50, 420, 290}, 320, 240},
        // Grown about the centre of the 320 x 240 rectangle at the corner.
        {90, {0, 0, 240, 320}, {140, 10, 380, 330}, 240, 320},
    };
    for (const Case& c : cases) {
        LayerBench b;
        WriteBytesFile(b.File("big.cg"), Halves(640, 480));
        SkipMode skip;
        b.Run("LoadOBJ 1, \"big.cg\"\nEffectLS_TransReSize 1, 1000, 100, 50, 320, 240, " + std::to_string(c.Angle) +
              ", 2, 0");
        const ObjHalf& h = LayerFrontHalf(b.Layer(1));
        // The window keeps the size as the command gave it, 320 x 240 at either angle; only the
        // rectangles and the picture take the turned size.
        EXPECT_EQ(Window(h.Trans), (std::vector<f64>{0, 0, 320, 240, f64(c.Angle)})) << c.Angle;
        EXPECT_EQ(Edges(h.SrcRect), c.Src) << c.Angle;
        EXPECT_EQ(Edges(h.DestRect), c.Dest) << c.Angle;
        EXPECT_EQ(CgWidth(h.Cg), c.W) << c.Angle;
        EXPECT_EQ(CgHeight(h.Cg), c.H) << c.Angle;
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Angle;
    }
    // A file that cannot be read: the window only, the rectangles as they were.
    LayerBench b;
    SkipMode skip;
    b.Run("EffectLS_TransReSize 1, 1000, 100, 50, 0, 240, 0, 2, 0", [&] { Shows(b, "none.cg", false, 0); });
    const ObjHalf& h = b.Layer(1).Half[0];
    // The width operand 0 is stored as 1, as EffectLS_Trans does; the height of 240 passes
    // unchanged.
    EXPECT_EQ(Window(h.Trans), (std::vector<f64>{0, 0, 1, 240, 0}));
    // This is the rectangle Shows set up, so the position 100, 50 was not applied either.
    EXPECT_EQ(Edges(h.DestRect), (std::vector<i32>{0, 0, 16, 8}));
}

TEST(TransWindowCommands, ABorrowedPictureGetsItsOwnCopyAndTheSlotStaysIntact)
{
    // CGBLink makes the layer use slot 0's picture without owning it, so rendering in place would
    // change the picture for the slot too.
    const std::string borrowed = "LoadCGB 0, \"halves.cg\"\nCGBLink 1, 0\nEffectLS_Trans 1, 1000, 8, 0, 8, 8, 0, 3, 0";
    {
        LayerBench b;
        WriteBytesFile(b.File("halves.cg"), Halves(16, 8));
        SkipMode skip;
        b.Run(borrowed);
        const CgBuffer& slot = b.Slot(0).Cg;
        ASSERT_NE(slot.Block, nullptr);
        EXPECT_EQ(PixelAt(slot, 1, 2), kLeft) << "the slot's picture is intact";
        const ObjHalf& h = LayerFrontHalf(b.Layer(1));
        EXPECT_NE(h.Cg.Block, slot.Block);
        EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    }
    // The slot released afterwards: the layer keeps a picture of its own.
    LayerBench b;
    WriteBytesFile(b.File("halves.cg"), Halves(16, 8));
    SkipMode skip;
    // The release comes after the effect: a layer that still pointed at the slot's block would
    // lose its picture here.
    b.Run(borrowed + "\nReleaseCGB 0");
    EXPECT_EQ(b.Slot(0).Cg.Block, nullptr);
    const ObjHalf& h = LayerFrontHalf(b.Layer(1));
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_EQ(PixelAt(h.Cg, 14, 2), kRight);
}

TEST(TransWindowCommands, TheLayerIsChecked)
{
    LayerBench b;
    auto msgs = b.Run("EffectLS_Trans -1, 10, 0, 0, 1, 1, 0, 0, 0\nEffectLS_AniMoveTrans 8, 10, 0, 0, 1, 1, 0, 0, 0\n"
                      "EffectLS_TransReSize 9, 10, 0, 0, 1, 1, 0, 0, 0");
    // The layer number is read as 16 unsigned bits, so -1 is reported as 65535. Three messages
    // from three commands also show that the script goes on after each refusal.
    EXPECT_EQ(msgs, (std::vector<std::string>{"指定レイヤー番号「65535」が範囲外です", "指定レイヤー番号「8」が範囲外です",
                                              "指定レイヤー番号「9」が範囲外です"}));
    EXPECT_EQ(EffectGateWaiters.load(), 0u);
}

TEST(AniFrameLoad, AFrameIsAStillPicture)
{
    struct Case {
        const char* Name;
        const char* Command;
        std::vector<std::string> Messages;
        u32 W, H;
        u32 Pixel; // at (1, 1)
        // Both transform forms must end in the same window: corners (10, 10) and (110, 60) give a
        // width of 110 - 10 = 100 and a height of 60 - 10 = 50, which the Ex form takes directly.
        std::vector<f64> Window;
        u32 Frame;
    } cases[] = {
        {"frame 0 as the player shows it first", "LoadOBJAniFrame 1, \"a.ani\", 0", {}, 128, 64, kLeft, {0, 0, 128, 64, 0}, 0},
        {"frame 2", "LoadOBJAniFrame 1, \"a.ani\", 2", {}, 128, 64, kLeft | 0x200, {0, 0, 128, 64, 0}, 2},
        {"through corners (10, 10) and (110, 60)", "LoadOBJAniFrameTrans 1, \"a.ani\", 0, 100, 50, 10, 10, 110, 60, 0, 0",
         {}, 100, 50, kLeft, {10, 10, 100, 50, 0}, 0},
        {"through x 10, y 10, w 100, h 50", "LoadOBJAniFrameTransEx 1, \"a.ani\", 0, 100, 50, 10, 10, 100, 50, 0, 0",
         {}, 100, 50, kLeft, {10, 10, 100, 50, 0}, 0},
        {"the frame count is past the last frame", "LoadOBJAniFrame 1, \"a.ani\", 3",
         {"アニメデータファイルor指定フレームが読み込めません　『a.ani』(Frame:3)"}, 0, 0, 0, {}, 0},
        {"a missing file", "LoadOBJAniFrameTrans 1, \"none.ani\", 0, 100, 50, 10, 10, 110, 60, 0, 0",
         {"アニメデータファイルor指定フレームが読み込めません　『none.ani』(Frame:0)"}, 0, 0, 0, {}, 0},
        {"a target size of 0: nothing rendered, nothing reported",
         "LoadOBJAniFrameTrans 1, \"a.ani\", 0, 0, 50, 10, 10, 110, 60, 0, 0", {}, 0, 0, 0, {}, 0},
        {"the layer", "LoadOBJAniFrame 8, \"a.ani\", 0", {"指定レイヤー番号「8」が範囲外です"}, 0, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        LayerBench b;
        // Three frames are numbered 0 to 2, so frame 3 in the cases is the first one past the end.
        WriteAnim(b, "a.ani", 3, 128, 64);
        auto msgs = b.Run(std::string(c.Command) + "\nAniMovePlayCheck 1, DI[0]");
        EXPECT_EQ(msgs, c.Messages) << c.Name;
        EXPECT_TRUE(LayerBench::Starts.empty()) << c.Name << ": no player";
        // Variables that are 0 are left out of the text, so an empty text means AniMovePlayCheck
        // left 0 in DI[0].
        EXPECT_EQ(b.Stepper.VariableText(), "") << c.Name;
        const ObjHalf& h = LayerFrontHalf(b.Layer(1));
        // A width of 0 marks a row that must load nothing; its other expected values are not
        // looked at.
        if (!c.W) {
            EXPECT_FALSE(HalfHasPicture(h)) << c.Name;
            continue;
        }
        ASSERT_TRUE(HalfHasPicture(h)) << c.Name;
        EXPECT_EQ(CgWidth(h.Cg), c.W) << c.Name;
        EXPECT_EQ(CgHeight(h.Cg), c.H) << c.Name;
        EXPECT_EQ(PixelAt(h.Cg, 1, 1), c.Pixel) << c.Name;
        EXPECT_EQ(Window(h.Trans), c.Window) << c.Name;
        // The window's offset of 10, 10 selects from the source only; the picture itself is placed
        // at the origin in its own size.
        EXPECT_EQ(Edges(h.DestRect), (std::vector<i32>{0, 0, i32(c.W), i32(c.H)})) << c.Name;
        EXPECT_STREQ(h.FileName, "a.ani") << c.Name;
        EXPECT_EQ(h.SourceIsAnim, 1) << c.Name;
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Name;
        EXPECT_EQ(h.AniMoveFrame, c.Frame) << c.Name;
        EXPECT_EQ(h.AniMoveMode, 0) << c.Name;
    }
}

} // namespace
