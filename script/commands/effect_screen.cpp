// Whole-screen effect commands: the EFAll pairs, each with a plain form
// (the next commit keeps a snapshot of the screen as the old picture) and a
// B form (each frame blends onto the last). They prepare the effect kind
// the next commit takes over and start its machine, which waits at the gate.
#include <cstring>

#include "../../effects/screen_transition.h"
#include "../../gfx/compositor.h"
#include "../../base/locks.h"
#include "../effect_start.h"
#include "../layer_rules.h"
#include "../operands.h"
#include "../script_context.h"
#include "commands.h"

namespace {

// The operands of a pair, in order: mask number, time, fixed or moving mask
// position, softness, motion, zoom rectangle and motion, the nine colours.
struct ScreenCommandSpec {
    ScreenTransitionKind Kind;
    u8 Mode;
    bool Mask, Moving, Colours, Zoom, ZoomBack;
};

constexpr ScreenCommandSpec kAlpha{ScreenTransitionKind::Fade, kScreenFade, false, false, false, false, false};
constexpr ScreenCommandSpec kAlphaC{ScreenTransitionKind::FadeColour, kScreenFade, false, false, true, false, false};
constexpr ScreenCommandSpec kColor{ScreenTransitionKind::Flash, kScreenFade, false, false, true, false, false};
constexpr ScreenCommandSpec kAlphaMsk{ScreenTransitionKind::Fade, kScreenRule, true, false, false, false, false};
constexpr ScreenCommandSpec kAlphaMskC{ScreenTransitionKind::Fade, kScreenRuleColour, true, false, true, false, false};
constexpr ScreenCommandSpec kAlphaMskMove{ScreenTransitionKind::FadeMskMove, kScreenRule, true, true, false, false,
                                          false};
constexpr ScreenCommandSpec kAlphaMskCMove{ScreenTransitionKind::FadeMskMove, kScreenRuleColour, true, true, true,
                                           false, false};
constexpr ScreenCommandSpec kMskMove{ScreenTransitionKind::MskMove, kScreenRule, true, true, false, false, false};
constexpr ScreenCommandSpec kMskCMove{ScreenTransitionKind::MskMove, kScreenRuleColour, true, true, true, false, false};
constexpr ScreenCommandSpec kZoom{ScreenTransitionKind::Zoom, kScreenZoomNew, false, false, false, true, false};
constexpr ScreenCommandSpec kZoomBak{ScreenTransitionKind::Zoom, kScreenZoomOld, false, false, false, true, true};

void ScreenCommand(ScriptContext& ctx, const ScreenCommandSpec& s, bool bForm)
{
    EffectParamsRec a;
    if (s.Mask) a.MskNo = static_cast<u16>(ReadArgInt(ctx));
    a.Time = static_cast<u32>(ReadArgInt(ctx));
    if (s.Mask && !s.Moving) {
        a.MskTo.x = ReadArgInt(ctx);
        a.MskTo.y = ReadArgInt(ctx);
    } else if (s.Moving) {
        a.MskFrom.x = ReadArgInt(ctx);
        a.MskFrom.y = ReadArgInt(ctx);
        a.MskTo.x = ReadArgInt(ctx);
        a.MskTo.y = ReadArgInt(ctx);
    }
    if (s.Mask) a.MskParm = static_cast<u32>(ReadArgInt(ctx));
    if (s.Moving) a.Motion = static_cast<u8>(ReadArgInt(ctx));
    Rect zoom;
    if (s.Zoom) {
        zoom.left = ReadArgInt(ctx);
        zoom.top = ReadArgInt(ctx);
        zoom.right = ReadArgInt(ctx);
        zoom.bottom = ReadArgInt(ctx);
        a.Motion = static_cast<u8>(ReadArgInt(ctx));
    }
    std::memcpy(a.Color, kNeutralColour, sizeof a.Color);
    if (s.Colours)
        for (i16& c : a.Color) c = static_cast<i16>(ReadArgInt(ctx));
    if (ArgsBad(ctx)) return;
    if (s.Mask && !CheckEffectMask(ctx, a.MskNo)) return;
    if (!TransitionStartAllowed(ctx)) return;

    CsHold render(RenderLock);
    OpenDrawingBatch();
    // Only the fields of the pair; the others keep what they held.
    EffectParamsRec& p = EffectParams;
    p.Time = a.Time;
    std::memcpy(p.Color, a.Color, sizeof p.Color);
    if (s.Mask) {
        p.MskNo = a.MskNo;
        p.MskTo = a.MskTo;
        p.MskParm = a.MskParm;
    }
    if (s.Moving) p.MskFrom = a.MskFrom;
    if (s.Moving || s.Zoom) p.Motion = a.Motion;
    if (s.Zoom) {
        p.ZoomFrom = s.ZoomBack ? ScreenRect() : zoom;
        p.ZoomTo = s.ZoomBack ? zoom : ScreenRect();
    }
    p.Mode = s.Mode;
    p.Proc = 0;
    EffectGate = 0;
    // A machine that cannot run leaves the kind as it was, so that no commit
    // turns on an effect nothing ends.
    if (StartScreenTransition(s.Kind)) ctx.ScreenEffectPending = bForm ? kScreenEffectB : kScreenEffectPlain;
}

} // namespace

