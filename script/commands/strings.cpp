// String commands: comparing, assigning and joining texts, numbers as text in
// half- and full-width digits, and the printf-style StrPrintf and StrPrintfZ.
// Every result goes into its 250-byte variable cut to 249 bytes, never inside
// a double-byte character.
#include <cstdio>
#include <cstring>

#include "../../gfx/zenkaku.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../str_format.h"
#include "../variables.h"
#include "commands.h"

namespace {

// Stores text converted to full width: each half-width character of the
// table becomes its two-byte form, a double-byte character stays; the first
// byte of neither kind (a control character, the terminator, a lead byte
// without its second byte) ends the result.
void SetFullWidthVar(char* var, const char* text)
{
    char out[kStrVarSize];
    size_t n = 0;
    for (const char* p = text;;) {
        char full[2];
        int kind = HankakuToZenkaku(p, full);
        // Every form is two bytes, so a cut falls between characters.
        if (kind == 0 || n + 2 > kStrVarSize - 1) break;
        out[n++] = full[0];
        out[n++] = full[1];
        p += kind == 2 ? 2 : 1;
    }
    out[n] = 0;
    SetStrVar(var, out);
}

// The operand list of StrPrintf as the formatter's argument source: each
// operand is read when the format asks for it, into one text buffer that the
// formatter has used up by its next request. Once the list end mark has been
// read, nothing more is.
struct OperandArgs {
    ScriptContext* Ctx;
    bool Ended;
    char Text[kNameField];
};

bool NextOperand(void* self, FormatArg* arg)
{
    OperandArgs& a = *static_cast<OperandArgs*>(self);
    if (a.Ended || !HasMoreArgs(*a.Ctx)) {
        a.Ended = true;
        return false;
    }
    arg->IsText = ReadArgIntOrStr(*a.Ctx, &arg->Value, a.Text, sizeof a.Text);
    arg->Text = a.Text;
    return true;
}

void PrintfCommand(ScriptContext& ctx, bool fullWidth, const char* name)
{
    char* target = ReadArgStrRef(ctx);
    char format[kNameField];
    ReadArgStr(ctx, format, sizeof format);
    OperandArgs args{&ctx, false, {}};
    char text[kNameField];
    bool matches = FormatArgs(format, FormatArgSource{NextOperand, &args}, text, sizeof text);
    // The operands the format did not take are read and passed over.
    FormatArg surplus;
    while (NextOperand(&args, &surplus)) {
    }
    if (ArgsBad(ctx)) return;
    if (!matches) {
        char msg[kMessageBufSize];
        FormatMessage(msg, MsgFormatMismatch, name);
        ScriptErrorBox(&ctx, msg);
        return;
    }
    if (fullWidth) SetFullWidthVar(target, text);
    else SetStrVar(target, text);
}

void NumberCommand(ScriptContext& ctx, bool fullWidth)
{
    char* target = ReadArgStrRef(ctx);
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    if (fullWidth) SetFullWidthVar(target, text);
    else SetStrVar(target, text);
}

} // namespace

// -1, 0 or 1 as a sorts before, equal to or after b, bytes taken unsigned.
void CmdStrcmp(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    char a[kNameField], b[kNameField];
    ReadArgStr(ctx, a, sizeof a);
    ReadArgStr(ctx, b, sizeof b);
    if (ArgsBad(ctx)) return;
    int order = std::strcmp(a, b);
    *target = order < 0 ? -1 : order > 0 ? 1 : 0;
}

void CmdSetStr(ScriptContext& ctx)
{
    char* target = ReadArgStrRef(ctx);
    char a[kNameField];
    ReadArgStr(ctx, a, sizeof a);
    if (ArgsBad(ctx)) return;
    SetStrVar(target, a);
}

// Both texts are read before the target is written, so it may be one of them.
void CmdSetStrCat(ScriptContext& ctx)
{
    char* target = ReadArgStrRef(ctx);
    char joined[2 * kNameField];
    ReadArgStr(ctx, joined, kNameField);
    size_t n = std::strlen(joined);
    ReadArgStr(ctx, joined + n, kNameField);
    if (ArgsBad(ctx)) return;
    SetStrVar(target, joined);
}

void CmdSetStrNum(ScriptContext& ctx) { NumberCommand(ctx, false); }
void CmdSetStrNumZ(ScriptContext& ctx) { NumberCommand(ctx, true); }
void CmdStrPrintf(ScriptContext& ctx) { PrintfCommand(ctx, false, "StrPrintf"); }
void CmdStrPrintfZ(ScriptContext& ctx) { PrintfCommand(ctx, true, "StrPrintfZ"); }
