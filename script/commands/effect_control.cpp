// Effect control and query commands: every running effect sent to its end,
// a layer's tweens stopped, sped up or paused, the effect counts read, the
// whole-screen wait of DispWait switched; and the mask slots filled and
// emptied.
#include <cstring>
#include <string>

#include "../../effects/effects.h"
#include "../../gfx/compositor.h"
#include "../../gfx/data_pack.h"
#include "../../gfx/msk_file.h"
#include "../../platform/plat_text.h"
#include "../../base/config.h"
#include "../../base/locks.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../scenario_loader.h"
#include "../script_context.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

// The layer operand of the tween controls, checked; false to skip.
bool ReadControlLayer(ScriptContext& ctx, u16* layer, i32* value, bool withValue)
{
    *layer = LayerOperand(ReadArgInt(ctx));
    if (withValue) *value = ReadArgInt(ctx);
    return !ArgsBad(ctx) && CheckLayer(ctx, *layer);
}

bool CheckMaskSlot(ScriptContext& ctx, const char* command, u16 slot)
{
    if (slot < TheCompositor.MskCount) return true;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgMaskSlotRange, command, static_cast<int>(slot));
    ScriptErrorBox(&ctx, msg);
    return false;
}

} // namespace

// The three tween controls are plain values the tween threads poll; no lock.
void CmdStopEffectLS(ScriptContext& ctx)
{
    u16 layer;
    if (!ReadControlLayer(ctx, &layer, nullptr, false)) return;
    TheCompositor.LayerArray[layer].EFStop = 1;
}

void CmdEFSObjXspeed(ScriptContext& ctx)
{
    u16 layer;
    i32 v = 0;
    if (!ReadControlLayer(ctx, &layer, &v, true)) return;
    for (ObjHalf& h : TheCompositor.LayerArray[layer].Half) h.Xspeed = f64(v) / 1000.0;
}

void CmdEFSObjPouse(ScriptContext& ctx)
{
    u16 layer;
    i32 v = 0;
    if (!ReadControlLayer(ctx, &layer, &v, true)) return;
    for (ObjHalf& h : TheCompositor.LayerArray[layer].Half) h.Pouse = static_cast<u8>(v);
}

void CmdIsEffect(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = static_cast<i32>(EffectCount[ctx.CurProc].load());
}

void CmdIsEffectALL(ScriptContext& ctx)
{
    i32* var = ReadArgIntRef(ctx);
    if (ArgsBad(ctx)) return;
    *var = static_cast<i32>(EffectCountAll.load());
}

void CmdAllEFMode(ScriptContext& ctx)
{
    i32 v = ReadArgInt(ctx);
    if (ArgsBad(ctx)) return;
    TheCompositor.AllEFMode = static_cast<u8>(v) != 0 ? 1 : 0;
}

void CmdLoadMSK(ScriptContext& ctx)
{
    u16 slot = static_cast<u16>(ReadArgInt(ctx));
    char file[kFileOperandSize];
    ReadArgStr(ctx, file, sizeof file);
    if (ArgsBad(ctx) || !CheckMaskSlot(ctx, "LoadMSK", slot)) return;
    size_t len = std::strlen(file);
    Compositor& c = TheCompositor;
    {
        CsHold render(RenderLock);
        // The same name counts as loaded, also after a failed load.
        if (len < kNameField && std::strcmp(c.MskTable[slot].Name, file) == 0) return;
    }
    // Decoded outside the lock, put in under it: the paint pass reads the
    // slots. A name too long for a file is a file that is not there.
    MskBuffer loaded;
    bool ok = false;
    if (len < kNameField) {
        std::string path;
        u32 offset = 0, size = 0;
        ResolveDataPathInBase(PackFlags[kFolderMsk] != 0, SysConfig.MskFolder, file, path, &offset, &size);
        ok = !path.empty() && LoadMskFileAt(&loaded, path, offset, size);
    }
    {
        CsHold render(RenderLock);
        MskSlot& s = c.MskTable[slot];
        ReleaseMsk(&s.Msk);
        s.Msk = loaded;
        if (len < kNameField) std::memcpy(s.Name, file, len + 1);
        else s.Name[0] = 0;
    }
    if (ok) return;
    // The box is shown outside the lock: the window answers requests that
    // take it.
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgMaskLoadFailed, file);
    ScriptErrorBox(&ctx, msg);
}

void CmdReleaseMSK(ScriptContext& ctx)
{
    u16 slot = static_cast<u16>(ReadArgInt(ctx));
    if (ArgsBad(ctx) || !CheckMaskSlot(ctx, "ReleaseMSK", slot)) return;
    CsHold render(RenderLock);
    MskSlot& s = TheCompositor.MskTable[slot];
    ReleaseMsk(&s.Msk);
    s.Name[0] = 0;
}
