// Text-input boxes and the font list: each command fills a request block
// and sends it to the main window, which opens or closes the window while
// the script thread waits; opening shows the cursor, closing hides it again.
// The texts reach the variables between scheduling passes.
#include "../../platform/plat_window.h"
#include "../../base/config.h"
#include "../../base/text_boxes.h"
#include "../../base/window_state.h"
#include "../dispatcher.h"
#include "../operands.h"
#include "../script_context.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// Sends an open request with its block, then shows the cursor.
void SendOpen(uintptr_t id, const void* block)
{
    if (PlatMainWindowExists()) PlatSendMessage(WM_COMMAND, id, reinterpret_cast<intptr_t>(block));
    SendWindowCommand(kReqShowCursor);
}

// The place (left, top, right, bottom), the size and the bold flag every
// open command begins with (after a box number).
template <class Request> void ReadPlace(ScriptContext& ctx, Request& r)
{
    r.Place.left = ReadArgInt(ctx);
    r.Place.top = ReadArgInt(ctx);
    r.Place.right = ReadArgInt(ctx);
    r.Place.bottom = ReadArgInt(ctx);
    r.Size = ReadArgInt(ctx);
    r.Bold = ReadArgInt(ctx);
}

template <class Request> void ReadVariable(ScriptContext& ctx, Request& r)
{
    r.Buffer = ReadArgStrRef(ctx);
    r.BufferSize = kStrVarSize;
}

bool BoxInRange(ScriptContext& ctx, i32 box)
{
    if (box >= 0 && static_cast<u32>(box) < SysConfig.TextBoxKazu) return true;
    ScriptErrorBox(&ctx, MsgTextBoxRange.Cp());
    return false;
}

// Red, green and blue operands, each taken as a byte, red in the low byte.
u32 ReadColour(ScriptContext& ctx)
{
    u32 r = static_cast<u8>(ReadArgInt(ctx)), g = static_cast<u8>(ReadArgInt(ctx)), b = static_cast<u8>(ReadArgInt(ctx));
    return r | (g << 8) | (b << 16);
}

} // namespace

void CmdSetTextBox(ScriptContext& ctx)
{
    TextBoxRequest r;
    r.Box = ReadArgInt(ctx);
    ReadPlace(ctx, r);
    ReadVariable(ctx, r);
    if (ArgsBad(ctx) || !BoxInRange(ctx, r.Box)) return;
    SendOpen(kReqOpenEditBox, &r);
}

void CmdSetTextBoxEx(ScriptContext& ctx)
{
    TextBoxRequest r;
    r.Box = ReadArgInt(ctx);
    ReadPlace(ctx, r);
    r.TextColour = ReadColour(ctx);
    r.BackColour = ReadColour(ctx);
    ReadArgStr(ctx, r.Face, sizeof r.Face);
    ReadVariable(ctx, r);
    r.Limit = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !BoxInRange(ctx, r.Box)) return;
    SendOpen(kReqOpenRichBox, &r);
}

void CmdReleaseTextBox(ScriptContext& ctx)
{
    i32 box = ReadArgInt(ctx);
    if (ArgsBad(ctx) || !BoxInRange(ctx, box)) return;
    if (PlatMainWindowExists()) PlatSendMessage(WM_COMMAND, kReqCloseTextBox, box);
    SendWindowCommand(kReqHideCursor);
}

void CmdSetFontBox(ScriptContext& ctx)
{
    FontListRequest r;
    ReadPlace(ctx, r);
    ReadVariable(ctx, r);
    if (ArgsBad(ctx)) return;
    CopyCp932(r.Face, sizeof r.Face, ctx.FontFaceName, sizeof ctx.FontFaceName);
    SendOpen(kReqOpenFontList, &r);
}

void CmdReleaseFontBox(ScriptContext&)
{
    SendWindowCommand(kReqCloseFontList);
    SendWindowCommand(kReqHideCursor);
}
