// The CSV command log: one line per traced command, an error line per
// script error, filtered by process, repeats of a process suppressed, and
// rotated to "Vanu_Log2.csv" when the file has grown past its limit.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "../platform/plat_msgbox.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../script/script_error.h"
#include "../base/dev_settings.h"
#include "trace.h"

PlatFileHandle TraceLogFile;
u32 TraceLineNo = 0;

namespace {

constexpr const char* kLog1Name = "Vanu_Log1.csv";
constexpr const char* kLog2Name = "Vanu_Log2.csv";
constexpr size_t kLineBreakSize = 2; // "\r\n"
// An error line holds its message whole.
constexpr size_t kErrLineWordsSize = sizeof "0000000000,000,ErrMessage," - 1;
static_assert(kErrLineWordsSize + kTraceErrTextSize + kLineBreakSize <= kTraceLogLineSize);

std::string g_Log1Path, g_Log2Path;
char g_LastLines[kTraceLogProcs][kTraceLogLineSize]; // TraceLastLines: each process's last repeat key
char g_LastErr[kTraceErrTextSize];                   // TraceLastErr

bool LogOpen() { return TraceLogFile.Fd >= 0; }

// Writes one line with its line break and counts it (a failed write counts too).
void WriteLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteLine(const char* format, ...)
{
    char line[kTraceLogLineSize] = {};
    va_list args;
    va_start(args, format);
    size_t n = AppendFormatCp932V(line, sizeof line - kLineBreakSize, format, args);
    va_end(args);
    line[n++] = '\r';
    line[n++] = '\n';
    PlatAppend(TraceLogFile, line, n);
    ++TraceLineNo;
}

void RotateWhenFull()
{
    u64 size = 0;
    if (!PlatFileSize(TraceLogFile, size) || size <= TraceLogFileSize) return;
    PlatClose(TraceLogFile);
    if (!PlatCopyFile(g_Log1Path, g_Log2Path)) ScriptModalBox("", PlatBoxKind::Ok, IDOK, "");
    PlatCreateAppend(g_Log1Path, TraceLogFile);
}

void LogError(u16 process)
{
    if (!LogOpen() || !TraceErrText[0] || std::strcmp(TraceErrText, g_LastErr) == 0) return;
    std::memcpy(g_LastErr, TraceErrText, sizeof g_LastErr);
    WriteLine("%010d,%03d,ErrMessage,%s", static_cast<i32>(TraceLineNo), process, TraceErrText);
    TraceErrText[0] = 0;
}

bool ProcessLogged(u16 process)
{
    if (process >= kTraceLogProcs) return false;
    if (TraceLogProcNo == kTraceLogEveryProc) return true;
    if (TraceLogProcNo == kTraceLogByFlags) return TraceLogProcFlags[process] != 0;
    return TraceLogProcNo == process;
}

void LogCommand(u16 process)
{
    char key[kTraceLogLineSize] = {};
    AppendFormatCp932(key, sizeof key, "%s%s%s", TracePos, TraceCmdText, TraceLine);
    if (!LogOpen() || !ProcessLogged(process) || std::strcmp(key, g_LastLines[process]) == 0) return;
    std::memcpy(g_LastLines[process], key, sizeof key);
    i32 no = static_cast<i32>(TraceLineNo);
    if (!TraceLine[0]) {
        WriteLine("%010d,%03d,%s   %s", no, process, TracePos, TraceCmdText);
        return;
    }
    // The operand parts each begin with "; "; the first one loses it.
    const char* parts = std::strncmp(TraceLine, "; ", 2) == 0 ? TraceLine + 2 : TraceLine;
    WriteLine("%010d,%03d,%s   %s( %s )", no, process, TracePos, TraceCmdText, parts);
}

} // namespace

bool OpenTraceLog(const std::string& debugFolder)
{
    CloseTraceLog();
    if (debugFolder.empty() || !ResolveGamePath(debugFolder, kLog1Name, g_Log1Path, false) ||
        !ResolveGamePath(debugFolder, kLog2Name, g_Log2Path, false))
        return false;
    PlatDeleteFile(g_Log2Path);
    return PlatCreateAppend(g_Log1Path, TraceLogFile);
}

void CloseTraceLog() { PlatClose(TraceLogFile); }

void ResetTrace()
{
    TracePos[0] = TraceCmdText[0] = TraceLine[0] = TraceBlockEndText[0] = TraceErrText[0] = 0;
    TraceLineNo = 0;
    for (auto& line : g_LastLines) line[0] = 0;
    g_LastErr[0] = 0;
}

void TraceLogWrite(bool isError, u16 process)
{
    while (IsDebugMode() && TraceLogOn && LogOpen()) {
        RotateWhenFull();
        if (isError) LogError(process);
        else LogCommand(process);
        // A block that was not entered: its end, a line of its own, under the
        // same filter and repeat check.
        if (!TraceBlockEndText[0]) return;
        CopyCp932(TraceCmdText, sizeof TraceCmdText, TraceBlockEndText, SIZE_MAX);
        TraceBlockEndText[0] = 0;
        TraceLine[0] = 0;
    }
}
