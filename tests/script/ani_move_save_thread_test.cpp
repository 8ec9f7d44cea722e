// A local save of layers playing animation files loads back with the
// looping player started again and the once-played file stopped on its
// last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture_tools.h"
#include "script/ani_start.h"
#include "script/layer_rules.h"
#include "script/local_save.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/save_game.h"

namespace {

// Filled by RecordStart in place of real players, so no thread changes the layers while a test
// reads them. Both tests share the list and clear it again just before the load, which leaves only
// the load's own starts to count.
std::vector<std::pair<u16, std::string>> Starts;

void RecordStart(u16 layer, const AniMoveStart& s) { Starts.emplace_back(layer, s.File); }

// Frame i has the colour base + i. With the bases 0x100 and 0x200 one pixel names both the file
// and the frame: 0x202 is frame 2 of b.ani.
void WriteAnim(SaveGame& g, const char* name, u32 frames, u32 base)
{
    std::vector<AnimFrameIn> in;
    for (u32 i = 0; i < frames; ++i) {
        std::vector<u8> pic;
        BuildCg00(MakeImage(4, 2, [=](u32, u32) { return base + i; }), nullptr, 0, 0, pic);
        in.push_back({pic, 30});
    }
    std::vector<u8> file;
    BuildAnim(in, 0, file);
    WriteBytesFile(g.File(name), file);
}

} // namespace

TEST(AniMoveSave, LoadResumesLoopingPlayersAndStopsOncePlayedOnes)
{
    AniPlayerLauncher engine = LaunchAniPlayer;
    LaunchAniPlayer = RecordStart;
    Starts.clear();
    {
        SaveGame g;
        WriteAnim(g, "a.ani", 3, 0x100);
        WriteAnim(g, "b.ani", 3, 0x200);
        // Layer 1 plays a.ani in mode 2 and layer 2 plays b.ani in mode 1. They differ in the
        // mode, which decides what the load does with each.
        g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                      "AniMovePlay 1, \"a.ani\", 2\nAniMovePlay 2, \"b.ani\", 1\n"
                      "AllShowOBJ 1, 1\nDisp\n"
                      "@park:\nGOTO @park\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty());
        ASSERT_EQ(Starts.size(), 2u);
        ASSERT_TRUE(g.Save("s.sav"));
        {
            // The layers are emptied under the render lock before the load. Without this, pictures
            // and modes left from the script could pass for loaded ones.
            CsHold render(RenderLock);
            for (u32 n = 0; n < 3; ++n) {
                ObjLayer& l = TheCompositor.LayerArray[n];
                ObjLayerHalfReset(&l.Half[0]);
                ObjLayerHalfReset(&l.Half[1]);
                l.Shown = l.ShownNext = l.ShownBefore = 0;
            }
        }
        Starts.clear();
        ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("s.sav")), 1);
        // The script started two players, the load just one: only the looping layer 1 is launched
        // again.
        ASSERT_EQ(Starts.size(), 1u);
        EXPECT_EQ(Starts[0].first, 1);
        EXPECT_EQ(Starts[0].second, g.File("a.ani"));
        CsHold render(RenderLock);
        const ObjHalf& looping = LayerFrontHalf(TheCompositor.LayerArray[1]);
        EXPECT_EQ(looping.AniMoveMode, 2);
        EXPECT_EQ(PixelAt(looping.Cg, 0, 0), 0x100u);
        const ObjHalf& once = LayerFrontHalf(TheCompositor.LayerArray[2]);
        EXPECT_EQ(once.AniMoveMode, 0);
        // The file has three frames, so its last is frame 2, and its colour is 0x200 + 2 = 0x202.
        // The looping layer, in contrast, shows frame 0.
        EXPECT_EQ(once.AniMoveFrame, 2u);
        EXPECT_EQ(PixelAt(once.Cg, 0, 0), 0x202u);
    }
    // The real launcher is put back only after the block has destroyed the SaveGame, so the
    // recorder stays in place for the game's whole life.
    LaunchAniPlayer = engine;
}

// A playlist saved while an entry's last frame shows keeps that entry and
// its finished plays; the load starts the player on that entry's file, so
// that the end of its play comes first.
TEST(AniMoveSave, APlaylistKeepsItsEntryAndItsPlays)
{
    AniPlayerLauncher engine = LaunchAniPlayer;
    LaunchAniPlayer = RecordStart;
    Starts.clear();
    {
        SaveGame g;
        WriteAnim(g, "a.ani", 3, 0x100);
        WriteAnim(g, "b.ani", 3, 0x200);
        g.Stepper.Add(".seen 0\nCall @s\n@out:\nGOTO @out\n@s:\n"
                      "AniMoveListPlay 1, 2, 0, 1, \"a.ani\", 3, \"b.ani\"\n"
                      "ShowOBJ 1, 1\nDisp\n"
                      "@park:\nGOTO @park\n");
        g.Stepper.Load();
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty());
        {
            // As the player leaves it on b.ani's last frame in its second play.
            CsHold render(RenderLock);
            ObjLayer& l = TheCompositor.LayerArray[1];
            ObjHalf& h = HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
            // Index 1 is b.ani, whose repeat count is 3, and one play is already finished. The
            // picture is not changed here and still shows a.ani's first frame, 0x100. Reading
            // 0x202 after the load therefore proves that the frame was fetched again from b.ani by
            // its number.
            h.PlayIndex = 1;
            h.PlayCount = 1;
            h.AniMoveFrame = 2;
            std::snprintf(h.FileName, sizeof h.FileName, "%s", "b.ani");
        }
        ASSERT_TRUE(g.Save("s.sav"));
        {
            CsHold render(RenderLock);
            ObjLayer& l = TheCompositor.LayerArray[1];
            ObjLayerHalfReset(&l.Half[0]);
            ObjLayerHalfReset(&l.Half[1]);
        }
        Starts.clear();
        ASSERT_EQ(LoadLocalData(g.Ctx(), g.File("s.sav")), 1);
        ASSERT_EQ(Starts.size(), 1u);
        // The player is started on the current entry's file and not on a.ani, the first of the
        // list.
        EXPECT_EQ(Starts[0].second, g.File("b.ani"));
        CsHold render(RenderLock);
        const ObjHalf& h = LayerFrontHalf(TheCompositor.LayerArray[1]);
        EXPECT_EQ(h.PlayIndex, 1);
        EXPECT_EQ(h.PlayCount, 1u);
        EXPECT_EQ(h.AniMoveFrame, 2u);
        EXPECT_EQ(PixelAt(h.Cg, 0, 0), 0x202u) << "the frame it was saved on";
    }
    LaunchAniPlayer = engine;
}
