// Frame-table animation: a layer's table of CG buffers, each shown for its
// time, filled entry by entry, emptied, rewound, and played once or looping
// by the frame-sequence player. A table past its 1000 entries takes nothing
// more.
#include <thread>

#include "../../gfx/compositor.h"
#include "../../base/locks.h"
#include "../cg_links.h"
#include "../frame_table.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// The entry operands, read and checked: the layer, the CG buffer and that
// it holds a picture. False when the command is to be skipped.
bool CheckEntry(ScriptContext& ctx, u16 layer, u16 slot)
{
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !CheckCgSlot(ctx, slot)) return false;
    bool empty;
    {
        CsHold render(RenderLock);
        empty = !CgSlotAt(slot).Cg.Block;
    }
    if (!empty) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgCgbEmpty, int(slot));
    ScriptErrorBox(&ctx, msg);
    return false;
}

// Writes entry i and counts one more entry, the count kept within the
// table. Under RenderLock.
void PutEntry(ObjHalf& h, u32 i, u16 slot, u32 ms, u8 flag)
{
    if (i >= kFrameTableSize) return;
    h.FrameTable[i] = AniFrameEntry{ms, slot, flag, 0};
    if (h.FrameCount < kFrameTableSize) ++h.FrameCount;
}

} // namespace

void CmdSetAniPat(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u16 slot = CgSlotOperand(ReadArgInt(ctx));
    u32 ms = u32(ReadArgInt(ctx));
    u8 flag = u8(ReadArgInt(ctx));
    if (!CheckEntry(ctx, layer, slot)) return;
    CsHold render(RenderLock);
    ObjHalf& h = PatternHalf(LayerAt(layer));
    PutEntry(h, h.FrameCount, slot, ms, flag);
}

void CmdSetAniPatEx(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u16 index = u16(ReadArgInt(ctx));
    u16 slot = CgSlotOperand(ReadArgInt(ctx));
    u32 ms = u32(ReadArgInt(ctx));
    u8 flag = u8(ReadArgInt(ctx));
    if (!CheckEntry(ctx, layer, slot)) return;
    CsHold render(RenderLock);
    PutEntry(PatternHalf(LayerAt(layer)), index, slot, ms, flag);
}

void CmdReleaseAniPat(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjHalf& h = PatternHalf(LayerAt(layer));
    h.AniPlayMode = 0;
    h.FrameCount = 0;
    h.AniFrame = 0;
    h.AniWrapped = 0;
}

void CmdInitAni(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    CsHold render(RenderLock);
    ObjLayer& l = LayerAt(layer);
    ObjHalf& h = PatternHalf(l);
    h.AniFrame = 0;
    h.AniWrapped = 0;
    if (h.FrameCount == 0) return;
    OpenDrawingBatch();
    l.Dirty = 1;
    RedrawHalf(h);
    LinkFrameEntry(h, 0, &h == &l.Half[1] && !HalfHasPicture(h));
}

void CmdSetAniPlay(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    u8 mode = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer)) return;
    {
        CsHold render(RenderLock);
        OpenDrawingBatch();
        ObjLayer& l = LayerAt(layer);
        l.Dirty = 1;
        if (!LayerHasPicture(l) && l.Half[1].FrameCount != 0) LinkFrameEntry(l.Half[1], 0, true);
        ObjHalf& h = HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
        bool start = h.AniPlayMode == 0 && mode != 0;
        h.AniPlayMode = mode;
        if (start) {
            // An animation file playing in the state ends.
            h.AniMoveMode = 0;
            LaunchAniPlay(layer);
        }
    }
    std::this_thread::yield();
}
