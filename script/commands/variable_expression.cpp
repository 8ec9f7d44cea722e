// [] = [+-*/%&|^] Num: a variable takes an arithmetic expression's value,
// truncated toward zero.
#include "../operands.h"
#include "commands.h"

void CmdSetExpression(ScriptContext& ctx)
{
    i32* target = ReadArgIntRef(ctx);
    f64 value = EvalCalc(ctx);
    if (ArgsBad(ctx)) return;
    *target = TruncToI32(value);
}
