// The bundled demo played headless with no click on its pages: holding Ctrl
// skips the opening movie and the pages to the choice, and auto mode (the A
// key) turns them by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace fs = std::filesystem;

namespace {

// Plays the demo from a copy of its game folder; the state at the end in
// state.txt of the work folder.
std::map<std::string, std::string> PlayToTheChoice(const std::string& autoplay, EngineRun& r)
{
    TempDir game, work;
    fs::copy(VANU_DEMO_GAME_DIR, game.Path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EngineRunOptions o;
    o.Args = {"--timeout", "90", game.Path};
    o.Autoplay = autoplay;
    o.WorkDir = work.Path;
    o.KillAfterS = 120;
    r = RunEngine(o);
    return StateLines(ReadTextFile(work / "state.txt"));
}

void ExpectAtTheChoiceWithEveryPageRead(const std::map<std::string, std::string>& s, const EngineRun& r)
{
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_FALSE(r.TimedOut);
    // The quit asks the player, who answers yes.
    EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{"Vanu Demo を終了しますか？"}) << r.Stderr;
    EXPECT_EQ(s.count("Main.Seen") ? s.at("Main.Seen") : "", "1") << r.Stderr;
    EXPECT_EQ(s.count("MsgWaitState") ? s.at("MsgWaitState") : "", "3") << "the choice waits";
    // The title's page and the park's three pages before the choice.
    for (const char* page : {"Seen0000.Kidoku[0]", "Seen0001.Kidoku[0]", "Seen0001.Kidoku[1]", "Seen0001.Kidoku[2]"})
        EXPECT_EQ(s.count(page) ? s.at(page) : "", "1") << page;
}

TEST(DemoModes, HoldingCtrlSkipsToTheChoice)
{
    EngineRun r;
    auto s = PlayToTheChoice("wait-input\nkeydown Left Ctrl\nwait-input\nkeyup Left Ctrl\nsave-state state.txt\nquit\n", r);
    ExpectAtTheChoiceWithEveryPageRead(s, r);
}

TEST(DemoModes, AutoModeTurnsThePagesToTheChoice)
{
    // A click skips the opening movie. With auto mode on, a page is no wait
    // for the player: the next wait-input returns at the choice, which auto
    // mode does not click.
    EngineRun r;
    auto s = PlayToTheChoice("wait-input\nclick\nwait-input\nkey A\nwait-input\nsave-state state.txt\nquit\n", r);
    ExpectAtTheChoiceWithEveryPageRead(s, r);
    EXPECT_EQ(s.count("DI[90]") ? s.at("DI[90]") : "", "1") << "auto mode is on";
}

} // namespace
