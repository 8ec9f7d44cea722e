// The animation-file commands on the layer bench: the play command's frame
// 0 and half fields and its player start, the stop forms, the play state,
// the speed and skip setters, their messages and the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/anim_file.h"
#include "picture_tools.h"
#include "platform/plat_file.h"
#include "script/ani_start.h"
#include "script/dispatcher.h"
#include "script/layer_rules.h"
#include "script/script_state.h"
#include "base/input.h"
#include "tests/support/layer_bench.h"
#include "tests/support/picture_fixtures.h"

namespace {

// Frame i is one solid colour, 0x010203 times i + 1, so frame 0 is 0x010203 and frame 1 is
// 0x020406. A single pixel is therefore enough for a test to tell which frame a command loaded.
void WriteAnim(LayerBench &b, const char *name, u32 frames) {
    std::vector<AnimFrameIn> in;
    for (u32 i = 0; i < frames; ++i) {
        std::vector<u8> pic;
        BuildCg00(MakeImage(6, 3, [=](u32, u32) { return 0x010203u * (i + 1); }), nullptr, 0, 0, pic);
        in.push_back({pic, 40});
    }
    std::vector<u8> file;
    BuildAnim(in, 0, file);
    WriteBytesFile(b.File(name), file);
}

// Layer 1 plays a frame of a.ani in Half[0] (mode, looped as given).
void Playing(LayerBench &b, u8 mode, u8 looped) {
    // The blue picture stands for the frame on screen without being one of the file's own colours,
    // so reading blue back later shows that a command left the picture alone. The file itself is
    // not written here; a test whose command reads a.ani must call WriteAnim as well.
    ObjHalf &h = b.Scene->Put(1, 0, 6, 3, kBenchBlue, 0, 0);
    std::snprintf(h.FileName, sizeof h.FileName, "a.ani");
    h.SourceIsAnim = 1;
    h.AniMoveMode = mode;
    h.AniMoveLooped = looped;
}

// The layer starts empty and the play fills Half[1]. The bench records player starts in its static
// Starts list, and since the looped tests expect a count per case, each new bench has to begin
// with that list empty.
TEST(AniMoveCommands, PlayLoadsFrameZeroAndStartsThePlayer) {
    LayerBench b;
    WriteAnim(b, "a.ani", 3);
    auto msgs = b.Run("AniMovePlay 1, \"a.ani\", 2");
    EXPECT_TRUE(msgs.empty());
    const ObjHalf &h = b.Layer(1).Half[1];
    ASSERT_TRUE(HalfHasPicture(h));
    EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x010203u);
    EXPECT_EQ(h.AniMoveMode, 2);
    EXPECT_EQ(h.AniMoveFrame, 0u);
    EXPECT_EQ(h.SourceIsAnim, 1);
    EXPECT_STREQ(h.FileName, "a.ani");
    // The loaded frame belongs to the half itself. A half linked to a CG buffer would hold that
    // buffer's number here instead.
    EXPECT_EQ(h.CgSlotNo, kSlotOwned);
    EXPECT_EQ(h.Trans.W, 6);
    EXPECT_EQ(h.Trans.H, 3);
    EXPECT_EQ(h.DestRect.right, 6);
    EXPECT_EQ(h.AniMoveSpeed, 1.0);
    ASSERT_EQ(LayerBench::Starts.size(), 1u);
    EXPECT_EQ(LayerBench::Starts[0].Layer, 1);
    EXPECT_EQ(LayerBench::Starts[0].File, b.File("a.ani"));
}

