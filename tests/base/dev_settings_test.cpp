// The developer key test and the developer settings file: what a file turns
// on, the values it gives, its name lists and the command log it creates.
#include <gtest/gtest.h>

#include <functional>

#include "script/trace.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "base/config.h"
#include "base/dev_settings.h"
#include "base/start_state.h"
#include "sysdat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace {

// A game folder with the minimal game's key, its developer file read as at
// start-up.
struct DevGame {
    // Members are destroyed after the destructor's body has run, so the folder outlives the tools
    // that keep a log open in it.
    TempDir Game;
    bool Used = false;
    std::vector<std::string> Boxes; // what the boxes said (UTF-8)

    // text: the developer file (UTF-8), or none when null.
    DevGame(const char* text, const std::string& debugArg = "")
    {
        SysDatText parsed;
        std::string error;
        EXPECT_TRUE(ParseSysDatText(MinimalSysDatText("Dev"), parsed, error)) << error;
        // The developer key is tested against the key in this record, so it must be in place
        // before the settings are read.
        SysConfig = parsed.Config;
        ExeFolder = Game.Path;
        // A rejected file leaves the start script alone, so a number from an earlier case would
        // otherwise show up as a result.
        StartSeenNo = 0;
        SetTraceLogHooks({ResetTrace, OpenTraceLog});
        InitDebugGate();
        if (text) WriteDeveloperFile(Game.Path, text);
        // The boxes arrive on stderr in the tests. Capturing starts just before the read, so Boxes
        // holds only what the reader said.
        testing::internal::CaptureStderr();
        Used = ReadDeveloperSettings(debugArg);
        // The capture has to be ended here, since googletest allows only one stderr capture at a
        // time and the next DevGame starts its own.
        Boxes = MessageLines(testing::internal::GetCapturedStderr());
    }
    ~DevGame()
    {
        // Undoes the constructor in reverse: first the tools opened by the read, then the gate set
        // up before it. The next case thus starts without buffers or an open log.
        CloseDebugTools();
        FreeDebugGate();
    }
    bool HasFile(const char* name) const { return PlatFileExists(Game / (std::string("Vanu_Debug/") + name)); }
};

} // namespace

TEST(DeveloperKey, PassesOnlyForTheKeyOfTheGame)
{
    struct Case {
        const char* Name;
        // Null means that the key is made by DeveloperKeyFor, which checks the tool's transform
        // against the engine's own test.
        const char* DebugKey;
        const char* KeyCode;
        bool Passes;
    } cases[] = {
        // byte i: 0x21 + ((key[i] - 0x21 + 7 i + n) mod 94)
        {"a two-byte key", "CK", "AB", true},
        {"the transform wraps past ~", "!", "~", true},
        {"the plain key itself", "AB", "AB", false},
        {"one byte off", "CL", "AB", false},
        {"shorter", "C", "AB", false},
        {"longer", "CKx", "AB", false},
        {"a blank in the game key", "C!", "A ", false},
        {"a byte above 0x7E in the developer key", "C\x80", "AB", false},
        {"a game without a key, an empty developer key", "", "", true},
        {"a game without a key, any other developer key", "C", "", false},
        {"the tool's key for the test game", nullptr, "TESTKEY1", true},
    };
    for (const Case& c : cases) {
        std::string key = c.DebugKey ? c.DebugKey : DeveloperKeyFor(c.KeyCode);
        // Traced for "AB", n = 2: 'A' gives 32 + 0 + 2 = 34, which is 'C'; 'B' gives 33 + 7 + 2 =
        // 42, which is 'K'. For "~", n = 1, 93 + 0 + 1 = 94 wraps to 0, which is '!'.
        EXPECT_EQ(DebugKeyPasses(key.c_str(), c.KeyCode), c.Passes) << c.Name;
    }
}

