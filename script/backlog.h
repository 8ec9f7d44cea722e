// The backlog: one record per message page in a ring of BakLogKazuMax
// records, filled by the message and voice commands while recording is on,
// and the page a backlog screen draws those records into. A record keeps
// where its name and text stand in a loaded script, not the text itself.
//
// The ring and the page belong to the script context (script threads). A
// page holds RenderLock from StartBakLog to EndBakLog; it is closed as
// EndBakLog closes it wherever its thread would otherwise wait with the lock
// held (CloseBakLogPage).
#pragma once
#include "../platform/plat_types.h"
#include "script_context.h"


constexpr size_t kBakLogVoiceFileMax = kBakLogVoiceFileSize - 1; // bytes of a voice file name
constexpr size_t kBakLogNameBuf = 260;

// Every record emptied, head and count 0, the table sized from SysConfig;
// false when a table of that size cannot be allocated.
bool ResetBakLogRing(ScriptContext& context);
// The start-up state: the ring reset, recording on, no page, the page
// drawer's line advance 0 and its shadow on.
void StartBakLogState(ScriptContext& context);

// Record n counted back from the newest complete record (0 the newest);
// null when n is not below BakLogKazuMax.
const BakLogRec* BakLogRecord(const ScriptContext& context, u32 n);

// The MSGWNDTEXT commands of a page, walked as the backlog reads one: from
// pc on (the opcode of its first text), commands found by the marker after
// their opcode, up to the page's R or NoWaitR, the script's end or lastPc.
// visit(at, &next) is called at each MSGWNDTEXT's opcode; it returns false
// to stop there, or true with the place to go on from in next. Returns
// where visit stopped, or kPageWalkEnded when the page ended first.
constexpr u32 kPageWalkEnded = 0xFFFFFFFF;
template <class Visit> u32 WalkPageTexts(const SeenNode& node, u32 pc, u32 lastPc, Visit visit)
{
    constexpr u16 kOpMsgWndText = 0x0E01, kOpR = 0x0E04, kOpNoWaitR = 0x0E2C;
    auto word = [&node](u32 at) { return u16(node.Data[at] | node.Data[at + 1] << 8); };
    for (u32 p = pc; u64(p) + 4 <= node.Size && p <= lastPc;) {
        u16 op = word(p);
        if (word(p + 2) != kMessageMarker) {
            ++p;
            continue;
        }
        if (op == kOpR || op == kOpNoWaitR) return kPageWalkEnded;
        if (op != kOpMsgWndText) {
            ++p;
            continue;
        }
        u32 next = p;
        if (!visit(p, &next)) return p;
        p = next;
    }
    return kPageWalkEnded;
}

// The text of the MSGWNDTEXT at pc, its insertions at their present values,
// into buf; *end receives the place after it. False when the script ends
// first.
bool PageTextAt(ScriptContext& context, const SeenNode& node, u32 pc, char* buf, size_t size, u32* end);

// Recording (the callers test BakLogOn). A name or voice given before the
// page's first text lands in the same record; the first text completes the
// record and moves the head on.
void BakLogNoteName(ScriptContext& context, u16 seen, u32 pc);
void BakLogNoteText(ScriptContext& context, u16 seen, u32 pc);
// The head record's voice, set by KoePlay (before its operands are read the
// seen is the running script) and cleared by KoeStop. A file name longer
// than the record holds records no voice.
void BakLogSetVoice(ScriptContext& context, u16 seen, u16 chara, const char* file);
void BakLogClearVoice(ScriptContext& context);

// A page is open.
bool BakLogPageOpen(const ScriptContext& context);
// Closes an open page of the calling thread as EndBakLog does: its
// RenderLock entry left, its drawer's buffers and its font released.
void CloseBakLogPage(ScriptContext& context);
// StartBakLog's page is open on the calling thread (after BakLogLayer is set
// and RenderLock taken).
void MarkBakLogPageOpen(ScriptContext& context);
