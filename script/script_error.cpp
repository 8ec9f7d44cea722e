// The script error box.
#include "script_error.h"

#include "../platform/plat_msgbox.h"
#include "../shell/config.h"

void ScriptErrorBox(ScriptContext*, const char* textCp932)
{
    while (PlatMessageBox(textCp932, SysConfig.GameTitle, PlatBoxKind::RetryCancel, IDCANCEL) == IDRETRY) {
    }
}