// Mode 0 given to AniMovePlay is a stop that keeps the file name, while AniMoveStop also clears
// the name. AniMoveLoop 1, 1 is the contrast: it turns the looping mode 2 into mode 1 and playback
// goes on.
TEST(AniMoveCommands, StopsKeepTheFrameOnScreen) {
    struct Case {
        const char *Line;
        u8 Mode;
        bool NameKept;
    } cases[] = {
        {"AniMovePlay 1, \"a.ani\", 0", 0, true},
        {"AniMoveStop 1", 0, false},
        {"AniMoveLoop 1, 1", 1, true},
    };
    for (const Case &c : cases) {
        LayerBench b;
        WriteAnim(b, "a.ani", 3);
        // The check runs in the same script, right after the command. It writes nothing for a
        // stopped layer, so the variable text stays empty for mode 0 and reads DI[0]=1 for the
        // loop case.
        b.Run(std::string(c.Line) + "\nAniMovePlayCheck 1, DI[0]", [&] { Playing(b, 2, 0); });
        const ObjHalf &h = b.Layer(1).Half[0];
        EXPECT_TRUE(HalfHasPicture(h)) << c.Line;
        EXPECT_EQ(PixelAt(h.Cg, 0, 0), kBenchBlue) << c.Line;
        EXPECT_EQ(h.AniMoveMode, c.Mode) << c.Line;
        EXPECT_EQ(h.FileName[0] != 0, c.NameKept) << c.Line;
        EXPECT_EQ(b.Stepper.VariableText(), c.Mode ? "DI[0]=1\n" : "") << c.Line;
        // Even the AniMovePlay form must not launch anything when its mode is 0, although the file
        // exists and could be loaded.
        EXPECT_TRUE(LayerBench::Starts.empty()) << c.Line;
    }
}

// The state combines both fields: mode 1 gives 1, mode 2 gives 2 before the first loop is marked
// and 3 once AniMoveLooped is set. With mode 0, or without a picture, the variable is not written
// at all, which differs from writing 0.
TEST(AniMoveCommands, PlayCheckStates) {
    struct Case {
        u8 Mode, Looped;
        bool Picture;
        const char *Vars;
    } cases[] = {
        {2, 0, true, "DI[0]=2\n"}, {2, 1, true, "DI[0]=3\n"}, {1, 1, true, "DI[0]=1\n"},
        {0, 1, true, ""},          {2, 1, false, ""},
    };
    for (const Case &c : cases) {
        LayerBench b;
        b.Run("AniMovePlayCheck 1, DI[0]", [&] {
            if (c.Picture) {
                Playing(b, c.Mode, c.Looped);
            } else {
                // Mode and loop flag are those of the case that yields 3, but the half has no
                // picture. The empty result thus comes from the missing picture alone.
                b.Layer(1).Half[0].AniMoveMode = c.Mode;
                b.Layer(1).Half[0].AniMoveLooped = c.Looped;
            }
        });
        EXPECT_EQ(b.Stepper.VariableText(), c.Vars) << int(c.Mode) << int(c.Looped) << c.Picture;
    }
}

TEST(AniMoveCommands, SettersAndMessages) {
    {
        LayerBench b;
        WriteAnim(b, "a.ani", 2);
        // Good and bad values are mixed in one script, so a rejected command must also let the
        // next one run. The loop values 3 and 0 and the skip value 2 are out of range. The last
        // line is a wait on a layer that does not exist: it has to report and go on, not hold the
        // script.
        auto msgs = b.Run("AniMoveSpeedXX 1, 0\nAniMoveSpeedPuls 1, -30\nAniMoveSkipONOFF 1, 1\n"
                          "AniMoveLoop 1, 3\nAniMoveLoop 1, 0\nAniMoveSkipONOFF 1, 2\n"
                          "AniMoveStop 8\nAniMoveWait 65535",
                          [&] { Playing(b, 2, 0); });
        const ObjHalf &h = b.Layer(1).Half[0];
        // A speed of 0 is dropped without a message and the half stays at 1.0. The add value is
        // stored as given, negative numbers included.
        EXPECT_EQ(h.AniMoveSpeed, 1.0);
        EXPECT_EQ(h.AniMoveSpeedAdd, -30);
        EXPECT_EQ(h.AniMoveMode, 2);
        // The accepted 1 survives the later rejected 2, just as mode 2 survives both rejected loop
        // values above.
        EXPECT_EQ(b.Layer(1).AniSkip, 1);
        EXPECT_EQ(msgs, (std::vector<std::string>{
                            "AniMoveLoop で指定されたLoop設定値が範囲外です",
                            "AniMoveLoop で指定されたLoop設定値が範囲外です",
                            "AniMoveSkipONOFF で指定された設定値が範囲外です",
                            "指定レイヤー番号「8」が範囲外です",
                            "指定レイヤー番号「65535」が範囲外です",
                        }));
    }
    {
        LayerBench b2;
        // The play check has to stand before the failing play: afterwards the layer has no picture
        // and the check would write nothing. DI[1]=2 is the state set up by Playing, mode 2 not
        // yet looped.
        auto msgs = b2.Run("AniMoveSpeedXX 1, 2000\nAniMovePlayCheck 1, "
                           "DI[1]\nAniMovePlay 1, \"none.ani\", 1",
                           [&] { Playing(b2, 2, 0); });
        EXPECT_EQ(msgs, (std::vector<std::string>{"アニメーションファイルが読み込めません　『none.ani』"}));
        EXPECT_EQ(b2.Stepper.VariableText(), "DI[1]=2\n");
        // The failed play leaves the half it chose empty and starts no player.
        EXPECT_FALSE(LayerHasPicture(b2.Layer(1)));
        EXPECT_TRUE(LayerBench::Starts.empty());
    }
    // The speed needs a bench of its own because the failed play above leaves no playing half to
    // read it from. The argument is in thousandths, so 2000 becomes 2.0.
    LayerBench b3;
    b3.Run("AniMoveSpeedXX 1, 2000", [&] { Playing(b3, 2, 0); });
    EXPECT_EQ(b3.Layer(1).Half[0].AniMoveSpeed, 2.0);
}

