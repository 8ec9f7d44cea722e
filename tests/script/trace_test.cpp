// The command trace and the CSV log in debug mode: a script's log line by
// line, the debug commands in and out of debug mode, and the log writer's
// process filter, repeat suppression, error lines and rotation.
#include <gtest/gtest.h>

#include <cstring>

#include "script/trace.h"
#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "platform/plat_window.h"
#include "script/processes.h"
#include "script/variables.h"
#include "base/dev_settings.h"
#include "base/input.h"
#include "tests/support/script_stepper.h"

namespace {

// The stepper with a developer file read as at start-up (the minimal game's
// key), and the log's lines.
struct DebugStepper {
    // As the first thing built, S has its game folder ready before the constructor body writes
    // into it. It is destroyed after the destructor body, so the log tools close while S still
    // exists.
    ScriptStepper S;

    explicit DebugStepper(const char* devLines, const std::string& sysDat = "") : S(sysDat)
    {
        InitDebugGate();
        // The developer file has to be in the game folder before ReadDeveloperSettings runs. A
        // null devLines writes no file, yet the settings are still read, which is how a case
        // without a developer file is made.
        if (devLines) WriteDeveloperFile(S.Game.Path, "[Debug]\n" + MinimalDeveloperKeyLine() + devLines);
        ReadDeveloperSettings("");
    }
    ~DebugStepper()
    {
        CloseDebugTools();
        FreeDebugGate();
    }
    // A log file's lines in UTF-8, each checked for its CR LF.
    std::vector<std::string> Log(const char* name = "Vanu_Log1.csv")
    {
        // Read as raw bytes first, because the log is in CP932 and its line breaks are checked
        // before the conversion to UTF-8.
        std::string text = ReadTextFile(S.Game / (std::string("Vanu_Debug/") + name));
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "a line without its line break";
            // EXPECT_NE does not stop the test, so the loop has to. With end at npos, end + 2
            // would wrap round to 1 and the search would start over without end.
            if (end == std::string::npos) break;
            lines.push_back(Utf8FromCp932(text.substr(at, end - at)));
            at = end + 2;
        }
        return lines;
    }
    // A script's code start (header word 0).
    u32 CodeStart(u16 seen)
    {
        // Script 7 gives "seen0007.sdt". Five digits, the longest a u16 can give, still fit the 16
        // bytes.
        char name[16];
        std::snprintf(name, sizeof name, "seen%04u.sdt", seen);
        std::string bytes = ReadTextFile(S.Game / name);
        // The word is stored low byte first. The u8 casts keep bytes of 0x80 and up from being
        // sign-extended over the others, and the top byte is widened to u32 so that its shift by
        // 24 stays unsigned. A file too short for the word gives 0.
        return bytes.size() < 4 ? 0 : u8(bytes[0]) | u8(bytes[1]) << 8 | u8(bytes[2]) << 16 | u32(u8(bytes[3])) << 24;
    }
};

// An offset as the log prints it, ten places filled with zeros: 40 becomes "0000000040".
std::string Offset(u32 v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010d", static_cast<i32>(v));
    return buf;
}

std::string Line(u32 no, u16 proc, const std::string& rest)
{
    char head[32];
    std::snprintf(head, sizeof head, "%010u,%03u,", no, proc);
    return head + rest;
}

// Debug mode with the log on for every process. It ends in a line break so that a test can append
// further settings.
constexpr const char* kDevLog = "DebugON=1\nVanuLog=1\nVanuLogProcNo=-2\n";

} // namespace

