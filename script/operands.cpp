// Operand readers and expression evaluation.
#include "operands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "trace.h"
#include "../platform/plat_text.h"
#include "../base/engine_constants.h"
#include "dispatcher.h"
#include "jumps.h"
#include "script_error.h"
#include "script_messages.h"
#include "variables.h"

namespace {

// What one operand decoded to, before it is resolved.
enum class OpKind : u8 { Int, IntVar, Str, StrVar, Invalid };

struct Operand {
    OpKind Kind = OpKind::Invalid;
    u8 Tag = 0;
    i32 Value = 0;    // Int
    u8 VarKind = 0;   // IntVar 0..2, StrVar 3..5
    u32 Index = 0;
    bool Direct = false; // the index was stored in the operand itself
    const u8* Text = nullptr; // Str: the scrambled bytes, without the terminator
    u32 TextLen = 0;
};

ScriptCursor& Cur(ScriptContext& ctx) { return ctx.Cmd.Cur; }

// The operands ran off their script: the engine ends, reported once. The
// cursor is emptied, so that every later read of the command fails at once.
void Fatal(ScriptContext& ctx)
{
    CommandFrame& f = ctx.Cmd;
    f.ArgBad = 1;
    f.Cur.Size = 0;
    if (f.ArgFatal) return;
    f.ArgFatal = 1;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgScriptEnd, f.Cur.Seen);
    ScriptErrorBox(&ctx, msg);
    EndEngine(ctx, true);
}

// A bad operand: the first of a command is reported; the command's work is skipped.
void Bad(ScriptContext& ctx, const CpText& format, i32 value)
{
    if (ctx.Cmd.ArgBad) return;
    ctx.Cmd.ArgBad = 1;
    char msg[kMessageBufSize];
    FormatMessage(msg, format, value);
    ScriptErrorBox(&ctx, msg);
}

// n more bytes at the program counter, or the fatal end.
inline bool Need(ScriptContext& ctx, u32 n)
{
    const ScriptCursor& c = Cur(ctx);
    if (u64(*c.Pc) + n <= c.Size) return true;
    Fatal(ctx);
    return false;
}

u8 TakeU8(ScriptContext& ctx)
{
    ScriptCursor& c = Cur(ctx);
    return c.Data[(*c.Pc)++];
}

