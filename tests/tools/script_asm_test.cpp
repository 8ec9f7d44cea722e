// The script assembler and disassembler: every command of the table in
// and out of the text form, structured blocks, raw bytes, and the errors.
#include <gtest/gtest.h>

#include <cstring>

#include "script/commands/command_table.h"
#include "script_asm.h"
#include "tests/support/test_game.h"

namespace {

// A sample operand of each signature letter.
std::string Sample(char letter, int n)
{
    // n is the running number of the operand on its line. Letters that accept two kinds of operand
    // switch on its parity: 'i' gives DI[(3)] at 0 and -5 at 1. The @L and %m samples work only in
    // a script that defines both.
    switch (letter) {
    case 'i': return n % 2 ? "-5" : "DI[(3)]";
    case 'v': return "DG[DI[1]]";
    case 's': return n % 2 ? "\"日本\\x01\"" : "SI[2]";
    case 'S': return "ST[4]";
    case 'x': return n % 2 ? "7" : "\"x\"";
    case 'r': return "SG[1]";
    case 'c': return "DI[0] < 3 && (DI[1] == 2 || 0)";
    case 'e': return "1 + 2 * (DI[3] - 4) % 5";
    case 'l': return "@L";
    case 'o': return "%m";
    case 'w': return "0x0A3D";
    case 'd': return "12";
    case 'k': return "3";
    case 'K': return "2";
    case 't': return "\"名前\\x02\"";
    }
    // A letter not listed gives an empty operand, so a new signature letter needs a sample here.
    return "";
}

// A line of the command with sample operands; groups twice.
std::string SampleLine(const CommandRow& row)
{
    std::string line = CommandAsmName(row);
    std::vector<std::string> ops;
    int n = 0;
    for (const char* p = row.Operands; *p;) {
        // The letters in brackets are written out twice, and n runs on through both rounds. A
        // group of one letter therefore gets both of its forms.
        if (*p == '(') {
            const char* close = std::strchr(p, ')');
            for (int rep = 0; rep < 2; ++rep)
                for (const char* g = p + 1; g < close; ++g) ops.push_back(Sample(*g, n++));
            // This steps over the closing bracket and the one character after it, so a group in
            // the table must be followed by such a character.
            p = close + 2;
            continue;
        }
        // An 'm' in the signature puts no operand on the line and does not advance n.
        if (*p != 'm') ops.push_back(Sample(*p, n++));
        ++p;
    }
    for (size_t i = 0; i < ops.size(); ++i) line += (i ? ", " : " ") + ops[i];
    return line;
}

TEST(ScriptAsm, EveryCommandRoundTrips)
{
    ScriptKey key = MinimalScriptKey();
    for (size_t i = 0; i < CommandRowCount(); ++i) {
        const CommandRow& row = CommandRows()[i];
        // The label and the mark are defined ahead of the command because the samples for 'l' and
        // 'o' refer to them.
        std::string text = ".seen 1\n@L:\n%m:\n" + SampleLine(row) + "\n";
        ScriptAsmResult a;
        ASSERT_TRUE(AssembleScript(text, key, a)) << text << a.Error;
        std::string back, error;
        ASSERT_TRUE(DisassembleScript(a.Bytes, key, 1, back, error)) << text << error;
        ScriptAsmResult b;
        ASSERT_TRUE(AssembleScript(back, key, b)) << back << b.Error;
        // Bytes are compared rather than text, because the disassembler may spell an operand
        // differently from the sample.
        EXPECT_EQ(a.Bytes, b.Bytes) << text << back;
        // The opcode stands right after the key-code field.
        u32 codeStart = a.Bytes[0] | a.Bytes[1] << 8;
        // Both values are stored low byte first: an opcode of 0x0A3D stands as 3D 0A.
        EXPECT_EQ(a.Bytes[codeStart] | a.Bytes[codeStart + 1] << 8, row.Opcode) << text;
    }
}

TEST(ScriptAsm, StructuredScriptPrintsBackAsWritten)
{
    // The text is written just as the disassembler prints it, or the last comparison would fail:
    // four spaces for each open block, the indexes of R and SEL given, and quotes round a label
    // that is not ASCII. A bare R would assemble too, but come back with its index.
    const std::string text = ".seen 4\n"
                             "@start:\n"
                             "[] = [+-*/%&|^] Num DI[0], 2 + 3 * 4\n"
                             "if{ DI[0] == 14 && DI[1] < 3\n"
                             "    JumpLabel 3, \"done\"\n"
                             "}\n"
                             "else{\n"
                             "    while{ DI[2] < 10\n"
                             "        if{ DI[2] == 5\n"
                             "            break\n"
                             "        }\n"
                             "        continue\n"
                             "    }\n"
                             "}\n"
                             "@\"終わり\":\n"
                             "MSGWNDTEXT 12, \"こんにちは\\x01\"\n"
                             "R 0\n"
                             "SEL 0, DI[DI[1]], \"はい\", \"いいえ\"\n"
                             "GetKey !\"5\", DT[(4)]\n"
                             "Call @start\n"
                             "GOTO @\"終わり\"\n";
    ScriptAsmResult a;
    ASSERT_TRUE(AssembleScript(text, MinimalScriptKey(), a)) << a.Error;
    EXPECT_TRUE(a.HasSeen);
    EXPECT_EQ(a.Seen, 4);
    std::string back, error;
    // The script number is handed over separately here, as the assembler returns it beside the
    // bytes.
    ASSERT_TRUE(DisassembleScript(a.Bytes, MinimalScriptKey(), 4, back, error)) << error;
    EXPECT_EQ(back, text);
}

TEST(ScriptAsm, WhatTheTextFormCannotSayComesBackAsExplicitOrRawForms)
{
    // In the bad tag case 48 0A is Jump, 04 the tag and 47 0A the return after it, so the command
    // following the bad one turns raw as well. The mark %a comes back as %L000D, so mark names do
    // not survive the bytes.
    struct Case {
        const char* Name;
        const char* Text;
        const char* Expect; // a piece the disassembly shows
    } cases[] = {
        {"a bad tag", ".seen 1\nJump {04}\nreturn\n", ".bytes 48 0A 04 47 0A"},
        {"an unassigned opcode", ".seen 1\n.bytes 03 00\n", ".bytes 03 00"},
        {"a block end of another block", ".seen 1\nif{ 1, %a\n%a:\n} 0x0A3F, %a\n", "} 0x0A3F, %L000D"},
        {"labels out of order", ".seen 1\n.label \"b\" 4\n.label \"a\" 0\nGOTO 6\nGOTO 6\n", ".label b 4"},
        {"a label past the end", ".seen 1\n.label \"far\" 99\nreturn\n", ".label far 99"},
        {"a read-flag count of its own", ".seen 1\n.kidoku 9\nR 2\nR 3\nR 4\n", ".kidoku 9"},
    };
    for (const Case& c : cases) {
        ScriptAsmResult a;
        ASSERT_TRUE(AssembleScript(c.Text, MinimalScriptKey(), a)) << c.Name << a.Error;
        std::string back, error;
        ASSERT_TRUE(DisassembleScript(a.Bytes, MinimalScriptKey(), 1, back, error)) << c.Name << error;
        // Only a piece is looked for, because the rest of the text may be spelt differently. The
        // second assembly below is the stricter check: whatever the form, it must give the same
        // bytes.
        EXPECT_NE(back.find(c.Expect), std::string::npos) << c.Name << "\n" << back;
        ScriptAsmResult b;
        ASSERT_TRUE(AssembleScript(back, MinimalScriptKey(), b)) << c.Name << b.Error;
        EXPECT_EQ(a.Bytes, b.Bytes) << c.Name;
    }
}

TEST(ScriptAsm, PlacesAndAutomaticIndexes)
{
    ScriptAsmResult a;
    ASSERT_TRUE(AssembleScript(".seen 2\n@first:\nR\n%mid:\nR\nSEL DI[0], \"a\"\nSEL 5, DI[0], \"b\"\nSEL DI[0], \"c\"\n",
                               MinimalScriptKey(), a))
        << a.Error;
    // Reading the low byte alone is enough while the code starts below 256.
    u32 codeStart = a.Bytes[0];
    EXPECT_EQ(a.Places.at("first"), codeStart);
    // One R, with its index filled in, takes the 8 bytes between the two places.
    EXPECT_EQ(a.Places.at("mid"), codeStart + 8);
    EXPECT_EQ(a.Bytes[4], 2);  // KidokuSize: indexes 0 and 1
    // An explicit index moves the automatic one on, so the SEL after 5 gets 6. The count is one
    // above the highest index and so includes the unused 1 to 4.
    EXPECT_EQ(a.Bytes[8], 7);  // SelKidokuCount: 0, 5, then 6
    std::string back, error;
    ASSERT_TRUE(DisassembleScript(a.Bytes, MinimalScriptKey(), 2, back, error)) << error;
    // The second R was written bare and prints with the index it was given.
    EXPECT_NE(back.find("R 1\n"), std::string::npos) << back;
    EXPECT_NE(back.find("SEL 6, DI[0], \"c\""), std::string::npos) << back;
}

TEST(ScriptAsm, Errors)
{
    // Messages are compared whole, so a change of wording must be made here too. The open if{ has
    // no line number, unlike the stray }, which is refused where it stands.
    struct Case {
        const char* Text;
        const char* Error;
    } cases[] = {
        {"Frobnicate 1\n", "line 1: unknown command: Frobnicate 1"},
        {"Jump\n", "line 1: too few operands for Jump"},
        {"Jump 1, 2\n", "line 1: too many operands for Jump"},
        {"Jump \"one\"\n", "line 1: this operand does not fit (write !operand to force it): \"one\""},
        {"SetKeyInputJump 1, 2\n", "line 1: unknown command: SetKeyInputJump 1, 2"},
        {"if{ 1\n", "a block is not closed with }"},
        {"}\n", "line 1: } without an open block"},
        {"break\n", "line 1: break outside a while{ block"},
        {"GOTO @nowhere\n", "line 1: no label @nowhere"},
        {"%m:\nGOTO %m\n", "line 2: a label operand names a label (@name), not a mark"},
        {"%m:\n%m:\n", "line 2: a mark defined twice: m"},
        {"Jump 1 +\n", "line 1: text after the operand: 1 +"},
        {"[] = [+-*/%&|^] Num DI[0], 1 ** 2\n", "line 1: an operand was expected"},
        {"DebugMessage \"\\xZZ\"\n", "line 1: \\x takes two hex digits"},
        {"DebugMessage \"open\n", "line 1: a text without its closing quote"},
        {"0xZZ 1\n", "line 1: unknown command: 0xZZ 1"},
        {".frob\n", "line 1: unknown directive: .frob"},
    };
    for (const Case& c : cases) {
        ScriptAsmResult a;
        EXPECT_FALSE(AssembleScript(c.Text, MinimalScriptKey(), a)) << c.Text;
        EXPECT_EQ(a.Error, c.Error) << c.Text;
    }
}

TEST(ScriptAsm, RefusesScriptsOfAnotherGame)
{
    ScriptAsmResult a;
    // Assembling with the right key must succeed first, so that the refusal below comes from the
    // key and not from a bad script.
    ASSERT_TRUE(AssembleScript(".seen 1\nreturn\n", MinimalScriptKey(), a));
    std::string back, error;
    EXPECT_FALSE(DisassembleScript(a.Bytes, ScriptKey{"OTHERKEY", 9}, 1, back, error));
    // Only the presence of a message is required, not its wording.
    EXPECT_FALSE(error.empty());
}

} // namespace
