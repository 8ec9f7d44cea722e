// Debug mode in the engine program: the developer key decides, "Debug/NNNN"
// chooses the start script, and the command log and the error box show
// where each command ran.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// One row of the first test's table: the developer file, script 7 and the box answers go in; the
// exit status, the message lines and the command log must come out.
struct DebugRun {
    const char* Name;
    std::string DevFile;
    std::string Seven; // script 7's body
    std::string Autoplay;
    int Status;
    std::vector<std::string> Messages;
    // Each entry is a line without its line end. The test adds the line ends and compares the
    // whole file, so a missing, extra or reordered line fails.
    std::vector<std::string> Log; // "-" alone: no log file
};

} // namespace

TEST(DebugRun, TheKeyTheStartScriptTheLogAndTheErrorBox)
{
    // This loop has no exit and follows the body of both scripts, so a run that gets past the body
    // does not fall off the script's end.
    const std::string park = "@park:\nGOTO @park\n";
    // The wrong-key row sets the same two switches, so only the key can make the difference
    // between the two outcomes.
    const std::string on = "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\nVanuLog=1\n";
    const std::string p = "[Proc=0000 Seen0007 -MainProcSeen=0007-]";
    const std::string missing = "ジャンプ先テキストデータが見つかりません　『seen0009』";
    // In the last row script 9 does not exist, as only 0 and 7 are written. "retry" runs the jump
    // again, which gives the same box a second time, and "cancel" ends the run with status 1. The
    // log still holds a single ErrMessage line for the two boxes.
    DebugRun cases[] = {
        {"a wrong key", "[Debug]\nDebugKey=TESTKEY1\nDebugON=1\nVanuLog=1\n", "DebugMessage \"seven\"\nGameEnd 0\n", "",
         0, {}, {"-"}},
        {"the key", on, "DebugMessage \"seven\"\nGameEnd 0\n", "", 0, {"seven"},
         {"0000000000,000," + p + "   DebugMessage( \"seven\" )", "0000000001,000," + p + "   GameEnd( 0 )"}},
        {"an error box retried", on, "Jump 9\n", "answer retry\nanswer cancel\n", 1, {p + "\\n" + missing, p + "\\n" + missing},
         {"0000000000,000,ErrMessage," + missing, "0000000001,000," + p + "   Jump( 9 )"}},
    };
    for (const DebugRun& c : cases) {
        TempDir game;
        WriteSystemDat(game.Path, MinimalSysDatText("Dbg"));
        WriteScript(game.Path, ".seen 0\nGameEnd 0\n" + park);
        WriteScript(game.Path, ".seen 7\n" + c.Seven + park);
        WriteDeveloperFile(game.Path, c.DevFile);
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path, "Debug/7"};
        o.Autoplay = c.Autoplay;
        o.UseAutoplay = true;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, c.Status) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), c.Messages) << c.Name;
        std::string log = game / "Vanu_Debug/Vanu_Log1.csv";
        if (c.Log == std::vector<std::string>{"-"}) {
            EXPECT_FALSE(PlatFileExists(log)) << c.Name;
            continue;
        }
        std::string want;
        for (const std::string& l : c.Log) want += l + "\r\n";
        EXPECT_EQ(Utf8FromCp932(ReadTextFile(log)), want) << c.Name;
    }
}

// A message reaches the box, the log and the clipboard whole, however long
// the name it carries: the box adds the position before it.
TEST(DebugRun, TheErrorBoxShowsTheWholeMessage)
{
    const std::string on = "[Debug]\n" + MinimalDeveloperKeyLine() + "DebugON=1\nVanuLog=1\n";
    const std::string p = "[Proc=0000 Seen0007 -MainProcSeen=0007-]";
    const std::string name212 = std::string(208, 'a') + ".cg";
    const std::string name300 = std::string(296, 'b') + ".cg";
    std::string wide;
    // In CP932 the 110 characters take 220 bytes, two each, so a cut at a fixed byte count could
    // split one, which the ASCII names cannot show.
    for (int i = 0; i < 110; ++i) wide += "絵";
    wide += ".cg";
    struct Case {
        const char* Name;
        std::string Command;
        std::string Message;
    } cases[] = {
        {"a picture of 212 bytes", "LoadOBJ 2, \"" + name212 + "\"", "画像ファイルが読み込めません　『" + name212 + "』"},
        {"a picture longer than any file name", "LoadOBJ 2, \"" + name300 + "\"",
         "画像ファイルが読み込めません　『" + name300 + "』"},
        {"a name of double-byte characters", "LoadOBJ 2, \"" + wide + "\"", "画像ファイルが読み込めません　『" + wide + "』"},
        {"a mask longer than any file name", "LoadMSK 0, \"" + name300 + "\"",
         "マスクファイルが読み込めません　『" + name300 + "』"},
    };
    // No picture or mask is put in the game folder, so each load fails and must report the name it
    // was given.
    for (const Case& c : cases) {
        TempDir game;
        std::string sys = MinimalSysDatText("Dbg");
        sys += "ObjKazu = 8\nMskKazu = 2\n";
        WriteSystemDat(game.Path, sys);
        WriteScript(game.Path, ".seen 0\nGameEnd 0\n");
        WriteScript(game.Path, ".seen 7\n" + c.Command + "\nGameEnd 0\n");
        WriteDeveloperFile(game.Path, on);
        EngineRunOptions o;
        o.Args = {"--timeout", "30", game.Path, "Debug/7"};
        // No answers are supplied here, yet status 0 is expected: after the failed load the script
        // must still reach its GameEnd 0.
        o.UseAutoplay = true;
        EngineRun r = RunEngine(o);
        EXPECT_EQ(r.Status, 0) << c.Name << "\n" << r.Stderr;
        EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{p + "\\n" + c.Message}) << c.Name;
        std::string log = Utf8FromCp932(ReadTextFile(game / "Vanu_Debug/Vanu_Log1.csv"));
        // The log line carries no position, unlike the box. The line end directly after the
        // message proves that its tail was not cut off.
        EXPECT_NE(log.find("0000000000,000,ErrMessage," + c.Message + "\r\n"), std::string::npos) << c.Name << "\n" << log;
    }
}