// Each of the four waits is tried with each of the three signals, twelve runs in all. The end of
// playback ends every wait; skip and click end only those whose columns say so.
TEST(AniMoveCommands, WaitsEndWhenPlaybackStopsOrOnTheirSignals) {
    struct Case {
        const char *Wait;
        bool EndsOnSkip, EndsOnClick;
    } cases[] = {
        {"AniMoveWait 1", true, false},
        {"AniMoveWaitNotSkip 1", false, false},
        {"AniMoveWaitInput 1", true, true},
        {"AniMoveWaitInputNotSkip 1", false, true},
    };
    for (const Case &c : cases) {
        for (int signal = 0; signal < 3; ++signal) { // the end of playback, skip, click
            LayerBench b;
            // The parking loop directly follows the wait, so the main script's Pc equals the park
            // label exactly when the wait has let go.
            b.Stepper.Add(std::string(".seen 0\n") + c.Wait + "\n@park:\nGOTO @park\n");
            b.Stepper.Load();
            Playing(b, 1, 0);
            u32 park = b.Stepper.Place(0, "park");
            auto run = [&] {
                // A wait that still holds never brings Pc to the park label. The limit of five
                // commands keeps such a case from looping forever and still gives a released wait
                // enough steps to get there.
                for (int i = 0; i < 5 && b.Stepper.Main().Pc != park; ++i)
                    RunScriptCommand(*b.Stepper.Ctx, 0);
            };
            run();
            // The wait must be holding before a signal is given; otherwise a wait that never waits
            // would pass every case that expects an end.
            ASSERT_NE(b.Stepper.Main().Pc, park) << c.Wait;
            EXPECT_EQ(MainProcWaiting.load(), 1) << c.Wait;
            bool ends;
            if (signal == 0) {
                // Playback is ended by changing the mode directly. No player runs on the bench, so
                // nothing else would do it.
                b.Layer(1).Half[0].AniMoveMode = 0;
                ends = true;
            } else if (signal == 1) {
                SkipActive = 1;
                ends = c.EndsOnSkip;
            } else {
                ClickSignal = 1;
                ends = c.EndsOnClick;
            }
            run();
            // Both signals are globals and outlive the bench. They are cleared before the
            // expectations so that the next case starts without a leftover skip or click.
            SkipActive = 0;
            ClickSignal = 0;
            EXPECT_EQ(b.Stepper.Main().Pc == park, ends) << c.Wait << " signal " << signal;
            if (ends) {
                EXPECT_EQ(MainProcWaiting.load(), 0) << c.Wait;
            }
            // The wait stops nothing.
            EXPECT_EQ(b.Layer(1).Half[0].AniMoveMode, signal == 0 ? 0 : 1) << c.Wait;
            // A wait that did not end leaves this global at 1. It is reset by hand, or the next
            // case could find it set before its own wait had run.
            MainProcWaiting = 0;
        }
    }
}

} // namespace

