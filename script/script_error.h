// Script errors: the one routine through which commands and the script core
// report to the player, in one modal box, on the thread that runs the command.
#pragma once

struct ScriptContext;

// Shows the message (CP932) and returns when the player has dismissed it.
void ScriptErrorBox(ScriptContext* context, const char* textCp932);
