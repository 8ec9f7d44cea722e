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
#include "../command_index.h"

// The index of the table's rows, filled before the program's entry runs.
extern const CommandIndex& TheCommandIndex;

inline const CommandRow* FindCommandRow(u16 opcode) { return TheCommandIndex.Rows[opcode]; }

// Hands the index over to the dispatcher (DispatchIndex); at start-up,
// before any script runs.
void RegisterCommandIndex();

const CommandRow* CommandRows();
size_t CommandRowCount();

// The name the assembler and the disassembler use: the trace name, or, for
// a trace name that two commands share, "Name@XXXX" with the opcode in hex.
std::string CommandAsmName(const CommandRow& row);