namespace {

// The playlist holds ten pairs, so the eleventh is dropped with a message while the first ten
// still play. Orders 4 and 5 may shuffle the list, but entry 0 stays in place because its file is
// the one already loaded and started.
TEST(AniMoveCommands, ListPlayKeepsTenPairsAndShufflesAfterTheFirst)
{
    struct Case {
        const char* Name;
        u32 Pairs;
        u8 Order;
        bool Overflow;
    } cases[] = {
        {"eleven pairs", 11, 0, true},
        {"ten pairs, order 4", 10, 4, false},
        {"three pairs, order 5", 3, 5, false},
    };
    for (const Case& c : cases) {
        LayerBench b;
        std::string line = "AniMoveListPlay 1, 2, " + std::to_string(c.Order);
        for (u32 i = 0; i < c.Pairs; ++i) {
            std::string name = "f" + std::to_string(i) + ".ani";
            WriteAnim(b, name.c_str(), 2);
            // The repeat count is tied to the name: f3.ani is always paired with 4. After a
            // shuffle this shows whether a name and its count moved together.
            line += ", " + std::to_string(i + 1) + ", \"" + name + "\"";
        }
        auto msgs = b.Run(line);
        std::vector<std::string> want;
        // The message quotes the first entry of the list, f0.ani, and not the pair that found no
        // room.
        if (c.Overflow) want.push_back("連結アニメーションファイルの登録数がオーバーしました　『f0.ani』");
        EXPECT_EQ(msgs, want) << c.Name;
        const ObjHalf& h = b.Layer(1).Half[1];
        ASSERT_TRUE(HalfHasPicture(h)) << c.Name;
        EXPECT_STREQ(h.FileName, "f0.ani") << c.Name;
        EXPECT_STREQ(h.Playlist[0], "f0.ani") << c.Name;
        EXPECT_EQ(h.PlayRepeats[0], 1u) << c.Name;
        EXPECT_EQ(h.PlayOrder, c.Order) << c.Name;
        // The kept entries, in any order after the first, each with its
        // own repeat count.
        u32 kept = std::min<u32>(c.Pairs, 10);
        // Each kept entry must parse to a number below kept and may occur once. With kept entries
        // to check, this proves that the list is a full permutation, with nothing lost or doubled,
        // without knowing the shuffled order.
        std::vector<bool> seen(kept, false);
        for (u32 i = 0; i < kept; ++i) {
            int n = -1;
            ASSERT_EQ(std::sscanf(h.Playlist[i], "f%d.ani", &n), 1) << c.Name;
            ASSERT_TRUE(n >= 0 && u32(n) < kept) << c.Name;
            EXPECT_FALSE(seen[n]) << c.Name;
            seen[n] = true;
            EXPECT_EQ(h.PlayRepeats[i], u32(n) + 1) << c.Name;
        }
        // A shorter list ends with an empty name, so three pairs leave Playlist[3] empty. A list
        // of ten fills the array and has no such end mark, hence the condition.
        if (kept < 10) {
            EXPECT_EQ(h.Playlist[kept][0], 0) << c.Name;
        }
        ASSERT_EQ(LayerBench::Starts.size(), 1u) << c.Name;
        EXPECT_EQ(LayerBench::Starts[0].File, b.File("f0.ani")) << c.Name;
    }
}

TEST(AniMoveCommands, AnUnfitListNameNeverNamesAnotherFile)
{
    LayerBench b;
    WriteAnim(b, "a.ani", 2);
    std::string cut(98, 'x');
    // The name cut to the list's size exists, but the long name does not.
    WriteAnim(b, (cut + "y").c_str(), 2);
    // The second name has 98 + 1 + 20 = 119 characters. Its first 99 are exactly the name of the
    // file written above, so plain truncation would play a file the script never named.
    b.Run("AniMoveListPlay 1, 2, 0, 0, \"a.ani\", 0, \"" + cut + "y" + std::string(20, 'z') + "\"");
    const ObjHalf& h = b.Layer(1).Half[1];
    ASSERT_TRUE(HalfHasPicture(h));
    // The entry still fills the whole field, yet it must differ from the 99-character prefix.
    EXPECT_EQ(std::strlen(h.Playlist[1]), kPlaylistNameSize - 1);
    EXPECT_STRNE(h.Playlist[1], (cut + "y").c_str());
    AniMoveStart s = AniMoveStartFor(h.Playlist[1]);
    AnimIndex index;
    // Either outcome is right: the name resolves to no file at all, or it resolves to one whose
    // index cannot be read. What matters is that the player finds nothing to play.
    EXPECT_TRUE(s.File.empty() || !AnimFileReadIndex(s.File, s.Offset, index));
}

} // namespace

