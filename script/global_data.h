// The global data file: the system menu's settings, the global variables,
// the voice volumes, a few message settings and the read flags of every
// script, in the save folder. Every write replaces the whole file through
// the safe writer; the writes are serialised (GlobalSave on a script
// thread, the system menu's one-byte write on the UI thread).
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "../platform/plat_types.h"
#include "save_layout.h"
#include "variables.h"

// The stored settings head: bytes 0..19.
constexpr size_t kGlobalHeadSize = 20;
constexpr size_t kGlobalOffStamp = 20, kGlobalOffIdentity = 24, kGlobalOffDG = 284;

struct GlobalHead {
    u8 DirectXMode = 1;
    u32 FrameInterval = 16;
    u32 EffectStepWait = 3;
    u8 InstanceSetupFlag = 0;
    u8 HighPriority = 1;
    u32 TimerResolution = 1;
    u8 UseWindowsTimer = 0;
    u32 GameSpeedLevel = 0;
};

template <class S, class H> constexpr void XferGlobalHead(S& s, H& h)
{
    s.Field("DirectXMode", h.DirectXMode);
    s.Field("FrameInterval", h.FrameInterval);
    s.Field("EffectStepWait", h.EffectStepWait);
    s.Field("InstanceSetupFlag", h.InstanceSetupFlag);
    s.Field("HighPriority", h.HighPriority);
    s.Field("TimerResolution", h.TimerResolution);
    s.Field("UseWindowsTimer", h.UseWindowsTimer);
    s.Field("GameSpeedLevel", h.GameSpeedLevel);
}

// The message settings between the two copies of the voice volumes.
struct GlobalMsgSettings {
    u8 StdSizeFullScreen = 1;
    u8 FullScreenState = 0;
    u8 MsgWndMode = 1;
    u8 SkipReadOnly = 0;
    u32 TextSpeed = 0;
    u8 PageFadeOn = 0, GlyphFadeOn = 0, KoeStopAtR = 0, AutoVoiceWait = 0, ReadTextInstant = 0;
};

template <class S, class M> constexpr void XferGlobalMsgSettings(S& s, M& m)
{
    s.Field("StdSizeFullScreen", m.StdSizeFullScreen);
    s.Field("FullScreenState", m.FullScreenState);
    s.Field("MsgWndMode", m.MsgWndMode);
    s.Field("SkipReadOnly", m.SkipReadOnly);
    s.Field("TextSpeed", m.TextSpeed);
    s.Field("PageFadeOn", m.PageFadeOn);
    s.Field("GlyphFadeOn", m.GlyphFadeOn);
    s.Field("KoeStopAtR", m.KoeStopAtR);
    s.Field("AutoVoiceWait", m.AutoVoiceWait);
    s.Field("ReadTextInstant", m.ReadTextInstant);
}
constexpr size_t kGlobalMsgSettingsSize = 13;
static_assert(StoredSize<GlobalMsgSettings>(XferGlobalMsgSettings) == kGlobalMsgSettingsSize);
static_assert(StoredSize<GlobalHead>(XferGlobalHead) == kGlobalHeadSize);

// The file as read: what it holds, in stored order. The read flags stay in
// their stored bytes, matched to the scripts by load order when applied.
struct GlobalDataImage {
    GlobalHead Head;
    u32 SaveStamp = 0;
    char Identity[kNameField] = {};
    std::vector<i32> DG;
    std::vector<StrVarRec> SG;
    std::vector<u8> KoeVolumes;
    GlobalMsgSettings Msg;
    std::vector<u8> KoeVolumesAgain;
    std::vector<u8> Flags; // the rest of the file
};

struct GlobalLimits {
    u32 DGKazu = 0, SGKazu = 0, KoeVolumeKazu = 0;
    std::string Identity; // "g" and GameIdText
};

enum class GlobalParse : u8 {
    Short,    // not even the head and the identity
    Identity, // another game's file: only the head is to be applied
    Partial,  // this game's file cut inside its fixed part
    Ok,
};
GlobalParse ParseGlobalData(const u8* data, size_t size, const GlobalLimits& limits, GlobalDataImage& out);
GlobalLimits CurrentGlobalLimits();

// The read flags of the scripts in load order, as far as the stored run
// holds them (a run that holds the first scripts' tables whole is read as
// theirs); the tables, or the part of one, it does not reach become unread
// (0), and what it holds beyond the last script is not read.
void ApplyReadFlags(ScriptContext& context, const std::vector<u8>& flags);

// The full-screen byte the file keeps: with an accelerated presenter 1
// while the screen is stretched, else 0; with the software presenter the
// display mode's state (1 full screen, 0 windowed); 2 in both before the
// display was ever set.
u8 StoredFullScreenState();
// GlobalSave: writes the whole file; 1 = written.
u8 WriteGlobalData(ScriptContext& context, const std::string& path);
// GlobalLoad: 1 (nothing changed) when the file is absent or one byte long;
// 0 (nothing changed) for another game's file or one cut inside its fixed
// part; otherwise applies it, its settings brought into the range of the
// engine's own, its read flags as ApplyReadFlags takes them, and gives 1.
u8 ReadGlobalData(ScriptContext& context, const std::string& path, i32* fullScreenState);
// The system menu's presenter switch: the first byte alone, the rest of the
// file kept; a missing file becomes the one byte.
bool WriteGlobalFirstByte(const std::string& path, u8 value);

// The presenter setting stored in the file (1 when the file is absent, or is
// longer than one byte and not this game's); this game's file also gives
// FrameInterval and EffectStepWait. Values out of range become defaults.
u8 ReadStartupFlags(const std::string& path);

// Auto mode waits for the voice (read by the auto-mode thread); the sound
// manager's InstanceSetupFlag is in media/sound_manager.h.
extern std::atomic<u8> AutoVoiceWait;
