// The debug tools over real channels of the sound manager (on the recording
// fake player): the SE repeat replays the page's sounds in the list's order
// with a box each, the system text lists a BGM that ended until the page
// ends, and the clipboard copy carries the voice KoePlay set.
#include <gtest/gtest.h>

#include "script/clipboard_copy.h"
#include "debug/dev_texts.h"
#include "media/sound_manager.h"
#include "platform/plat_text.h"
#include "platform/plat_window.h"
#include "script/sound_defaults.h"
#include "base/dev_settings.h"
#include "base/input.h"
#include "base/start_state.h"
#include "tests/support/fake_sound.h"
#include "tests/support/script_stepper.h"

namespace {

// Channel 0 music, 1 to 3 effects, 4 voice.
const char* const kSysDat = "SoundChannelKazu = 5\nBgmChannelNo = 0\nKoeChannelNo = 4\nKoeVolumeKazu = 4\n"
                            "BgmFolder = bgm\nSeFolder = se\nKoeFolder = koe\n";
// The scripts name these files without the folder, which comes from the settings above. A name not
// in this list, such as "none.wav", makes a play fail.
const std::vector<std::string> kFiles = {"bgm/m.wav", "se/a.wav", "se/b.wav", "se/c.wav", "koe/v003.wav"};

// A parked script, a fake sound player and debug mode set up together for one test or one table
// row. The setup changes globals, so the destructor puts them back before the next instance is
// built.
struct DebugSoundGame {
    // The developer file has to be written before it is read. The text in dev follows directly
    // after the [Debug] lines, so it can open a section of its own.
    DebugSoundGame(const std::string& dev, const std::string& lines)
        : Stepper(kSysDat), Sound(5, kFiles, true, Stepper.Game.Path)
    {
        SoundStarted = 1;
        InitDebugGate();
        WriteDeveloperFile(Stepper.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\n" + dev);
        EXPECT_TRUE(ReadDeveloperSettings(""));
        // Five is the channel count given in the settings text and to the fake player; the three
        // must agree.
        AllocSePlayedFlags(5);
        Stepper.Add(".seen 0\n" + lines + "\n@park:\nGOTO @park\n");
        Stepper.Load();
    }
    // Runs also when an ASSERT leaves the test early. The debug tools are closed while Sound and
    // Stepper still exist, since members are destroyed only after this body.
    ~DebugSoundGame()
    {
        CloseDebugTools();
        FreeDebugGate();
        SoundStarted = 0;
        SkipActive = 0;
    }
    // Every player made so far has come to its end.
    void EndEverySound()
    {
        for (FakePlayer& p : Sound.Players) p.Playing = false;
        // Clearing the flags changes only the fake players; the passes let the sound manager take
        // notice of it.
        Sound.Passes(4);
    }
    std::string SystemText() { return Utf8FromCp932(DumpFileText(1103)); }
    // Must stay declared before Sound, whose initializer uses this member's game path: members are
    // built in the order of declaration.
    ScriptStepper Stepper;
    FakeSound Sound;
};

// The list runs through channels 3, 0, 1, 2, which is neither the numeric order nor the order in
// which the tests play them, so a replay in list order cannot be mistaken for either.
const std::string kSeList = "[DebugDefine_SE]\nSEList_Kazu=4\nSEList_0001=3:足音\nSEList_0002=0:曲\n"
                            "SEList_0003=1:扉\nSEList_0004=2:鐘\n";

// Keeps only the calls that begin with "create", in their order, so that a test can see which
// sounds were started anew and in what sequence.
std::vector<std::string> Created(const std::vector<std::string>& calls)
{
    std::vector<std::string> made;
    for (const std::string& c : calls)
        if (c.rfind("create", 0) == 0) made.push_back(c);
    return made;
}

} // namespace

TEST(DebugSound, SeRepeatReplaysThePagesSoundsInListOrder)
{
    // The page plays channels 2, 3, 1 (c, a, b), while the list asks for 3, 1, 2, which makes the
    // expected replay a, b, c.
    DebugSoundGame g(kSeList, "AudioPlay 2, 1, 0, \"c.wav\"\nAudioPlay 3, 1, 0, \"a.wav\"\n"
                              "AudioPlay 1, 1, 0, \"b.wav\"");
    g.Stepper.RunToPark();
    EXPECT_TRUE(g.Stepper.TakeMessages().empty());
    g.EndEverySound();
    // Drops the calls made by the page's own plays, so that the players counted below come from
    // the repeat alone.
    g.Sound.TakeCalls();
    // All three channels must be silent first, or the check that they play after the repeat would
    // prove nothing.
    for (u32 ch : {1u, 2u, 3u}) ASSERT_FALSE(IsChannelPlaying(ch)) << ch;

    RunDebugSystemCommand(1100);
    // Channel 0 is listed but played nothing on this page.
    EXPECT_EQ(g.Stepper.TakeMessages(), (std::vector<std::string>{"足音:  a.wav", "扉:  b.wav", "鐘:  c.wav"}));
    std::vector<std::string> made = Created(g.Sound.TakeCalls());
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NE(made[0].find("a.wav"), std::string::npos) << made[0];
    EXPECT_NE(made[1].find("b.wav"), std::string::npos) << made[1];
    EXPECT_NE(made[2].find("c.wav"), std::string::npos) << made[2];
    for (u32 ch : {1u, 2u, 3u}) EXPECT_TRUE(IsChannelPlaying(ch)) << ch;
    EXPECT_FALSE(IsChannelPlaying(0));
}

TEST(DebugSound, SeRepeatWithNothingPlayedSaysSo)
{
    // A play that failed marks nothing either.
    DebugSoundGame g(kSeList, "AudioPlay 1, 1, 0, \"none.wav\"");
    g.Stepper.RunToPark();
    // Whatever the failed play reported is thrown away here, so the next take holds only the box
    // of the repeat.
    g.Stepper.TakeMessages();
    g.Sound.TakeCalls();
    RunDebugSystemCommand(1100);
    EXPECT_EQ(g.Stepper.TakeMessages(), std::vector<std::string>{"ＳＥリピート情報がありません"});
    EXPECT_TRUE(Created(g.Sound.TakeCalls()).empty());
}

TEST(DebugSound, AnEndedBgmStaysListedUntilThePageEnds)
{
    DebugSoundGame g("[DebugDefine_BGM]\nBGMList_Kazu=1\nBGMList_0001=0:曲\n", "BgmPlay \"m.wav\"\n@page:\nR");
    u32 page = g.Stepper.Place(0, "page");
    // The bound of 20 passes keeps the test from hanging if the script never reaches the label;
    // the loop stops before R has run.
    for (int i = 0; i < 20 && g.Stepper.Main().Pc != page; ++i) g.Stepper.Pass();
    g.Stepper.Pass(); // R waits
    const std::string head = "\r\n□BGM\r\n";
    // The heading is part of the searched text, so the entry must be the first one under it. The
    // ended music below differs only in its playing mark, 1 becoming 0.
    EXPECT_NE(g.SystemText().find(head + "　曲： bgm\\m.wav (再生中=1)\r\n"), std::string::npos) << g.SystemText();
    g.EndEverySound();
    EXPECT_NE(g.SystemText().find(head + "　曲： bgm\\m.wav (再生中=0)\r\n"), std::string::npos) << g.SystemText();
    // The page ends: the music that ended is no longer listed.
    SkipActive = 1;
    // With skipping on, the wait at R gives way and the script runs on to the parking loop, which
    // lies beyond the page's end.
    g.Stepper.RunToPark();
    EXPECT_EQ(g.SystemText().find("m.wav"), std::string::npos) << g.SystemText();
}

TEST(DebugSound, TheClipboardCopyCarriesTheVoiceOfKoePlay)
{
    struct Case {
        const char* Name;
        const char* Lines;
        const char* VoiceLine;
    } cases[] = {
        {"no voice yet", "", "VoiceNo:   VoiceFile:"},
        {"KoePlay", "KoePlay 3, \"v003.wav\"", "VoiceNo:03   VoiceFile:\"v003.wav\""},
        {"KoeStop forgets it", "KoePlay 3, \"v003.wav\"\nKoeStop", "VoiceNo:   VoiceFile:"},
        {"KoeRepeat brings it back", "KoePlay 3, \"v003.wav\"\nKoeStop\nKoeRepeat",
         "VoiceNo:03   VoiceFile:\"v003.wav\""},
    };
    for (const Case& c : cases) {
        DebugSoundGame g("", c.Lines);
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty()) << c.Name;
        ASSERT_TRUE(CopyDebugMessage(nullptr)) << c.Name;
        std::string copied = Utf8FromCp932(PlatClipboardText());
        // The line ends on both sides force a match of the whole line, so an empty voice line
        // cannot be satisfied by one that carries a voice.
        std::string want = std::string("\r\n") + c.VoiceLine + "\r\n";
        EXPECT_NE(copied.find(want), std::string::npos) << c.Name << ": " << copied;
    }
}

