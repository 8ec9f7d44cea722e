// The per-command trace and its CSV command log. Every operation does
// nothing outside debug mode. The interpreter names each command here, its
// operand readers append what they read, and the log writes the line after
// the command; the script error box logs its message as an error line.
//
// The trace texts are one set for the whole engine, written only by the
// thread that runs a command (the one holding the script state), so they
// need no lock of their own. Every append is bounded by its text's size: a
// text that would pass it is cut, never inside a double-byte character.
#pragma once
#include <string>

#include "../platform/plat_file.h"
#include "../platform/plat_types.h"
#include "script_messages.h"

struct ScriptContext;

constexpr size_t kTracePosSize = 104;
constexpr size_t kTraceCmdTextSize = 100;
constexpr size_t kTraceLineSize = 1000;
constexpr size_t kTraceBlockEndSize = 100;
constexpr size_t kTraceErrTextSize = kMessageBufSize; // a message whole
constexpr size_t kTraceLogLineSize = 1024; // a repeat key or a log line, with its terminator
constexpr u32 kTraceLogProcs = 256;        // processes the log keeps a last line for

extern char TracePos[kTracePosSize];       // "[Proc=%04d Seen%04d -MainProcSeen=%04d-]"
extern char TraceCmdText[kTraceCmdTextSize]; // the trace name, then result and offset parts
extern char TraceLine[kTraceLineSize];     // the operand parts, each "; ..."
extern char TraceBlockEndText[kTraceBlockEndSize]; // a pending "}(%s) -%010d- ", or empty
extern char TraceErrText[kTraceErrTextSize]; // a script error waiting to be logged

// The command path. Callers there test ScriptContext::DebugOn first, so that
// outside debug mode no call is made at all.
void TraceCommand(ScriptContext* context, const char* name);
void TraceAppend(const char* text);
// "  = %d": the value an arithmetic command stored.
void TraceAppendResult(i32 value);
// " -%010d- " with a byte offset into the script; clears a pending block end.
void TraceAppendOffset(i32 offset);
// A block that was not entered: its end becomes a log line of its own.
void TraceBlockEnd(const char* name, i32 offset);
// An operand reader's part, "; ..." (a printf format), appended to TraceLine.
void TraceLineAppend(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The CSV log: "Vanu_Log1.csv" in the debug folder, rotated to
// "Vanu_Log2.csv". Written by the thread that runs commands.
extern PlatFileHandle TraceLogFile; // Fd -1 when none
extern u32 TraceLineNo;             // lines written this run, the first field of each

// Start-up: deletes "Vanu_Log2.csv" in the debug folder and creates
// "Vanu_Log1.csv" afresh; false (and no log) when it cannot be created.
bool OpenTraceLog(const std::string& debugFolder);
void CloseTraceLog();
// Empties the trace texts and the log's state (start-up).
void ResetTrace();
// Writes the command's line (isError false) or the pending error text
// (isError true) for the process, then a pending block end as a line of its
// own; filtered by process, repeats of a process suppressed.
void TraceLogWrite(bool isError, u16 process);
