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

// System command 1300 switches the effects' step sleep between 3 and 35 ms;
// the global data file written after each switch keeps the value in force.
TEST(WindowRun, TheStepSleepCommandSwitchesAndIsStored)
{
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Steps") + "ObjKazu = 8\nDIKazu = 4\n");
    WriteScript(game.Path, ".seen 0\nGlobalSave \"g0.dat\"\nMsgWndShow 2\nDisp\n"
                           "MSGWNDTEXT 1, \"一\"\nR\nGlobalSave \"g1.dat\"\n"
                           "MSGWNDTEXT 2, \"二\"\nR\nGlobalSave \"g2.dat\"\n"
                           "MSGWNDTEXT 3, \"三\"\nR\n"
                           "@idle:\nGOTO @idle\n@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    // The command is posted ahead of the click that lets the script save.
    o.Autoplay = "wait-input\nmenu 1300\nclick 10 10\nwait-input\nmenu 1300\nclick 10 10\nwait-input\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    struct Case {
        const char* File;
        u32 StepWait;
    } cases[] = {{"g0.dat", 3}, {"g1.dat", 35}, {"g2.dat", 3}};
    for (const Case& c : cases) {
        std::string bytes = ReadTextFile(game / c.File);
        ASSERT_GE(bytes.size(), 9u) << c.File;
        u32 stored = u32(u8(bytes[5])) | u32(u8(bytes[6])) << 8 | u32(u8(bytes[7])) << 16 | u32(u8(bytes[8])) << 24;
        EXPECT_EQ(stored, c.StepWait) << c.File;
    }
}
