// The global data file: written whole, read with its fixed part checked
// against the file's length before any of it is applied (the read flags
// after it as far as the file holds them), and its head read alone at
// start-up.
#include "global_data.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "../gfx/present.h"
#include "../media/sound_manager.h"
#include "../platform/plat_file.h"
#include "../platform/plat_text.h"
#include "../platform/plat_window.h"
#include "../base/byte_io.h"
#include "../base/config.h"
#include "../base/display_geometry.h"
#include "../base/input.h"
#include "../base/settings.h"
#include "../base/timer.h"
#include "../base/window_state.h"
#include "local_save_image.h"

std::atomic<u8> AutoVoiceWait{1};

namespace {

// GlobalSave and the system menu's write of the first byte.
std::mutex GlobalFileLock;

template <class S> void XferFixedPart(S& s, GlobalDataImage& g)
{
    for (i32& v : g.DG) s.Field("DG", v);
    for (StrVarRec& v : g.SG) s.Text("SG", v.Text);
    s.Raw("KoeVolumes", g.KoeVolumes.data(), g.KoeVolumes.size());
    XferGlobalMsgSettings(s, g.Msg);
    s.Raw("KoeVolumes", g.KoeVolumesAgain.data(), g.KoeVolumesAgain.size());
}

GlobalHead CurrentHead()
{
    GlobalHead h;
    h.DirectXMode = DirectXMode.load();
    h.FrameInterval = FrameInterval.load();
    h.EffectStepWait = EffectStepWait.load();
    h.InstanceSetupFlag = InstanceSetupFlag.load();
    h.HighPriority = HighPriority.load();
    h.TimerResolution = TimerResolution;
    h.UseWindowsTimer = UseWindowsTimer.load();
    h.GameSpeedLevel = GameSpeedLevel.load();
    return h;
}

// The values the engine's own settings can take: the system menu's choices,
// and for the frame interval, which no menu item changes, a period between
// 1 ms and a tenth of a second. A value outside them (a damaged file) becomes
// the default, so that no file can stop the clocks or the frames.
constexpr u32 kFrameIntervalMax = 100;

template <class T> void KeepWithin(T& value, T low, T high, T fallback)
{
    if (value < low || value > high) value = fallback;
}

void BringIntoRange(GlobalHead& h)
{
    const GlobalHead d;
    KeepWithin<u8>(h.DirectXMode, 0, 2, d.DirectXMode);
    KeepWithin<u32>(h.FrameInterval, 1, kFrameIntervalMax, d.FrameInterval);
    KeepWithin<u32>(h.EffectStepWait, kEffectStepWaitShort, kEffectStepWaitLong, d.EffectStepWait);
    KeepWithin<u8>(h.InstanceSetupFlag, 0, 1, d.InstanceSetupFlag);
    KeepWithin<u8>(h.HighPriority, 0, 1, d.HighPriority);
    if (h.TimerResolution != 1 && h.TimerResolution != 10) h.TimerResolution = d.TimerResolution;
    KeepWithin<u8>(h.UseWindowsTimer, 0, 1, d.UseWindowsTimer);
    KeepWithin<u32>(h.GameSpeedLevel, 0, kGameSpeedLevelMax, d.GameSpeedLevel);
}

// The settings before the identity: stored and shown in the system menu.
// DirectXMode takes effect only at start-up.
void ApplyHead(GlobalHead h)
{
    BringIntoRange(h);
    FrameInterval = h.FrameInterval;
    EffectStepWait = h.EffectStepWait;
    InstanceSetupFlag = h.InstanceSetupFlag;
    HighPriority = h.HighPriority;
    TimerResolution = h.TimerResolution;
    SetTimerResolution(h.TimerResolution);
    SetUseWindowsTimer(h.UseWindowsTimer);
    GameSpeedLevel = h.GameSpeedLevel;
    if (PlatMainWindowExists()) CallSyncSystemMenuChecks();
}

void ApplyFixedPart(ScriptContext& ctx, const GlobalDataImage& g, i32* fullScreenState)
{
    Vars.DG = g.DG;
    Vars.SG = g.SG;
    ctx.KoeVolumes = g.KoeVolumes;
    DisplayMode.StdSizeFullScreen = g.Msg.StdSizeFullScreen != 0 ? 1 : 0;
    if (fullScreenState) *fullScreenState = g.Msg.FullScreenState;
    MsgWndMode = g.Msg.MsgWndMode;
    SkipReadOnly = g.Msg.SkipReadOnly;
    ctx.TextSpeed = g.Msg.TextSpeed;
    ctx.PageFadeOn = g.Msg.PageFadeOn;
    ctx.GlyphFadeOn = g.Msg.GlyphFadeOn;
    ctx.KoeStopAtR = g.Msg.KoeStopAtR;
    AutoVoiceWait = g.Msg.AutoVoiceWait;
    ctx.ReadTextInstant = g.Msg.ReadTextInstant;
    // The second copy holds the same bytes; the first is the one kept.
}

} // namespace

