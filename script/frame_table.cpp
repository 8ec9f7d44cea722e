// The frame tables' shared steps.
#include "frame_table.h"

#include "../effects/ani_play.h"
#include "../gfx/compositor.h"
#include "../platform/plat_thread.h"
#include "../base/threads.h"

namespace {

void LaunchOnThread(u16 layer)
{
    // A number past the layer array starts nothing, so the pointer below is formed only for an
    // existing layer; the new thread captures that pointer, not the number.
    if (layer >= TheCompositor.LayerCount) return;
    ObjLayer* l = &TheCompositor.LayerArray[layer];
    PlatStartThread("AniPlayThread", [l]() { AniPlayThread(l); }, &ThreadCount);
}

} // namespace

AniPlayLauncher LaunchAniPlay = LaunchOnThread;

ObjHalf& PatternHalf(ObjLayer& l)
{
    return !HalfHasPicture(l.Half[1]) && HalfHasPicture(l.Half[0]) ? l.Half[0] : l.Half[1];
}

