// System commands: the display mode, the end of the game (with or without
// the exit question), the marks of game-end handler calls, the layer ranges,
// the background colour, the frame rate, and the current script and the
// reason for closing. The two resets are in system_reset.cpp.
#include "../../gfx/compositor.h"
#include "../../platform/plat_window.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../../base/window_state.h"
#include "../choice.h"
#include "../dispatcher.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../script_state.h"
#include "commands.h"

namespace {

constexpr u32 kMsPerSecond = 1000;

} // namespace

void CmdSetDisplay(ScriptContext& ctx)
{
    i32 mode = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (PlatMainWindowExists()) PlatRunOnMainThread([mode] { CallApplyScriptDisplay(mode); });
}

void CmdGameEnd(ScriptContext& ctx)
{
    i32 ask = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (ask == 0 || AskExitQuestion(ctx, true)) EndEngine(ctx, false);
}

void CmdSetGameEndCall(ScriptContext& ctx)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (on != 0) {
        GameEndCallDepth.fetch_add(1);
        ClearClicks(true);
        SelWaiting = 0;
        ctx.SelEXActive = 0;
        return;
    }
    u32 depth = GameEndCallDepth.load();
    if (depth > 0) GameEndCallDepth = depth - 1;
    ClearKeysAndClicks(true);
}

void CmdObjStock(ScriptContext& ctx)
{
    i32 v[6];
    for (i32& x : v) x = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    bool ok;
    {
        CsHold render(RenderLock);
        ok = SetObjStock(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    if (ok) return;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgObjStockRanges);
    ScriptErrorBox(&ctx, msg);
}

void CmdSetColorBG(ScriptContext& ctx)
{
    i32 r = ReadArgInt(ctx);
    i32 g = ReadArgInt(ctx);
    i32 b = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold render(RenderLock);
    OpenDrawingBatch();
    SetBgColor(static_cast<u8>(r), static_cast<u8>(g), static_cast<u8>(b));
}

void CmdSetDispFPS(ScriptContext& ctx)
{
    u32 fps = static_cast<u32>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    TheCompositor.DispFrameMs = fps == 0 ? 0 : kMsPerSecond / fps;
}

void CmdGetScriptNo(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = ctx.ProcSlots[ctx.CurProc].Rec->Seen;
}

void CmdGetGameEndMode(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = GameEndMode.load();
}