u32 TakeU32(ScriptContext& ctx)
{
    ScriptCursor& c = Cur(ctx);
    const u8* p = c.Data + *c.Pc;
    *c.Pc += 4;
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

i32 NumericValue(ScriptContext& ctx, u32 depth);

// Decodes one operand at the program counter and moves past it.
Operand Decode(ScriptContext& ctx, u32 depth)
{
    Operand op;
    if (!Need(ctx, 1)) return op;
    op.Tag = TakeU8(ctx);
    u8 tag = op.Tag;
    if (tag == kTagInt) {
        if (!Need(ctx, 4)) return op;
        op.Kind = OpKind::Int;
        op.Value = static_cast<i32>(TakeU32(ctx));
    } else if (tag >= kTagIntVar && tag < kTagIntVar + 3) {
        if (!Need(ctx, 4)) return op;
        op.Kind = OpKind::IntVar;
        op.VarKind = static_cast<u8>(kVarDI + tag - kTagIntVar);
        op.Index = TakeU32(ctx);
        op.Direct = true;
    } else if (tag >= kTagStrVar && tag < kTagStrVar + 3) {
        if (!Need(ctx, 4)) return op;
        op.Kind = OpKind::StrVar;
        op.VarKind = static_cast<u8>(kVarSI + tag - kTagStrVar);
        op.Index = TakeU32(ctx);
        op.Direct = true;
    } else if ((tag >= kTagIntVarNested && tag < kTagIntVarNested + 3) ||
               (tag >= kTagStrVarNested && tag < kTagStrVarNested + 3)) {
        if (depth + 1 > kMaxOperandNesting) {
            Fatal(ctx);
            return op;
        }
        bool isInt = tag < kTagStr;
        u32 index = static_cast<u32>(NumericValue(ctx, depth + 1));
        if (ctx.Cmd.ArgFatal) return op;
        op.Kind = isInt ? OpKind::IntVar : OpKind::StrVar;
        op.VarKind = static_cast<u8>(isInt ? kVarDI + tag - kTagIntVarNested : kVarSI + tag - kTagStrVarNested);
        op.Index = index;
    } else if (tag == kTagStr) {
        ScriptCursor& c = Cur(ctx);
        const u8* start = c.Data + *c.Pc;
        const void* end = std::memchr(start, kScriptTextKey, c.Size - *c.Pc);
        if (!end) {
            *c.Pc = c.Size;
            Fatal(ctx);
            return op;
        }
        op.Kind = OpKind::Str;
        op.Text = start;
        op.TextLen = static_cast<u32>(static_cast<const u8*>(end) - start);
        *c.Pc += op.TextLen + 1;
    } else {
        Fatal(ctx); // a tag whose length is unknown
    }
    return op;
}

// The value of an integer variable, or 0 with the range report.
i32 IntValueOf(ScriptContext& ctx, const Operand& op)
{
    if (i32* v = IntVar(op.VarKind, op.Index)) return *v;
    Bad(ctx, MsgVarIndexRange, static_cast<i32>(op.Index));
    return 0;
}

// A numeric operand's value; any other kind is a wrong kind.
i32 ValueOf(ScriptContext& ctx, const Operand& op)
{
    switch (op.Kind) {
    case OpKind::Int: return op.Value;
    case OpKind::IntVar: return IntValueOf(ctx, op);
    case OpKind::Str:
    case OpKind::StrVar: Bad(ctx, MsgOperandKind, op.Tag); return 0;
    case OpKind::Invalid: return 0;
    }
    return 0;
}

i32 NumericValue(ScriptContext& ctx, u32 depth)
{
    // The common cases first: an immediate or a directly indexed DI variable
    // inside the script.
    ScriptCursor& c = ctx.Cmd.Cur;
    if (u64(*c.Pc) + 5 <= c.Size) {
        const u8* p = c.Data + *c.Pc;
        u32 v = u32(p[1]) | u32(p[2]) << 8 | u32(p[3]) << 16 | u32(p[4]) << 24;
        if (p[0] == kTagInt) {
            *c.Pc += 5;
            return static_cast<i32>(v);
        }
        if (p[0] == kTagIntVar && v < Vars.DI.size()) {
            *c.Pc += 5;
            return Vars.DI[v];
        }
    }
    return ValueOf(ctx, Decode(ctx, depth));
}

// The text of a string operand into buf; any other kind is a wrong kind.
void TextOf(ScriptContext& ctx, const Operand& op, char* buf, size_t size)
{
    if (size) buf[0] = 0;
    if (op.Kind == OpKind::Str) {
        UnscrambleText(op.Text, op.TextLen, buf, size);
    } else if (op.Kind == OpKind::StrVar) {
        if (const char* s = StrVar(op.VarKind, op.Index)) CopyCp932(buf, size, s, kStrVarSize);
        else Bad(ctx, MsgVarIndexRange, static_cast<i32>(op.Index));
    } else if (op.Kind != OpKind::Invalid) {
        Bad(ctx, MsgOperandKind, op.Tag);
    }
}

// The trace of what a reader read (debug mode), appended to TraceLine. The
// public readers are the only ones that trace, so each operand gives one part
// however deeply its indexes and terms nest. The debug test stays at the
// call, so that a reader outside debug mode pays one comparison.
template <class... Args> inline void TracePart(const ScriptContext& ctx, const char* format, Args... args)
{
    if (!ctx.DebugOn) return;
    if constexpr (sizeof...(Args) == 0) TraceLineAppend("%s", format);
    else TraceLineAppend(format, args...);
}

void TraceVar(ScriptContext& ctx, u8 kind, u32 index)
{
    TracePart(ctx, "; %s[%d]", kVarKindNames[kind], static_cast<i32>(index));
}

// Expands an untagged text from p up to its terminator (or end).
size_t ExpandText(ScriptContext& ctx, const u8*& p, const u8* end, char* buf, size_t size, bool* terminated)
{
    size_t len = 0;
    size_t limit = size ? size - 1 : 0;
    bool full = false;
    *terminated = false;
    while (p < end) {
        u8 b = *p++ ^ kScriptTextKey;
        if (b == 0) {
            *terminated = true;
            break;
        }
        if (IsCp932Lead(b) && p < end && (*p ^ kScriptTextKey) != 0) {
            u8 trail = *p++ ^ kScriptTextKey;
            if (!full && len + 2 <= limit) {
                buf[len++] = static_cast<char>(b);
                buf[len++] = static_cast<char>(trail);
            } else {
                full = true;
            }
            continue;
        }
        if (b >= kInsertFirst && b <= kInsertLast) {
            const InsStrSlot& slot = ctx.InsStrTable[b - kInsertFirst];
            const char* text = StrVar(static_cast<u8>(kVarSI + slot.Kind), slot.Index);
            if (!text) continue; // a slot outside the store inserts nothing
            size_t n = strnlen(text, kStrVarSize);
            if (full || len + n >= limit) {
                full = true;
                continue;
            }
            std::memcpy(buf + len, text, n);
            len += n;
            continue;
        }
        if (!full && len + 1 <= limit) buf[len++] = static_cast<char>(b);
        else full = true;
    }
    if (size) buf[len] = 0;
    return len;
}

// Expression terms: a flag, then a nested expression (flag 1) or a numeric
// operand, then an operator byte; operator 0 ends the expression.
template <class V, class Nested>
u32 ReadTerms(ScriptContext& ctx, u32 depth, V* values, u8* ops, Nested nested)
{
    constexpr u32 kPlainTermSize = 7; // flag, tag, 4 bytes, operator
    ScriptCursor& c = ctx.Cmd.Cur;
    u32 n = 0;
    for (;;) {
        // The common term first: an immediate or a directly indexed DI variable.
        u32 pc = *c.Pc;
        if (n < kMaxExprTerms && u64(pc) + kPlainTermSize <= c.Size && c.Data[pc] == 0) {
            const u8* p = c.Data + pc + 1;
            u32 v = u32(p[1]) | u32(p[2]) << 8 | u32(p[3]) << 16 | u32(p[4]) << 24;
            bool plain = p[0] == kTagInt || (p[0] == kTagIntVar && v < Vars.DI.size());
            if (plain) {
                values[n] = static_cast<V>(p[0] == kTagInt ? static_cast<i32>(v) : Vars.DI[v]);
                ops[n] = p[5];
                *c.Pc = pc + kPlainTermSize;
                if (ops[n++] == kCalcEnd) return n;
                continue;
            }
        }
        if (n == kMaxExprTerms || !Need(ctx, 1)) {
            Fatal(ctx);
            return 0;
        }
        u8 flag = TakeU8(ctx);
        if (flag == kTermNested) {
            if (depth + 1 > kMaxOperandNesting) {
                Fatal(ctx);
                return 0;
            }
            values[n] = nested(depth + 1);
        } else {
            values[n] = static_cast<V>(NumericValue(ctx, depth));
        }
        if (ctx.Cmd.ArgFatal || !Need(ctx, 1)) return 0;
        ops[n] = TakeU8(ctx);
        if (ops[n++] == kCalcEnd) return n;
    }
}

// Collapses every run of terms joined by an operator of one precedence
// level, left to right: acc := acc op v[next]; the run's value takes the
// operator that follows it. Returns the new count.
template <class V, class IsJoin, class Apply>
u32 CollapseRuns(V* values, u8* ops, u32 n, IsJoin isJoin, Apply apply)
{
    u32 out = 0;
    for (u32 i = 0; i < n;) {
        V acc = values[i];
        u32 j = i;
        while (j + 1 < n && isJoin(ops[j])) {
            acc = apply(acc, ops[j], values[j + 1]);
            ++j;
        }
        values[out] = acc;
        ops[out] = ops[j];
        ++out;
        i = j + 1;
    }
    return out;
}

u32 Precedence(ScriptContext& ctx, f64* v, u8* op, u32 n);

f64 Calc(ScriptContext& ctx, u32 depth)
{
    f64 v[kMaxExprTerms];
    u8 op[kMaxExprTerms];
    u32 n = ReadTerms(ctx, depth, v, op, [&](u32 d) { return Calc(ctx, d); });
    if (n == 0) return 0.0;
    bool additive = true;
    for (u32 i = 0; i + 1 < n; ++i) additive = additive && (op[i] == kCalcAdd || op[i] == kCalcSub);
    if (!additive) n = Precedence(ctx, v, op, n);
    f64 result = v[0];
    for (u32 i = 1; i < n; ++i) {
        if (op[i - 1] == kCalcAdd) result += v[i];
        else if (op[i - 1] == kCalcSub) result -= v[i];
    }
    return result;
}

// The bitwise and multiplicative passes.
u32 Precedence(ScriptContext& ctx, f64* v, u8* op, u32 n)
{
    n = CollapseRuns(
        v, op, n, [](u8 o) { return o == kCalcAnd || o == kCalcOr || o == kCalcXor; },
        [](f64 a, u8 o, f64 b) {
            i32 x = TruncToI32(a), y = TruncToI32(b);
            return static_cast<f64>(o == kCalcAnd ? (x & y) : o == kCalcOr ? (x | y) : (x ^ y));
        });
    n = CollapseRuns(
        v, op, n, [](u8 o) { return o == kCalcMul || o == kCalcDiv || o == kCalcMod; },
        [&](f64 a, u8 o, f64 b) {
            if (o == kCalcMul) return a * b;
            if (o == kCalcDiv) return a / b;
            i32 x = TruncToI32(a), y = TruncToI32(b);
            if (y == 0) {
                char msg[kMessageBufSize];
                FormatMessage(msg, MsgModuloByZero);
                ScriptErrorBox(&ctx, msg);
                return 0.0;
            }
            return y == -1 ? 0.0 : static_cast<f64>(x % y);
        });
    return n;
}

bool Compare(i32 a, u8 o, i32 b)
{
    switch (o) {
    case kCondEq: return a == b;
    case kCondNe: return a != b;
    case kCondLt: return a < b;
    case kCondGt: return a > b;
    case kCondLe: return a <= b;
    case kCondGe: return a >= b;
    }
    return false;
}

i32 Cond(ScriptContext& ctx, u32 depth)
{
    i32 v[kMaxExprTerms];
    u8 op[kMaxExprTerms];
    u32 n = ReadTerms(ctx, depth, v, op, [&](u32 d) { return Cond(ctx, d); });
    if (n == 0) return 0;
    if (n == 2 && op[0] >= kCondEq && op[0] <= kCondGe) return Compare(v[0], op[0], v[1]) ? 1 : 0;
    // The comparison pass: a run a < b < c holds when every comparison does;
    // a term outside a run counts as (v != 0).
    u32 out = 0;
    for (u32 i = 0; i < n;) {
        u32 j = i;
        bool all = true;
        while (j + 1 < n && op[j] >= kCondEq && op[j] <= kCondGe) {
            all = all && Compare(v[j], op[j], v[j + 1]);
            ++j;
        }
        v[out] = j > i ? (all ? 1 : 0) : (v[i] != 0 ? 1 : 0);
        op[out++] = op[j];
        i = j + 1;
    }
    i32 result = v[0];
    for (u32 i = 1; i < out; ++i) {
        if (op[i - 1] == kCondAnd) result = result && v[i];
        else if (op[i - 1] == kCondOr) result = result || v[i];
    }
    return result ? 1 : 0;
}

// A variable to write of the kind wanted (the low 16 bits of a direct
// index), or the scratch target of a bad operand.
template <class T> T* VarRefOf(ScriptContext& ctx, OpKind want, T* (*lookup)(u8, u32), T* scratch)
{
    Operand op = Decode(ctx, 0);
    if (op.Kind == want) {
        u32 index = op.Direct ? op.Index & 0xFFFF : op.Index;
        TraceVar(ctx, op.VarKind, index);
        if (T* v = lookup(op.VarKind, index)) return v;
        Bad(ctx, MsgVarIndexRange, static_cast<i32>(index));
    } else if (op.Kind != OpKind::Invalid) {
        Bad(ctx, MsgOperandKind, op.Tag);
    }
    return scratch;
}

} // namespace

