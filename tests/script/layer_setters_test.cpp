// The layer property setters on a known layer: each command's rectangles,
// opacity and colours, the effect targets that follow them, the move of a
// shown picture into Half[1], the mask forms and the player restarts.
#include <gtest/gtest.h>

#include <cstring>

#include "script/layer_rules.h"
#include "tests/support/layer_bench.h"

namespace {

// Bits for SetterCase::Written, joined with | when a command changes more than one part of the
// effect target.
enum Parts : u8 { kDest = 1, kSrc = 2, kOpacity = 4, kColour = 8 };


// Values that no row of the table expects, so a target part the setter left alone can be told from
// one it wrote.
const Rect kSentinelRect{-7, -7, -7, -7};
constexpr u8 kSentinelOpacity = 77;
constexpr i16 kSentinelColour = -77;

// Layer 1 shown with red.cg (16x8) in Half[0] at dest, its effect targets
// all sentinels.
void ShownRed(LayerBench& b, Rect dest)
{
    ObjHalf& h = b.Scene->Put(1, 0, 16, 8, kBenchRed, 0, 0);
    h.DestRect = dest;
    h.EFSTarget.Dest = h.EFSTarget.Src = kSentinelRect;
    h.EFSTarget.Opacity = kSentinelOpacity;
    for (i16& c : h.EFSTarget.Colour) c = kSentinelColour;
    ObjLayer& l = b.Layer(1);
    // The layer counts as shown, which is what makes a setter move the picture out of Half[0]
    // before changing it.
    l.Shown = l.ShownBefore = l.ShownNext = 1;
}

// One script line, the destination rectangle it starts from, and the values expected afterwards.
// Dest, Src, Opacity and Colour are checked for every row; Written only decides which of them must
// also have reached the effect target.
struct SetterCase {
    const char* Line;
    Rect Base;
    Rect Dest, Src;
    u8 Opacity;
    i16 Colour[kColourParams];
    u8 Written; // the effect-target parts that follow
    // ObjValue has 3 and 3, so target entries 3, 4 and 5 must follow and the other six keep the
    // sentinel. Rows that leave both at 0 expect no colour entry to be written.
    u8 ColourFirst = 0, ColourCount = 0; // the colour entries among them
};

constexpr Rect kBase{100, 50, 300, 150};
constexpr Rect kRed{0, 0, 16, 8};
#define NEUTRAL {0, 0, 0, 0, 0, 0, 100, 100, 100}

// Destinations start from Base, sources from kRed. ObjRectOffset adds -100 to both bottoms: 150
// becomes 50 and is raised to the new top 51, and 8 becomes -92 and is raised to 1. ObjSizDest
// clamps nothing, so a width of -10 gives right 90 with left 100. Opacity keeps the low 8 bits
// (256 is 0, -1 is 255) and a colour the low 16 (70000 - 65536 is 4464).
const SetterCase kSetterCases[] = {
    {"ObjPosDest 1, 50, 60", {0, 0, 640, 480}, {50, 60, 690, 540}, kRed, 255, NEUTRAL, kDest},
    {"ObjPosDestOffset 1, -5, 7", kBase, {95, 57, 295, 157}, kRed, 255, NEUTRAL, kDest},
    {"ObjPosScr 1, 3, 4", kBase, kBase, {3, 4, 19, 12}, 255, NEUTRAL, kSrc},
    {"ObjPosScrOffset 1, 1, -1", kBase, kBase, {1, -1, 17, 7}, 255, NEUTRAL, kSrc},
    {"ObjSizDest 1, -10, 20", kBase, {100, 50, 90, 70}, kRed, 255, NEUTRAL, kDest},
    // The clamp is on the edge: right 300 - 250 is 50, not 0.
    {"ObjSizDestOffset 1, -250, 0", kBase, {100, 50, 50, 150}, kRed, 255, NEUTRAL, kDest},
    {"ObjSizDestOffset 1, -350, -150", kBase, {100, 50, 0, 0}, kRed, 255, NEUTRAL, kDest},
    {"ObjSizScr 1, 4, 2", kBase, kBase, {0, 0, 4, 2}, 255, NEUTRAL, kSrc},
    {"ObjSizScrOffset 1, -20, 2", kBase, kBase, {0, 0, 0, 10}, 255, NEUTRAL, kSrc},
    {"ObjSiz 1, 30, 40", kBase, {100, 50, 130, 90}, {0, 0, 30, 40}, 255, NEUTRAL, kDest | kSrc},
    {"ObjSizOffset 1, 10, -8", kBase, {100, 50, 310, 142}, {0, 0, 26, 0}, 255, NEUTRAL, kDest | kSrc},
    {"ObjRectDest 1, 1, 2, 3, 4", kBase, {1, 2, 3, 4}, kRed, 255, NEUTRAL, kDest},
    {"ObjRectDestOffset 1, 0, 0, -250, 0", kBase, {100, 50, 100, 150}, kRed, 255, NEUTRAL, kDest},
    {"ObjRectScr 1, 5, 6, 7, 8", kBase, kBase, {5, 6, 7, 8}, 255, NEUTRAL, kSrc},
    {"ObjRectScrOffset 1, 0, 20, 0, 0", kBase, kBase, {0, 20, 16, 20}, 255, NEUTRAL, kSrc},
    // Set, not offset: an inverted rectangle is stored as given.
    {"ObjRect 1, 9, 8, 7, 6", kBase, {9, 8, 7, 6}, {9, 8, 7, 6}, 255, NEUTRAL, kDest | kSrc},
    {"ObjRectOffset 1, 1, 1, 1, -100", kBase, {101, 51, 301, 51}, {1, 1, 17, 1}, 255, NEUTRAL, kDest | kSrc},
    {"ObjAlpha 1, 256", kBase, kBase, kRed, 0, NEUTRAL, kOpacity},
    {"ObjAlpha 1, -1", kBase, kBase, kRed, 255, NEUTRAL, kOpacity},
    {"ObjColor 1, 70000, 1, 2, 3, 4, 5, 6, 7, -8", kBase, kBase, kRed, 255, {4464, 1, 2, 3, 4, 5, 6, 7, -8}, kColour, 0, 9},
    {"ObjValue 1, 1, 2, 3", kBase, kBase, kRed, 255, {0, 0, 0, 1, 2, 3, 100, 100, 100}, kColour, 3, 3},
    {"ObjLight 1, 1, 2, 3", kBase, kBase, kRed, 255, {1, 2, 3, 0, 0, 0, 100, 100, 100}, kColour, 0, 3},
    {"ObjSai 1, 1, 2, 3", kBase, kBase, kRed, 255, {0, 0, 0, 0, 0, 0, 1, 2, 3}, kColour, 6, 3},
    {"ObjZoomMode 1, 257", kBase, kBase, kRed, 255, NEUTRAL, 0},
};

// A failure here reports a line of this helper for every caller, so the text passed in what has to
// name the case and the rectangle.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

} // namespace

