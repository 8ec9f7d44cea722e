// The audio commands stepped on the test's thread over the recording fake
// player: every range and file message, the SoundDummyMode filter, silence
// while sound has not started, the voices and their volumes, a pack member,
// and the waits.
#include <gtest/gtest.h>

#include "script/clipboard_copy.h"
#include "media/sound_manager.h"
#include "script/script_state.h"
#include "script/sound_defaults.h"
#include "base/dev_settings.h"
#include "base/input.h"
#include "base/start_state.h"
#include "tests/support/fake_sound.h"
#include "tests/support/script_stepper.h"

namespace {

// Channel 0 music, 1 effects, 2 voice; four characters.
const char *const kSoundSysDat =
    "SoundChannelKazu = 3\nBgmChannelNo = 0\nKoeChannelNo = 2\nKoeVolumeKazu = "
    "4\n"
    "BgmFolder = bgm\nSeFolder = se\nKoeFolder = koe\n";
// Each file lies in the folder that kSoundSysDat names for its kind, so a script's bare "e.wav"
// resolves to se/e.wav. Names such as none.wav are left out on purpose, to provoke the file
// message.
const std::vector<std::string> kFiles = {"bgm/m.wav", "se/e.wav", "koe/v.wav"};

// Stepper must stay declared before Sound: members are built in declaration order, and Sound's
// initializer reads Stepper.Game.Path.
struct AudioGame {
  // Pass load = false when a test has to put more files into the game folder first; it must then
  // call Stepper.Load() itself.
  explicit AudioGame(const std::string &lines,
                     const std::string &sysdat = kSoundSysDat, u8 dummyMode = 0,
                     bool load = true)
      : Stepper(sysdat), Sound(3, kFiles, true, Stepper.Game.Path) {
    SoundStarted = 1;
    SoundDummyMode = dummyMode;
    // The endless loop at @park gives every case a fixed place to stop, whatever its lines do.
    Stepper.Add(".seen 0\n" + lines + "\n@park:\nGOTO @park\n");
    // A second load would shut sound down, as the end of a scenario does.
    if (load)
      Stepper.Load();
  }
  // These are globals that outlive the game. SkipActive and ClickSignal are set by the tests
  // themselves and cleared here, so the next case starts without a signal.
  ~AudioGame() {
    SoundStarted = 0;
    SoundDummyMode = 0;
    SkipActive = 0;
    ClickSignal = 0;
  }
  // Returns the messages of the whole run in order; an empty vector means that each command was
  // silent.
  std::vector<std::string> Run() {
    Stepper.RunToPark();
    return Stepper.TakeMessages();
  }
  // False while a wait command still holds the script short of @park.
  bool Parked() { return Stepper.Main().Pc == Stepper.Place(0, "park"); }
  ScriptStepper Stepper;
  FakeSound Sound;
};

std::string Range(const char *cmd, int ch, const char *space = "　") {
  return std::string(cmd) + ":" + space + "サウンドＮｏ「" +
         std::to_string(ch) + "」が範囲外の値です";
}
// The message quotes the name as the script wrote it, without the folder.
std::string File(const char *cmd, const char *file, const char *space = "　") {
  return std::string(cmd) + ":" + space + "ファイル「" + file +
         "」が見つかりません";
}

struct MessageCase {
  const char *Lines;
  std::vector<std::string> Messages;
};

// Each case gets a game of its own, so channels and the remembered voice do not carry over to the
// next.
void RunCases(const std::vector<MessageCase> &cases,
              const std::string &sysdat = kSoundSysDat) {
  for (const MessageCase &c : cases) {
    AudioGame g(c.Lines, sysdat);
    EXPECT_EQ(g.Run(), c.Messages) << c.Lines;
  }
}

// AudioPlay's second argument picks the folder: 0 finds m.wav, 1 e.wav, 2 v.wav. The value 5 gives
// no message, yet a bad channel is still reported with it. KoePlayTest reports under KoePlay's
// name, and KoeRepeat names the file of a KoePlay that failed, so the name is kept even then.
TEST(AudioCommands, RangeAndFileMessages) {
  RunCases({
      {"AudioPlay 7, 1, 0, \"e.wav\"", {Range("AudioPlay", 7)}},
      {"AudioPlay 1, 1, 0, \"none.wav\"", {File("AudioPlay", "none.wav")}},
      {"AudioPlay 1, 5, 0, \"e.wav\"", {}},
      {"AudioPlay 7, 5, 0, \"e.wav\"", {Range("AudioPlay", 7)}},
      {"AudioPlay 1, 1, 0, \"e.wav\"\nAudioPlay 0, 0, 0, \"m.wav\"\nAudioPlay "
       "2, 2, 0, \"v.wav\"",
       {}},
      {"AudioStop 9", {Range("AudioStop", 9)}},
      {"AudioRepeat 9, 1", {Range("AudioRepeat", 9)}},
      {"AudioFadeTime 9, 1", {Range("AudioFadeTime", 9)}},
      {"AudioFadeInTime 9, 1", {Range("AudioFadeInTime", 9)}},
      {"AudioFadeOutTime 9, 1", {Range("AudioFadeOutTime", 9)}},
      {"AudioFadeMode 9, 1", {Range("AudioFadeMode", 9)}},
      {"AudioCrossFadeINVolume 9, 1", {Range("AudioCrossFadeINVolume", 9)}},
      {"AudioSetParmBGM 9", {Range("AudioSetParmBGM", 9)}},
      {"AudioSetParmSE 9", {Range("AudioSetParmSE", 9)}},
      {"AudioSetParmKOE 9", {Range("AudioSetParmKOE", 9)}},
      {"BgmPlay \"none.wav\"", {File("BgmPlay", "none.wav")}},
      {"KoePlay 1, \"none.wav\"", {File("KoePlay", "none.wav")}},
      {"KoePlayTest 1, \"none.wav\"", {File("KoePlay", "none.wav")}},
      {"KoePlay 1, \"none.wav\"\nKoeRepeat",
       {File("KoePlay", "none.wav"), File("KoeRepeat", "none.wav", " ")}},
      // The silent commands, on a channel out of range.
      {"AudioVolume 9, 5\nAudioVolumeMain 50\nAudioPlayChk 9, "
       "DI[0]\nCheckAudioPlay 9, DI[0]\nKoeVolume 9, 5\n"
       "KoeStopR 0\nAudioWait 9\nAudioWaitNotSkip 9\nAudioWaitInput "
       "9\nAudioWaitInputNotSkip 9\nVoiceLinkSet 9\n"
       "VoiceLinkRelease\nVoiceLinkSetVolume 500",
       {}},
  });
  // The named channels out of range.
  std::string bad =
      std::string(kSoundSysDat) + "BgmChannelNo = 9\nKoeChannelNo = 8\n";
  // The appended lines repeat keys that kSoundSysDat already sets, so these cases rely on the
  // later value winning. With three channels, 0 to 2, both 9 and 8 are out of range.
  RunCases(
      {
          {"BgmPlay \"m.wav\"", {Range("BgmPlay", 9)}},
          {"BgmStop", {Range("BgmStop", 9)}},
          {"KoePlay 1, \"v.wav\"", {Range("KoePlay", 8)}},
          {"KoePlayTest 1, \"v.wav\"", {Range("KoePlay", 8)}},
          {"KoePlay 1, \"v.wav\"\nKoeRepeat",
           {Range("KoePlay", 8), Range("KoeRepeat", 8, " ")}},
          {"KoeStop", {Range("KoeStop", 8)}},
          {"KoeStopTest", {Range("KoeStop", 8)}},
      },
      bad);
}

TEST(AudioCommands, SilentWhileSoundHasNotStarted) {
  AudioGame g("AudioPlay 7, 1, 0, \"e.wav\"\nAudioPlay 1, 1, 0, "
              "\"none.wav\"\nAudioStop 9\nAudioFadeTime 9, 1\n"
              "AudioSetParmSE 9\nBgmPlay \"none.wav\"\nKoePlay 1, "
              "\"none.wav\"\nKoeRepeat\nKoeStop");
  // Has to follow the construction, which sets the flag to 1. With the flag at 1, the same kinds
  // of commands give messages in the test above.
  SoundStarted = 0;
  EXPECT_EQ(g.Run(), std::vector<std::string>{});
}

// The cases agree with a mask in which 1 lets through music, 2 effects and 4 voice: 6 hides music,
// 3 hides voice. 0 shows the message too. 9 is no plain mask, since it shows a missing voice
// although bit 4 is not set.
TEST(AudioCommands, DummyModeFiltersFileMessages) {
  struct Case {
    u8 Mode;
    const char *Line;
    bool Shown;
  } cases[] = {
      {0, "AudioPlay 1, 1, 0, \"x.wav\"", true},
      {2, "AudioPlay 1, 1, 0, \"x.wav\"", true},
      {2, "AudioPlay 1, 0, 0, \"x.wav\"", false},
      {2, "AudioPlay 1, 2, 0, \"x.wav\"", false},
      {1, "BgmPlay \"x.wav\"", true},
      {6, "BgmPlay \"x.wav\"", false},
      {4, "KoePlay 1, \"x.wav\"", true},
      {3, "KoePlayTest 1, \"x.wav\"", false},
      {8, "AudioPlay 1, 1, 0, \"x.wav\"", false},
      {9, "AudioPlay 1, 2, 0, \"x.wav\"", true},
  };
  for (const Case &c : cases) {
    AudioGame g(c.Line, kSoundSysDat, c.Mode);
    EXPECT_EQ(g.Run().size(), c.Shown ? 1u : 0u)
        << int(c.Mode) << " " << c.Line;
  }
  // The range message is no file message: no mode filters it.
  AudioGame g("AudioPlay 7, 1, 0, \"x.wav\"", kSoundSysDat, 8);
  // x.wav is missing as well, so a count of 1 also shows that a bad channel does not add a file
  // message.
  EXPECT_EQ(g.Run().size(), 1u);
}

TEST(AudioCommands, PlaysReachTheChannelsWithTheirNames) {
  // AudioSetParmBGM gives channel 1 the music settings, which is why its effect repeats endlessly
  // below. The last play names the file already on the channel, with 1 as its third argument.
  AudioGame g("AudioSetParmBGM 1\nAudioPlay 1, 1, 0, \"e.wav\"\nBgmPlay "
              "\"m.wav\"\nAudioPlayChk 1, DI[0]\n"
              "AudioPlay 1, 1, 1, \"e.wav\"");
  EXPECT_EQ(g.Run(), std::vector<std::string>{});
  // Players are numbered from 1 in the order they are made: e.wav is 1, m.wav is 2. The assert
  // stops the test before the lookups below if one is missing.
  ASSERT_EQ(g.Sound.Newest(), 2); // the same-file play made no player
  EXPECT_EQ(g.Sound.Player(1).Path, g.Stepper.Game / "se/e.wav");
  EXPECT_EQ(g.Sound.Player(1).Repeat, kSoundRepeatEndless);
  EXPECT_EQ(g.Sound.Player(2).Path, g.Stepper.Game / "bgm/m.wav");
  EXPECT_EQ(g.Stepper.VariableText(), "DI[0]=1\n");
  char shown[kNameField];
  // The shown name has a backslash, although the path that reaches the player is built with a
  // slash.
  GetChannelNames(1, shown, nullptr);
  EXPECT_STREQ(shown, "se\\e.wav");
}

TEST(AudioCommands, PackMemberPlaysAsThePackAndItsRange) {
  // Not loaded yet, because the pack has to be in the game folder before the load.
  AudioGame g("AudioPlay 1, 1, 0, \"p.wav\"", kSoundSysDat, 0, false);
  // Different lengths and fill bytes tell the members apart: size 30 and byte 2 can only be p.wav,
  // which is not the first member.
  std::vector<u8> pack = BuildPack(
      {{"x.wav", std::vector<u8>(40, 1)}, {"p.wav", std::vector<u8>(30, 2)}});
  WriteBytesFile(g.Stepper.Game / "se01.dat", pack);
  g.Stepper.Load();
  EXPECT_EQ(g.Run(), std::vector<std::string>{});
  ASSERT_EQ(g.Sound.Newest(), 1);
  EXPECT_EQ(g.Sound.Player(1).Path, g.Stepper.Game / "se01.dat");
  EXPECT_EQ(g.Sound.Player(1).Size, 30u);
  EXPECT_EQ(pack[g.Sound.Player(1).Offset], 2);
}

// A voice that is not played, through volume 0 or skip, still leaves its name in KoeRepeatFile and
// the voice channel at 100. In the last case the channel stays at 40, character 2's volume, and
// does not take the 10 given for character 1.
TEST(AudioCommands, VoicesAndTheirVolumes) {
  struct Case {
    const char *Name;
    const char *Lines;
    bool Skip;
    u8 DummyMode;
    bool Plays;
    f32 VoiceVolume; // the voice channel's volume afterwards
  } cases[] = {
      {"plain", "KoeVolume 1, 70\nKoePlay 1, \"v.wav\"", false, 0, true, 70},
      {"volume 0 records only", "KoeVolume 1, 0\nKoePlay 1, \"v.wav\"", false,
       0, false, 100},
      {"no entry counts as volume 0", "KoeVolume 9, 50\nKoePlay 9, \"v.wav\"",
       false, 0, false, 100},
      {"under skip", "KoePlay 1, \"v.wav\"", true, 0, false, 100},
      {"under skip with mode 9", "KoePlay 1, \"v.wav\"", true, 9, true, 100},
      {"test play ignores skip", "KoePlayTest 1, \"v.wav\"", true, 0, true,
       100},
      {"repeat", "KoePlay 1, \"v.wav\"\nKoeStop\nKoeRepeat", false, 0, true,
       100},
      // KoeVolume re-applies the last character's volume, whoever it names.
      {"volume of the last character",
       "KoeVolume 2, 40\nKoePlay 2, \"v.wav\"\nKoeVolume 1, 10", false, 0, true,
       40},
  };
  for (const Case &c : cases) {
    AudioGame g(c.Lines, kSoundSysDat, c.DummyMode);
    SkipActive = c.Skip ? 1 : 0;
    EXPECT_EQ(g.Run(), std::vector<std::string>{}) << c.Name;
    EXPECT_EQ(g.Sound.Newest() > 0, c.Plays) << c.Name;
    // Index 2 is the KoeChannelNo of kSoundSysDat.
    EXPECT_EQ(TheSoundManager.Volumes[2], c.VoiceVolume) << c.Name;
    // The space after KoePlay matters: it keeps the KoePlayTest case out of this check.
    if (std::string(c.Lines).find("KoePlay ") != std::string::npos) {
      EXPECT_STREQ(g.Stepper.Ctx->KoeRepeatFile, "v.wav") << c.Name;
    }
  }
  AudioGame g("KoeVolume 9, 50");
  g.Run();
  // A character without an entry changes none of the four volumes.
  EXPECT_EQ(g.Stepper.Ctx->KoeVolumes, (std::vector<u8>{100, 100, 100, 100}));
}

// A NotSkip wait is not ended by skip, and only the Input waits end on a click. Each pair of wait
// and signal runs in a new game, so one signal is tested at a time.
TEST(AudioCommands, WaitsEndWhenTheChannelIsQuietOrOnTheirSignals) {
  struct Case {
    const char *Wait;
    bool EndsOnSkip, EndsOnClick;
  } cases[] = {
      {"AudioWait 1", true, false},
      {"AudioWaitNotSkip 1", false, false},
      {"AudioWaitInput 1", true, true},
      {"AudioWaitInputNotSkip 1", false, true},
  };
  for (const Case &c : cases) {
    for (int signal = 0; signal < 3; ++signal) { // none, skip, click
      AudioGame g(std::string("AudioPlay 1, 1, 0, \"e.wav\"\n") + c.Wait);
      g.Stepper.RunToPark(0, 30);
      // The wait must be holding here, or reaching @park later would prove nothing about the
      // signal.
      ASSERT_FALSE(g.Parked()) << c.Wait;
      EXPECT_EQ(MainProcWaiting.load(), 1) << c.Wait;
      // This flag is raised only for the waits that a click can end, while MainProcWaiting is
      // raised for all four.
      EXPECT_EQ(MainAudioInputWait.load(), c.EndsOnClick ? 1 : 0) << c.Wait;
      bool ends;
      if (signal == 0) {
        // The player goes quiet first, so that the fade pass run by hand after it finds the sound
        // ended.
        g.Sound.Player(1).Playing = false;
        SoundFadePass();
        ends = true;
      } else if (signal == 1) {
        SkipActive = 1;
        ends = c.EndsOnSkip;
      } else {
        ClickSignal = 1;
        ends = c.EndsOnClick;
      }
      g.Stepper.RunToPark(0, 5);
      EXPECT_EQ(g.Parked(), ends) << c.Wait << " signal " << signal;
      // A wait that was not ended is still in progress, so its flags are checked only in the other
      // case.
      if (ends) {
        EXPECT_EQ(MainProcWaiting.load(), 0) << c.Wait;
        EXPECT_EQ(MainAudioInputWait.load(), 0) << c.Wait;
      }
    }
  }
}

TEST(AudioCommands, ScenarioLoadAndResetSteps) {
  {
    // The reset leaves a drawing batch open, which runs on to the game end.
    AudioGame g("AudioPlay 1, 1, 0, \"e.wav\"\nKoePlay 1, "
                "\"v.wav\"\nSystemReset\nGameEnd 0");
    // Nothing of the script has run yet: the values below come from the load alone. The pointer is
    // used again after the run, so the reset must keep the same channel array.
    const SoundChannel *ch = TheSoundManager.Channels.get();
    EXPECT_EQ(ch[0].Repeat, kSoundRepeatEndless);
    EXPECT_EQ(ch[0].FadeInTicks, 50);
    EXPECT_EQ(ch[1].FadeInTicks, 0);
    EXPECT_EQ(ch[1].FadeOutTicks, 50);
    EXPECT_EQ(ch[2].FadeMode, 1);
    EXPECT_EQ(g.Stepper.Ctx->KoeStopAtR, 1);
    // Run, not RunToPark, since GameEnd comes before the @park loop.
    g.Stepper.Run();
    // The reset forgets the voice and stops every channel over the fixed fade.
    EXPECT_STREQ(g.Stepper.Ctx->KoeRepeatFile, "");
    // Channel 0 has played nothing and is still asked to stop.
    for (u32 i = 0; i < 3; ++i)
      EXPECT_EQ(ch[i].Cur->StopRequested, 1) << i;
    EXPECT_EQ(ch[1].Cur->FixedFade, 1);
  }
  // Without channels the voice is not stopped at R.
  AudioGame none("", "SoundChannelKazu = 0\n");
  EXPECT_EQ(none.Stepper.Ctx->KoeStopAtR, 0);
}

TEST(AudioCommands, DebugBookkeeping)
{
    ScriptStepper s(kSoundSysDat);
    FakeSound fs(3, kFiles, true, s.Game.Path);
    InitDebugGate();
    WriteDeveloperFile(s.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n");
    ReadDeveloperSettings("");
    AllocSePlayedFlags(3);
    // The third play names a missing file on channel 0, to set a failed play beside two good ones.
    // @one separates the plays from the stops, so that the state can be checked between them.
    s.Add(".seen 0\nAudioPlay 1, 1, 0, \"e.wav\"\nKoePlay 3, \"v.wav\"\nAudioPlay 0, 0, 0, \"none.wav\"\n@one:\n"
          "AudioStop 1\nKoeStop\n@park:\nGOTO @park\n");
    s.Load();
    u32 one = s.Place(0, "one");
    // The limit of 100 passes turns a script that never gets to @one into failed checks, not a
    // hang.
    for (int i = 0; i < 100 && s.Main().Pc != one; ++i) s.Pass();
    // Successful plays mark their channel; a failed one does not.
    EXPECT_EQ(SePlayedFlags, (std::vector<u8>{0, 1, 1}));
    EXPECT_EQ(TextLogKoeChara, 3);
    EXPECT_STREQ(TextLogKoeFile, "v.wav");
    s.RunToPark();
    EXPECT_EQ(SePlayedFlags, (std::vector<u8>{0, 0, 0}));
    // -1 and the empty name are the state without a voice, which KoeStop brings back.
    EXPECT_EQ(TextLogKoeChara, -1);
    EXPECT_STREQ(TextLogKoeFile, "");
    // The debug state is global, so it is taken down here before other tests run.
    CloseDebugTools();
    FreeDebugGate();
}

} // namespace
