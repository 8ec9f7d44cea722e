// The cursor file.
#include "mouse_cursor.h"

#include <cstring>
#include <vector>

#include "../platform/plat_file.h"
#include "../platform/plat_image.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../base/start_state.h"
#include "script_context.h"

namespace {

// 1 shifted left by 20 gives 1,048,576 bytes, the limit passed to PlatReadFile.
constexpr size_t kMaxCursorFileBytes = size_t(1) << 20;

} // namespace

void SetCursorFile(ScriptContext& ctx, const char* name)
{
    // The lookup below reads this stored copy and not the argument, so the file opened is the one
    // CursorFile names.
    CopyCp932(ctx.CursorFile, kNameField, name, std::strlen(name));
    PlatImage image;
    Point hot;
    bool custom = false;
    std::string path;
    std::vector<u8> bytes;
    // The tests stop at the first failure, which leaves custom false; PlatSetCursorShape still
    // runs and replaces the earlier shape.
    if (ctx.CursorFile[0] && ResolveGamePath(ExeFolder, ctx.CursorFile, path) &&
        PlatReadFile(path, bytes, kMaxCursorFileBytes))
        custom = PlatDecodeCursor(bytes.data(), bytes.size(), image, &hot);
    PlatSetCursorShape(custom ? &image : nullptr, hot, ctx.CursorFile);
}
