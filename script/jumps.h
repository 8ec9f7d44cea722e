// The jump resolvers every transfer between scripts goes through (the
// script commands, keys, buttons, handlers and requested jumps), label
// lookup, and program-counter arithmetic on code offsets.
#pragma once
#include "script_context.h"

// For CurProc; a failure reports the missing script or label and ends the engine.
bool JumpSeen(ScriptContext& context, u16 seen);
bool JumpSeenLabel(ScriptContext& context, u16 seen, const char* label);
// For another process; a failure reports and leaves its record without a
// script, and the engine goes on.
bool SubProcSeen(ScriptContext& context, u16 proc, u16 seen);
bool SubProcSeenLabel(ScriptContext& context, u16 proc, u16 seen, const char* label);
// JumpSeen for an empty label, JumpSeenLabel otherwise.
bool JumpScriptLabel(ScriptContext& context, u16 seen, const char* label);

// The first label of that name (compared byte for byte), or null.
const SeenLabel* FindLabel(const SeenNode& node, const char* name);
// The label whose code-offset field lies at that offset of the table, or null.
const SeenLabel* LabelAtField(const SeenNode& node, u32 fieldOffset);

// Pc := CodeStart + codeOffset, computed without wrapping; a target at or
// past the end stops at the end, where the end-of-script check fires.
void SetCodePc(ProcRecord& rec, u32 codeOffset);

// The main window's title in debug mode after a jump or a return of the
// main process: "%s  [Seen%04d]", or with the record's marker "%s  [Seen%04d (%d)]".
void SetDebugSeenTitle(const ProcRecord& rec);
