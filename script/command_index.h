// The dispatcher's view of the command table (commands/command_table.h): a
// command's row and, per opcode, its row and the handler the dispatcher
// calls. The command table hands its index over at start-up
// (RegisterCommandIndex), before any script runs.
#pragma once
#include "../platform/plat_types.h"

struct ScriptContext;

using CommandHandler = void (*)(ScriptContext& context);

constexpr u8 kCmdNoTrace = 1; // the end marker: no trace name

struct CommandRow {
    u16 Opcode;
    const char* Name;     // the trace name
    const char* Operands; // signature, as in commands/command_table.h
    CommandHandler Handler; // null: not written yet
    u8 Flags;
};

// Per opcode its row (null for an opcode no command has) and the handler the
// dispatcher calls: the row's, CmdUnassigned for an opcode no command has,
// CmdUnwritten for a command whose handler is not written yet.
struct CommandIndex {
    const CommandRow* Rows[65536];
    CommandHandler Handlers[65536];
};

// The index RunScriptCommand runs from: set once at start-up, before the
// script threads run.
extern const CommandIndex* DispatchIndex;

// Does nothing: an unassigned opcode is passed over.
void CmdUnassigned(ScriptContext& context);
// Reports the command as not written and ends the engine.
void CmdUnwritten(ScriptContext& context);