TEST(CommandTrace, AScriptsLogLineByLine)
{
    // A mode number other than 0 lets DI[5] prove that the first else block ran.
    DebugStepper d(kDevLog, "SysModeNo = 3\n");
    d.S.Add(".seen 7\n"
            "[] = [+-*/%&|^] Num DI[3], 5 + 2\n"
            "%if:\nif{ DI[3] == 8\n[] = [+-*/%&|^] Num DI[4], 1\n}\n"
            "%else1:\nelse{\nGetSysModeNo DI[5]\n}\n"
            "%dbg:\nDebugIF{\nDebugMessage \"dbg\"\n}\n"
            "%else2:\nelse{\n[] = [+-*/%&|^] Num DI[6], 1\n}\n"
            "[] = [+-*/%&|^] Num DI[0], 5 % 0\n"
            "%loop:\nwhile{ 1\nbreak\n}\n"
            "%loop2:\nwhile{ DI[8] == 0\n[] = [+-*/%&|^] Num DI[8], 1\n}\n"
            "Num + Num DI[1], 2, 3\n"
            "GameEnd 0\n"
            "@park:\nGOTO @park\n");
    d.S.Load(7);
    d.S.Run();
    u32 cs = d.CodeStart(7);
    // The log uses two kinds of offset for the same mark. file gives the place in the script file,
    // seen on lines that open a block and on the end of a skipped one. code subtracts the code
    // start, seen on break and on the end of a block that was run.
    auto file = [&](const char* mark) { return Offset(d.S.Place(7, mark)); };
    auto code = [&](const char* mark) { return Offset(d.S.Place(7, mark) - cs); };
    const std::string p = "[Proc=0000 Seen0007 -MainProcSeen=0007-]   ";
    // DI[3] becomes 7, so the if on 8 logs 0 and its body leaves no line, while its end is still
    // logged. The error line comes before the line of the command that caused it, since that
    // command is logged once its result, here 0, is known. The second while is logged twice, with
    // 1 and then with 0, because its body sets DI[8].
    std::vector<std::string> want = {
        Line(0, 0, p + "[] = [+-*/%&|^] Num( DI[3]; 7 )"),
        Line(1, 0, p + "if{ -" + file("if") + "- ( 0 )"),
        Line(2, 0, p + "}(if) -" + file("if") + "- "),
        Line(3, 0, p + "else{ -" + file("else1") + "- "),
        Line(4, 0, p + "GetSysModeNo( DI[5] )"),
        Line(5, 0, p + "}(else) -" + code("dbg") + "- "),
        Line(6, 0, p + "DebugIF{ -" + file("dbg") + "- "),
        Line(7, 0, p + "DebugMessage( \"dbg\" )"),
        Line(8, 0, p + "}(else) -" + code("else2") + "- "),
        Line(9, 0, p + "else{ -" + file("else2") + "- "),
        Line(10, 0, p + "}(else) -" + file("else2") + "- "),
        Line(11, 0, "ErrMessage,剰余演算の除数が０です"),
        Line(12, 0, p + "[] = [+-*/%&|^] Num( DI[0]; 0 )"),
        Line(13, 0, p + "while{ -" + file("loop") + "- ( 1 )"),
        Line(14, 0, p + "break -" + code("loop") + "- "),
        Line(15, 0, p + "while{ -" + file("loop2") + "- ( 1 )"),
        Line(16, 0, p + "[] = [+-*/%&|^] Num( DI[8]; 1 )"),
        Line(17, 0, p + "}(while) -" + code("loop2") + "- "),
        Line(18, 0, p + "while{ -" + file("loop2") + "- ( 0 )"),
        // An arithmetic command's stored value follows its name.
        Line(19, 0, p + "Num + Num  = 5( DI[1]; 2; 3 )"),
        Line(20, 0, p + "GameEnd( 0 )"),
    };
    EXPECT_EQ(d.Log(), want);
    EXPECT_EQ(Vars.DI[5], 3);
    // Still 0, because the else after a DebugIF is skipped in debug mode.
    EXPECT_EQ(Vars.DI[6], 0);
    // The error box shows where it happened; the clipboard has the position
    // and the message (no voice, no message text yet).
    EXPECT_EQ(d.S.TakeMessages(),
              (std::vector<std::string>{"dbg", "[Proc=0000 Seen0007 -MainProcSeen=0007-]\\n剰余演算の除数が０です"}));
    // The box text above carries its line break as a backslash and an n, while the clipboard gets
    // a real CR LF.
    EXPECT_EQ(Utf8FromCp932(PlatClipboardText()),
              "[Proc=0000 Seen0007 -MainProcSeen=0007-]\r\n剰余演算の除数が０です\r\nVoiceNo:   VoiceFile:\r\n\r\n");
}

