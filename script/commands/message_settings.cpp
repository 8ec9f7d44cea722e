// Message window styles and settings: the style, the window's visibility
// state, insertion slots, fonts and line advance, text speed, colours, the
// background and frame colours, the page and glyph fades, the icon layers
// and the text shadow.
#include <utility>

#include "../../gfx/compositor.h"
#include "../../gfx/text_font.h"
#include "../../gfx/wait_icon.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../choice.h"
#include "../frame_table.h"
#include "../layer_rules.h"
#include "../msg_window.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../variables.h"
#include "commands.h"

namespace {

// Handles the script's message window commands: operands are read in script order, checked with
// ArgsBad, and only then stored or applied. Many settings are plain fields of the ScriptContext.
// Others are globals or layer pictures, and code here that repaints or swaps pictures holds
// RenderLock and marks the layer Dirty so the change is drawn. Colours arrive as red, green, blue
// and are kept as blue, green, red. Two sets of text drawers and off-screen text pictures stand
// side by side, and the shadow command exchanges them together.
const CpText MsgInsStrNoError("「SetInsStrNo()」でエラー");

// Does not check the operands itself: callers may read further ones first, but must test ArgsBad
// before using rgb.
void ReadColour(ScriptContext& ctx, i32 rgb[3])
{
    for (int i = 0; i < 3; ++i) rgb[i] = ReadArgInt(ctx);
}

// Reverses the order and keeps the low byte of each part: 255, 128, 0 is stored as 0, 128, 255,
// and a part of 256 becomes 0.
void StoreColour(u8 bgr[3], const i32 rgb[3])
{
    bgr[0] = u8(rgb[2]);
    bgr[1] = u8(rgb[1]);
    bgr[2] = u8(rgb[0]);
}

// Runs the pass under RenderLock; callers store the new state first, so that the pass works from
// it. CmdMsgWndShow is the caller that turns koeRule on.
void VisibilityPass(ScriptContext& ctx, bool koeRule)
{
    CsHold render(RenderLock);
    MsgWndVisibilityPass(ctx, koeRule);
}

// Fills a background layer's shown picture with the window's colour.
void RecolourBackground(ScriptContext& ctx, u8 part)
{
    // The caller holds RenderLock and has stored the new colour in ctx. Without a layer or a
    // picture nothing is painted, but the colour stays in ctx.
    ObjLayer* l = MsgWndLayer(part);
    if (!l || !HalfHasPicture(l->Half[0])) return;
    FillCgRect(&l->Half[0].Cg, &l->Half[0].SrcRect, ColourWord(ctx.WndBgColor));
    l->Half[0].Opacity = ctx.WndBgAlpha;
    l->Dirty = 1;
}

// The icon's first frame linked into a state that has a frame table, at
// the picture's size; an empty CG buffer changes nothing.
void LinkFirstFrame(ObjHalf& h)
{
    // Reads entry 0 unconditionally, so callers test FrameCount first. The slot number is checked
    // against the table before it is used as an index.
    u16 slot = h.FrameTable[0].CgSlotNo;
    if (slot >= TheCompositor.CgTable.size() || !TheCompositor.CgTable[slot].Cg.Block) return;
    LinkFrameEntry(h, 0, true);
}

// Both drawers get the advance because CmdTxtShadow swaps them; with one left out, the line
// spacing would change with the shadow.
void SetLineAdvance(ScriptContext& ctx, u16 advance)
{
    ctx.MsgLineAdvance = advance;
    TextDrawSetKaigyou(ctx.MsgTextDraw, advance);
    TextDrawSetKaigyou(ctx.MsgTextDrawAlt, advance);
}

// Swaps an off-screen copy with the text picture a layer shows.
void SwapWithLayer(CgBuffer& twin, u8 part)
{
    // The second half is taken when it has a picture, otherwise the first. The buffers are
    // exchanged, not copied, so the twin afterwards holds what the layer showed.
    ObjLayer* l = MsgWndLayer(part);
    if (!twin.Block || !l) return;
    ObjHalf& h = HalfHasPicture(l->Half[1]) ? l->Half[1] : l->Half[0];
    std::swap(twin, h.Cg);
    l->Dirty = 1;
}

} // namespace

void CmdSelectMsgWnd(ScriptContext& ctx)
{
    u8 style = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx) || style >= kStyleCount) return;
    const MsgWndRec& old = CurMsgWnd(ctx);
    // The old text size is copied before MsgWndNo changes, so BuildMsgWndStyle gets it along with
    // the new number.
    u16 oldW = old.TextW, oldH = old.TextH;
    ctx.MsgWndNo = style;
    BuildMsgWndStyle(ctx, oldW, oldH);
}

void CmdSetMsgWndMode(ScriptContext& ctx)
{
    u8 mode = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    // 0 and 2 are kept and any other byte counts as 1, so 5 gives 1. The operand was cut to a byte
    // first, so 256 gives 0.
    MsgWndMode = mode == 0 ? 0 : (mode == 2 ? 2 : 1);
    VisibilityPass(ctx, false);
}

