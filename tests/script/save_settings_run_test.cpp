// What a load brings back across runs of the engine program: the message
// settings a save holds, each set, saved, changed and loaded before a page
// shows them; the sounds and pictures a save names, each missing at the
// load and reported once while the game goes on; and the player's
// full-screen choice kept in the global data file in both presenters.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/plat_file.h"
#include "tests/support/run_engine.h"
#include "tests/support/screen_shot.h"
#include "tests/support/test_game.h"
#include "tone_tools.h"
#include "tools/picture_tools.h"

namespace {

// The labels the scenes call: a save into s.sav, and its load, which goes on
// after the save's Call.
const std::string kSaveLabel = "@save:\nLocalSaveCreate 16, 12\nLocalSave \"s.sav\"\nreturn\n";
const std::string kLoadLabel = "@load:\nLocalLoad \"s.sav\"\nDisp\nLoadToReturn\n";

const char* const kLoadFailed = "ローカルデータのロードに失敗しました";

// The 320 x 240 window game; font 1 is 28 pixels high and style 2 is style
// 0 with a text area 100 pixels wide.
std::string SettingsGameText()
{
    return "GameTitle = Settings\nDIKazu = 16\nDGKazu = 4\nSIKazu = 4\n" + WindowGameLines() +
           "GameFontTable[1].Height = 28\nGameFontTable[1].Weight = 400\n"
           "MsgWndTable[2].BgOn = 1\nMsgWndTable[2].BgY = 160\nMsgWndTable[2].BgW = 320\nMsgWndTable[2].BgH = 80\n"
           "MsgWndTable[2].TextX = 16\nMsgWndTable[2].TextY = 176\n"
           "MsgWndTable[2].TextW = 100\nMsgWndTable[2].TextH = 56\n"
           "MsgWndTable[2].NameTextW = 120\nMsgWndTable[2].NameTextH = 20\n"
           "SoundChannelKazu = 3\nBgmChannelNo = 0\nKoeChannelNo = 2\nKoeVolumeKazu = 4\n"
           "BgmFolder = bgm\nSeFolder = se\nKoeFolder = koe\nGlobalDataName = g.dat\n";
}

EngineRun RunGame(const TempDir& game, const TempDir& work, const std::string& autoplay)
{
    EngineRunOptions o;
    o.Args = {"--timeout", "60", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    return RunEngine(o);
}

// Each setting is set, saved (inside a call), changed and loaded; the
// restored caller then shows a page of two lines (its first text, a line
// break, "DEF").
struct SettingCase {
    const char* Name;
    const char* Set;
    const char* Change;
    const char* Text; // the first text of the page
    void (*Check)(const ScreenShot& page);
};

// The text area is y 176..232 with 16-pixel glyphs standing on the bottom
// of their line: a pitch of 28 puts the first line at 188..204 and the
// second at 216..232; a pitch of 16 fills 176..208.
void SecondLineAt28(const ScreenShot& page)
{
    std::string rows = page.BrightRows(16, 176, 304, 232);
    EXPECT_EQ(page.Bright(16, 176, 304, 186), 0u) << rows;
    EXPECT_GT(page.Bright(16, 218, 304, 232), 5u) << rows;
}

size_t Reddish(const ScreenShot& s, u32 want)
{
    size_t n = 0;
    for (u32 y = 176; y < 232; ++y)
        for (u32 x = 16; x < 304; ++x) {
            u32 c = s.At(x, y);
            u32 r = c >> 16, g = c >> 8 & 0xFF, b = c & 0xFF;
            n += want == 0xFF0000 ? r > 200 && g < 60 && b < 60 : g > 200 && r < 60 && b < 60;
        }
    return n;
}

const SettingCase kSettingCases[] = {
    {"the line pitch in pixels", "SetKaigyouToPixel@0E0F 28\n", "SetKaigyouToPixel@0E0F 16\n", "ABC", SecondLineAt28},
    {"the line pitch of a font", "SetKaigyouToFont@0E0E 1\n", "SetKaigyouToFont@0E0E 0\n", "ABC", SecondLineAt28},
    {"a style with a narrower text area", "SelectMsgWnd 2\nDisp\n", "SelectMsgWnd 0\nDisp\n",
     "ABCDEFGHIJKLMN",
     [](const ScreenShot& page) {
         // The text breaks at the area's width of 100 pixels.
         EXPECT_EQ(page.Bright(118, 160, 320, 240), 0u) << "nothing right of the narrow area";
         EXPECT_GT(page.Bright(16, 194, 116, 210), 5u) << "the long text goes on in the second line";
     }},
    {"the page colour", "TxtColorON 255, 0, 0\n", "TxtColorOFF\n", "ABC",
     [](const ScreenShot& page) { EXPECT_GT(Reddish(page, 0xFF0000), 10u); }},
    {"the locked colour", "TxtColorLock 0, 255, 0\n", "TxtColorLock 256, 0, 0\n", "ABC",
     [](const ScreenShot& page) { EXPECT_GT(Reddish(page, 0x00FF00), 10u); }},
    {"the window's background", "MsgWndBgColor 0, 128, 0, 255\n", "MsgWndBgColor 128, 0, 0, 255\n", "ABC",
     [](const ScreenShot& page) { EXPECT_EQ(page.At(300, 230), 0x008000u); }},
};

TEST(SaveSettingsRun, EverySettingOfTheSaveComesBackWithTheLoad)
{
    for (const SettingCase& c : kSettingCases) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        WriteSystemDat(game.Path, SettingsGameText());
        // DG is not in a local save: it tells the restored caller that the
        // load has happened.
        WriteScript(game.Path, std::string(".seen 0\nMsgWndShow 2\nDisp\nSetTextSpeed 0\n") + c.Set +
                                   "Call @save\n"
                                   "if{ DG[0] == 1\nGOTO @show\n}\n"
                                   "[] = Num DG[0], 1\n" +
                                   c.Change +
                                   "Call @load\n"
                                   "@show:\nMSGWNDTEXT 1, \"" + c.Text + "\"\nD\nMSGWNDTEXT 2, \"DEF\"\nR\n"
                                   "@park:\nGOTO @park\n" +
                                   kLoadLabel +
                                   kSaveLabel +
                                   "@end:\nGameEnd 0\nGOTO @end\n");
        EngineRun r = RunGame(game, work, "wait-input\nshot page.png\nquit\n");
        EXPECT_EQ(r.Status, 0) << r.Stderr;
        EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
        ScreenShot page = ReadScreenShot(work / "page.png", 320, 240);
        ASSERT_TRUE(page.Ok) << r.Stderr;
        c.Check(page);
    }
}

// A save names a file that is gone when a fresh run loads it.
struct MissingCase {
    const char* Name;
    const char* Play;    // what plays or shows when the save is made
    const char* File;    // made before the first run
    const char* Removed; // taken away before the second ("" none)
};

const MissingCase kMissingCases[] = {
    {"the music", "BgmPlay \"m.wav\"\n", "bgm/m.wav", "bgm/m.wav"},
    {"a looping sound effect", "AudioSetParmBGM 1\nAudioPlay 1, 1, 0, \"s.wav\"\n", "se/s.wav", "se/s.wav"},
    {"a looping voice", "AudioRepeat 2, -1\nKoePlay 0, \"v.wav\"\n", "koe/v.wav", "koe/v.wav"},
    {"a picture", "LoadOBJ 1, \"p.cg\"\nShowOBJ 1, 1\nDisp\n", "p.cg", "p.cg"},
    {"the music still there", "BgmPlay \"m.wav\"\n", "bgm/m.wav", ""},
};

TEST(SaveSettingsRun, AFileMissingAtTheLoadIsReportedOnceAndTheGameGoesOn)
{
    for (const MissingCase& c : kMissingCases) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        WriteSystemDat(game.Path, SettingsGameText());
        for (const char* dir : {"bgm", "se", "koe"}) std::filesystem::create_directories(game / dir);
        std::string file = c.File;
        if (file.size() > 3 && file.substr(file.size() - 3) == ".cg") {
            std::vector<u8> bytes;
            BuildCg00(MakeImage(16, 8, [](u32, u32) { return 0xFF0000u; }), nullptr, 0, 0, bytes);
            WriteBytesFile(game / file, bytes);
        } else {
            ToneSpec t;
            t.Seconds = 2;
            ASSERT_TRUE(WriteTone(t, game / file));
        }
        WriteScript(game.Path, std::string(".seen 0\nSetDisplay 0\n"
                                           "SaveFileChk \"s.sav\", DI[8]\n"
                                           "if{ DI[8] == 1\nGOTO @second\n}\n") +
                                   c.Play +
                                   "Call @save\n"
                                   "[] = Num DI[3], 5\n"
                                   "GOTO @done\n" +
                                   kSaveLabel +
                                   "@second:\nCall @load\nGOTO @done\n" +
                                   kLoadLabel +
                                   "@done:\nPAUSE\n"
                                   "@park:\nGOTO @park\n"
                                   "@end:\nGameEnd 0\nGOTO @end\n");
        EngineRun first = RunGame(game, work, "wait-input\nquit\n");
        EXPECT_EQ(first.Status, 0) << first.Stderr;
        EXPECT_TRUE(MessageLines(first.Stderr).empty()) << first.Stderr;
        ASSERT_TRUE(PlatFileExists(game / "s.sav"));
        if (c.Removed[0]) std::filesystem::remove(game / c.Removed);

        // The first wait-input returns at the box of a failed load; the next line
        // closes it.
        EngineRun second = RunGame(game, work, "wait-input\nwait-input\nsave-state state.txt\nquit\n");
        EXPECT_EQ(second.Status, 0) << second.Stderr;
        std::vector<std::string> expected;
        if (c.Removed[0]) expected.push_back(kLoadFailed);
        EXPECT_EQ(MessageLines(second.Stderr), expected) << second.Stderr;
        // The restored caller went on after its Call.
        EXPECT_EQ(StateLines(ReadTextFile(work / "state.txt"))["DI[3]"], "5") << second.Stderr;
    }
}

