// The backlog ring, its recording, and the closing of an open page.
#include "backlog.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "../gfx/compositor.h"
#include "../gfx/text_draw.h"
#include "../gfx/text_font.h"
#include "../base/alloc.h"
#include "../base/config.h"
#include "../base/locks.h"
#include "operands.h"

namespace {

TextDraw BakLogDrawer;

// The open page's thread and context: the frame wait closes the page of the
// thread that is about to wait.
std::atomic<std::thread::id> PageThread{};
std::atomic<ScriptContext*> PageContext{nullptr};

void ClearRecord(BakLogRec& r) { r = BakLogRec{}; }

BakLogRec* HeadRecord(ScriptContext& ctx)
{
    return ctx.BakLogHead < ctx.BakLogTable.size() ? &ctx.BakLogTable[ctx.BakLogHead] : nullptr;
}

// A name and its text lie in one script: a record that moves to another
// script drops a name of the one before.
void TakeSeen(BakLogRec& r, u16 seen)
{
    if (r.Seen != seen) r.NamePos = -1;
    r.Seen = seen;
}

void ClosePageOfThisThread()
{
    ScriptContext* ctx = PageContext.load();
    if (ctx && PageThread.load() == std::this_thread::get_id()) CloseBakLogPage(*ctx);
}

} // namespace

bool ResetBakLogRing(ScriptContext& ctx)
{
    ctx.BakLogHead = ctx.BakLogCount = 0;
    return AllocTable(ctx.BakLogTable, SysConfig.BakLogKazuMax);
}

void StartBakLogState(ScriptContext& ctx)
{
    ResetBakLogRing(ctx);
    ctx.BakLogOn = 1;
    ctx.BakLogLayer = -1;
    ctx.BakLogTextDraw = &BakLogDrawer;
    TextDrawRelease(&BakLogDrawer);
    TextDrawSetKaigyou(&BakLogDrawer, 0);
    TextDrawSetShadow(&BakLogDrawer, 1);
    SetFrameWaitHook(ClosePageOfThisThread);
}

bool PageTextAt(ScriptContext& ctx, const SeenNode& node, u32 pc, char* buf, size_t size, u32* end)
{
    constexpr u32 kTextAfterMarker = 8; // opcode, marker and the 32-bit line number
    if (u64(pc) + kTextAfterMarker >= node.Size) return false;
    const u8* src = node.Data.data() + pc + kTextAfterMarker;
    ReadTextAt(ctx, src, node.Data.data() + node.Size, buf, size);
    *end = u32(src - node.Data.data());
    return true;
}

const BakLogRec* BakLogRecord(const ScriptContext& ctx, u32 n)
{
    u32 max = u32(ctx.BakLogTable.size());
    if (n >= max) return nullptr;
    i64 at = i64(ctx.BakLogHead) - 1 - i64(n);
    if (at < 0) at += max;
    return &ctx.BakLogTable[size_t(at)];
}

void BakLogNoteName(ScriptContext& ctx, u16 seen, u32 pc)
{
    BakLogRec* r = HeadRecord(ctx);
    if (!r) return;
    r->Seen = seen;
    r->NamePos = i32(pc);
}

void BakLogNoteText(ScriptContext& ctx, u16 seen, u32 pc)
{
    BakLogRec* r = HeadRecord(ctx);
    if (!r) return;
    TakeSeen(*r, seen);
    r->TextPos = i32(pc);
    u32 max = u32(ctx.BakLogTable.size());
    ctx.BakLogHead = ctx.BakLogHead + 1 >= max ? 0 : ctx.BakLogHead + 1;
    ClearRecord(ctx.BakLogTable[ctx.BakLogHead]);
    if (ctx.BakLogCount + 1 < max) ++ctx.BakLogCount;
}

void BakLogSetVoice(ScriptContext& ctx, u16 seen, u16 chara, const char* file)
{
    BakLogRec* r = HeadRecord(ctx);
    if (!r) return;
    TakeSeen(*r, seen);
    size_t len = strnlen(file, kBakLogVoiceFileSize);
    if (len > kBakLogVoiceFileMax) {
        // A name the record cannot hold would offer a replay that cannot play.
        BakLogClearVoice(ctx);
        return;
    }
    r->VoiceChara = chara;
    r->HasVoiceFile = 1;
    std::memcpy(r->VoiceFile, file, len);
    r->VoiceFile[len] = 0;
}

void BakLogClearVoice(ScriptContext& ctx)
{
    BakLogRec* r = HeadRecord(ctx);
    if (!r) return;
    r->VoiceChara = kBakLogNoVoice;
    r->HasVoiceFile = 0;
    r->VoiceFile[0] = 0;
}

bool BakLogPageOpen(const ScriptContext& ctx) { return ctx.BakLogLayer != -1; }

void CloseBakLogPage(ScriptContext& ctx)
{
    if (!BakLogPageOpen(ctx) || PageThread.load() != std::this_thread::get_id()) return;
    ctx.BakLogLayer = -1;
    PageContext = nullptr;
    PageThread = std::thread::id();
    if (ctx.BakLogTextDraw) TextDrawRelease(ctx.BakLogTextDraw);
    DeleteGameFont(static_cast<GameFont*>(ctx.BakLogStyle.Font));
    ctx.BakLogStyle.Font = nullptr;
    CsLockLeave(RenderLock);
}

void MarkBakLogPageOpen(ScriptContext& ctx)
{
    PageContext = &ctx;
    PageThread = std::this_thread::get_id();
}