TEST(DeveloperSettings, TheKeyAndDebugOnDecideWhatIsTaken)
{
    // A whole line with its line break, so the rows can append further settings directly.
    const std::string key = MinimalDeveloperKeyLine();
    struct Case {
        const char* Name;
        std::string Text; // the file; "-" for none
        std::string Arg;
        // Used tells that the key passed; Debug also needs DebugON to be exactly 1. The two are
        // separate because the other settings apply even with debugging off.
        bool Used, Debug;
        // 16 bits wide, so "Debug/65537" ends up as 65537 - 65536 = 1.
        u16 Start;
        bool Log; // "Vanu_Log1.csv" created
    } cases[] = {
        {"no file", "-", "Debug/7", false, false, 0, false},
        {"a wrong key", "[Debug]\nDebugKey=TESTKEY1\nDebugON=1\nVanuLog=1\n", "Debug/7", false, false, 0, false},
        {"the key, DebugON 1", "[Debug]\n" + key + "DebugON=1\n", "Debug/7", true, true, 7, false},
        {"the key, DebugON 0: the rest still applies", "[Debug]\n" + key + "DebugON=0\nVanuLog=1\n", "Debug/12", true,
         false, 12, true},
        {"DebugON 2 is not on", "[Debug]\n" + key + "DebugON=2\n", "", true, false, 0, false},
        {"the start script from SeenNo", "[debug]\n" + key + "debugon=1\nSeenNo=3\n", "", true, true, 3, false},
        {"a lower-case argument is not the debug start", "[Debug]\n" + key + "SeenNo=3\n", "debug/12", true, false, 3,
         false},
        {"the argument wins over SeenNo", "[Debug]\n" + key + "SeenNo=3\n", "Debug/0012", true, false, 12, false},
        {"a script number kept in 16 bits", "[Debug]\n" + key, "Debug/65537", true, false, 1, false},
    };
    for (const Case& c : cases) {
        // Null writes no file at all, which is a different case from a file whose key is wrong.
        // The checks below must run while g lives, because its destructor closes the tools.
        DevGame g(c.Text == "-" ? nullptr : c.Text.c_str(), c.Arg);
        EXPECT_EQ(g.Used, c.Used) << c.Name;
        EXPECT_EQ(IsDebugMode(), c.Debug) << c.Name;
        EXPECT_EQ(StartSeenNo, c.Start) << c.Name;
        // The log depends on the key and VanuLog, not on DebugON: the row with DebugON=0 creates
        // it, the wrong key does not.
        EXPECT_EQ(g.HasFile("Vanu_Log1.csv"), c.Log) << c.Name;
        // The tools' buffers exist once the key has passed, whatever DebugON says.
        EXPECT_EQ(SysInfoText.size(), c.Used ? kSysInfoTextSize : 0u) << c.Name;
        EXPECT_EQ(FlagInfoTextShown.size(), c.Used ? kFlagInfoTextSize : 0u) << c.Name;
        EXPECT_EQ(SkipSearchText.size(), c.Used ? kSkipSearchTextSize : 0u) << c.Name;
        // A missing file or a wrong key is passed over silently, without a box.
        EXPECT_TRUE(g.Boxes.empty()) << c.Name;
    }
}

