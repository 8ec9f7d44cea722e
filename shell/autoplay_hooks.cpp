// The engine's answers to the autoplay runner.
#include "autoplay_hooks.h"

#include "../platform/plat_autoplay.h"
#include "../script/save_state.h"
#include "../script/script_thread.h"
#include "display_mode.h"
#include "input.h"

namespace {

bool InputWaiting() { return MainProcessWaitsForPlayer(); }

// After a close request: the script has taken it, or nothing runs that
// would (a scenario that is still loading will).
bool QuitSettled()
{
    u8 pending = PendingKeyJump.load();
    return (pending != GameEndKey && pending != ExitConfirmKey) || ScenarioEnded();
}

u32 InputPasses() { return InputPassCount.load(); }

} // namespace

void InstallAutoplayHooks()
{
    AutoplayHooks hooks;
    hooks.InputWaiting = InputWaiting;
    hooks.QuitSettled = QuitSettled;
    hooks.GameToClient = GameToClient;
    hooks.InputPasses = InputPasses;
    hooks.SaveState = WriteSaveState;
    AutoplaySetHooks(hooks);
}