void CmdMsgWndShow(ScriptContext& ctx)
{
    i32 mode = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // The operand matters only while MsgWndMode is not 0: 0 closes, 1 hides, anything else shows.
    // In mode 0 the window is set to shown whatever the script asked.
    if (MsgWndMode.load() != 0) MsgWndHideState = mode == 0 ? kWndClosed : (mode == 1 ? kWndHidden : kWndShown);
    else MsgWndHideState = kWndShown;
    VisibilityPass(ctx, true);
}

void CmdMsgWndObjShow(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    MsgWndObjShown = on != 0 ? 1 : 0;
    VisibilityPass(ctx, false);
}

void CmdCheckMsgWndShow(ScriptContext& ctx)
{
    // The script gets the stored kWnd state, which is not necessarily the operand last given to
    // CmdMsgWndShow.
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = MsgWndHideState.load();
}

void CmdSetInsStrNo(ScriptContext& ctx)
{
    i32 slot = ReadArgInt(ctx);
    u8 kind = 0;
    u32 index = 0;
    u8 ref = ReadArgVarRef(ctx, &kind, &index);
    if (ArgsBad(ctx)) return;
    // The slot is checked before it indexes InsStrTable, and the reference has to be to a string
    // variable; otherwise the table stays as it was.
    if (slot < 0 || u32(slot) >= kInsStrSlots || ref != kVarRefStr) {
        ScriptErrorBox(&ctx, MsgInsStrNoError.Cp());
        return;
    }
    // The reference reader leaves the range to the command: a slot never
    // names a variable outside its store.
    if (!StrVar(kind, index)) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgVarIndexRange, i32(index));
        ScriptErrorBox(&ctx, msg);
        return;
    }
    // The slot records which variable to use, as a store number counted from kVarSI and an index,
    // not the text it holds now.
    ctx.InsStrTable[slot] = InsStrSlot{u8(kind - kVarSI), index};
}

void CmdSetFontNo(ScriptContext& ctx)
{
    u16 font = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx) || font >= kFontCount) return;
    ctx.MsgFontNo = font;
}

void CmdSetFontTypeFace(ScriptContext& ctx)
{
    char face[kNameField];
    ReadArgStr(ctx, face, sizeof face);
    if (ArgsBad(ctx)) return;
    // The name goes into ctx first because the loop below builds the fonts from ctx.FontFaceName.
    CopyCp932(ctx.FontFaceName, sizeof ctx.FontFaceName, face, sizeof face);
    // Entries with height 0 are passed over; the others keep their height, width and weight and
    // change only the face.
    for (GameFontRec& f : SysConfig.GameFontTable)
        if (f.Height != 0) RecreateGameFont(&f.Font, f.Height, f.Width, f.Weight, ctx.FontFaceName);
}

void CmdSetKaigyouToFont(ScriptContext& ctx)
{
    u16 font = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx) || font >= kFontCount) return;
    // Takes the height as it is now and does not select the font; a later CmdSetFontNo leaves the
    // advance alone.
    SetLineAdvance(ctx, u16(SysConfig.GameFontTable[font].Height));
}

