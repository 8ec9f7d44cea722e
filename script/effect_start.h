// What every effect command checks before it starts anything: the mask
// number of the mask forms, and the start rule of the transitions (only
// the main process starts them, and not in skip mode).
#pragma once
#include "../platform/plat_types.h"

struct ScriptContext;

// True for a slot of the mask table; otherwise reports "指定エフェクトマスク
// 番号『%d』が範囲外です" with the number and the command is to be skipped.
bool CheckEffectMask(ScriptContext& context, u16 mask);
// Transitions start only in process 0 and only outside skip mode; the
// command otherwise ends after its checks without a change.
bool TransitionStartAllowed(const ScriptContext& context);
