// The player start and the layer player restart.
#include "ani_start.h"

#include "../gfx/compositor.h"
#include "../gfx/data_pack.h"
#include "../platform/plat_thread.h"
#include "../base/config.h"
#include "../base/locks.h"
#include "../base/threads.h"
#include "scenario_loader.h"

namespace {

void LaunchOnThread(u16 layer, const AniMoveStart& start)
{
    ObjLayer* l = &TheCompositor.LayerArray[layer];
    // The lambda copies start, because the caller's object may be gone before the new thread reads
    // it; the layer goes along as a pointer into LayerArray.
    PlatStartThread("AniMoveThread", [l, start]() { AniMoveThread(l, start); }, &ThreadCount);
}

AniMoveStart ResolveListEntry(const char* name) { return AniMoveStartFor(name); }

// The comma expression stores the resolver and yields true, so initializing this constant sets the
// hook without a separate setup call.
const bool kListResolverSet = (ResolveAniListEntry = ResolveListEntry, true);

} // namespace

AniPlayerLauncher LaunchAniPlayer = LaunchOnThread;

AniMoveStart AniMoveStartFor(const char* fileName)
{
    AniMoveStart s;
    ResolveDataPathInBase(PackFlags[kFolderAni] != 0, SysConfig.AniFolder, fileName, s.File, &s.Offset, &s.Size);
    return s;
}

bool LayerPlayerRestart(u16 layer, AniMoveStart* start)
{
    if (layer >= TheCompositor.LayerCount) return false;
    const ObjLayer& l = TheCompositor.LayerArray[layer];
    const ObjHalf& h = HalfHasPicture(l.Half[1]) ? l.Half[1] : l.Half[0];
    if (!HalfHasPicture(h) || h.SourceIsAnim != 1 || h.AniMoveMode == 0) return false;
    *start = AniMoveStartFor(h.FileName);
    return true;
}

void RestartLayerPlayer(u16 layer)
{
    AniMoveStart start;
    bool due;
    {
        // The inner block drops the lock before the launch, which must run without it; start
        // already carries the file, offset and size, so the layer is not read again.
        CsHold render(RenderLock);
        due = LayerPlayerRestart(layer, &start);
    }
    if (due) LaunchAniPlayer(layer, start);
}