// KoeStop takes the mark of an earlier KoePlay away, and neither KoeRepeat nor KoePlayTest sets it
// again, although KoeRepeat does bring the voice back for the clipboard copy. In the last row the
// test play leaves the standing mark alone, so the voice is still replayed once.
TEST(DebugSound, SeRepeatReplaysOnlyTheVoicesKoePlayStarted)
{
    // The voice channel is on the SE list; a voice the script only tested or
    // repeated is not the page's sound.
    const std::string voiceList = "[DebugDefine_SE]\nSEList_Kazu=1\nSEList_0001=4:声\n";
    const std::string none = "ＳＥリピート情報がありません";
    struct Case {
        const char* Name;
        const char* Lines;
        std::vector<std::string> Boxes;
    } cases[] = {
        {"KoePlayTest", "KoePlayTest 3, \"v003.wav\"", {none}},
        {"KoeRepeat after KoeStop", "KoePlay 3, \"v003.wav\"\nKoeStop\nKoeRepeat", {none}},
        {"KoePlayTest after KoeStop", "KoePlay 3, \"v003.wav\"\nKoeStop\nKoePlayTest 3, \"v003.wav\"", {none}},
        {"KoePlay", "KoePlay 3, \"v003.wav\"", {"声:  v003.wav"}},
        {"KoePlay then KoePlayTest", "KoePlay 3, \"v003.wav\"\nKoePlayTest 3, \"v003.wav\"", {"声:  v003.wav"}},
    };
    for (const Case& c : cases) {
        // A fresh game for each row, so no mark from the row before can produce a box.
        DebugSoundGame g(voiceList, c.Lines);
        g.Stepper.RunToPark();
        EXPECT_TRUE(g.Stepper.TakeMessages().empty()) << c.Name;
        RunDebugSystemCommand(1100);
        EXPECT_EQ(g.Stepper.TakeMessages(), c.Boxes) << c.Name;
    }
}
