// Button commands: rectangle and layer buttons, the chain, selection and
// release, stopping button input, the pushed sets and the click settings.
#include <cstring>

#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/input.h"
#include "../../base/locks.h"
#include "../buttons.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

const CpText MsgButtonRange{"指定ボタン番号が範囲外です"};
const CpText MsgChainTooLong{"ボタンチェーンの登録数がボタンの数より多いです"};
const CpText MsgButtonStackEmpty{"ボタンスタックにデータが無いのに「ButtonPop」が実行されました"};

void Report(ScriptContext& ctx, const CpText& text) { ScriptErrorBox(&ctx, text.Cp()); }

bool ButtonInRange(i32 b) { return b >= 0 && u32(b) < Buttons.size(); }

// The operands every button definition shares after its shape.
struct ButtonTargets {
    u16 HoverProc = 0;
    u8 ClickMode = 0;
    // -1 is the default for the three scripts, and the labels start out empty.
    i32 ClickSeen = -1, HoverSeen = -1, LeaveSeen = -1;
    char ClickLabel[kNameField] = {}, HoverLabel[kNameField] = {}, LeaveLabel[kNameField] = {};
    u32 Value = 0;
};

// The reads follow the order of the operands in the script, so they can't be rearranged. HoverProc
// is not among them because it stands before the shape and the callers read it. Callers test
// ArgsBad afterwards, before using any of the values.
void ReadTargets(ScriptContext& ctx, ButtonTargets& t)
{
    t.ClickMode = u8(ReadArgInt(ctx));
    t.ClickSeen = ReadArgInt(ctx);
    ReadArgStr(ctx, t.ClickLabel);
    t.HoverSeen = ReadArgInt(ctx);
    ReadArgStr(ctx, t.HoverLabel);
    t.LeaveSeen = ReadArgInt(ctx);
    ReadArgStr(ctx, t.LeaveLabel);
    t.Value = u32(ReadArgInt(ctx));
}

// Fills button b (inactive while it is filled) for the running process and
// makes it active with its kind. Under InputLock.
void DefineButton(ScriptContext& ctx, u32 b, u8 kind, const ButtonTargets& t, u16 layer, const Rect& area)
{
    ButtonRec& rec = Buttons[b];
    // Remembered before Kind is cleared, so that redefining an active button does not count it
    // twice: with ButtonCount 4, redefining an active one leaves 4 and defining an inactive one
    // gives 5.
    bool wasActive = rec.Kind != kButtonInactive;
    rec.Kind = kButtonInactive;
    rec.OwnerProc = ctx.CurProc;
    rec.HoverProc = t.HoverProc;
    rec.Layer = layer;
    rec.Area = area;
    rec.ClickMode = t.ClickMode;
    rec.ClickSeen = t.ClickSeen;
    CopyCp932(rec.ClickLabel, kNameField, t.ClickLabel, kNameField);
    rec.HoverSeen = t.HoverSeen;
    CopyCp932(rec.HoverLabel, kNameField, t.HoverLabel, kNameField);
    rec.LeaveSeen = t.LeaveSeen;
    CopyCp932(rec.LeaveLabel, kNameField, t.LeaveLabel, kNameField);
    rec.Value = t.Value;
    if (!wasActive) ButtonCount = ButtonCount.load() + 1;
    // Kind is written after all other fields, so a record with an active kind is completely
    // filled.
    rec.Kind = kind;
    ForceHoverTest();
    NoteButtonChange();
}

// Every button inactive, HoverNo -1 and a new hit test forced.
void DeactivateAll()
{
    // Only Kind is cleared; labels, area and value stay in the records. The chain is left alone
    // too, so ReleaseAll empties it itself.
    for (ButtonRec& b : Buttons) b.Kind = kButtonInactive;
    ButtonCount = 0;
    HoverNo = -1;
    ForceHoverTest();
}

// The hover leaves the shown button: its leave label runs now.
void LeaveShownButton(ScriptContext& ctx)
{
    if (ShownHoverNo.load() == -1) return;
    // Cleared before the display is switched, so that the switch finds no button hovered. If no
    // button is shown, the early return leaves HoverNo unchanged.
    HoverNo = -1;
    SwitchButtonDisplay(ctx, 0);
}

