// The variable and string commands in a headless run of the engine program:
// the variables save-state writes afterwards, and the reports in order.
#include <gtest/gtest.h>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

TEST(VariablesRun, ResultsAndReportsOfARun)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("Vars") +
                                  "DIKazu = 8\nDGKazu = 8\nDTKazu = 8\nSIKazu = 8\nSGKazu = 8\nSTKazu = 8\n");
    WriteScript(game.Path, ".seen 0\n"
                           "Num + Num DI[0], 2147483647, 1\n"
                           "Num / Num DI[1], -2147483648, -1\n"
                           "[] = Num DI[2], 9\n"
                           "Num % Num DI[2], -2147483648, -1\n"
                           "[] = Num DI[3], 9\n"
                           "Num / Num DI[3], 5, 0\n"
                           "RAND DI[4], 2, 2\n"
                           "HenSetRange DT[1], DT[3], -6\n"
                           "HenSetRange DT[5], DG[6], 1\n"
                           "Angle DG[0], 0, 0, 0, 10, 0\n"
                           "StrPrintf SI[0], \"%s:%04d\", \"得点\", 42, 99\n"
                           "StrPrintfZ SI[1], \"A%dB\", 7\n"
                           "SetStrNumZ SI[2], -120\n"
                           "SetStr SI[3], \"old\"\n"
                           "StrPrintf SI[3], \"%d\", \"x\"\n"
                           "GameEnd 1\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    std::string state = out / "state.txt";
    // The error boxes take Cancel at once; the exit question waits and takes
    // its default (No) when the runner moves on.
    o.Autoplay = "wait-input\nwait 0\nsave-state " + state + "\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(MessageLines(r.Stderr),
              (std::vector<std::string>{"除算の除数が０です", "「HenSetRange」の始点と終点が違う種類の変数です",
                                        "「StrPrintf」の書式と引数が合いません", "Vars を終了しますか？"}))
        << r.Stderr;
    std::string text = ReadTextFile(state);
    EXPECT_EQ(text.substr(0, text.find("Main.")),
              "DI[0]=-2147483648\nDI[1]=-2147483648\nDI[4]=2\nDG[0]=89\nDT[1]=-6\nDT[2]=-6\nDT[3]=-6\n"
              "SI[0]=\"得点:0042\"\nSI[1]=\"Ａ７Ｂ\"\nSI[2]=\"－１２０\"\nSI[3]=\"old\"\n");
}

} // namespace
