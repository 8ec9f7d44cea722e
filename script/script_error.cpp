// The script error box.
#include "script_error.h"

#include <cstdint>
#include <string>

#include "clipboard_copy.h"
#include "trace.h"
#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../base/config.h"
#include "../base/input.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "dispatcher.h"
#include "script_context.h"
#include "script_state.h"

int ScriptModalBox(const char* textCp932, PlatBoxKind kind, int defaultAnswer, const char* captionCp932)
{
    bool released = ScriptStateRelease();
    int answer = PlatMessageBox(textCp932, captionCp932 ? captionCp932 : SysConfig.GameTitle, kind, defaultAnswer);
    ScriptStateReacquire(released);
    return answer;
}

void ScriptErrorBox(ScriptContext* context, const char* textCp932)
{
    // The window procedure and the paint thread need RenderLock while the box
    // is open; a drawing command that reports keeps its batch open meanwhile.
    u32 renderHeld = CsLockLeaveAll(RenderLock);
    PlatShowMainWindow(PlatShow::Show);
    SendWindowCommand(kReqShowCursor);
    bool debug = context && context->DebugOn;
    std::string shown = textCp932;
    if (debug) {
        // The developer sees where it happened; the message is logged and on
        // the clipboard.
        CopyCp932(TraceErrText, sizeof TraceErrText, textCp932, SIZE_MAX);
        TraceLogWrite(true, context->CurProc);
        CopyDebugMessage(textCp932);
        shown = std::string(TracePos) + "\r\n" + textCp932;
    }
    while (ScriptModalBox(shown.c_str(), PlatBoxKind::RetryCancel, IDCANCEL) == IDRETRY)
        if (debug) CopyDebugMessage(textCp932);
    SendWindowCommand(kReqHideCursor);
    // Esc held as the box closes turns any error into a forced exit: the
    // key as it is on the keyboard, for the box, not the game's window, may
    // have had it.
    if (PlatKeyDownNow("Escape")) {
        ExitStage = 3;
        PlatPostMessage(WM_CLOSE, 0, 0);
    }
    ClearKeysAndClicks(true);
    CsLockEnterTimes(RenderLock, renderHeld);
}