// With noReset the shown number is dropped together with the hover, so LeaveShownButton, for one,
// later finds nothing to leave. Without it ShownHoverNo keeps the button that was displayed.
void ReleaseOne(ScriptContext& ctx, bool noReset)
{
    i32 b = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold hold(InputLock);
    // A number outside the table releases nothing but still drops the hover before it is reported.
    if (!ButtonInRange(b)) {
        HoverNo = -1;
        if (noReset) ShownHoverNo = -1;
        NoteButtonChange();
        Report(ctx, MsgButtonRange);
        return;
    }
    ButtonRec& rec = Buttons[u32(b)];
    // Releasing a button that is already inactive must not lower ButtonCount again.
    if (rec.Kind != kButtonInactive) {
        rec.Kind = kButtonInactive;
        ButtonCount = ButtonCount.load() - 1;
    }
    // Releasing a button other than the hovered one leaves the hover alone and forces no new hit
    // test.
    if (HoverNo.load() == b) {
        HoverNo = -1;
        if (noReset) ShownHoverNo = -1;
        ForceHoverTest();
    }
    NoteButtonChange();
}

void ReleaseAll(bool noReset)
{
    CsHold hold(InputLock);
    DeactivateAll();
    ChainCount = 0;
    if (noReset) ShownHoverNo = -1;
    NoteButtonChange();
}

void Stop(ScriptContext& ctx, bool noReset)
{
    i32 on = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold hold(InputLock);
    // Any nonzero operand stops the input and 0 lets it run again. The hover is dropped in both
    // directions, and the forced test looks for it anew.
    CurButtonSet.Stopped = on != 0 ? 1 : 0;
    HoverNo = -1;
    if (noReset) ShownHoverNo = -1;
    ForceHoverTest();
    NoteButtonChange();
}

} // namespace

void CmdSetButtonRect(ScriptContext& ctx)
{
    i32 b = ReadArgInt(ctx);
    ButtonTargets t;
    t.HoverProc = u16(ReadArgInt(ctx));
    Rect area;
    area.left = ReadArgInt(ctx);
    area.top = ReadArgInt(ctx);
    area.right = ReadArgInt(ctx);
    area.bottom = ReadArgInt(ctx);
    ReadTargets(ctx, t);
    if (ArgsBad(ctx)) return;
    if (!ButtonInRange(b)) return Report(ctx, MsgButtonRange);
    CsHold hold(InputLock);
    DefineButton(ctx, u32(b), kButtonRect, t, 0, area);
}

void CmdSetButtonOBJ(ScriptContext& ctx)
{
    i32 b = ReadArgInt(ctx);
    ButtonTargets t;
    t.HoverProc = u16(ReadArgInt(ctx));
    u16 layer = LayerOperand(ReadArgInt(ctx));
    ReadTargets(ctx, t);
    if (ArgsBad(ctx)) return;
    if (!ButtonInRange(b)) return Report(ctx, MsgButtonRange);
    // Range and layer are checked before InputLock is taken, so a refused definition leaves the
    // existing button as it was.
    if (!CheckLayer(ctx, layer)) return;
    CsHold hold(InputLock);
    DefineButton(ctx, u32(b), kButtonLayer, t, layer, Rect{});
}

void CmdSetButtonOrgData(ScriptContext& ctx)
{
    i32 b = ReadArgInt(ctx);
    i32 value = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (!ButtonInRange(b)) return Report(ctx, MsgButtonRange);
    CsHold hold(InputLock);
    // Changes the value alone and works on an inactive button as well, but a later definition of
    // the button overwrites it.
    Buttons[u32(b)].Value = u32(value);
}

