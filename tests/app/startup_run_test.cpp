// Start-up and shut-down of the whole program, headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/plat_file.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace fs = std::filesystem;

TEST(StartUpRun, MissingSystemDatShowsItsMessage)
{
    TempDir game;
    EngineRunOptions o;
    o.Args = {game.Path};
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{"初期化ファイルの読みこみに失敗しました"});
}

TEST(StartUpRun, UnusableConfigurationEndsLikeAnUnreadableFile)
{
    const char* texts[] = {
        "GameTitle = t\nGameScreenW = 0\nGameScreenH = 48\n",
        "GameTitle = t\nGameScreenW = 64\nGameScreenH = 0\n",
        "GameTitle = t\nGameScreenW = 64\nGameScreenH = 48\nButtonKazu = 4000000000\n",
    };
    for (const char* text : texts) {
        TempDir game;
        WriteSystemDat(game.Path, text);
        EngineRunOptions o;
        o.Args = {game.Path};
        o.Autoplay = "quit\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << text;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{"初期化ファイルの読みこみに失敗しました"}) << text;
    }
}

TEST(StartUpRun, TwoClosesEndTheRun)
{
    TempDir game;
    WriteMinimalGame(game.Path, "Close Game");
    EngineRunOptions o;
    o.Args = {game.Path};
    o.Autoplay = "quit\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(MessageLines(r.Stderr).empty()) << r.Stderr;
}

TEST(StartUpRun, TimeoutEndsWithStatusThree)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Slow Game"));
    // A game-end handler that goes back to the game: the close changes nothing.
    WriteScript(game.Path, ".seen 0\n@idle:\nGOTO @idle\n@end:\nreturn\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "1", game.Path};
    o.Autoplay = "quit\n"; // one close only asks the script
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 3) << r.Stderr;
}

TEST(StartUpRun, SecondInstanceIsRefused)
{
    TempDir game, runtime;
    WriteMinimalGame(game.Path, "Only Once");
    EngineRunOptions first;
    first.Args = {game.Path};
    first.Autoplay = "wait 30000\n";
    first.RuntimeDir = runtime.Path;
    first.Args = {"--timeout", "20", game.Path};
    EngineProcess a = StartEngine(first);
    // The first run holds the title's lock once its lock file exists.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool locked = false;
    while (!locked && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(runtime.Path))
            locked = locked || e.path().filename().string().find("vanu-mutex-4f6e6c79") == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(locked);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EngineRunOptions second;
    second.Args = {game.Path};
    second.RuntimeDir = runtime.Path;
    second.Autoplay = "quit\nquit\n";
    EngineRun b = RunEngine(second);
    EXPECT_EQ(b.Status, 0);
    EXPECT_EQ(MessageLines(b.Stderr), std::vector<std::string>{"多重起動が確認されました"});
    kill(a.Pid, SIGTERM);
    FinishEngine(a);
}

namespace {

// A game folder with files for SaveDel.ini to name, and one file beside it.
struct SaveDelGame {
    TempDir Root;
    std::string Game;
    SaveDelGame(const std::string& ini)
    {
        Game = Root / "game";
        fs::create_directories(Game + "/sub");
        fs::create_directories(Game + "/dirsave");
        WriteMinimalGame(Game, "SaveDel Game");
        for (const char* f : {"save1.dat", "SAVE2.DAT", "sub/x.dat", "keep.dat"}) WriteTextFile(Game + "/" + f, "s");
        WriteTextFile(Root / "outside.dat", "o");
        WriteTextFile(Game + "/SaveDel.ini", ini);
    }
    bool Has(const std::string& name) const { return fs::exists(Game + "/" + name); }
};

const char* kSaveDelIni =
    "[SaveDel]\r\nDelFlg=1\r\nDelFileCount=6\r\n"
    "DelFileName0000=save1.dat\r\n"
    "DelFileName0001=save2.dat\r\n"      // other case
    "DelFileName0002=..\\outside.dat\r\n" // would leave the game folder
    "DelFileName0003=\r\n"                // empty
    "DelFileName0004=dirsave\r\n"         // a folder
    "DelFileName0006=sub\\x.dat\r\n"      // at or above the count
    "DelFileName5=keep.dat\r\n";          // not a four-digit key

} // namespace