TEST(CommandTrace, DebugCommandsInAndOutOfDebugMode)
{
    struct Case {
        const char* Name;
        const char* DevLines; // null: no developer file
        bool Debug;
    } cases[] = {
        {"debug mode", "DebugON=1\n", true},
        {"the key without DebugON", "DebugON=0\n", false},
        {"no developer file", nullptr, false},
    };
    for (const Case& c : cases) {
        DebugStepper d(c.DevLines, "SysModeNo = 77\n");
        d.S.Add(".seen 0\n"
                "DebugIF{\n[] = [+-*/%&|^] Num DI[1], 1\n}\nelse{\n[] = [+-*/%&|^] Num DI[2], 1\n}\n"
                "DebugMessage \"only for the developer\"\n"
                "GetSysModeNo DI[3]\n"
                "GameEnd 0\n"
                "@park:\nGOTO @park\n");
        d.S.Load();
        // Cases that show no box must leave the clipboard and the key state as they were, so both
        // are set to known values before the script runs.
        PlatSetClipboardText("");
        KeyState['A'] = 1;
        d.S.Run();
        EXPECT_EQ(Vars.DI[1], c.Debug ? 1 : 0) << c.Name;
        EXPECT_EQ(Vars.DI[2], c.Debug ? 0 : 1) << c.Name;
        // GetSysModeNo is no debug command and answers the same in all three cases.
        EXPECT_EQ(Vars.DI[3], 77) << c.Name;
        EXPECT_EQ(d.S.TakeMessages(), c.Debug ? std::vector<std::string>{"only for the developer"}
                                              : std::vector<std::string>{})
            << c.Name;
        // The box's copy has no message; what was pressed meanwhile is gone.
        EXPECT_EQ(PlatClipboardText(),
                  c.Debug ? "[Proc=0000 Seen0000 -MainProcSeen=0000-]\r\nVoiceNo:   VoiceFile:\r\n\r\n" : "")
            << c.Name;
        EXPECT_EQ(KeyState['A'].load(), c.Debug ? 0 : 1) << c.Name;
        // No case sets VanuLog, so even debug mode alone must not create the log.
        EXPECT_FALSE(PlatFileExists(d.S.Game / "Vanu_Debug/Vanu_Log1.csv")) << c.Name;
    }
}

namespace {

// Processes 0, 3 and 5 running scripts 1, 2 and 2, and the hooks called as
// the interpreter calls them.
struct LogBench {
    DebugStepper D;
    explicit LogBench(const std::string& devLines) : D(devLines.c_str())
    {
        // The scripts only park, because the tests never run them. They are there so that each
        // process has a script number for the head of its log lines.
        D.S.Add(".seen 1\n@park:\nGOTO @park\n");
        D.S.Add(".seen 2\n@park:\nGOTO @park\n");
        D.S.Load(1);
        StartSubProcess(*D.S.Ctx, 3, 2, nullptr);
        StartSubProcess(*D.S.Ctx, 5, 2, nullptr);
    }
    // One command: its name, its operand parts, and the log call.
    void Command(u16 proc, const char* name, const std::vector<i32>& values = {}, const char* blockEnd = nullptr)
    {
        // CurProc has to be set before TraceCommand, which starts the line for the current
        // process. The operands follow as "; " parts, and TraceLogWrite turns them into the
        // bracketed form: parts 0, 5 and 2 come out as "( 0; 5; 2 )". Without parts there are no
        // brackets.
        D.S.Ctx->CurProc = proc;
        TraceCommand(D.S.Ctx.get(), name);
        for (i32 v : values) TraceLineAppend("; %d", v);
        if (blockEnd) TraceBlockEnd(blockEnd, 40);
        TraceLogWrite(false, proc);
    }
    void Error(u16 proc, const char* text)
    {
        // An error takes its text from TraceErrText and not from the command line being built, so
        // no TraceCommand is needed first.
        std::strcpy(TraceErrText, text);
        TraceLogWrite(true, proc);
    }
    // The process field of every line.
    std::vector<u16> Procs()
    {
        std::vector<u16> procs;
        for (const std::string& l : D.Log()) procs.push_back(static_cast<u16>(std::stoi(l.substr(11, 3))));
        return procs;
    }
};

} // namespace