i32 TruncToI32(f64 x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(x);
}

size_t UnscrambleText(const u8* src, size_t len, char* buf, size_t size)
{
    if (size == 0) return 0;
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        u8 b = src[i] ^ kScriptTextKey;
        size_t w = IsCp932Lead(b) && i + 1 < len ? 2 : 1;
        if (n + w > size - 1) break;
        buf[n++] = static_cast<char>(b);
        if (w == 2) buf[n++] = static_cast<char>(src[i + 1] ^ kScriptTextKey);
        i += w;
    }
    buf[n] = 0;
    return n;
}

i32 ReadArgInt(ScriptContext& ctx)
{
    i32 v = NumericValue(ctx, 0);
    TracePart(ctx, "; %d", v);
    return v;
}

i32* ReadArgIntRef(ScriptContext& ctx)
{
    ScriptCursor& c = ctx.Cmd.Cur;
    if (!ctx.DebugOn && u64(*c.Pc) + 5 <= c.Size && c.Data[*c.Pc] == kTagIntVar) {
        const u8* p = c.Data + *c.Pc;
        u32 index = u32(p[1]) | u32(p[2]) << 8; // the low 16 bits of a direct index
        if (index < Vars.DI.size()) {
            *c.Pc += 5;
            return &Vars.DI[index];
        }
    }
    ctx.ScratchInt = 0;
    return VarRefOf(ctx, OpKind::IntVar, IntVar, &ctx.ScratchInt);
}