// The player's full-screen choice: a config screen sets it and keeps the
// global data; the title of the next run reads it back and applies it. The
// one-byte file made first chooses the presenter.
struct FullScreenCase {
    const char* Name;
    u8 DirectXMode;
    const char* Answer; // the autoplay line for the start-up question ("" none)
};

const FullScreenCase kFullScreenCases[] = {
    {"the accelerated presenter (the stretched screen)", 1, ""},
    {"the software presenter (the display mode)", 0, "answer yes\n"},
};

TEST(SaveSettingsRun, TheFullScreenChoiceIsKeptAcrossARestart)
{
    for (const FullScreenCase& c : kFullScreenCases) {
        SCOPED_TRACE(c.Name);
        TempDir game, work;
        WriteSystemDat(game.Path, SettingsGameText());
        WriteBytesFile(game / "g.dat", {c.DirectXMode});
        WriteScript(game.Path, ".seen 0\nSetDisplay 0\nSetDisplay 1\nGlobalSave \"g.dat\"\nPAUSE\n"
                               "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRun first = RunGame(game, work, std::string(c.Answer) + "wait-input\nquit\n");
        EXPECT_EQ(first.Status, 0) << first.Stderr;
        std::string stored = ReadTextFile(game / "g.dat");
        ASSERT_GT(stored.size(), 1u);
        EXPECT_EQ(u8(stored[0]), c.DirectXMode) << "the presenter stays as chosen";

        WriteScript(game.Path, ".seen 0\n[] = Num DI[0], 7\nGlobalLoad \"g.dat\", DI[0]\nSetDisplay DI[0]\nPAUSE\n"
                               "@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
        EngineRun second = RunGame(game, work, std::string(c.Answer) + "wait-input\nsave-state state.txt\nquit\n");
        EXPECT_EQ(second.Status, 0) << second.Stderr;
        EXPECT_EQ(StateLines(ReadTextFile(work / "state.txt"))["DI[0]"], "1") << second.Stderr;
    }
}

} // namespace
