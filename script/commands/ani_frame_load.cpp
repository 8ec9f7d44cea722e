// Animation-frame loads: one frame of an animation file put into a layer as
// a still picture, plainly or through a transform, without a player. The
// frame's number stays in the state, so that a trans-window tween renders
// the same frame again.
#include <cstring>

#include "../../gfx/anim_file.h"
#include "../../platform/plat_text.h"
#include "../../base/locks.h"
#include "../ani_start.h"
#include "../layer_rules.h"
#include "../layer_trans.h"
#include "../operands.h"
#include "../script_context.h"
#include "../script_error.h"
#include "../script_messages.h"
#include "commands.h"

namespace {

const CpText MsgAniFrameLoadFailed{"アニメデータファイルor指定フレームが読み込めません　『%s』(Frame:%d)"};

struct FrameOperands {
    u16 Layer = 0;
    char File[kNameField] = {};
    i32 Frame = 0;
};

void ReadFrameOperands(ScriptContext& ctx, FrameOperands& o)
{
    o.Layer = LayerOperand(ReadArgInt(ctx));
    ReadArgStr(ctx, o.File);
    o.Frame = ReadArgInt(ctx);
}

// Width, height, the source rectangle as x, y, w, h, angle and smoothing.
TransArgs ReadTransOperandsEx(ScriptContext& ctx)
{
    TransArgs t;
    t.W = ReadArgInt(ctx);
    t.H = ReadArgInt(ctx);
    t.X = ReadArgInt(ctx);
    t.Y = ReadArgInt(ctx);
    t.SW = ReadArgInt(ctx);
    t.SH = ReadArgInt(ctx);
    t.Angle = ReadArgInt(ctx);
    t.Smooth = static_cast<u8>(ReadArgInt(ctx));
    return t;
}

// The frame into the state the picture rule chooses, drawn through t when
// given. A file or frame that cannot be read leaves that state emptied and
// reports the frame message once the lock is left.
void LoadFrame(ScriptContext& ctx, const FrameOperands& o, const TransArgs* t)
{
    AniMoveStart file = AniMoveStartFor(o.File);
    bool loaded;
    {
        CsHold render(RenderLock);
        ObjHalf& h = OpenLayerForNewPicture(LayerAt(o.Layer));
        u32 frame = static_cast<u32>(o.Frame);
        bool shown;
        if (!t) {
            loaded = shown = !file.File.empty() && AnimFileLoadFrame(&h.Cg, file.File, file.Offset, frame);
        } else {
            CgBuffer picture;
            loaded = !file.File.empty() && AnimFileLoadFrame(&picture, file.File, file.Offset, frame);
            // A render that fails leaves the state without a picture and
            // without the frame's fields, as a transform load of a picture
            // file does; the frame was read, so nothing is reported.
            shown = loaded && RenderIntoHalf(h, &picture, *t);
        }
        if (shown) {
            CopyCp932(h.FileName, sizeof h.FileName, o.File, std::strlen(o.File));
            h.SourceIsAnim = 1;
            h.CgSlotNo = kSlotRendered;
            if (t) SetFreshTransState(h, *t);
            else SetFreshPictureState(h);
            h.AniMoveFrame = frame;
        }
    }
    if (loaded) return;
    char msg[kMessageBufSize];
    FormatMessage(msg, MsgAniFrameLoadFailed, o.File, o.Frame);
    ScriptErrorBox(&ctx, msg);
}

} // namespace

void CmdLoadOBJAniFrame(ScriptContext& ctx)
{
    FrameOperands o;
    ReadFrameOperands(ctx, o);
    if (ArgsBad(ctx) || !CheckLayer(ctx, o.Layer)) return;
    LoadFrame(ctx, o, nullptr);
}

void CmdLoadOBJAniFrameTrans(ScriptContext& ctx)
{
    FrameOperands o;
    ReadFrameOperands(ctx, o);
    TransArgs t = ReadTransOperands(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, o.Layer)) return;
    LoadFrame(ctx, o, &t);
}

void CmdLoadOBJAniFrameTransEx(ScriptContext& ctx)
{
    FrameOperands o;
    ReadFrameOperands(ctx, o);
    TransArgs t = ReadTransOperandsEx(ctx);
    if (ArgsBad(ctx) || !CheckLayer(ctx, o.Layer)) return;
    LoadFrame(ctx, o, &t);
}