GlobalLimits CurrentGlobalLimits()
{
    GlobalLimits L;
    L.DGKazu = u32(Vars.DG.size());
    L.SGKazu = u32(Vars.SG.size());
    L.KoeVolumeKazu = SysConfig.KoeVolumeKazu;
    L.Identity = SaveIdentity(kGlobalIdPrefix);
    return L;
}

GlobalParse ParseGlobalData(const u8* data, size_t size, const GlobalLimits& limits, GlobalDataImage& g)
{
    LeReader r(data, size);
    XferGlobalHead(r, g.Head);
    r.Field("SaveStamp", g.SaveStamp);
    r.Text("Identity", g.Identity);
    if (!r.Ok) return GlobalParse::Short;
    if (limits.Identity != g.Identity) return GlobalParse::Identity;
    u64 fixed = u64(limits.DGKazu) * 4 + u64(limits.SGKazu) * kStrVarSize + 2 * u64(limits.KoeVolumeKazu) +
                kGlobalMsgSettingsSize;
    if (!r.Has(size_t(fixed))) return GlobalParse::Partial;
    g.DG.resize(limits.DGKazu);
    g.SG.resize(limits.SGKazu);
    g.KoeVolumes.resize(limits.KoeVolumeKazu);
    g.KoeVolumesAgain.resize(limits.KoeVolumeKazu);
    XferFixedPart(r, g);
    g.Flags.assign(data + r.Pos, data + size);
    return GlobalParse::Ok;
}

void ApplyReadFlags(ScriptContext& ctx, const std::vector<u8>& flags)
{
    // The tables carry no script numbers: all the scripts' read flags in
    // load order, then all their choice marks. A file written before a game
    // update added scripts (at the end of the load order) holds the tables
    // of the first scripts whole: their bytes fill the run exactly, and the
    // choice marks start after their read flags. A run of all the scripts
    // or longer (scripts taken out since) is read as far as they need. Any
    // other run (scripts of other sizes) is read in order as far as it goes.
    // Whatever the run does not hold is unread (the reader fills 0).
    size_t scripts = 0, held = 0, heldBytes = 0;
    for (const SeenNode* n = ctx.SeenList; n; n = n->Next, ++scripts) {
        size_t next = heldBytes + n->KidokuTable.size() + 4 * n->SelKidokuTable.size();
        if (held == scripts && next <= flags.size()) {
            ++held;
            heldBytes = next;
        }
    }
    size_t read = held == scripts || heldBytes == flags.size() ? held : scripts;
    LeReader r(flags.data(), flags.size());
    size_t i = 0;
    for (SeenNode* n = ctx.SeenList; n; n = n->Next, ++i) {
        if (i < read) r.Bytes(n->KidokuTable.data(), n->KidokuTable.size());
        else std::fill(n->KidokuTable.begin(), n->KidokuTable.end(), u8(0));
    }
    i = 0;
    for (SeenNode* n = ctx.SeenList; n; n = n->Next, ++i)
        for (u32& v : n->SelKidokuTable) v = i < read ? r.U32() : 0;
}

u8 StoredFullScreenState()
{
    // The accelerated presenter's full screen is the stretched screen (the
    // script's SetDisplay 1 and the menu's stretch item both set it); the
    // software presenter's is the display mode's. Before any display
    // setting both keep 2 (never switched).
    u8 state = DisplayMode.FullScreenState.load();
    if (DirectXMode.load() != 0) {
        if (D3dPresenter.Stretched.load() != 0) return 1;
        if (state != 2) return 0;
    }
    return state;
}

