// Jump resolvers and labels.
#include "jumps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "../platform/plat_window.h"
#include "../base/config.h"
#include "dispatcher.h"
#include "processes.h"
#include "script_error.h"
#include "script_messages.h"
#include "script_thread.h"

namespace {

// Points rec at the start of a script or at a label of it. A failure reports
// through the script error box and leaves the record without a script.
bool PointRecord(ScriptContext& ctx, u16 proc, u16 seen, const char* label)
{
    ProcRecord* rec = ctx.ProcSlots[proc].Rec.get();
    if (!rec) return false;
    SeenNode* node = FindSeen(ctx, seen);
    // Both are set before the check, so after a failure the record names the script that was asked
    // for while its Node is null.
    rec->Seen = seen;
    rec->Node = node;
    char msg[kMessageBufSize];
    if (!node || !node->HasData()) {
        rec->Node = nullptr;
        FormatMessage(msg, MsgJumpSeenMissing, seen);
        ScriptErrorBox(&ctx, msg);
        return false;
    }
    if (!label) {
        rec->Pc = node->CodeStart;
    } else {
        const SeenLabel* l = FindLabel(*node, label);
        if (!l) {
            rec->Node = nullptr;
            FormatMessage(msg, MsgJumpLabelMissing, seen, label);
            ScriptErrorBox(&ctx, msg);
            return false;
        }
        // Node has to be set by now: SetCodePc measures the offset from that node's CodeStart and
        // limits it by its Size.
        SetCodePc(*rec, l->CodeOffset);
    }
    // Reached only once the target is resolved; the failure paths return earlier and leave the
    // record's other state as it was.
    ProcRecordReset(*rec);
    // The window procedure reads the main process's DispWait from here.
    if (proc == 0) DispWaitActive = 0;
    if (ctx.DebugOn && proc == 0) {
        rec->DebugMarker = -1;
        SetDebugSeenTitle(*rec);
    }
    return true;
}

bool JumpOrEnd(ScriptContext& ctx, u16 seen, const char* label)
{
    // The current process has nothing left to run after a failure, so the engine ends; a process
    // without a record ends it too, though without an error box.
    if (PointRecord(ctx, ctx.CurProc, seen, label)) return true;
    EndEngine(ctx, true);
    return false;
}

} // namespace

bool JumpSeen(ScriptContext& ctx, u16 seen) { return JumpOrEnd(ctx, seen, nullptr); }
bool JumpSeenLabel(ScriptContext& ctx, u16 seen, const char* label) { return JumpOrEnd(ctx, seen, label); }
bool SubProcSeen(ScriptContext& ctx, u16 proc, u16 seen) { return PointRecord(ctx, proc, seen, nullptr); }
bool SubProcSeenLabel(ScriptContext& ctx, u16 proc, u16 seen, const char* label)
{
    return PointRecord(ctx, proc, seen, label);
}

bool JumpScriptLabel(ScriptContext& ctx, u16 seen, const char* label)
{
    // The label must not be null here, since its first byte is read. An empty one has to become a
    // plain script jump, because PointRecord takes only null as the script's start and would look
    // up "" as a name.
    return label[0] ? JumpSeenLabel(ctx, seen, label) : JumpSeen(ctx, seen);
}

const SeenLabel* FindLabel(const SeenNode& node, const char* name)
{
    for (const SeenLabel& l : node.Labels)
        if (l.Name == name) return &l;
    return nullptr;
}

const SeenLabel* LabelAtField(const SeenNode& node, u32 fieldOffset)
{
    // The binary search relies on Labels being sorted by FieldOffset. It finds the first label at
    // or after the offset, so equality is tested next: with fields at 10 and 30, asking for 20
    // lands on 30 and gives null.
    auto it = std::lower_bound(node.Labels.begin(), node.Labels.end(), fieldOffset,
                               [](const SeenLabel& l, u32 f) { return l.FieldOffset < f; });
    return it != node.Labels.end() && it->FieldOffset == fieldOffset ? &*it : nullptr;
}

void SetCodePc(ProcRecord& rec, u32 codeOffset)
{
    u32 size = rec.Node ? rec.Node->Size : 0;
    // Summed in 64 bits because a wrapped sum could pass as a valid place: CodeStart 100 plus
    // 0xFFFFFFF0 would come out as 84 in 32 bits. Without a node both size and Pc are 0.
    u64 target = u64(rec.Node ? rec.Node->CodeStart : 0) + codeOffset;
    rec.Pc = target < size ? static_cast<u32>(target) : size;
}

void SetDebugSeenTitle(const ProcRecord& rec)
{
    char title[kNameField + 64];
    if (rec.DebugMarker != -1)
        std::snprintf(title, sizeof title, "%s  [Seen%04d (%d)]", SysConfig.GameTitle, rec.Seen, rec.DebugMarker);
    else
        std::snprintf(title, sizeof title, "%s  [Seen%04d]", SysConfig.GameTitle, rec.Seen);
    PlatSetMainWindowTitle(title);
}
