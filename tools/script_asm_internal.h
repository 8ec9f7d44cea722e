// What the script assembler and disassembler share: the quoting of texts
// and names in the text form, and the lookup of commands by name.
#pragma once
#include <string>

#include "platform/plat_types.h"
#include "script/commands/command_table.h"

// The kind of operand an operand encodes (Raw: bytes given as they are).
enum class Syn { Int, NumVar, Str, StrVar, Raw };
// Whether a signature letter takes an operand of that kind.
bool LetterAccepts(char letter, Syn syn);

// A quoted text of the text form from CP932 bytes: characters that convert
// to UTF-8 and back unchanged are written as UTF-8, the rest as \xHH.
std::string QuoteCp932(const std::string& cp932);

// Whether a label or mark name can stand without quotes.
bool PlainName(const std::string& name);

// The row for a command name of the text form; null when unknown (or, for a
// trace name two commands share, ambiguous).
const CommandRow* FindRowByAsmName(const std::string& name);