TEST(StartUpRun, SaveDeletionYesDeletesOnlyTheNamedFilesInside)
{
    SaveDelGame g(kSaveDelIni);
    EngineRunOptions o;
    o.Args = {g.Game};
    o.Autoplay = "answer yes\nquit\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr),
              std::vector<std::string>{"セーブデータが使用できません、削除してよろしいですか？"});
    EXPECT_FALSE(g.Has("save1.dat"));
    EXPECT_FALSE(g.Has("SAVE2.DAT"));
    EXPECT_FALSE(g.Has("SaveDel.ini"));
    EXPECT_TRUE(fs::exists(g.Root / "outside.dat"));
    EXPECT_TRUE(g.Has("dirsave"));
    EXPECT_TRUE(g.Has("sub/x.dat"));
    EXPECT_TRUE(g.Has("keep.dat"));
}

TEST(StartUpRun, SaveDeletionNoEndsWithoutTouchingAnything)
{
    SaveDelGame g(kSaveDelIni);
    EngineRunOptions o;
    o.Args = {g.Game};
    o.Autoplay = "answer no\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_TRUE(g.Has("save1.dat"));
    EXPECT_TRUE(g.Has("SAVE2.DAT"));
    EXPECT_TRUE(g.Has("SaveDel.ini"));
}

TEST(StartUpRun, UnansweredBoxTakesItsDefault)
{
    // The box opens with no runner line left: it takes its default (Yes).
    SaveDelGame g("[SaveDel]\nDelFlg=1\nDelFileCount=2000000000\nDelFileName0000=save1.dat\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "1", g.Game};
    o.UseAutoplay = true;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 3) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr).size(), 1u);
    EXPECT_FALSE(g.Has("save1.dat"));
    EXPECT_FALSE(g.Has("SaveDel.ini"));
}

TEST(StartUpRun, SaveFolderFollowsTheGameFolder)
{
    TempDir root;
    std::string game = root / "game";
    fs::create_directories(game + "/Saves");
    WriteSystemDat(game, MinimalSysDatText("Save Here") + "SaveFolderName = saves\\slot\nGlobalDataName = g.dat\n");
    WriteScript(game, kIdleScriptText);
    EngineRunOptions o;
    o.Args = {game};
    o.Autoplay = "quit\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(fs::is_directory(game + "/Saves/slot"));
}

// The autoplay runner starts before the engine has a window: its first line
// waits until the window and the game size exist (a click read at once
// scaled with a game size start-up was still writing), and a move waits
// until the window is shown, whose first fit would move the game under the
// pointer. A click on the window still hidden at its first size (its client
// smaller than the game) lands on the nearest pixel of that size.
TEST(StartUpRun, TheRunnersLinesWaitForTheWindow)
{
    const std::string tail = "StopInput\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n";
    struct Case {
        const char* Name;
        std::string Script;
        std::string First; // the autoplay's first line
        int X, Y;          // where the press landed (-1: not asked)
    } cases[] = {
        {"a click at once",
         "while{ DI[0] == 0\nGetMousePushDT DI[0], DI[1], DI[2], DI[3], DI[4]\nWait 10\n}\n" + tail,
         "click 354 56\n", 354, 56},
        {"a move at once, before the window is shown",
         "SetButtonRect 1, 11, 350, 50, 360, 60, 0, 0, \"chosen\", 0, \"hover\", 0, \"leave\", 1\nWait 300\n"
         "SetDisplay 0\nwhile{ DI[0] == 0\nWait 10\n}\n" + tail +
             "@chosen:\nGameEnd 0\nGOTO @chosen\n@hover:\n[] = Num DI[0], 1\nReleaseProc\n@leave:\nReleaseProc\n",
         "move 354 56\n", -1, -1},
    };
    for (const Case& c : cases) {
        TempDir game, out;
        WriteSystemDat(game.Path, MinimalSysDatText("Early Lines") + "GameScreenW = 640\nGameScreenH = 480\nDIKazu = 8\n");
        WriteScript(game.Path, ".seen 0\n" + c.Script);
        EngineRunOptions o;
        o.Args = {"--timeout", "20", game.Path};
        o.Autoplay = c.First + "wait-input\nsave-state " + (out / "state.txt") + "\nquit\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        std::map<std::string, std::string> state = StateLines(ReadTextFile(out / "state.txt"));
        EXPECT_EQ(state["DI[0]"], "1") << c.Name << ": the script saw nothing";
        if (c.X < 0) continue;
        EXPECT_NEAR(std::atoi(state["DI[1]"].c_str()), c.X, 1) << c.Name;
        EXPECT_NEAR(std::atoi(state["DI[2]"].c_str()), c.Y, 1) << c.Name;
    }
}
