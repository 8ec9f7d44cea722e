// Variable commands: clearing the stores, assignment, 32-bit integer
// arithmetic, the expression assignment, random numbers, the circle and
// angle helpers and decimal scaling. Integer results wrap modulo 2^32; every
// floating-point result is truncated toward zero, one outside the i32 range
// becoming -2147483648.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../trace.h"
#include "../../base/random.h"
#include "../operands.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "../variables.h"
#include "commands.h"

namespace {

// π as a single-precision value, widened: the angle results that come out
// one less than the exact whole number depend on it.
constexpr f64 kPiSingle = 3.1415927410125732;
constexpr f64 kHalfTurnDegrees = 180.0, kFullTurnDegrees = 360.0;
// 10^39 and beyond is no finite float.
constexpr i32 kMaxFloatPow10 = 38;
// A range this wide or wider leaves RAND's window hi - lo + 3 no room in 32 bits.
constexpr u32 kWidestRandSpan = 0xFFFFFFFD;
constexpr u32 kRandShiftLimit = 16;

// The value stored, on the command's trace line.
void Store(ScriptContext& ctx, i32* target, i32 value)
{
    *target = value;
    if (ctx.DebugOn) TraceAppendResult(value);
}

void Report(ScriptContext& ctx, const CpText& message)
{
    char msg[kMessageBufSize];
    FormatMessage(msg, message);
    ScriptErrorBox(&ctx, msg);
}

// 10^n as a single-precision float (exact up to n = 10), for n > 0.
f32 DecimalScale(i32 n)
{
    return n > kMaxFloatPow10 ? INFINITY : static_cast<f32>(std::pow(10.0, static_cast<f64>(n)));
}

// angle / 10^n degrees (angle itself for n <= 0), in radians.
f64 Radians(i32 angle, i32 n)
{
    f64 degrees = n > 0 ? static_cast<f64>(angle) / static_cast<f64>(DecimalScale(n)) : static_cast<f64>(angle);
    return degrees * kPiSingle / kHalfTurnDegrees;
}

// 15 + s random bits, s itself drawn first, then the high and the low part.
u32 RandomBits()
{
    u32 s = DrawRandom() % kRandShiftLimit;
    u32 high = DrawRandom();
    u32 low = DrawRandom();
    return high << s | (low & ((1u << s) - 1));
}

// A value from lo to hi: drawn in a window two wider than the range, whose
// two end values are drawn again.
i32 RandomInRange(i32 a, i32 b)
{
    u32 lo = static_cast<u32>(std::min(a, b)), hi = static_cast<u32>(std::max(a, b));
    u32 span = hi - lo;
    if (span >= kWidestRandSpan) return static_cast<i32>(lo + static_cast<u32>(RandomBits() % (u64(span) + 1)));
    u32 window = span + 3;
    for (;;) {
        u32 v = lo + RandomBits() % window;
        if (v != lo && v != hi + 2) return static_cast<i32>(v - 1);
    }
}

// The two-operand integer commands: t := a op b. error names the script
// error of a refused operand pair (the value stored is then 0).
struct IntResult {
    i32 Value;
    const CpText* Error = nullptr;
};

template <IntResult (*Op)(i32, i32)> void BinaryCommand(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    i32 a = ReadArgInt(ctx);
    i32 b = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    IntResult r = Op(a, b);
    Store(ctx, target, r.Value);
    if (r.Error) Report(ctx, *r.Error);
}

i32 Wrap(u32 v) { return static_cast<i32>(v); }

IntResult Add(i32 a, i32 b) { return {Wrap(u32(a) + u32(b))}; }
IntResult Sub(i32 a, i32 b) { return {Wrap(u32(a) - u32(b))}; }
IntResult Mul(i32 a, i32 b) { return {Wrap(u32(a) * u32(b))}; }
IntResult And(i32 a, i32 b) { return {a & b}; }
IntResult Or(i32 a, i32 b) { return {a | b}; }
IntResult Xor(i32 a, i32 b) { return {a ^ b}; }

// -2147483648 / -1 is the wrapped quotient, -2147483648 % -1 is 0.
IntResult Div(i32 a, i32 b)
{
    if (b == 0) return {0, &MsgDivideByZero};
    if (b == -1) return {Wrap(0u - u32(a))};
    return {a / b};
}

IntResult Mod(i32 a, i32 b)
{
    if (b == 0) return {0, &MsgModuloByZero};
    if (b == -1) return {0};
    return {a % b};
}

template <class T> void ClearStrings(std::vector<T>& store)
{
    // Only the first byte: the bytes after it stay as they were.
    for (T& s : store) s.Text[0] = 0;
}

// n > 0: trunc(v / 10^n) or trunc(v * 10^n) in single precision; else v.
void ScaleCommand(ScriptContext& ctx, bool up)
{
    i32* target = ReadArgIntRef(ctx);
    i32 v = ReadArgInt(ctx);
    i32 n = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (n <= 0) return Store(ctx, target, v);
    f32 scale = DecimalScale(n);
    f32 result = up ? static_cast<f32>(v) * scale : static_cast<f32>(v) / scale;
    Store(ctx, target, TruncToI32(result));
}

// t := trunc(r * cos(-angle)) or trunc(r * sin(-angle)).
void CircleCommand(ScriptContext& ctx, f64 (*fn)(f64))
{
    i32* target = ReadArgIntRef(ctx);
    i32 r = ReadArgInt(ctx);
    i32 angle = ReadArgInt(ctx);
    i32 n = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    Store(ctx, target, TruncToI32(static_cast<f64>(r) * fn(-Radians(angle, n))));
}

f64 Cos(f64 x) { return std::cos(x); }
f64 Sin(f64 x) { return std::sin(x); }

} // namespace

