// Reading the head of the global data file.
#include "global_data.h"

#include <vector>

#include "../platform/plat_file.h"
#include "../shell/byte_io.h"
#include "../shell/settings.h"

namespace {
constexpr size_t kStartupHeadSize = 9; // DirectXMode, FrameInterval, EffectStepWait
}

u8 ReadStartupFlags(const std::string& path)
{
    std::vector<u8> head;
    if (!PlatReadFile(path, head, kStartupHeadSize) || head.empty()) return 1;
    LeReader r(head.data(), head.size());
    u8 mode = r.U8();
    // A value the file holds only in part is left as it was.
    if (r.Has(4)) FrameInterval = r.U32();
    if (r.Has(4)) EffectStepWait = r.U32();
    return mode;
}
