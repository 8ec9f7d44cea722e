// The trace texts of the command that runs now: its position, its trace
// name with result and offset parts, its operand parts, and a pending block
// end.
#include "trace.h"

#include <cstdarg>
#include <cstdint>

#include "../platform/plat_text.h"
#include "../script/script_context.h"
#include "../base/dev_settings.h"

char TracePos[kTracePosSize];
char TraceCmdText[kTraceCmdTextSize];
char TraceLine[kTraceLineSize];
char TraceBlockEndText[kTraceBlockEndSize];
char TraceErrText[kTraceErrTextSize];

namespace {

// What TracePos was formatted from: a position stays the same over most
// commands, and is formatted again only when it changes (or was emptied).
struct PosKey {
    u32 Proc = ~0u;
    u16 Seen = 0, MainSeen = 0;
    bool operator==(const PosKey&) const = default;
};
PosKey g_Pos;

} // namespace

void TraceCommand(ScriptContext* context, const char* name)
{
    if (!IsDebugMode() || !context) return;
    CopyCp932(TraceCmdText, sizeof TraceCmdText, name, SIZE_MAX);
    const ProcRecord* rec = context->CurProc < kProcCount ? context->ProcSlots[context->CurProc].Rec.get() : nullptr;
    const ProcRecord* main = context->ProcSlots[0].Rec.get();
    PosKey pos{context->CurProc, rec ? rec->Seen : u16(0), main ? main->Seen : u16(0)};
    if (!(pos == g_Pos) || !TracePos[0]) {
        g_Pos = pos;
        TracePos[0] = 0;
        AppendFormatCp932(TracePos, sizeof TracePos, "[Proc=%04u Seen%04u -MainProcSeen=%04u-]", pos.Proc, pos.Seen,
                          pos.MainSeen);
    }
    TraceLine[0] = 0;
}

void TraceAppend(const char* text)
{
    if (IsDebugMode()) AppendFormatCp932(TraceCmdText, sizeof TraceCmdText, "%s", text);
}

void TraceAppendResult(i32 value)
{
    if (IsDebugMode()) AppendFormatCp932(TraceCmdText, sizeof TraceCmdText, "  = %d", value);
}

void TraceAppendOffset(i32 offset)
{
    if (!IsDebugMode()) return;
    AppendFormatCp932(TraceCmdText, sizeof TraceCmdText, " -%010d- ", offset);
    TraceBlockEndText[0] = 0;
}

void TraceBlockEnd(const char* name, i32 offset)
{
    if (!IsDebugMode()) return;
    TraceBlockEndText[0] = 0;
    AppendFormatCp932(TraceBlockEndText, sizeof TraceBlockEndText, "}(%s) -%010d- ", name, offset);
}

void TraceLineAppend(const char* format, ...)
{
    if (!IsDebugMode()) return;
    va_list args;
    va_start(args, format);
    AppendFormatCp932V(TraceLine, sizeof TraceLine, format, args);
    va_end(args);
}