void CmdInitDI(ScriptContext&) { std::fill(Vars.DI.begin(), Vars.DI.end(), 0); }
void CmdInitDG(ScriptContext&) { std::fill(Vars.DG.begin(), Vars.DG.end(), 0); }
void CmdInitDT(ScriptContext&) { std::fill(Vars.DT.begin(), Vars.DT.end(), 0); }
void CmdInitSI(ScriptContext&) { ClearStrings(Vars.SI); }
void CmdInitSG(ScriptContext&) { ClearStrings(Vars.SG); }
void CmdInitST(ScriptContext&) { ClearStrings(Vars.ST); }

void CmdHenSetRange(ScriptContext& ctx)
{
    i32* p = ReadArgIntRef(ctx);
    i32* q = ReadArgIntRef(ctx);
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    u8 kindP, kindQ;
    u32 indexP, indexQ;
    if (!IntVarPlace(p, &kindP, &indexP) || !IntVarPlace(q, &kindQ, &indexQ)) return;
    if (kindP != kindQ) return Report(ctx, MsgRangeAcrossStores);
    u32 first = std::min(indexP, indexQ), last = std::max(indexP, indexQ);
    i32* start = IntVar(kindP, first);
    std::fill(start, start + (last - first) + 1, v);
}

void CmdSetNum(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    *target = v;
}

void CmdAdd(ScriptContext& ctx) { BinaryCommand<Add>(ctx); }
void CmdSub(ScriptContext& ctx) { BinaryCommand<Sub>(ctx); }
void CmdMul(ScriptContext& ctx) { BinaryCommand<Mul>(ctx); }
void CmdDiv(ScriptContext& ctx) { BinaryCommand<Div>(ctx); }
void CmdMod(ScriptContext& ctx) { BinaryCommand<Mod>(ctx); }
void CmdAnd(ScriptContext& ctx) { BinaryCommand<And>(ctx); }
void CmdOr(ScriptContext& ctx) { BinaryCommand<Or>(ctx); }
void CmdXor(ScriptContext& ctx) { BinaryCommand<Xor>(ctx); }

void CmdSetExpression(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    f64 value = EvalCalc(ctx);
    if (ArgsBad(ctx)) return;
    *target = TruncToI32(value);
}

void CmdRand(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    i32 a = ReadArgInt(ctx);
    i32 b = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    Store(ctx, target, RandomInRange(a, b));
}

void CmdCircleX(ScriptContext& ctx) { CircleCommand(ctx, Cos); }
void CmdCircleY(ScriptContext& ctx) { CircleCommand(ctx, Sin); }

// The direction from (x1, y1) to (x2, y2) in degrees, 0 <= d < 360, turning
// from +x toward +y.
void CmdAngle(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    i32 x1 = ReadArgInt(ctx);
    i32 y1 = ReadArgInt(ctx);
    i32 x2 = ReadArgInt(ctx);
    i32 y2 = ReadArgInt(ctx);
    i32 n = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    f64 dx = Wrap(u32(x2) - u32(x1)), dy = Wrap(u32(y2) - u32(y1));
    f64 d = std::atan2(dy, dx) * kHalfTurnDegrees / kPiSingle;
    if (d < 0) d += kFullTurnDegrees;
    Store(ctx, target, TruncToI32(n > 0 ? d * static_cast<f64>(DecimalScale(n)) : d));
}

void CmdMdpL(ScriptContext& ctx) { ScaleCommand(ctx, false); }
void CmdMdpR(ScriptContext& ctx) { ScaleCommand(ctx, true); }