void CmdEFAllAlpha(ScriptContext& c) { ScreenCommand(c, kAlpha, false); }
void CmdEFAllBAlpha(ScriptContext& c) { ScreenCommand(c, kAlpha, true); }
void CmdEFAllAlphaC(ScriptContext& c) { ScreenCommand(c, kAlphaC, false); }
void CmdEFAllBAlphaC(ScriptContext& c) { ScreenCommand(c, kAlphaC, true); }
void CmdEFAllColor(ScriptContext& c) { ScreenCommand(c, kColor, false); }
void CmdEFAllBColor(ScriptContext& c) { ScreenCommand(c, kColor, true); }
void CmdEFAllAlphaMsk(ScriptContext& c) { ScreenCommand(c, kAlphaMsk, false); }
void CmdEFAllAlphaMskB(ScriptContext& c) { ScreenCommand(c, kAlphaMsk, true); }
void CmdEFAllAlphaMskC(ScriptContext& c) { ScreenCommand(c, kAlphaMskC, false); }
void CmdEFAllAlphaMskCB(ScriptContext& c) { ScreenCommand(c, kAlphaMskC, true); }
void CmdEFAllAlphaMskMove(ScriptContext& c) { ScreenCommand(c, kAlphaMskMove, false); }
void CmdEFAllAlphaMskMoveB(ScriptContext& c) { ScreenCommand(c, kAlphaMskMove, true); }
void CmdEFAllAlphaMskCMove(ScriptContext& c) { ScreenCommand(c, kAlphaMskCMove, false); }
void CmdEFAllAlphaMskCMoveB(ScriptContext& c) { ScreenCommand(c, kAlphaMskCMove, true); }
void CmdEFAllMskMove(ScriptContext& c) { ScreenCommand(c, kMskMove, false); }
void CmdEFAllMskMoveB(ScriptContext& c) { ScreenCommand(c, kMskMove, true); }
void CmdEFAllMskCMove(ScriptContext& c) { ScreenCommand(c, kMskCMove, false); }
void CmdEFAllMskCMoveB(ScriptContext& c) { ScreenCommand(c, kMskCMove, true); }
void CmdEFAllAlphaZoom(ScriptContext& c) { ScreenCommand(c, kZoom, false); }
void CmdEFAllAlphaZoomB(ScriptContext& c) { ScreenCommand(c, kZoom, true); }
void CmdEFAllAlphaZoomBak(ScriptContext& c) { ScreenCommand(c, kZoomBak, false); }
void CmdEFAllAlphaZoomBakB(ScriptContext& c) { ScreenCommand(c, kZoomBak, true); }