TEST(LayerSetters, EachCommandsFieldsAndEffectTargets)
{
    for (const SetterCase& c : kSetterCases) {
        // Each row gets its own bench, so neither a moved picture nor an overwritten sentinel
        // carries over to the next.
        LayerBench b;
        EXPECT_TRUE(b.Run(c.Line, [&] { ShownRed(b, c.Base); }).empty()) << c.Line;
        const ObjLayer& l = b.Layer(1);
        // ShownRed put the picture in Half[0], yet the results are read from Half[1]: the setter
        // must move it there and leave Half[0] without a picture.
        const ObjHalf& h = l.Half[1];
        std::string what = c.Line;
        ASSERT_TRUE(HalfHasPicture(h)) << what;
        EXPECT_FALSE(HalfHasPicture(l.Half[0])) << what;
        EXPECT_EQ(l.Dirty, 1) << what;
        ExpectRect(h.DestRect, c.Dest, what + " dest");
        ExpectRect(h.SrcRect, c.Src, what + " src");
        EXPECT_EQ(h.Opacity, c.Opacity) << what;
        for (size_t i = 0; i < kColourParams; ++i) EXPECT_EQ(h.Colour[i], c.Colour[i]) << what << " colour " << i;
        const EfsTargetRec& t = h.EFSTarget;
        // A written part must equal the final value in the half, after offsets and clamps, and not
        // the raw parameter of the command.
        ExpectRect(t.Dest, c.Written & kDest ? c.Dest : kSentinelRect, what + " target dest");
        ExpectRect(t.Src, c.Written & kSrc ? c.Src : kSentinelRect, what + " target src");
        EXPECT_EQ(t.Opacity, c.Written & kOpacity ? c.Opacity : kSentinelOpacity) << what;
        for (size_t i = 0; i < kColourParams; ++i) {
            bool written = i >= c.ColourFirst && i < size_t(c.ColourFirst + c.ColourCount);
            EXPECT_EQ(t.Colour[i], written ? c.Colour[i] : kSentinelColour) << what << " target " << i;
        }
        // Only the zoom mode row changes Smooth, and its 257 must end up as 1; every other row
        // must leave it at 0.
        EXPECT_EQ(h.Smooth, std::strcmp(c.Line, "ObjZoomMode 1, 257") == 0 ? 1 : 0) << what;
        EXPECT_TRUE(FrameFlag(kFrameOpen)) << what;
    }
}