void ReadArgStr(ScriptContext& ctx, char* buf, size_t size)
{
    TextOf(ctx, Decode(ctx, 0), buf, size);
    TracePart(ctx, "; \"%s\"", buf);
}

char* ReadArgStrRef(ScriptContext& ctx)
{
    ctx.ScratchStr[0] = 0;
    return VarRefOf(ctx, OpKind::StrVar, StrVar, ctx.ScratchStr);
}

u8 ReadArgIntOrStr(ScriptContext& ctx, i32* value, char* buf, size_t size)
{
    Operand op = Decode(ctx, 0);
    *value = 0;
    if (size) buf[0] = 0;
    if (op.Kind == OpKind::Str || op.Kind == OpKind::StrVar) {
        TextOf(ctx, op, buf, size);
        TracePart(ctx, "; \"%s\"", buf);
        return 1;
    }
    *value = ValueOf(ctx, op);
    TracePart(ctx, "; %d", *value);
    return 0;
}

u8 ReadArgVarRef(ScriptContext& ctx, u8* kind, u32* index)
{
    Operand op = Decode(ctx, 0);
    *kind = 0;
    *index = 0;
    if (op.Kind == OpKind::IntVar || op.Kind == OpKind::StrVar) {
        *kind = op.VarKind;
        *index = op.Index;
        TraceVar(ctx, op.VarKind, op.Index);
        return op.Kind == OpKind::IntVar ? kVarRefInt : kVarRefStr;
    }
    if (op.Kind != OpKind::Invalid) TracePart(ctx, "; Err");
    return kVarRefNone;
}

