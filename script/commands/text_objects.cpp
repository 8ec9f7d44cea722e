// Text object commands: a text or a number made into a fresh picture, of a
// layer (TextOBJ, TextOBJEx, NumOBJ) or of a CG buffer (TextCGB, TextCGBEx,
// NumCGB), whose linked layers then show the new picture. The text is drawn
// unit by unit by the text drawer, the number from a strip of digit glyphs;
// the result shows at the next Disp.
#include <cstring>

#include "../../gfx/compositor.h"
#include "../../gfx/number_cg.h"
#include "../../gfx/text_draw.h"
#include "../../gfx/text_font.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../cg_links.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../text_object.h"
#include "commands.h"

namespace {

const CpText MsgTextOverflow("画像文字の溢れ　『%s』");

// The operands after the target of TextOBJ and TextCGB, or of TextOBJEx and
// TextCGBEx (a font number in place of the font and shadow, and a string
// that is read and not used).
struct TextOperands {
    u16 W = 0, H = 0;
    u8 Rules = 0;
    u8 Colour[3] = {}; // B, G, R
    GameFontRec Style;
    char Face[kNameField] = {};
    char Text[kStrVarSize + kNameField] = {};
    bool GameFont = false; // Style is a game font's
    bool Refused = false;  // a font number outside the table
};

void ReadColour(ScriptContext& ctx, u8 out[3])
{
    out[2] = u8(ReadArgInt(ctx));
    out[1] = u8(ReadArgInt(ctx));
    out[0] = u8(ReadArgInt(ctx));
}

void ReadTextOperands(ScriptContext& ctx, bool gameFont, TextOperands& t)
{
    t.W = u16(ReadArgInt(ctx));
    t.H = u16(ReadArgInt(ctx));
    t.Rules = u8(ReadArgInt(ctx));
    if (gameFont) {
        u16 font = u16(ReadArgInt(ctx));
        ReadColour(ctx, t.Colour);
        char unused[kNameField];
        ReadArgStr(ctx, unused, sizeof unused);
        t.GameFont = true;
        // A font outside the table changes nothing.
        if (font < kFontCount) t.Style = SysConfig.GameFontTable[font];
        else t.Refused = true;
    } else {
        ReadColour(ctx, t.Colour);
        t.Style.Height = ReadArgInt(ctx);
        t.Style.Width = ReadArgInt(ctx);
        t.Style.Weight = ReadArgInt(ctx);
        t.Style.ShadowX = ReadArgInt(ctx);
        t.Style.ShadowY = ReadArgInt(ctx);
        t.Style.ShadowAlpha = u8(ReadArgInt(ctx));
        ReadColour(ctx, t.Style.ShadowColor);
        ReadArgStr(ctx, t.Face, sizeof t.Face);
    }
    ReadArgStr(ctx, t.Text, sizeof t.Text);
}

// The font of the command, made for it unless it is a game font's.
struct CommandFont {
    explicit CommandFont(TextOperands& t) : Own(!t.GameFont)
    {
        if (Own) t.Style.Font = CreateGameFont(t.Style.Height, t.Style.Width, t.Style.Weight, t.Face);
        Font = static_cast<GameFont*>(t.Style.Font);
    }
    ~CommandFont()
    {
        if (Own) DeleteGameFont(Font);
    }
    CommandFont(const CommandFont&) = delete;
    CommandFont& operator=(const CommandFont&) = delete;
    bool Own;
    GameFont* Font;
};

// A text cut at its picture's edge is reported once for the command.
void ReportOverflow(ScriptContext& ctx, bool cut, const char* text)
{
    if (!cut) return;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgTextOverflow, text);
    ScriptErrorBox(&ctx, msg);
}

void TextIntoLayer(ScriptContext& ctx, bool gameFont)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    TextOperands t;
    ReadTextOperands(ctx, gameFont, t);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || t.Refused) return;
    CommandFont font(t);
    bool cut = DrawTextObject(layer, t.W, t.H, t.Rules, t.Colour, t.Style, t.Text);
    ReportOverflow(ctx, cut, t.Text);
}

