// The trace texts. Building the trace and writing the log come with the
// debug tools; until then the hooks keep the texts as they are.
#include "trace.h"

char TracePos[kTracePosSize];
char TraceCmdText[kTraceCmdTextSize];
char TraceLine[kTraceLineSize];
char TraceErrText[kTraceErrTextSize];

void TraceCommand(ScriptContext*, const char*) {}
void TraceAppend(const char*) {}
void TraceAppendOffset(i32) {}
void TraceBlockEnd(const char*, i32) {}
void TraceLogWrite(bool, u16) {}
bool CopyDebugMessage(const char*) { return true; }
