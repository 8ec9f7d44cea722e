// The debug family: DebugIF{, a block that runs only in debug mode;
// DebugMessage, a box and a clipboard copy for the developer; GetSysModeNo.
#include "../clipboard_copy.h"
#include "../trace.h"
#include "../../platform/plat_window.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../dispatcher.h"
#include "../jumps.h"
#include "../operands.h"
#include "../script_error.h"
#include "commands.h"

namespace {

constexpr const char* kDebugMessageCaption = "DebugMessage";

} // namespace

void CmdDebugIf(ScriptContext& ctx)
{
    if (ctx.DebugOn) TraceAppendOffset(static_cast<i32>(ctx.Cmd.OpcodePc));
    u32 end = ReadRawU32(ctx);
    if (ArgsBad(ctx)) return;
    ProcRecord& rec = *ctx.ProcSlots[ctx.CurProc].Rec;
    if (ctx.DebugOn) {
        rec.IfState = 0;
        return;
    }
    // Skipped as a false if{ is, so that a following else{ runs. (The skip's
    // block end is not traced: outside debug mode nothing is.)
    SetCodePc(rec, end);
    rec.IfState = 1;
}

void CmdDebugMessage(ScriptContext& ctx)
{
    char text[kNameField];
    ReadArgStr(ctx, text, sizeof text);
    if (ArgsBad(ctx) || !ctx.DebugOn) return;
    CopyDebugMessage(nullptr);
    PlatShowMainWindow(PlatShow::Show);
    SendWindowCommand(kReqShowCursor);
    ScriptModalBox(text, PlatBoxKind::Ok, IDOK, kDebugMessageCaption);
    SendWindowCommand(kReqHideCursor);
    // Nothing pressed while the box was open acts on the script.
    ClearKeysAndClicks(true);
}

void CmdGetSysModeNo(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = static_cast<i32>(SysConfig.SysModeNo);
}
