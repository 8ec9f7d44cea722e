// GameEnd: ends the game at once, or after the exit question.
#include "../dispatcher.h"
#include "../operands.h"
#include "commands.h"

void CmdGameEnd(ScriptContext& ctx)
{
    i32 ask = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    if (ask == 0 || AskExitQuestion(ctx, true)) EndEngine(ctx, false);
}
