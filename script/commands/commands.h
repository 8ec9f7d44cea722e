// The handlers of the command table, by family.
#pragma once

struct ScriptContext;

// Control flow: blocks, jumps, calls and returns (control_flow.cpp).
void CmdIf(ScriptContext& context);
void CmdElse(ScriptContext& context);
void CmdWhile(ScriptContext& context);
void CmdBreak(ScriptContext& context);
void CmdContinue(ScriptContext& context);
void CmdBlockEnd(ScriptContext& context);
void CmdGoto(ScriptContext& context);
void CmdCall(ScriptContext& context);
void CmdFarCallLabel(ScriptContext& context);
void CmdFarCall(ScriptContext& context);
void CmdReleaseCallStack(ScriptContext& context);
void CmdReturn(ScriptContext& context);
void CmdJump(ScriptContext& context);
void CmdJumpLabel(ScriptContext& context);
void CmdLoadToReturn(ScriptContext& context);
void CmdEndMarker(ScriptContext& context);

// Debug (debug.cpp).
void CmdDebugIf(ScriptContext& context);
void CmdDebugMessage(ScriptContext& context);
void CmdGetSysModeNo(ScriptContext& context);

// System (game_end.cpp).
void CmdGameEnd(ScriptContext& context);

// Variables (variable_expression.cpp).
void CmdSetExpression(ScriptContext& context);