TEST(LayerSetters, AShownPictureMovesIntoHalf1OnceAndEmptyLayersTakeTheValues)
{
    LayerBench b;
    // The bench has 8 layers, so 9 is refused. The layer number is taken as 16 bits, which is why
    // -1 is reported as 65535. The refused lines do not undo the work of the lines before them.
    auto messages = b.Run("ObjPosDest 1, 5, 6\nObjAlpha 1, 10\nObjAlpha 2, 20\nObjAlpha 9, 0\nObjAlpha -1, 0",
                          [&] { ShownRed(b, kBase); });
    EXPECT_EQ(messages, (std::vector<std::string>{"指定レイヤー番号「9」が範囲外です", "指定レイヤー番号「65535」が範囲外です"}));
    const ObjHalf& h = b.Layer(1).Half[1];
    // kBase is 200 by 100, so moving it to 5, 6 gives right 205 and bottom 106. The ObjAlpha that
    // follows finds the picture already in Half[1] and must not disturb this rectangle.
    ExpectRect(h.DestRect, {5, 6, 205, 106}, "moved once, then changed in place");
    EXPECT_EQ(h.Opacity, 10);
    EXPECT_FALSE(HalfHasPicture(b.Layer(1).Half[0]));
    // An empty layer takes the value into its empty Half[1].
    EXPECT_EQ(b.Layer(2).Half[1].Opacity, 20);
    EXPECT_FALSE(LayerHasPicture(b.Layer(2)));
}

