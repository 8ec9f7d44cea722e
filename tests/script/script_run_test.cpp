// Scripts run headless by the engine program: how a run ends and with which
// status, the error box's Retry and Cancel, and the state save-state writes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"
#include "tests/support/unwritten_command.h"

namespace {

// Runs small scripts in the engine as a separate program and judges them from outside, by exit
// status, by the messages on its error output and by a state file. Each row of the two tables gets
// a fresh game folder and an autoplay text that stands in for the player, answering boxes, waiting
// or quitting. The last test sets up its own run, because it needs a label's assembled position
// and a file to read afterwards.
struct Ending {
    const char* Name;
    std::vector<std::string> Scripts; // texts with their .seen lines; none: no script at all
    std::string Autoplay;
    int Status;
    // In the order shown; a box that comes back after a retry is listed again.
    std::vector<std::string> Messages;
    std::string SysDatExtra = "";
};

EngineRun RunGame(const Ending& e)
{
    // A new folder for each call, alive until the run has returned, so no row sees the scripts of
    // another.
    TempDir game;
    WriteSystemDat(game.Path, MinimalSysDatText("Ends") + e.SysDatExtra);
    for (const std::string& s : e.Scripts) WriteScript(game.Path, s);
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    o.Autoplay = e.Autoplay;
    // Set by hand because Autoplay is an empty text in many rows.
    o.UseAutoplay = true;
    return RunEngine(o);
}

TEST(ScriptRun, EndsAndTheirStatus)
{
    // An endless loop that keeps a script from running past its end, which would raise an error
    // box of its own and end with status 1.
    const std::string park = "@park:\nGOTO @park\n";
    // Script errors end with status 1: their rows give no answer, so the box is taken as cancelled
    // and its message appears once. Endings through GameEnd or quit give 0, whether or not a
    // question was asked.
    std::vector<Ending> cases = {
        {"GameEnd without asking", {".seen 0\nGameEnd 0\n" + park}, "", 0, {}},
        {"GameEnd asked and answered yes", {".seen 0\nGameEnd 1\n" + park}, "answer yes\n", 0, {"Ends を終了しますか？"}},
        {"GameEnd asked, no, then without asking",
         {".seen 0\nGameEnd 1\nGameEnd 0\n" + park},
         "answer no\n",
         0,
         {"Ends を終了しますか？"}},
        {"the exit question of a close",
         {".seen 0\n" + park},
         "quit\n",
         0,
         {"Ends を終了しますか？"},
         "GameEndAsk = 1\n"},
        {"a jump to a missing script",
         {".seen 0\nJump 9\n" + park},
         "",
         1,
         {"ジャンプ先テキストデータが見つかりません　『seen0009』"}},
        {"a jump to a missing label",
         {".seen 0\nFarCallLabel 1, \"x\"\n" + park, ".seen 1\n@y:\nreturn\n"},
         "",
         1,
         {"ジャンプ先ラベルが見つかりません　『seen0001 \"x\"』"}},
        {"running past the end", {".seen 0\nJump 1\n", ".seen 1\nend marker\n"}, "", 1,
         {"テキストデータの終端をポイントしました　『seen0001』"}},
        {"no script", {}, "", 1, {"テキストデータの読み込みに失敗しました"}},
        // Once the engine is ending, its script's end is not an error.
        {"GameEnd as the last command", {".seen 0\nGameEnd 0\n"}, "", 0, {}},
        {"GameEnd answered yes as the last command", {".seen 0\nGameEnd 1\n"}, "answer yes\n", 0,
         {"Ends を終了しますか？"}},
        {"the game-end handler's GameEnd as the last command", {".seen 0\n@park:\nGOTO @park\n@end:\nGameEnd 0\n"},
         "quit\n", 0, {}},
        {"a jump to a missing script as the last command", {".seen 0\nJump 9\n"}, "", 1,
         {"ジャンプ先テキストデータが見つかりません　『seen0009』"}},
        {"SystemReset, then GameEnd as the last command", {".seen 0\nSystemReset\nGameEnd 0\n"}, "", 0, {}},
    };
    // The row is added only while some command is still unwritten, so the test needs no change
    // once there are none. The search supplies both the command and its expected message.
    UnwrittenCommand unwritten;
    if (FindUnwrittenCommand(&unwritten))
        cases.push_back({"an unwritten command", {".seen 0\n" + unwritten.Name + "\n" + park}, "", 1, {unwritten.Message}});
    for (const Ending& e : cases) {
        EngineRun r = RunGame(e);
        EXPECT_EQ(r.Status, e.Status) << e.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), e.Messages) << e.Name << "\n" << r.Stderr;
    }
}