namespace {

// The picture is rendered at the frame's full size even if the window is smaller: a 3 by 1 window
// on the 6 by 3 frame still gives 6 by 3. The list form must behave like the plain one and draw
// its first entry.
TEST(AniMoveCommands, PlayTransDrawsFrameZeroThroughTheWindow)
{
    struct Case {
        const char* Line;
        bool Library; // frames held by the image library (VANUCG01)
        u32 W, H;     // the picture in the half
    } cases[] = {
        {"AniMovePlayTrans 1, \"g.ani\", 2, 0, 0, 16, 8, 90, 1", true, 32, 16},
        {"AniMovePlayTrans 1, \"g.ani\", 2, 0, 0, 32, 16, 0, 1", true, 32, 16},
        {"AniMovePlayTrans 1, \"a.ani\", 2, 0, 0, 3, 1, 0, 1", false, 6, 3},
        {"AniMoveListPlayTrans 1, 2, 0, 0, 16, 8, 90, 1, 0, 2, \"g.ani\", 0, \"a.ani\"", true, 32, 16},
    };
    for (const Case& c : cases) {
        LayerBench b;
        WriteAnim(b, "a.ani", 2);
        std::vector<u8> green;
        ASSERT_TRUE(PlatReadFile(b.File("green.cg"), green));
        std::vector<u8> file;
        BuildAnim({{green, 40}, {green, 40}}, 0, file);
        WriteBytesFile(b.File("g.ani"), file);
        EXPECT_TRUE(b.Run(c.Line).empty()) << c.Line;
        const ObjHalf& h = b.Layer(1).Half[1];
        ASSERT_TRUE(HalfHasPicture(h)) << c.Line;
        EXPECT_EQ(h.CgSlotNo, kSlotRendered) << c.Line;
        EXPECT_EQ(h.TransSmooth, 1) << c.Line;
        EXPECT_EQ(h.AniMoveMode, 2) << c.Line;
        // The window is stored twice, as the current one and as the effect's target, and both have
        // to agree after the command.
        EXPECT_EQ(h.EFSTarget.Trans.W, h.Trans.W) << c.Line;
        // Turned by 90 degrees the rendered frame stands upright.
        bool turned = h.Trans.Angle == 90.0;
        // A quarter turn swaps the sides: the 32 by 16 frame becomes 16 wide and 32 high, and the
        // destination rectangle follows the rendered size, not the file's.
        EXPECT_EQ(CgWidth(h.Cg), turned ? c.H : c.W) << c.Line;
        EXPECT_EQ(CgHeight(h.Cg), turned ? c.W : c.H) << c.Line;
        EXPECT_EQ(h.DestRect.right, i32(CgWidth(h.Cg))) << c.Line;
        // Only g.ani is built from green frames, so the colour check is left out for a.ani.
        if (c.Library) {
            EXPECT_EQ(PixelAt(h.Cg, CgWidth(h.Cg) / 2, CgHeight(h.Cg) / 2), kBenchGreen) << c.Line;
        }
        ASSERT_EQ(LayerBench::Starts.size(), 1u) << c.Line;
        EXPECT_STREQ(h.FileName, c.Library ? "g.ani" : "a.ani") << c.Line;
    }
}

TEST(AniMoveCommands, TransOnABorrowedPictureTakesACopyFirst)
{
    LayerBench b2;
    // CGBLink lets layer 1 show buffer 0's own pixels. The command's numbers after the layer are
    // the window 1, 2, 3, 4, then angle 45 and smoothing off.
    auto msgs = b2.Run("LoadCGB 0, \"red.cg\"\nCGBLink 1, 0\nAniMoveTrans 1, 1, 2, 3, 4, 45, 0");
    EXPECT_TRUE(msgs.empty());
    const ObjHalf& h = LayerFrontHalf(b2.Layer(1));
    ASSERT_TRUE(HalfHasPicture(h));
    // A different block shows that the layer now has pixels of its own. Rendering into the shared
    // block would change the buffer too, which is why its red is checked at the end.
    EXPECT_NE(h.Cg.Block, b2.Slot(0).Cg.Block);
    EXPECT_EQ(h.CgSlotNo, kSlotRendered);
    EXPECT_EQ(h.TransRedraw, 1);
    EXPECT_EQ(h.Trans.W, 3);
    EXPECT_EQ(h.Trans.Angle, 45.0);
    EXPECT_EQ(h.EFSTarget.Trans.H, 4);
    EXPECT_EQ(PixelAt(b2.Slot(0).Cg, 0, 0), kBenchRed);
}

} // namespace