bool ReadArgLabel(ScriptContext& ctx, u32* codeOffset)
{
    *codeOffset = 0;
    if (!Need(ctx, 4)) return false;
    u32 field = TakeU32(ctx);
    const SeenNode* node = ctx.Cmd.Cur.Node;
    if (const SeenLabel* l = node ? LabelAtField(*node, field) : nullptr) {
        *codeOffset = l->CodeOffset;
        return true;
    }
    ctx.Cmd.ArgBad = 1;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgJumpLabelMissing, ctx.Cmd.Cur.Seen, "");
    ScriptErrorBox(&ctx, msg);
    EndEngine(ctx, true);
    return false;
}

size_t ReadArgText(ScriptContext& ctx, char* buf, size_t size)
{
    if (size) buf[0] = 0;
    if (!Need(ctx, 1)) return 0;
    ScriptCursor& c = ctx.Cmd.Cur;
    const u8* p = c.Data + *c.Pc;
    bool terminated;
    size_t len = ExpandText(ctx, p, c.Data + c.Size, buf, size, &terminated);
    *c.Pc = static_cast<u32>(p - c.Data);
    if (!terminated) {
        Fatal(ctx);
        return len;
    }
    TracePart(ctx, "; \"%s\"", buf);
    return len;
}

size_t ReadTextAt(ScriptContext& ctx, const u8*& src, const u8* end, char* buf, size_t size)
{
    bool terminated;
    size_t len = ExpandText(ctx, src, end, buf, size, &terminated);
    TracePart(ctx, "; \"%s\"", buf);
    return len;
}

bool HasMoreArgs(ScriptContext& ctx)
{
    if (!Need(ctx, 1)) return false;
    ScriptCursor& c = ctx.Cmd.Cur;
    if (c.Data[*c.Pc] != kArgListEnd) return true;
    ++*c.Pc;
    return false;
}

u16 ReadRawU16(ScriptContext& ctx)
{
    if (!Need(ctx, 2)) return 0;
    u16 lo = TakeU8(ctx);
    return static_cast<u16>(lo | TakeU8(ctx) << 8);
}

u32 ReadRawU32(ScriptContext& ctx) { return Need(ctx, 4) ? TakeU32(ctx) : 0; }

f64 EvalCalc(ScriptContext& ctx)
{
    f64 v = Calc(ctx, 0);
    if (ctx.Cmd.ArgFatal) v = 0.0;
    TracePart(ctx, "; %d", TruncToI32(v));
    return v;
}

i32 EvalCond(ScriptContext& ctx)
{
    i32 v = Cond(ctx, 0);
    if (ctx.Cmd.ArgFatal) v = 0;
    TracePart(ctx, "; %d", v);
    return v;
}