u8 WriteGlobalData(ScriptContext& ctx, const std::string& path)
{
    GlobalDataImage g;
    g.Head = CurrentHead();
    g.SaveStamp = SysConfig.SaveStamp;
    std::string id = SaveIdentity(kGlobalIdPrefix);
    CopyCp932(g.Identity, kNameField, id.c_str(), id.size());
    g.DG = Vars.DG;
    g.SG = Vars.SG;
    g.KoeVolumes = ctx.KoeVolumes;
    g.KoeVolumes.resize(SysConfig.KoeVolumeKazu, 100);
    g.KoeVolumesAgain = g.KoeVolumes;
    g.Msg.StdSizeFullScreen = DisplayMode.StdSizeFullScreen.load();
    g.Msg.FullScreenState = StoredFullScreenState();
    g.Msg.MsgWndMode = MsgWndMode.load();
    g.Msg.SkipReadOnly = SkipReadOnly.load();
    g.Msg.TextSpeed = ctx.TextSpeed;
    g.Msg.PageFadeOn = ctx.PageFadeOn;
    g.Msg.GlyphFadeOn = ctx.GlyphFadeOn;
    g.Msg.KoeStopAtR = ctx.KoeStopAtR;
    g.Msg.AutoVoiceWait = AutoVoiceWait;
    g.Msg.ReadTextInstant = ctx.ReadTextInstant;
    LeWriter w;
    XferGlobalHead(w, g.Head);
    w.Field("SaveStamp", g.SaveStamp);
    w.Text("Identity", g.Identity);
    XferFixedPart(w, g);
    for (SeenNode* n = ctx.SeenList; n; n = n->Next) w.Bytes(n->KidokuTable.data(), n->KidokuTable.size());
    for (SeenNode* n = ctx.SeenList; n; n = n->Next)
        for (u32 v : n->SelKidokuTable) w.U32(v);
    std::lock_guard<std::mutex> lock(GlobalFileLock);
    return PlatWriteFileSafe(path, w.Out.data(), w.Out.size()) ? 1 : 0;
}

u8 ReadGlobalData(ScriptContext& ctx, const std::string& path, i32* fullScreenState)
{
    std::vector<u8> bytes;
    if (!PlatReadFile(path, bytes) || bytes.size() == 1) return 1;
    GlobalDataImage g;
    // The fixed part is checked before any of it is applied: another game's
    // file, or one cut short inside it, changes nothing. The read flags may
    // run short or long after a game update, which is no fault of the file.
    if (ParseGlobalData(bytes.data(), bytes.size(), CurrentGlobalLimits(), g) != GlobalParse::Ok) return 0;
    ApplyHead(g.Head);
    ApplyFixedPart(ctx, g, fullScreenState);
    ApplyReadFlags(ctx, g.Flags);
    return 1;
}

bool WriteGlobalFirstByte(const std::string& path, u8 value)
{
    std::lock_guard<std::mutex> lock(GlobalFileLock);
    std::vector<u8> bytes;
    if (!PlatReadFile(path, bytes) || bytes.empty()) bytes.assign(1, 0);
    bytes[0] = value;
    return PlatWriteFileSafe(path, bytes.data(), bytes.size());
}

u8 ReadStartupFlags(const std::string& path)
{
    std::vector<u8> head;
    if (!PlatReadFile(path, head, kGlobalOffDG) || head.empty()) return 1;
    GlobalDataImage g;
    g.Head.DirectXMode = head[0];
    // Only this game's file gives the settings; what follows its identity
    // does not matter here.
    GlobalLimits identityOnly;
    identityOnly.Identity = SaveIdentity(kGlobalIdPrefix);
    bool whole = head.size() > 1;
    if (whole && ParseGlobalData(head.data(), head.size(), identityOnly, g) < GlobalParse::Partial) return 1;
    BringIntoRange(g.Head);
    if (whole) {
        FrameInterval = g.Head.FrameInterval;
        EffectStepWait = g.Head.EffectStepWait;
    }
    return g.Head.DirectXMode;
}
