// The developer texts of the debug tools: the text log, the system
// information and the flag information, for the real-time windows and the
// dump files. Each text is composed from nothing into a fixed buffer, piece
// by piece; what does not fit is cut at a whole character.
#pragma once
#include <string>

#include "../platform/plat_types.h"

// A text being composed into a fixed buffer (terminator included in size).
struct DevText {
    char* Buf = nullptr;
    size_t Size = 0;
    size_t Len = 0;
};

void DevTextStart(DevText& t, char* buf, size_t size);
void DevTextAppend(DevText& t, const char* piece);
// One piece formatted first into a 1000-byte scratch, as the dumps do.
void DevTextFormat(DevText& t, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The ring's records oldest first, each after its separator line; false
// when no slot holds one.
bool AppendTextLogRecords(DevText& t);
// The current record, or "No DATA".
void AppendCurrentRecord(DevText& t);
// The system information's body: the script, the named layers and the named
// sound channels. Layers are read under RenderLock, one entry at a time.
void AppendSystemBody(DevText& t);
// The named flags and variables.
void AppendFlagBody(DevText& t);

// Rebuild TextLogText, SysInfoText and FlagInfoText.
void DumpTextLog();
void DumpSystemInfo();
void DumpFlagInfo();

// The dump files "TextLog.txt" (1102), "SysData.txt" (1103) and
// "FlgData.txt" (1104): their whole content, and the file written in the
// debug folder; false when it could not be written.
std::string DumpFileText(u32 command);
const char* DumpFileName(u32 command);
bool WriteDumpFile(u32 command, std::string& path);
