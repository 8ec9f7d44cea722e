// The sound channels in a local save and InstanceSetupFlag in the global
// file: a music channel playing at the save plays again after the load,
// fading in over the fixed fade; a sound effect does not; the settings come
// back through the setters.
#include <gtest/gtest.h>

#include "media/sound_manager.h"
#include "platform/plat_file.h"
#include "script/global_data.h"
#include "script/save_held.h"
#include "base/config.h"
#include "tests/support/fake_sound.h"
#include "tests/support/script_stepper.h"

namespace {

TEST(SoundSave, MusicResumesAfterLoadingAndEffectsDoNot)
{
    ScriptStepper s("SoundChannelKazu = 3\nBgmChannelNo = 0\nKoeChannelNo = 2\n");
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    FakeSound fs(3, {"bgm/m.wav", "se/e.wav"}, true, s.Game.Path);
    s.Load();
    SetChannelFadeInTime(1, 7);
    SetChannelCrossFadeInVolume(1, 44);
    ASSERT_TRUE(PlayChannel(0, "bgm\\m.wav", "bgm\\m.wav", 0, 0, 0, 0));
    ASSERT_TRUE(PlayChannelFile(1, "se\\e.wav", 0, 0));
    fs.Passes(3);
    LocalSaveImage img;
    StoreChannels(img);
    ASSERT_EQ(img.Channels.size(), 3u);
    EXPECT_EQ(img.Channels[0].Playing, 1);
    EXPECT_STREQ(img.Channels[0].File, "bgm\\m.wav");
    EXPECT_EQ(img.Channels[0].Repeat, kSoundRepeatEndless);
    EXPECT_EQ(img.Channels[0].FadeInTicks, 50); // as the channel holds it
    EXPECT_EQ(img.Channels[1].Playing, 1);
    EXPECT_EQ(img.Channels[1].FadeInTicks, 7);
    EXPECT_EQ(img.Channels[1].CrossFadeStartVolume, 44);
    EXPECT_EQ(img.Channels[2].Playing, 0);
    // A channel stopping at the save is saved as not playing.
    StopChannel(1, 0);
    LocalSaveImage stopped;
    StoreChannels(stopped);
    EXPECT_EQ(stopped.Channels[1].Playing, 0);

    // Everything quiet and reset, then the load.
    for (u32 ch = 0; ch < 3; ++ch) {
        StopChannel(ch, 0);
        SetChannelFadeInTime(ch, 0);
    }
    fs.Passes(200);
    ASSERT_FALSE(IsChannelPlaying(0));
    int before = fs.Newest();
    fs.TakeCalls();
    RestoreChannels(img);
    ASSERT_EQ(fs.Newest(), before + 1) << "only the music plays again";
    EXPECT_EQ(fs.Player(fs.Newest()).Path, s.Game / "bgm/m.wav");
    EXPECT_TRUE(IsChannelPlaying(0));
    EXPECT_FALSE(IsChannelPlaying(1));
    EXPECT_EQ(TheSoundManager.Channels[1].FadeInTicks, 7);
    EXPECT_EQ(TheSoundManager.Channels[1].CrossFadeStart, 44.0f);
    EXPECT_EQ(TheSoundManager.Channels[0].Cur->FixedFade, 1);
    // The music fades in over the fixed 150 passes from the floor.
    fs.Passes(1);
    EXPECT_FLOAT_EQ(fs.Player(fs.Newest()).Volume, 20.0f + 80.0f / 150.0f);
}

TEST(SoundSave, InstanceSetupFlagInTheGlobalFile)
{
    ScriptStepper s;
    s.Add(".seen 0\n@park:\nGOTO @park\n");
    s.Load();
    std::string path = s.Game / "global.dat";
    for (u8 flag : {1, 0}) {
        InstanceSetupFlag = flag;
        ASSERT_EQ(WriteGlobalData(*s.Ctx, path), 1);
        std::vector<u8> b;
        ASSERT_TRUE(PlatReadFile(path, b));
        EXPECT_EQ(b[9], flag);
        InstanceSetupFlag = flag ? 0 : 1;
        i32 full;
        ASSERT_EQ(ReadGlobalData(*s.Ctx, path, &full), 1);
        EXPECT_EQ(InstanceSetupFlag.load(), flag);
    }
    InstanceSetupFlag = 1;
}

} // namespace
