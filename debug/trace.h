// The per-command trace and its CSV command log. Every operation does
// nothing outside debug mode. The interpreter names each command here,
// appends what its operand readers read, and logs the line after the
// command; the script error box logs its message as an error line.
#pragma once
#include "../platform/plat_types.h"

struct ScriptContext;

constexpr size_t kTracePosSize = 104;
constexpr size_t kTraceCmdTextSize = 100;
constexpr size_t kTraceLineSize = 1000;
constexpr size_t kTraceErrTextSize = 260;

// Written by whichever script thread runs a command.
extern char TracePos[kTracePosSize];     // "[Proc=%04d Seen%04d -MainProcSeen=%04d-]"
extern char TraceCmdText[kTraceCmdTextSize];
extern char TraceLine[kTraceLineSize];   // the operand parts, each "; ..."
extern char TraceErrText[kTraceErrTextSize];

void TraceCommand(ScriptContext* context, const char* name);
void TraceAppend(const char* text);
void TraceAppendOffset(i32 offset);
void TraceBlockEnd(const char* name, i32 offset);
void TraceLogWrite(bool isError, u16 process);
// Puts the trace position, the message (none for null), the current voice and
// text on the clipboard.
bool CopyDebugMessage(const char* message);
