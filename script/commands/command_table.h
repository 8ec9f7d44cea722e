// The one command table: every script command of the engine, one row per
// opcode, with its trace name, its operand signature in encoding order and
// its handler. The dispatcher runs from it; the script assembler, the
// disassembler and the tests read the signatures from it.
//
// Operand signature letters:
//   i  int (ReadArgInt)             v  int variable (ReadArgIntRef)
//   s  string (ReadArgStr)          S  string variable (ReadArgStrRef)
//   x  int or string (ReadArgIntOrStr)
//   r  any variable (ReadArgVarRef)
//   c  condition (EvalCond)         e  arithmetic expression (EvalCalc)
//   l  label operand: untagged u32 offset of a label's field (ReadArgLabel)
//   o  untagged u32 code offset (block commands)
//   w  untagged u16                 d  untagged u32
//   m  the untagged u16 message marker 0x1111
//   k  untagged u32 index of a read flag (KidokuTable)
//   K  untagged u32 index of a choice point (SelKidokuTable)
//   t  untagged text with insertions (ReadArgText)
//   (...)*  the group again and again until the list end mark 0xFF
#pragma once
#include <string>

#include "../../platform/plat_types.h"

struct ScriptContext;

using CommandHandler = void (*)(ScriptContext& context);

constexpr u8 kCmdNoTrace = 1; // the end marker: no trace name

struct CommandRow {
    u16 Opcode;
    const char* Name;     // the trace name
    const char* Operands; // signature, as above
    CommandHandler Handler; // null: not written yet
    u8 Flags;
};

// Per opcode its row (null for an opcode no command has) and the handler the
// dispatcher calls: the row's, CmdUnassigned for an opcode no command has,
// CmdUnwritten for a command whose handler is not written yet.
struct CommandIndex {
    CommandIndex();
    const CommandRow* Rows[65536];
    CommandHandler Handlers[65536];
};
extern const CommandIndex TheCommandIndex;

inline const CommandRow* FindCommandRow(u16 opcode) { return TheCommandIndex.Rows[opcode]; }

// Does nothing: an unassigned opcode is passed over.
void CmdUnassigned(ScriptContext& context);
// Reports the command as not written and ends the engine.
void CmdUnwritten(ScriptContext& context);
const CommandRow* CommandRows();
size_t CommandRowCount();

// The name the assembler and the disassembler use: the trace name, or, for
// a trace name that two commands share, "Name@XXXX" with the opcode in hex.
std::string CommandAsmName(const CommandRow& row);