// The first parameter is a mask of layer ranges. On this bench bit 0 selects layers 0 to 3 and bit
// 1 selects layers 4 to 7, so 3 reaches all eight and 0 none.
TEST(LayerSetters, MaskFormsChangeTheSelectedRangesOnly)
{
    struct Case {
        const char* Line;
        u8 Opacity[8]; // per layer, of Half[1]
    } cases[] = {
        {"AllObjAlpha 2, 7", {255, 255, 255, 255, 7, 7, 7, 7}},
        {"AllObjAlpha 1, 7", {7, 7, 7, 7, 255, 255, 255, 255}},
        {"AllObjAlpha 3, 7", {7, 7, 7, 7, 7, 7, 7, 7}},
        {"AllObjAlpha 0, 7", {255, 255, 255, 255, 255, 255, 255, 255}},
        {"AllObjAlpha 65538, 7", {255, 255, 255, 255, 7, 7, 7, 7}}, // the low 16 bits: 2
    };
    for (const Case& c : cases) {
        LayerBench b;
        EXPECT_TRUE(b.Run(c.Line, [&] {
                         // One picture starts in Half[1] and one in Half[0]; the other six layers
                         // are empty and must still take the opacity when their range is selected.
                         b.Scene->Put(1, 1, 16, 8, kBenchRed, 0, 0);
                         b.Scene->Put(6, 0, 16, 8, kBenchRed, 0, 0);
                     }).empty());
        for (u32 i = 0; i < 8; ++i) EXPECT_EQ(b.Layer(i).Half[1].Opacity, c.Opacity[i]) << c.Line << " layer " << i;
        EXPECT_TRUE(FrameFlag(kFrameOpen)) << c.Line;
    }
    LayerBench b;
    b.Run("AllObjRectOffset 2, 1, 2, 3, 4\nAllObjPosDestOffset 2, 10, 0",
          [&] { b.Scene->Put(6, 0, 16, 8, kBenchRed, 0, 0); });
    // The picture starts at 0, 0, 16, 8. The first line makes it 1, 2, 19, 12, and the second
    // moves that result 10 to the right, so the two changes add up in the same half.
    ExpectRect(b.Layer(6).Half[1].DestRect, {11, 2, 29, 12}, "two mask setters");
    EXPECT_FALSE(HalfHasPicture(b.Layer(6).Half[0]));
}

TEST(LayerSetters, PlayingLayersGetTheirPlayerStartedAgain)
{
    // Layer 1 plays a.anm in Half[1] (b.anm in Half[0]); layer 2 shows
    // a frame of c.anm whose player stopped; layer 5 plays d.anm in Half[0]
    // alone; layer 6 plays e.anm in Half[0] under a still picture in Half[1].
    auto setup = [](LayerBench& b) {
        // Puts an animation frame into a half. The mode decides whether a player counts as
        // running: 0 is the stopped one, 1 and 2 are playing.
        auto anim = [&](u32 layer, int half, const char* file, u8 mode) {
            ObjHalf& h = b.Scene->Put(layer, half, 8, 4, kBenchBlue, 0, 0);
            std::snprintf(h.FileName, sizeof h.FileName, "%s", file);
            h.SourceIsAnim = 1;
            h.AniMoveMode = mode;
        };
        anim(1, 0, "b.anm", 2);
        anim(1, 1, "a.anm", 2);
        anim(2, 1, "c.anm", 0);
        anim(5, 0, "d.anm", 1);
        anim(6, 0, "e.anm", 2);
        b.Scene->Put(6, 1, 8, 4, kBenchRed, 0, 0);
    };
    struct Case {
        const char* Line;
        // The layer and file of each expected player start, in the order the starts happen. A
        // layer with animations in both halves restarts the one in Half[1], so a.anm is expected
        // and b.anm is not.
        std::vector<std::pair<u16, std::string>> Starts;
    } cases[] = {
        {"ObjAlpha 1, 3", {{1, "a.anm"}}},
        {"ObjAlpha 2, 3", {}},
        {"ObjZoomMode 5, 1", {{5, "d.anm"}}},
        {"ObjAlpha 6, 3", {}},
        {"AllObjAlpha 3, 3", {{1, "a.anm"}, {5, "d.anm"}}},
    };
    for (const Case& c : cases) {
        LayerBench b;
        b.Run(c.Line, [&] { setup(b); });
        // Asserted before the loop because the loop indexes Starts by the expected count. Starts
        // belongs to the class and not to this bench, so an exact size also shows that no start of
        // an earlier case is left in it.
        ASSERT_EQ(LayerBench::Starts.size(), c.Starts.size()) << c.Line;
        for (size_t i = 0; i < c.Starts.size(); ++i) {
            EXPECT_EQ(LayerBench::Starts[i].Layer, c.Starts[i].first) << c.Line;
            // The file is resolved in the animation folder (the game folder here).
            const std::string& f = LayerBench::Starts[i].File;
            // Compares only the end of the path, since the folder in front of the file name
            // depends on where the bench keeps its game.
            EXPECT_EQ(f.substr(f.size() - c.Starts[i].second.size()), c.Starts[i].second) << c.Line;
        }
    }
}
