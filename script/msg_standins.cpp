// The message commands' calls into later subsystems, doing nothing yet.
#include "msg_standins.h"

void ShowTextWaitIcon(ScriptContext&, u8) {}
void ShowKoeRepeatObj(u8) {}
bool StopChannel(u32, u8) { return false; }
void TextLogAdd(ScriptContext&, const char*) {}
void TextLogAppend(const char*) {}
bool SkipSearchWndOpen() { return false; }