void CmdSetButtonChain(ScriptContext& ctx)
{
    // The whole list is read; entries outside the table are left out and
    // only the first ButtonKazu of the others kept.
    std::vector<u32> chain;
    bool tooLong = false;
    while (HasMoreArgs(ctx) && !ctx.Cmd.ArgFatal) {
        i32 b = ReadArgInt(ctx);
        // A bad operand does not end the loop unless it is fatal; the rest is still read, and then
        // the check after the loop drops the whole list, leaving the old chain in place.
        if (ArgsBad(ctx)) continue;
        if (!ButtonInRange(b)) {
            Report(ctx, MsgButtonRange);
            continue;
        }
        // With three buttons, the operands 0, 9, 2, 1, 0 report the 9, keep 0, 2, 1 and set
        // tooLong at the last 0. Repeated numbers are not filtered. The limit also bounds the copy
        // into ButtonChain, which must have room for as many entries as Buttons.
        if (chain.size() < Buttons.size()) chain.push_back(u32(b));
        else tooLong = true;
    }
    if (ArgsBad(ctx)) return;
    if (tooLong) Report(ctx, MsgChainTooLong);
    CsHold hold(InputLock);
    for (size_t i = 0; i < chain.size(); ++i) ButtonChain[i] = chain[i];
    // The new chain replaces the old one, and an empty list leaves no chain. Entries beyond the
    // count keep old numbers, so readers must stop at ChainCount.
    ChainCount = u32(chain.size());
}

void CmdReleaseButtonChain(ScriptContext&)
{
    CsHold hold(InputLock);
    ChainCount = 0;
}

void CmdSelectButton(ScriptContext& ctx)
{
    i32 b = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    CsHold hold(InputLock);
    // -1 is accepted and means no selection. Whether the chosen button is active is not checked
    // here.
    if (b != -1 && !ButtonInRange(b)) {
        HoverNo = -1;
        NoteButtonChange();
        return Report(ctx, MsgButtonRange);
    }
    HoverNo = b;
    NoteButtonChange();
}

void CmdReleaseButton(ScriptContext& ctx) { ReleaseOne(ctx, false); }
void CmdReleaseButtonNoReset(ScriptContext& ctx) { ReleaseOne(ctx, true); }
void CmdReleaseButtonAll(ScriptContext&) { ReleaseAll(false); }
void CmdReleaseButtonAllNoReset(ScriptContext&) { ReleaseAll(true); }
void CmdStopButton(ScriptContext& ctx) { Stop(ctx, false); }
void CmdStopButtonNoReset(ScriptContext& ctx) { Stop(ctx, true); }

void CmdButtonPush(ScriptContext& ctx)
{
    CsHold hold(InputLock);
    // Comes first because the shown button's record is wiped further down, after the set has been
    // copied.
    LeaveShownButton(ctx);
    ButtonStack.emplace_back();
    CopyButtonSet(ButtonStack.back());
    for (ButtonRec& b : Buttons) b = ButtonRec{};
    for (u32& e : ButtonChain) e = 0;
    ButtonCount = 0;
    ChainCount = 0;
    CurButtonSet.SelDepth = 0;
    HoverNo = -1;
    ForceHoverTest();
    NoteButtonChange();
}

void CmdButtonPop(ScriptContext& ctx)
{
    CsHold hold(InputLock);
    LeaveShownButton(ctx);
    // The current buttons are dropped before the stack is looked at, so a pop from an empty stack
    // still leaves every button inactive.
    DeactivateAll();
    NoteButtonChange();
    if (ButtonStack.empty()) return Report(ctx, MsgButtonStackEmpty);
    // The set comes back with its hover; the button under the cursor is
    // found again by the next hit test.
    HoverNo = ButtonStack.back().Head.HoverNo;
    // The set is read in place from the stack, so it must be taken before pop_back destroys it.
    TakeButtonSet(ButtonStack.back());
    ButtonStack.pop_back();
}

void CmdReleaseButtonStack(ScriptContext&)
{
    // Only the saved sets go; the buttons now in use stay. A ButtonPop after this reports the
    // empty stack.
    CsHold hold(InputLock);
    ButtonStack.clear();
}

void CmdSetButtonUpDown(ScriptContext& ctx)
{
    i32 mode = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    ClickOnRelease = u8(mode);
}

void CmdButtonInputOneLock(ScriptContext&) { InputOneLock = 1; }
