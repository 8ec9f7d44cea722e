// The message commands' calls into later subsystems, doing nothing yet.
#include "msg_standins.h"

void ShowTextWaitIcon(ScriptContext&, u8) {}
void ShowKoeRepeatObj(u8) {}