// The picture of a CG buffer replaced by a new one: the layers linked to
// it are marked before and show the new one after. Under RenderLock.
void ReplaceSlotPicture(u16 slot, CgBuffer& fresh)
{
    CgSlot& s = CgSlotAt(slot);
    SlotLinkList links = MarkSlotLinks(slot);
    ReleaseCgBuffer(&s.Cg);
    s.Cg = fresh;
    fresh = CgBuffer{};
    s.Name[0] = 0;
    RefreshSlotLinks(links, slot);
}

void TextIntoSlot(ScriptContext& ctx, bool gameFont)
{
    u16 slot = CgSlotOperand(ReadArgInt(ctx));
    TextOperands t;
    ReadTextOperands(ctx, gameFont, t);
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, slot) || t.Refused) return;
    CommandFont font(t);
    bool cut = false;
    {
        CsHold render(RenderLock);
        CgBuffer fresh;
        if (!CreateBlankCg(&fresh, t.W, t.H, true)) return;
        FillCgMask(&fresh, 0);
        cut = DrawTextUnits(&fresh, t.W, t.H, t.Rules, t.Colour, t.Style, t.Text);
        ReplaceSlotPicture(slot, fresh);
    }
    ReportOverflow(ctx, cut, t.Text);
}

struct NumberOperands {
    u16 Strip = 0;
    u8 Kind = 0, Zeros = 0, Digits = 0;
    i32 Value = 0;
};

void ReadNumberOperands(ScriptContext& ctx, NumberOperands& n)
{
    n.Strip = CgSlotOperand(ReadArgInt(ctx));
    n.Kind = u8(ReadArgInt(ctx));
    n.Zeros = u8(ReadArgInt(ctx));
    n.Digits = u8(ReadArgInt(ctx));
    n.Value = ReadArgInt(ctx);
}

// The strip exists and holds a picture; otherwise reported.
bool CheckStrip(ScriptContext& ctx, u16 strip)
{
    if (!CheckCgSlot(ctx, strip)) return false;
    bool empty;
    {
        CsHold render(RenderLock);
        empty = CgSlotAt(strip).Cg.Block == nullptr;
    }
    if (!empty) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgCgbEmpty, int(strip));
    ScriptErrorBox(&ctx, msg);
    return false;
}

} // namespace

void CmdTextOBJ(ScriptContext& ctx) { TextIntoLayer(ctx, false); }
void CmdTextOBJEx(ScriptContext& ctx) { TextIntoLayer(ctx, true); }
void CmdTextCGB(ScriptContext& ctx) { TextIntoSlot(ctx, false); }
void CmdTextCGBEx(ScriptContext& ctx) { TextIntoSlot(ctx, true); }

void CmdNumOBJ(ScriptContext& ctx)
{
    u16 layer = LayerOperand(ReadArgInt(ctx));
    NumberOperands n;
    ReadNumberOperands(ctx, n);
    if (ArgsBad(ctx) || !CheckLayer(ctx, layer) || !CheckStrip(ctx, n.Strip)) return;
    CsHold render(RenderLock);
    ObjHalf& half = TakeDrawnPictureHalf(layer);
    // A number that needs more places than it has leaves the state empty.
    if (!DrawNumberCg(&half.Cg, &CgSlotAt(n.Strip).Cg, n.Kind, n.Zeros, n.Digits, n.Value)) return;
    FinishDrawnPicture(half);
}

void CmdNumCGB(ScriptContext& ctx)
{
    u16 slot = CgSlotOperand(ReadArgInt(ctx));
    NumberOperands n;
    ReadNumberOperands(ctx, n);
    if (ArgsBad(ctx) || !CheckCgSlot(ctx, slot) || !CheckStrip(ctx, n.Strip)) return;
    CsHold render(RenderLock);
    // Drawn into a picture of its own first: the strip may be the target.
    CgBuffer fresh;
    if (!DrawNumberCg(&fresh, &CgSlotAt(n.Strip).Cg, n.Kind, n.Zeros, n.Digits, n.Value)) return;
    ReplaceSlotPicture(slot, fresh);
}