TEST(CommandLog, TheProcessFilter)
{
    struct Case {
        const char* Name;
        const char* Lines;
        std::vector<u16> Logged;
    } cases[] = {
        {"-2: every process", "VanuLogProcNo=-2\n", {0, 3, 5}},
        {"not given: the switches, all on", "", {0, 3, 5}},
        {"-1 with process 3 switched off", "VanuLogProcNo=-1\nVanuLogProcOutputFlg03=0\n", {0, 5}},
        {"5: only process 5", "VanuLogProcNo=5\n", {5}},
        {"-3: none", "VanuLogProcNo=-3\n", {}},
    };
    for (const Case& c : cases) {
        LogBench b(std::string("DebugON=1\nVanuLog=1\n") + c.Lines);
        // The same command for three processes is safe from the repeat suppression, which compares
        // within one process, so a line can be missing here only through the filter.
        for (u16 p : {0, 3, 5}) b.Command(p, "Wait", {100});
        EXPECT_EQ(b.Procs(), c.Logged) << c.Name;
    }
}

TEST(CommandLog, RepeatsErrorsAndLineForms)
{
    // A suppressed call takes no line number, so the expected numbers run from 0 to 10 without
    // gaps. Errors are compared with the last error only: E1 is dropped straight after E1 but
    // logged again after E2.
    LogBench b(kDevLog);
    b.Command(0, "Wait", {100});
    b.Command(0, "Wait", {100});          // the same wait, turn after turn
    b.Command(3, "Wait", {100});          // another process: its own last line
    b.Command(0, "Wait", {100});          // still the same for process 0
    b.Command(3, "Wait", {200});
    b.Command(0, "return");               // no operands: the short form
    b.Command(0, "return");
    b.Command(0, "if{ -0000000040- ", {0});
    b.Command(0, "if{ -0000000040- ", {0}, "if"); // suppressed, its block end is not
    b.Error(0, "E1");
    b.Error(0, "E1"); // the same error again
    b.Error(0, "E2");
    b.Error(0, "E1");
    b.Command(0, "Num + Num", {0, 5, 2});
    // The worked form of an arithmetic command: the variable, the operands, the result.
    b.D.S.Ctx->CurProc = 0;
    TraceCommand(b.D.S.Ctx.get(), "Num + Num");
    TraceLineAppend("; DI[%d]", 3);
    TraceLineAppend("; %d", 5);
    TraceLineAppend("; %d", 2);
    // The result is added after the operands, yet the line shows it right behind the command name,
    // as in "Num + Num  = 7( DI[3]; 5; 2 )".
    TraceAppendResult(7);
    TraceLogWrite(false, 0);
    const std::string p0 = "[Proc=0000 Seen0001 -MainProcSeen=0001-]   ";
    const std::string p3 = "[Proc=0003 Seen0002 -MainProcSeen=0001-]   ";
    std::vector<std::string> want = {
        Line(0, 0, p0 + "Wait( 100 )"),
        Line(1, 3, p3 + "Wait( 100 )"),
        Line(2, 3, p3 + "Wait( 200 )"),
        Line(3, 0, p0 + "return"),
        Line(4, 0, p0 + "if{ -0000000040- ( 0 )"),
        Line(5, 0, p0 + "}(if) -0000000040- "),
        Line(6, 0, "ErrMessage,E1"),
        Line(7, 0, "ErrMessage,E2"),
        Line(8, 0, "ErrMessage,E1"),
        Line(9, 0, p0 + "Num + Num( 0; 5; 2 )"),
        Line(10, 0, p0 + "Num + Num  = 7( DI[3]; 5; 2 )"),
    };
    EXPECT_EQ(b.D.Log(), want);
}

