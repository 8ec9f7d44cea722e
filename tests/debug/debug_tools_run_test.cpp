// The debug tools in the engine program: the hot keys and the menu's
// commands write the dumps and open them, copy the current record with its
// box, and a hot key is not seen by the script.
#include <gtest/gtest.h>

#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// The system data of a 320 x 240 game with one message window. Its text area starts at 16, 176 and
// is 288 x 56, so it lies inside the 320 x 80 box at y 160 with 16 pixels free on the left, right
// and top and 8 below. The box takes layers 0 to 2 and the name 3 to 5, well within the 40 layers
// asked for.
std::string PagesGameText()
{
    return "GameTitle = Pages\nGameIdText = vanu-test\nGameScreenW = 320\nGameScreenH = 240\n"
           "DIKazu = 8\nSIKazu = 4\nObjKazu = 40\nObjStockB = 10\nObjStockC = 40\nCgbKazu = 4\nMskKazu = 2\n"
           "ButtonKazu = 4\nGameEndHandler.Label = end\nKeyCode = TESTKEY1\n"
           "GameFontTable[0].Height = 16\nGameFontTable[0].Weight = 400\n"
           "TxtDefaultColorInit = 255, 255, 255\nMsgWndBgColorInit = 0, 0, 128\nMsgWndBgAlphaInit = 255\n"
           "MsgWndBgLayer = 0\nMsgWndFrameLayer = 1\nMsgWndTextLayer = 2\n"
           "NameBgLayer = 3\nNameFrameLayer = 4\nNameTextLayer = 5\n"
           "MsgWndTable[0].BgOn = 1\nMsgWndTable[0].BgY = 160\nMsgWndTable[0].BgW = 320\nMsgWndTable[0].BgH = 80\n"
           "MsgWndTable[0].TextX = 16\nMsgWndTable[0].TextY = 176\n"
           "MsgWndTable[0].TextW = 288\nMsgWndTable[0].TextH = 56\n"
           "MsgWndTable[0].NameTextW = 120\nMsgWndTable[0].NameTextH = 20\n";
}

// Takes what follows "open: " up to the line's end, in the order printed. The 6 is the length of
// that mark.
std::vector<std::string> OpenLines(const std::string& err)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = err.find("open: ", pos)) != std::string::npos) {
        size_t nl = err.find('\n', pos);
        lines.push_back(err.substr(pos + 6, nl - pos - 6));
        // A last line without a newline leaves nl at npos: substr takes the rest, and the next
        // find from npos ends the loop.
        pos = nl;
    }
    return lines;
}

const std::string kHead = "\r\n-----------------------------------------------\r\n■テキストログ情報\r\n\r\n"
                          "-----------------------------------------------\r\n\r\n";

} // namespace

TEST(DebugToolsRun, HotKeysDumpsAndTheRecordCopy)
{
    TempDir game;
    WriteSystemDat(game.Path, PagesGameText());
    WriteScript(game.Path, ".seen 0\n[] = Num DI[2], 2\nMSGWNDTEXT 11, \"一頁\"\nR\n"
                           "MSGWNDTEXT 12, \"二頁\"\nR\n@park:\nGOTO @park\n@end:\nGameEnd 0\nGOTO @end\n");
    // Enter is a hot key: the script no longer sees it. F2 is two hot keys.
    WriteDeveloperFile(game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() +
                                      "DebugON=1\nVanuDebugBT_Flg=13\nVanuDebugBT_TextLog=113\nVanuDebugBT_All=113\n"
                                      "VanuDebugBT_RealTimeFlg=114\n"
                                      "[DebugDefine_FlgLocal]\nFList_FlgLocal_Kazu=1\nFList_FlgLocal_0001=2:check\n");
    EngineRunOptions o;
    o.Args = {"--timeout", "30", game.Path};
    // Return writes the flag dump and must not reach the script: if it ended the first page's R,
    // the dumps that F2 writes afterwards would hold page 12 as well. F2 is bound to two dumps and
    // writes both. Menu 1106 and F3 open the two windows whose placement is read at the end.
    o.Autoplay = "wait-input\nmenu 1101\nanswer ok\nkey Return\nkey F2\nmenu 1106\nkey F3\nquit\n";
    o.UseAutoplay = true;
    EngineRun r = RunEngine(o);
    EXPECT_EQ(r.Status, 0) << r.Stderr;

    const std::string record = "シナリオ番号：0000\r\n行番号：11\r\n音声キャラ番号：\r\n音声ファイル：\r\n"
                               "キャラ名：\r\nテキスト：一頁\r\n";
    // The same record as the box prints it to stderr, on one line: a line break comes out as a
    // backslash and an n, without the carriage return.
    std::string boxRecord = "シナリオ番号：0000\\n行番号：11\\n音声キャラ番号：\\n音声ファイル：\\n"
                            "キャラ名：\\nテキスト：一頁\\n";
    EXPECT_EQ(MessageLines(r.Stderr), std::vector<std::string>{boxRecord}) << r.Stderr;
    std::string folder = game / "Vanu_Debug";
    // The order is part of the check: Return opens the flag file, then the single F2 opens the
    // text log before the system file.
    EXPECT_EQ(OpenLines(r.Stderr),
              (std::vector<std::string>{folder + "/FlgData.txt", folder + "/TextLog.txt", folder + "/SysData.txt"}));
    EXPECT_EQ(Utf8FromCp932(ReadTextFile(folder + "/TextLog.txt")),
              kHead + "\r\n\r\n--------------------------------------\r\n" + record);
    EXPECT_EQ(Utf8FromCp932(ReadTextFile(folder + "/FlgData.txt")),
              "\r\n-----------------------------------------------\r\n■フラグ情報\r\n\r\n"
              "-----------------------------------------------\r\n\r\n"
              "\r\n\r\n--- フラグ（個別セーブファイル） -----------------------------\r\n"
              "         2   = check\r\n");
    EXPECT_EQ(Utf8FromCp932(ReadTextFile(folder + "/SysData.txt")),
              "\r\n※『テキストログ情報』はテキストクリック待ち時点のデバッグ情報\r\n"
              "　『システム情報』は現在のデバッグ情報\r\n\r\n" +
                  kHead + record +
                  "\r\n\r\n-----------------------------------------------\r\n■システム情報\r\n\r\n"
                  "-----------------------------------------------\r\n\r\n□シナリオ番号\r\n　0000\r\n");
    // The windows that were open wrote their placement at the end.
    std::string ini = ReadTextFile(folder + "/Vanu_Debug.ini");
    // No placement is given in the developer file, so these are the default sizes. The keys ending
    // in right and bottom hold the width and the height, not the far edges.
    EXPECT_NE(ini.find("DBW_TXT_right=900"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DBW_FLG_bottom=730"), std::string::npos) << ini;
}