TEST(DeveloperSettings, ValuesOfTheDebugSection)
{
    const std::string key = MinimalDeveloperKeyLine();
    struct Case {
        const char* Name;
        std::string Lines;
        // Looks at global settings, so it has to run before the row's DevGame is destroyed.
        std::function<void()> Check;
    } cases[] = {
        {"TextLogMax missing", "", [] { EXPECT_EQ(TextLogMax, 5u); }},
        {"TextLogMax 300", "TextLogMax=300\n", [] { EXPECT_EQ(TextLogMax, 100u); }},
        {"TextLogMax 150", "TextLogMax=150\n", [] { EXPECT_EQ(TextLogMax, 100u); }},
        {"TextLogMax 0: one slot", "TextLogMax=0\n", [] { EXPECT_EQ(TextLogMax, 1u); }},
        {"TextLogMax -1 counts as above 100", "TextLogMax=-1\n", [] { EXPECT_EQ(TextLogMax, 100u); }},
        {"TextLogMax 42 with blanks and a tail", "TextLogMax=  42abc\n", [] { EXPECT_EQ(TextLogMax, 42u); }},
        {"VanuLog 256: the low byte is 0, the log stays off", "VanuLog=256\nVanuLogProcNo=-2\n",
         [] {
             // 256 is 0x100, and only the low byte 0x00 decides. With the log off, its other
             // settings are not read either.
             EXPECT_EQ(TraceLogOn, 0);
             EXPECT_EQ(TraceLogProcNo, -1); // not read
         }},
        {"VanuLog on: the defaults", "VanuLog=1\n",
         [] {
             EXPECT_EQ(TraceLogOn, 1);
             EXPECT_EQ(TraceLogProcNo, -1);
             EXPECT_EQ(TraceLogFileSize, 10000000u);
             // A process without a switch of its own in the file is logged.
             for (u32 p = 0; p < kTraceLogFlagCount; ++p) EXPECT_EQ(TraceLogProcFlags[p], 1) << p;
         }},
        {"VanuLogProcNo -2, a size and two process switches",
         "VanuLog=1\nVanuLogProcNo=-2\nVanuLogFileSize=4000000000\nVanuLogProcOutputFlg03=0\n"
         "VanuLogProcOutputFlg255=0\nVanuLogProcOutputFlg4=0\n",
         [] {
             EXPECT_EQ(TraceLogProcNo, -2);
             // Above 2147483647, so this fails if the size is read as a signed 32-bit number.
             EXPECT_EQ(TraceLogFileSize, 4000000000u);
             // The number in the key has at least two digits: "03" switches process 3, while "4"
             // without the zero matches nothing.
             EXPECT_EQ(TraceLogProcFlags[3], 0);
             EXPECT_EQ(TraceLogProcFlags[255], 0);
             EXPECT_EQ(TraceLogProcFlags[2], 1);
             EXPECT_EQ(TraceLogProcFlags[4], 1); // ...Flg4 is not the key of process 4
             // Guards against taking the 3 of "03" for the start of 30.
             EXPECT_EQ(TraceLogProcFlags[30], 1);
         }},
        {"the sound mask and the hot keys", "SoundDummyMode=3\nVanuDebugBT_All=114\nVanuDebugBT_Flg=115\n"
                                            "VanuDebugBT_TextSearchSkip=368\n",
         [] {
             EXPECT_EQ(SoundDummyMode, 3);
             EXPECT_EQ(DebugHotKeys[kHotAll], 114);
             EXPECT_EQ(DebugHotKeys[kHotFlg], 115);
             // Hot keys are kept in one byte: 368 is 0x170, which leaves 0x70 = 112.
             EXPECT_EQ(DebugHotKeys[kHotTextSearchSkip], 368 & 0xFF);
             EXPECT_EQ(DebugHotKeys[kHotRepeatSe], 0);
         }},
    };
    for (const Case& c : cases) {
        // The check functions do not know their row, so the trace adds its name to their failures.
        SCOPED_TRACE(c.Name);
        // The text is a temporary that lives until the end of this statement, which is enough
        // because the constructor does not keep the pointer.
        DevGame g(("[Debug]\n" + key + "DebugON=1\n" + c.Lines).c_str());
        ASSERT_TRUE(g.Used);
        c.Check();
        // The ring follows the limited value, not the one in the file: 300 gives 100 slots, and 0
        // still gives one, so the ring is not empty.
        EXPECT_EQ(TextLogRing.size(), size_t(TextLogMax) * kTextLogSlotSize);
        EXPECT_EQ(TextLogPos, 0);
    }
}

TEST(DeveloperSettings, TheLogIsCreatedAfreshAndTheOldCopyDeleted)
{
    // Set up by hand instead of through DevGame, whose constructor reads the settings at once and
    // leaves no chance to put old logs in the folder first.
    TempDir game;
    ASSERT_TRUE(PlatCreateFolders(game / "Vanu_Debug"));
    WriteTextFile(game / "Vanu_Debug/Vanu_Log1.csv", "old lines\r\n");
    WriteTextFile(game / "Vanu_Debug/Vanu_Log2.csv", "older lines\r\n");
    SysDatText parsed;
    std::string error;
    ASSERT_TRUE(ParseSysDatText(MinimalSysDatText("Dev"), parsed, error));
    SysConfig = parsed.Config;
    ExeFolder = game.Path;
    SetTraceLogHooks({ResetTrace, OpenTraceLog});
    InitDebugGate();
    WriteDeveloperFile(game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + "VanuLog=1\n");
    EXPECT_TRUE(ReadDeveloperSettings(""));
    EXPECT_GE(TraceLogFile.Fd, 0);
    // Closes the log before its content is read back and before the folder goes away.
    CloseDebugTools();
    FreeDebugGate();
    // Creating the log empties the old file and writes nothing into it yet.
    EXPECT_EQ(ReadTextFile(game / "Vanu_Debug/Vanu_Log1.csv"), "");
    EXPECT_FALSE(PlatFileExists(game / "Vanu_Debug/Vanu_Log2.csv"));
}

