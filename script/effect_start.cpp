// The checks and start rule of the effect commands.
#include "effect_start.h"

#include "../gfx/compositor.h"
#include "../base/input.h"
#include "script_context.h"
#include "script_error.h"
#include "script_messages.h"

// Gates effect commands by mask number, running process and skip state; with MskCount 8, mask 7
// passes while 8 is reported and refused.
bool CheckEffectMask(ScriptContext& ctx, u16 mask)
{
    if (mask < TheCompositor.MskCount) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgEffectMaskRange, static_cast<int>(mask));
    ScriptErrorBox(&ctx, msg);
    return false;
}

// A refusal here raises no error box, unlike a bad mask.
bool TransitionStartAllowed(const ScriptContext& ctx) { return ctx.CurProc == 0 && SkipActive.load() == 0; }
