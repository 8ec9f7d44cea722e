// Writing the script state as text.
#include "save_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "../gfx/compositor.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_file.h"
#include "../platform/plat_text.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/window_state.h"
#include "layer_rules.h"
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

// Per layer with a picture: its shown flags, and of the state the next
// frames show its file name, rectangles and opacity, and its frame
// sequence when it has a table.
void LayerLines(std::string& out)
{
    CsHold render(RenderLock);
    const Compositor& c = TheCompositor;
    for (u32 i = 0; i < c.LayerCount; ++i) {
        const ObjLayer& l = c.LayerArray[i];
        if (!LayerHasPicture(l)) continue;
        const ObjHalf& h = LayerFrontHalf(l);
        const Rect &s = h.SrcRect, &d = h.DestRect;
        char buf[160];
        std::snprintf(buf, sizeof buf, "Layer[%u]=Shown %u ShownNext %u File ", i, l.Shown, l.ShownNext);
        out += buf;
        out += Quoted(h.FileName);
        std::snprintf(buf, sizeof buf, " Src %d,%d,%d,%d Dest %d,%d,%d,%d Opacity %u", s.left, s.top, s.right, s.bottom,
                      d.left, d.top, d.right, d.bottom, h.Opacity);
        out += buf;
        // A frame table: the player's mode and the entry on screen.
        if (h.FrameCount) {
            std::snprintf(buf, sizeof buf, " Sequence %u %u", h.AniPlayMode, h.AniFrame);
            out += buf;
        }
        out += '\n';
    }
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
    // The shared counter, when it runs: tests time the script by it. A read
    // advances the clock, under the Timer's own lock.
    // The counter counts every millisecond it runs; a drop would show here.
    if (ctx && TimerRunning(ctx->AllCountTimer)) {
        Line(out, "AllCountTime=%u", u32(TimerGetValue(const_cast<Timer&>(ctx->AllCountTimer))));
        if (u32 n = TimerDroppedGaps(ctx->AllCountTimer)) Line(out, "AllCountDroppedGaps=%u", n);
    }
    // Once a page was typed: when its first glyph was shown, and the clock now.
    if (u64 ms = FirstGlyphClockMs.load()) {
        Line(out, "FirstGlyphClockMs=%llu", static_cast<unsigned long long>(ms));
        Line(out, "ClockMs=%llu", static_cast<unsigned long long>(PlatClockMs()));
    }
    // The read flags and the choice marks that are set, per script.
    for (const SeenNode* n = ctx ? ctx->SeenList : nullptr; n; n = n->Next) {
        for (size_t i = 0; i < n->KidokuTable.size(); ++i)
            if (n->KidokuTable[i]) Line(out, "Seen%04u.Kidoku[%zu]=%u", n->Number, i, n->KidokuTable[i]);
        for (size_t i = 0; i < n->SelKidokuTable.size(); ++i)
            if (n->SelKidokuTable[i]) Line(out, "Seen%04u.SelKidoku[%zu]=0x%08X", n->Number, i, n->SelKidokuTable[i]);
    }
    // The message window's state, as the variables, when not 0.
    if (u8 v = MsgWndHideState.load()) Line(out, "MsgWndHideState=%u", v);
    if (u8 v = MouseCaptureCount.load()) Line(out, "MouseCaptureCount=%u", v);
    if (u8 v = ctx ? ctx->MsgWaitState.load() : 0) Line(out, "MsgWaitState=%u", v);
    if (u16 v = ctx ? ctx->MsgWndNo : 0) Line(out, "MsgWndNo=%u", v);
    LayerLines(out);
    return out;
}

std::atomic<u64> FirstGlyphClockMs{0};

bool WriteSaveState(const char* path)
{
    if (!ScriptStateTryEnterFor(kSaveStateWaitMs)) return false;
    std::string text = SaveStateText(ActiveScript.load());
    ScriptStateLeave();
    // Whole or not at all for a reader, and without a sync to the disk: a
    // test times the script by the file, and the runner goes on at once.
    return PlatWriteFileSafe(path, text.data(), text.size(), false);
}
