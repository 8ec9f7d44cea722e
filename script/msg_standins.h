// Calls of the message and choice commands into other subsystems: the
// click-wait icon and the voice-repeat button (wait_icons.h) and the debug
// text log (the text-skip search window: debug_hooks.h).
#pragma once
#include "../platform/plat_types.h"
#include "wait_icons.h"

struct ScriptContext;

// The debug text log (script/text_log.cpp): a new entry for a page's first
// text (null empties the current one), and a further text of the page.
void TextLogAdd(ScriptContext& context, const char* text);
void TextLogAppend(const char* text);
