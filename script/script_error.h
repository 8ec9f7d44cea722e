// Script errors: the one routine through which commands and the script core
// report to the player, in one modal box, on the thread that runs the
// command; and the modal box the script threads show any message in.
#pragma once
#include "../platform/plat_msgbox.h"

struct ScriptContext;

// Shows the message (CP932) and returns when the player has dismissed it
// (Retry shows it again).
void ScriptErrorBox(ScriptContext* context, const char* textCp932);

// A message box from a script thread, captioned GameTitle unless a caption
// is given: the script state lock is let go while it is open.
int ScriptModalBox(const char* textCp932, PlatBoxKind kind, int defaultAnswer, const char* captionCp932 = nullptr);