namespace {

// After the layer, the first number says whether to keep the current frame (1) or go back to frame
// 0 (0), the second how to play: 0 stops, 1 gives mode 1 and 7 gives mode 2. So 1, 1, 1 starts a
// player at frame 2 with the blue picture kept, while 1, 0, 0 loads frame 0 and starts none.
TEST(AniMoveCommands, PlayControlStopsRewindsOrRestarts)
{
    struct Case {
        const char* Line;
        u8 Mode;
        u32 Frame;
        u32 Colour;
        bool Starts;
    } cases[] = {
        {"D_AniMovePlayControl 1, 1, 0", 0, 2, kBenchBlue, false},
        {"D_AniMovePlayControl 1, 0, 0", 0, 0, 0x010203, false},
        {"D_AniMovePlayControl 1, 1, 1", 1, 2, kBenchBlue, true},
        {"D_AniMovePlayControl 1, 0, 7", 2, 0, kBenchBlue, true},
        {"D_AniMovePlayControl 2, 0, 1", 0, 0, 0, false}, // no animation there
    };
    for (const Case& c : cases) {
        LayerBench b;
        WriteAnim(b, "a.ani", 3);
        auto msgs = b.Run(c.Line, [&] {
            Playing(b, 0, 0);
            ObjHalf& h = b.Layer(1).Half[0];
            h.AniMoveFrame = 2;
            h.Trans = TransWindow{0, 0, 6, 3, 0.0};
            // Layer 2 has a picture but no animation file behind it, which makes it the target for
            // the case where the command has nothing to act on.
            b.Scene->Put(2, 0, 8, 4, kBenchRed, 0, 0);
        });
        EXPECT_TRUE(msgs.empty()) << c.Line;
        // Colour 0 marks the case on layer 2. The command must leave it untouched: the picture
        // stays in Half[0] and nothing is prepared in Half[1].
        if (c.Colour == 0) {
            EXPECT_TRUE(HalfHasPicture(b.Layer(2).Half[0])) << c.Line;
            EXPECT_FALSE(HalfHasPicture(b.Layer(2).Half[1])) << c.Line;
        } else {
            // The animation was set up in Half[0], but the result is read from Half[1], where the
            // command puts the layer's new state.
            const ObjHalf& h = b.Layer(1).Half[1];
            ASSERT_TRUE(HalfHasPicture(h)) << c.Line;
            EXPECT_EQ(h.AniMoveMode, c.Mode) << c.Line;
            EXPECT_EQ(h.AniMoveFrame, c.Frame) << c.Line;
            EXPECT_EQ(PixelAt(h.Cg, 1, 1), c.Colour) << c.Line;
        }
        EXPECT_EQ(LayerBench::Starts.size(), c.Starts ? 1u : 0u) << c.Line;
    }
}

} // namespace