TEST(ScriptRun, ErrorBoxRetriesOnlyWhenTheNextLineSaysSo)
{
    const std::string missing = "ジャンプ先テキストデータが見つかりません　『seen0009』";
    // Each retry runs the failing Jump again and brings a new box. In the second row "retry" and
    // "yes" both count as Retry, so the third box, left without an answer, cancels: three
    // messages. A wait as the next line is no answer either, and the box does not sit through it.
    Ending cases[] = {
        {"no answer: Cancel at once", {".seen 0\nJump 9\n"}, "wait 100000\n", 1, {missing}},
        {"two retries, then Cancel", {".seen 0\nJump 9\n"}, "answer retry\nanswer yes\n", 1, {missing, missing, missing}},
        {"an answer waiting for a box", {".seen 0\nJump 9\n"}, "answer retry\nwait 100000\n", 1, {missing, missing}},
    };
    for (const Ending& e : cases) {
        EngineRun r = RunGame(e);
        EXPECT_EQ(r.Status, e.Status) << e.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), e.Messages) << e.Name << "\n" << r.Stderr;
    }
}

TEST(ScriptRun, SaveStateShowsVariablesAndTheMainProcess)
{
    TempDir game, out;
    WriteSystemDat(game.Path, MinimalSysDatText("State") + "DIKazu = 8\nDGKazu = 8\nDTKazu = 8\nSIKazu = 4\n");
    // 2 * 3 / 4 * 10 gives 15 because 1.5 is kept between the steps; integer division would give
    // 10. The remainder takes the sign of the left side, so -7 % 2 is -1.
    WriteScript(game.Path, ".seen 0\n"
                           "[] = [+-*/%&|^] Num DI[3], 2 * 3 / 4 * 10\n"
                           "[] = [+-*/%&|^] Num DG[1], -7 % 2\n"
                           "FarCall 1\n"
                           "@park:\nGOTO @park\n"
                           "@end:\nGameEnd 0\nGOTO @end\n");
    ScriptAsmResult one;
    // 4294967294 does not fit a signed 32-bit value and becomes -2147483648, where plain wrapping
    // would give -2.
    WriteScript(game.Path,
                ".seen 1\n"
                "[] = [+-*/%&|^] Num DT[2], (2147483647 * 2) | 0\n"
                "GameEnd 1\n" // the question is where the state is taken
                "@park:\nGOTO @park\n"
                "@end:\nGameEnd 0\nGOTO @end\n",
                &one);
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    std::string state = out / "state.txt";
    // The first line returns at the GameEnd question; "no" lets the script go on into its loop,
    // and only then is the state written.
    o.Autoplay = "wait-input\nanswer no\nsave-state " + state + "\nquit\n";
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    // Variables never set are not listed. The place of @park comes from the assembler, so a change
    // to the script text moves the expected Pc with it. The depth of 1 is the FarCall that has not
    // returned.
    EXPECT_EQ(ReadTextFile(state), "DI[3]=15\nDG[1]=-1\nDT[2]=-2147483648\nMain.Seen=1\nMain.Pc=" +
                                       std::to_string(one.Places.at("park")) + "\nMain.CallDepth=1\n");
}

} // namespace
