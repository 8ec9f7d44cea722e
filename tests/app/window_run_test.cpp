// The window as the player uses it, through the whole program run headless.
#include <gtest/gtest.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

TEST(WindowRun, ShiftEscAsksTheForceExitQuestion)
{
    struct Case {
        const char* Name;
        const char* Language;
        const char* Answer;
        int Status;
        const char* Message;
    } cases[] = {
        {"yes ends at once", "0", "yes", 0, "強制終了しますか？"},
        {"no goes on", "0", "no", 3, "強制終了しますか？"},
        {"in English", "1", "yes", 0, "Would you like to force exit?"},
    };
    for (const Case& c : cases) {
        TempDir game;
        WriteSystemDat(game.Path, MinimalSysDatText("Force Game") + "SysLanguage = " + c.Language + "\n");
        WriteScript(game.Path, kIdleScriptText);
        EngineRunOptions o;
        o.Args = {"--timeout", "2", game.Path};
        o.Autoplay = std::string("keydown Left Shift\nkey Escape\nanswer ") + c.Answer + "\nkeyup Left Shift\n";
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, c.Status) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{c.Message}) << c.Name;
    }
}

TEST(WindowRun, AltF4IsACloseRequest)
{
    TempDir game;
    WriteMinimalGame(game.Path, "AltF4 Game");
    EngineRunOptions o;
    o.Args = {"--timeout", "5", game.Path};
    // The close calls the game's end handler, which ends the game.
    o.Autoplay = "keydown Left Alt\nkey F4\nkey F4\nkeyup Left Alt\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
}