void CmdSetKaigyouToPixel(ScriptContext& ctx)
{
    u16 pixels = u16(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    SetLineAdvance(ctx, pixels);
}

void CmdSetTextSpeed(ScriptContext& ctx)
{
    i32 ms = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    ctx.TextSpeed = u32(ms);
}

void CmdTxtKidokuSpeed(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    // Stored as the byte given, not reduced to 0 or 1 as the fade switches are.
    ctx.ReadTextInstant = on;
}

void CmdTxtDefaultColor(ScriptContext& ctx)
{
    i32 rgb[3];
    ReadColour(ctx, rgb);
    if (ArgsBad(ctx)) return;
    StoreColour(ctx.DefaultTextColor, rgb);
}

void CmdTxtColorLock(ScriptContext& ctx)
{
    i32 rgb[3];
    ReadColour(ctx, rgb);
    if (ArgsBad(ctx)) return;
    // The cast turns negative parts into large numbers, so one comparison covers both ends: -1
    // becomes 4294967295 and fails. One part out of range switches the lock off and leaves the
    // locked colour unchanged.
    bool inRange = u32(rgb[0]) <= 255 && u32(rgb[1]) <= 255 && u32(rgb[2]) <= 255;
    ctx.ColorLockOn = inRange ? 1 : 0;
    if (inRange) StoreColour(ctx.ColorLockColor, rgb);
}

void CmdTxtColorON(ScriptContext& ctx)
{
    i32 rgb[3];
    ReadColour(ctx, rgb);
    if (ArgsBad(ctx)) return;
    // Unlike the colour lock there is no range test; StoreColour keeps the low bytes.
    StoreColour(ctx.CurTextColor, rgb);
    ctx.ColorOnSet = 1;
}

void CmdTxtColorOFF(ScriptContext& ctx)
{
    ctx.ColorOnSet = 0;
    // Copied byte for byte without reordering, so SpeakerColor has to be in the same blue, green,
    // red order as CurTextColor.
    for (int i = 0; i < 3; ++i) ctx.CurTextColor[i] = ctx.SpeakerColor[i];
}

void CmdMsgWndBgColor(ScriptContext& ctx)
{
    i32 rgb[3];
    ReadColour(ctx, rgb);
    i32 alpha = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Colour and alpha are stored before the repaint because RecolourBackground takes both from
    // ctx. Backgrounds the style has switched off are not repainted below.
    StoreColour(ctx.WndBgColor, rgb);
    ctx.WndBgAlpha = u8(alpha);
    CsHold render(RenderLock);
    OpenDrawingBatch();
    const MsgWndRec& m = CurMsgWnd(ctx);
    if (m.BgOn) RecolourBackground(ctx, kWndBg);
    if (m.NameBgOn) RecolourBackground(ctx, kNameBg);
    RecolourChoiceRows(ctx);
}

void CmdMsgWndFrameReColor(ScriptContext& ctx)
{
    i32 rgb[3];
    ReadColour(ctx, rgb);
    i32 alpha = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // A local copy: the frame colour goes straight into the pictures and is not kept in ctx,
    // unlike the background colour.
    u8 bgr[3];
    StoreColour(bgr, rgb);
    CsHold render(RenderLock);
    OpenDrawingBatch();
    const u8 frames[2] = {kWndFrame, kNameFrame};
    for (u8 p : frames) {
        ObjLayer* l = MsgWndLayer(p);
        if (!l) continue;
        // The colour is painted into the second half. If that has no picture, ObjLayerToBack is
        // asked for one, and the frame is skipped when there is still none.
        if (!HalfHasPicture(l->Half[1])) ObjLayerToBack(u16(MsgWndLayerNo(p)));
        ObjHalf& h = l->Half[1];
        if (!HalfHasPicture(h)) continue;
        FillCgRect(&h.Cg, &h.SrcRect, ColourWord(bgr));
        h.Opacity = u8(alpha);
        // The half now shows a filled picture, so it is marked as rendered instead of keeping its
        // former slot number.
        h.CgSlotNo = kSlotRendered;
        l->Dirty = 1;
    }
}

void CmdSetTxtChengeFade(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    ctx.PageFadeOn = on != 0 ? 1 : 0;
}

void CmdSetTxtPutFade(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    ctx.GlyphFadeOn = on != 0 ? 1 : 0;
}

void CmdSetClickOBJ(ScriptContext& ctx)
{
    i32 layer = ReadArgInt(ctx);
    i32 mode = ReadArgInt(ctx);
    i32 x = ReadArgInt(ctx);
    i32 y = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // The number is cut to 16 bits, so -1 is kept as 65535.
    ClickObjLayer = u16(layer);
    ClickObjMode = u8(mode);
    ClickObjX = x;
    ClickObjY = y;
    // A layer number outside the array is kept but never used.
    if (u16(layer) >= TheCompositor.LayerCount) return;
    CsHold render(RenderLock);
    ObjLayer& l = LayerAt(u16(layer));
    // When one half has no picture, the other half's first frame is linked. The second test runs
    // after the first link, so a picture just put into Half[1] stops Half[0] from being linked
    // too.
    if (!HalfHasPicture(l.Half[0]) && l.Half[1].FrameCount != 0) LinkFirstFrame(l.Half[1]);
    if (!HalfHasPicture(l.Half[1]) && l.Half[0].FrameCount != 0) LinkFirstFrame(l.Half[0]);
}

void CmdTxtShadow(ScriptContext& ctx)
{
    u8 on = u8(ReadArgInt(ctx));
    // Returning when the state already matches matters because the work below is a toggle: a
    // second run would swap everything back.
    if (ArgsBad(ctx) || on == ctx.MsgTextDraw->ShadowOn) return;
    {
        // The lock covers both swaps and the frame request, so no painter holding it sees one text
        // exchanged without the other. It is released before the wait.
        CsHold render(RenderLock);
        SwapWithLayer(TheCompositor.MsgWndCg[1], kNameText);
        SwapWithLayer(TheCompositor.MsgWndCg[0], kWndText);
        RequestPageFrame();
    }
    WaitFrameCommit();
    // The drawers follow their pictures, so later text is drawn in the variant now on screen.
    std::swap(ctx.MsgTextDraw, ctx.MsgTextDrawAlt);
    std::swap(ctx.NameTextDraw, ctx.NameTextDrawAlt);
}

void CmdSetKoeRepeatOBJ(ScriptContext& ctx)
{
    i32 layer = ReadArgInt(ctx);
    i32 button = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    // Both numbers are stored as given, without a range check here.
    KoeRepeatObj = layer;
    KoeRepeatBtn = button;
}
