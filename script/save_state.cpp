// Writing the script state as text.
#include "save_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "../platform/plat_file.h"
#include "../platform/plat_text.h"
#include "processes.h"
#include "script_context.h"
#include "script_state.h"
#include "variables.h"

namespace {

constexpr u32 kSaveStateWaitMs = 2000;

std::string Quoted(const char* cp932)
{
    std::string utf8 = Utf8FromCp932(std::string_view(cp932, strnlen(cp932, kStrVarSize)));
    std::string out = "\"";
    for (char ch : utf8) {
        u8 b = static_cast<u8>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...)
{
    char buf[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    out += buf;
    out += '\n';
}

} // namespace

std::string SaveStateText(const ScriptContext* ctx)
{
    std::string out;
    for (u8 kind = kVarDI; kind <= kVarDT; ++kind)
        for (u32 i = 0; i < VarCount(kind); ++i)
            if (i32 v = *IntVar(kind, i)) Line(out, "%s[%u]=%d", kVarKindNames[kind], i, v);
    for (u8 kind = kVarSI; kind <= kVarST; ++kind)
        for (u32 i = 0; i < VarCount(kind); ++i) {
            const char* s = StrVar(kind, i);
            if (s[0]) out += std::string(kVarKindNames[kind]) + "[" + std::to_string(i) + "]=" + Quoted(s) + "\n";
        }
    const ProcSlot* main = ctx ? &ctx->ProcSlots[0] : nullptr;
    if (main && main->Rec) {
        Line(out, "Main.Seen=%u", main->Rec->Seen);
        Line(out, "Main.Pc=%u", main->Rec->Pc);
        Line(out, "Main.CallDepth=%u", CallDepth(*main));
    }
    return out;
}

bool WriteSaveState(const char* path)
{
    if (!ScriptStateTryEnterFor(kSaveStateWaitMs)) return false;
    std::string text = SaveStateText(ActiveScript.load());
    ScriptStateLeave();
    return PlatWriteFileSafe(path, text.data(), text.size());
}
