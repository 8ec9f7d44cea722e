// The script assembler and disassembler: a readable text form of the
// compiled scripts (seen????.sdt) and back. Operand signatures come from the
// engine's command table.
//
// The text form, one item a line ('#' starts a comment):
//   @name:            a label (an entry of the label table) at this place;
//                     @"名前": for a name that is not a plain word
//   %name:            a mark: a place that block and label operands can name,
//                     not in the label table
//   Command op, op    a command by its trace name (Name@XXXX where two
//                     commands share one), or by its opcode (0x0A48)
//   .seen N           the script's number (the file name seenNNNN.sdt)
//   .kidoku N, .selkidoku N   the header counts (default: the highest read-flag
//                     or choice index used, plus one)
//   .label "name" OFFSET      a label-table entry with an explicit code offset
//                     (a number or a %mark)
//   .bytes 0A 48 ...  raw bytes in the code
// Operands:
//   12, -3, 0x1F                 an immediate integer
//   DI[3], DG[..], DT[..]        numeric variables; DI[(3)] and DI[DI[2]] take
//                                their index from a nested operand
//   "text", SI[0], SG[..], ST[..]  string literals (UTF-8 in the file, \" \\ \n
//                                \r \t and \xHH escapes) and string variables
//   @name                        a label operand (GOTO, Call) or a block target
//   %name                        a block target
//   DI[0] + 2 * DI[1]            an arithmetic expression (+ - * / % & | ^), a
//   DI[0] < 3 && DI[1] == 0      condition (== != < > <= >= && ||); ( ) nests
//   {04 01 00}                   raw operand bytes
//   !operand                     an operand of a kind the command does not take
// Block commands (if{, else{, while{, DebugIF{, break, continue, }) written
// without their offsets are structured: the assembler computes them. The
// read-flag index of R and NoWaitR and the choice index of SEL and the
// extended choices may be left out; they are then numbered in order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/plat_types.h"

struct ScriptAsmResult {
    std::vector<u8> Bytes;
    bool HasSeen = false;
    u16 Seen = 0;
    // Every label and mark: its byte offset from the start of the file.
    std::map<std::string, u32> Places;
    std::string Error; // "line N: ..."
};

// The key code and strlen(GameIdText) of the game the script belongs to.
struct ScriptKey {
    std::string KeyCode;
    size_t IdLen = 0;
};

bool AssembleScript(const std::string& text, const ScriptKey& key, ScriptAsmResult& out);

// Prints a script in the text form; assembling the text with the same key
// gives the same bytes. seen < 0 leaves the .seen line out.
bool DisassembleScript(const std::vector<u8>& bytes, const ScriptKey& key, int seen, std::string& text,
                       std::string& error);

// Writes seenNNNN.sdt into folder from the text (which needs a .seen line);
// false with the error.
bool AssembleScriptFile(const std::string& text, const ScriptKey& key, const std::string& folder,
                        std::string& error, ScriptAsmResult* result = nullptr);

// The file name of a script number: "seen0012.sdt".
std::string SeenFileName(u16 seen);

// A data pack image: the index (u32 index size, 268-byte entries of a
// 260-byte name, the offset from the end of the index and the size), then
// the members' bytes in order.
std::vector<u8> BuildPack(const std::vector<std::pair<std::string, std::vector<u8>>>& members);
