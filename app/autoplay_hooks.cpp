// The engine's answers to the autoplay runner.
#include "autoplay_hooks.h"

#include "../gfx/compositor.h"
#include "../gfx/present.h"
#include "../platform/plat_audio.h"
#include "../platform/plat_autoplay.h"
#include "../platform/plat_clock.h"
#include "../platform/plat_image.h"
#include "../platform/plat_movie.h"
#include "../script/buttons.h"
#include "../script/save_state.h"
#include "../script/script_thread.h"
#include "display_mode.h"
#include "../base/input.h"
#include "../base/threads.h"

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
// The runner asks while it waits for the script to have seen a press: an
// idle script thread makes its passes on request.
u32 ScriptPasses()
{
    WakeScript();
    return ScriptPassCount.load();
}

// The screen has its first frame (the runner may start before the engine
// has a screen at all) and the paint thread nothing left to show: no frame
// pending, none owed.
bool PaintSettled()
{
    const Compositor& c = TheCompositor;
    return c.FramesComposed.load() > 0 && !FrameFlag(kFrameCommit) && !(c.FrameOwed.load() && !c.DispLockFlag.load());
}

constexpr u64 kShotSettleBoundMs = 5000;

} // namespace

// The back buffer is copied under PaintLock so that no frame is half drawn,
// moved by a screen shake with its strip filled as presented, the movie
// frame on show drawn over it at its placement;
// a paint that does not settle within the bound is not waited for longer.
bool WriteScreenShot(const char* path)
{
    u64 end = PlatRealMs() + kShotSettleBoundMs;
    while (!PaintSettled() && !QuitThreads.load() && PlatRealMs() < end) PlatSleepMs(1);
    std::vector<u8> rows;
    u32 w, h;
    if (!CopyPresentedScreen(rows, &w, &h)) return false;
    // The movie frame is drawn over the picture, as the presenters draw it.
    PlatMovieDrawInto(rows.data(), w, h, CgRowBytes(w));
    return PlatWritePng(path, w, h, rows.data(), CgRowBytes(w));
}

void InstallAutoplayHooks()
{
    AutoplayHooks hooks;
    hooks.InputWaiting = InputWaiting;
    hooks.QuitSettled = QuitSettled;
    hooks.GameToClient = GameToClient;
    hooks.InputPasses = InputPasses;
    hooks.ScriptPasses = ScriptPasses;
    hooks.PointerTested = ButtonHoverShown;
    hooks.SaveState = WriteSaveState;
    hooks.Shot = WriteScreenShot;
    hooks.SoundCapture = [](const char* path) { return PlatAudioWriteCapture(path); };
    AutoplaySetHooks(hooks);
}