TEST(CommandLog, RotationToTheSecondFile)
{
    struct Case {
        const char* Name;
        const char* Size;
        std::vector<u32> First, Second; // line numbers in Vanu_Log1.csv and Vanu_Log2.csv
    } cases[] = {
        {"size 0: every call that finds lines rotates", "0", {4}, {3}},
        {"a line and a half", "100", {4}, {2, 3}},
        {"large enough", "100000", {0, 1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        LogBench b(std::string(kDevLog) + "VanuLogFileSize=" + c.Size + "\n");
        for (i32 v = 0; v < 5; ++v) b.Command(0, "Wait", {v});
        auto numbers = [&](const char* name) {
            std::vector<u32> n;
            for (const std::string& l : b.D.Log(name)) n.push_back(static_cast<u32>(std::stoul(l.substr(0, 10))));
            return n;
        };
        EXPECT_EQ(numbers("Vanu_Log1.csv"), c.First) << c.Name;
        EXPECT_EQ(numbers("Vanu_Log2.csv"), c.Second) << c.Name;
        // The numbering goes on across a rotation.
        EXPECT_EQ(TraceLineNo, 5u) << c.Name;
    }
}

TEST(CommandLog, AFailedCopyShowsAnEmptyBoxAndLoggingGoesOn)
{
    LogBench b(std::string(kDevLog) + "VanuLogFileSize=0\n");
    // A folder where the copy should go: the copy fails.
    ASSERT_TRUE(PlatCreateFolders(b.D.S.Game / "Vanu_Debug/Vanu_Log2.csv"));
    // Drops what was shown before, so that the check below sees the failed copy's box alone.
    b.D.S.TakeMessages();
    b.Command(0, "Wait", {1});
    b.Command(0, "Wait", {2});
    EXPECT_EQ(b.D.S.TakeMessages(), std::vector<std::string>{""});
    ASSERT_EQ(b.D.Log().size(), 1u);
    EXPECT_EQ(b.D.Log()[0].substr(0, 10), "0000000001");
}

TEST(CommandTrace, TextsAreCutAtTheirSize)
{
    LogBench b(kDevLog);
    b.D.S.Ctx->CurProc = 0;
    std::string kanji;
    for (int i = 0; i < 30; ++i) kanji += "漢";
    std::string name = Cp932FromUtf8(std::string(60, 'x') + kanji);
    TraceCommand(b.D.S.Ctx.get(), name.c_str());
    // 60 letters and whole two-byte characters: the one that would take the
    // last byte is left out.
    EXPECT_EQ(std::strlen(TraceCmdText), 60u + 2 * 19);
    TraceAppendOffset(123);
    // The offset is plain one-byte text, so it can be cut at any place and fills the buffer up to
    // its terminator.
    EXPECT_EQ(std::strlen(TraceCmdText), kTraceCmdTextSize - 1);
    // 200 parts of 21 bytes are 4200 bytes, more than TraceLine is expected to hold.
    for (int i = 0; i < 200; ++i) TraceLineAppend("; %s", "a long operand part");
    EXPECT_EQ(std::strlen(TraceLine), kTraceLineSize - 1);
    TraceLogWrite(false, 0);
    // Read raw because the limit counts bytes of CP932. The file holds this one line, and the cut
    // must leave room for its CR LF, or the next line would run into it.
    std::string raw = ReadTextFile(b.D.S.Game / "Vanu_Debug/Vanu_Log1.csv");
    EXPECT_EQ(raw.size(), kTraceLogLineSize - 1);
    EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}
