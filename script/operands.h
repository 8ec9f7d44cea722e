// The operand readers every command uses, and the two expression forms.
// Each reads at the running process's program counter (the dispatcher's
// cursor) and moves it past what it read.
//
// Bad operands: a variable index outside its store, or an operand of the
// wrong kind whose length is known, is reported once per command; the reader
// then gives 0, an empty text or a scratch variable, the remaining operands
// are still read, and the command checks ArgsBad() and skips its work. An
// operand that cannot be read at all (a tag of unknown length, a read past
// the end of the script, nesting deeper than 64 levels, an expression of
// more than 256 terms) ends the engine; the readers then give defaults
// without reading further.
#pragma once
#include "../platform/plat_types.h"
#include "script_context.h"

// Operand tags.
constexpr u8 kTagInt = 0;              // i32
constexpr u8 kTagIntVar = 1;           // 1..3: DI, DG, DT with a u32 index
constexpr u8 kTagIntVarNested = 5;     // 5..7: index given by a nested numeric operand
constexpr u8 kTagStr = 8;              // scrambled text up to its terminator
constexpr u8 kTagStrVar = 9;           // 9..11: SI, SG, ST with a u32 index
constexpr u8 kTagStrVarNested = 13;    // 13..15
constexpr u8 kArgListEnd = 0xFF;       // ends an open operand list
constexpr u8 kTermNested = 1;          // an expression term that is a nested expression
constexpr u32 kMaxOperandNesting = 64;
constexpr u32 kMaxExprTerms = 256;
constexpr u8 kInsertFirst = 0x01, kInsertLast = 0x1A; // insertion bytes of untagged texts

// EvalCalc operators.
constexpr u8 kCalcEnd = 0, kCalcAdd = 1, kCalcSub = 2, kCalcMul = 3, kCalcDiv = 4, kCalcMod = 5, kCalcAnd = 6,
             kCalcOr = 7, kCalcXor = 8;
// EvalCond operators.
constexpr u8 kCondEq = 1, kCondNe = 2, kCondLt = 3, kCondGt = 4, kCondLe = 5, kCondGe = 6, kCondAnd = 7,
             kCondOr = 8;

// ReadArgVarRef results.
constexpr u8 kVarRefNone = 0, kVarRefInt = 1, kVarRefStr = 2;

i32 ReadArgInt(ScriptContext& context);
i32* ReadArgIntRef(ScriptContext& context);
// Copies the text, cut to size - 1 bytes without splitting a character.
void ReadArgStr(ScriptContext& context, char* buf, size_t size = kNameField);
// A 250-byte string variable; store into it with SetStrVar.
char* ReadArgStrRef(ScriptContext& context);
// 0 with the value in *value for a numeric operand, 1 with the text in buf.
u8 ReadArgIntOrStr(ScriptContext& context, i32* value, char* buf, size_t size = kNameField);
// kVarRefInt (kind 0..2) or kVarRefStr (kind 3..5) with the index; kVarRefNone
// for an immediate integer or a literal, which is passed over.
u8 ReadArgVarRef(ScriptContext& context, u8* kind, u32* index);
// An untagged u32 offset of a code-offset field in the label table: the code
// offset stored there. An offset that is not such a field ends the engine.
bool ReadArgLabel(ScriptContext& context, u32* codeOffset);
// An untagged scrambled text with insertions expanded; returns its length.
size_t ReadArgText(ScriptContext& context, char* buf, size_t size);
// The same from a pointer into script data that ends at end; src moves past
// the text's terminator.
size_t ReadTextAt(ScriptContext& context, const u8*& src, const u8* end, char* buf, size_t size);
// False at the list end mark (which is consumed), true otherwise.
bool HasMoreArgs(ScriptContext& context);
// Untagged fields of fixed width (block offsets, line numbers, indexes).
u16 ReadRawU16(ScriptContext& context);
u32 ReadRawU32(ScriptContext& context);

f64 EvalCalc(ScriptContext& context);
i32 EvalCond(ScriptContext& context);

// A command that read a bad operand skips its work.
inline bool ArgsBad(const ScriptContext& context) { return context.Cmd.ArgBad != 0; }

// int(x): truncation toward zero; outside the i32 range (infinities and NaN
// included) -2147483648.
i32 TruncToI32(f64 x);

// Unscrambles scrambled script text: the bytes up to the one that unscrambles
// to 0 (not included), cut to size - 1 bytes without splitting a character.
size_t UnscrambleText(const u8* src, size_t len, char* buf, size_t size);