TEST(DeveloperSettings, NameLists)
{
    DevGame g(("[Debug]\n" + MinimalDeveloperKeyLine() +
               "[DebugDefine_obj]\nOList_Kazu=3\nOList_0001=1:背景\nOList_0003=3:立ち絵\n"
               "[DebugDefine_DI]\nFList_DI_Kazu=3\nFList_DI_0001=5:a:b\nfList_di_0002= 70000 :big\n"
               "FList_DI_0003=:empty number\nFList_DI_0004=9:beyond the count\n"
               "[DebugDefine_SE]\nSEList_Kazu=1\nSEList_0001=no colon\n"
               "[DebugDefine_BGM]\nBGMList_Kazu=2000000000\nBGMList_0001=2:theme\n"
               "[DebugDefine_VOICE]\nVOICEList_Kazu=-4\nVOICEList_0001=1:never read\n"
               "[DebugDefine_BGSE]\nBGSEList_Kazu=1\n"
               "[DebugDefine_BGSE]\nBGSEList_0001=7:in a second section of the name\n")
                  .c_str());
    // The file tries one irregularity per section: a gap in the numbering, a missing colon, a huge
    // and a negative count, an entry past the count and a section split in two.
    ASSERT_TRUE(g.Used);
    // A missing entry, a value without a colon: the list is dropped after its
    // box, and the lists are read in their fixed order.
    EXPECT_EQ(g.Boxes, (std::vector<std::string>{"デバッグ情報登録エラー：OList_0002", "デバッグ情報登録エラー：BGMList_0002",
                                                 "デバッグ情報登録エラー：SEList_0001"}));
    // Entry 1 was valid, but the gap at entry 2 discards the whole list.
    EXPECT_EQ(DebugDefineKazu(kListObj), 0);
    EXPECT_EQ(DebugDefineKazu(kListSe), 0);
    // Reading stops at the first missing entry, so a count of 2000000000 leads to one box and not
    // to a long run of them.
    EXPECT_EQ(DebugDefineKazu(kListBgm), 0);
    // A negative count reads as an empty list and raises no box.
    EXPECT_EQ(DebugDefineKazu(kListVoice), 0);
    ASSERT_EQ(DebugDefineKazu(kListDI), 3);
    const auto& di = DebugDefineList[kListDI];
    EXPECT_EQ(di[0].Number, 5);
    // The value is split at its first colon; later ones belong to the name.
    EXPECT_STREQ(di[0].Name, "a:b");
    // 70000 - 65536 = 4464. This row also shows that case in the key and blanks around the number
    // do not matter.
    EXPECT_EQ(di[1].Number, 70000 & 0xFFFF);
    EXPECT_STREQ(di[1].Name, "big");
    EXPECT_EQ(di[2].Number, 0);
    EXPECT_STREQ(di[2].Name, "empty number");
    ASSERT_EQ(DebugDefineKazu(kListBgSe), 1);
    EXPECT_STREQ(DebugDefineList[kListBgSe][0].Name, "in a second section of the name");
    // A list without a section is simply empty and is no error.
    for (u32 list : {kListFlgLocal, kListFlgGlobal, kListDG, kListDT, kListSI, kListSG, kListST, kListBgVoice})
        EXPECT_EQ(DebugDefineKazu(list), 0) << list;
}

TEST(DeveloperSettings, ANameIsCutAtItsFieldWithoutSplittingACharacter)
{
    std::string name;
    for (int i = 0; i < 200; ++i) name += "字"; // 400 bytes in CP932
    DevGame g(("[Debug]\n" + MinimalDeveloperKeyLine() + "[DebugDefine_obj]\nOList_Kazu=1\nOList_0001=1:" + name + "\n")
                  .c_str());
    ASSERT_EQ(DebugDefineKazu(kListObj), 1);
    std::string stored = DebugDefineList[kListObj][0].Name;
    // The value is read as 259 bytes at most: "1:" and 128 characters.
    EXPECT_EQ(stored, Cp932FromUtf8(name.substr(0, 128 * 3)));
}
